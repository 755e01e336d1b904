#include "gui/state/app_state_store.h"

#include <utility>

#include "foundation/util/result.h"

namespace vk2::gui {
namespace {

template <class T>
int32_t Read(const GuidHashTable<T>& map, const Guid& key, T* out) {
  const T* found = map.Find(key);
  if (!found) return kErrNotFound;
  *out = *found;
  return kOk;
}

template <class T>
int32_t Store(GuidHashTable<T>& map, const Guid& key, T value) {
  return map.Set(key, std::move(value)) ? kOk : kErrOutOfMemory;
}

}  // namespace

RefPtr<MAppStateStore> AppStateStore::Create() {
  return RefPtr<MAppStateStore>(new AppStateStore());
}

AppStateStore::~AppStateStore() {
  // Objects first, each released once in the map's order, each after its entry has gone: an
  // object's teardown may come back to the store. The maps then go in reverse member order.
  while (const auto* node = objects_.Next(nullptr)) {
    const Guid key = node->key;
    objects_.Remove(key);
  }
}

int32_t AppStateStore::SetText(const Guid& key, const TString& text) {
  return Store(texts_, key, text);
}
int32_t AppStateStore::GetText(const Guid& key, TString* out) {
  return Read(texts_, key, out);
}
bool AppStateStore::RemoveText(const Guid& key) {
  return texts_.Remove(key);
}
int32_t AppStateStore::SetWordA(const Guid& key, uint32_t value) {
  return Store(wordsA_, key, value);
}
int32_t AppStateStore::GetWordA(const Guid& key, uint32_t* out) {
  return Read(wordsA_, key, out);
}
bool AppStateStore::RemoveWordA(const Guid& key) {
  return wordsA_.Remove(key);
}
int32_t AppStateStore::SetWordB(const Guid& key, uint32_t value) {
  return Store(wordsB_, key, value);
}
int32_t AppStateStore::GetWordB(const Guid& key, uint32_t* out) {
  return Read(wordsB_, key, out);
}
bool AppStateStore::RemoveWordB(const Guid& key) {
  return wordsB_.Remove(key);
}

int32_t AppStateStore::SetObject(const Guid& key, MUnknown* object) {
  if (!object) return kErrMissingArg;
  RefPtr<MUnknown> held(object);
  RemoveObject(key);
  return Store(objects_, key, std::move(held));
}

int32_t AppStateStore::GetObject(const Guid& key, MUnknown** out) {
  const RefPtr<MUnknown>* found = objects_.Find(key);
  if (!found) return kErrNotFound;
  (*found)->AddRef();
  *out = found->Get();
  return kOk;
}

bool AppStateStore::RemoveObject(const Guid& key) {
  // The table releases the object after its entry has gone.
  return objects_.Remove(key);
}

}  // namespace vk2::gui
