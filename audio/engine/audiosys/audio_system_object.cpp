/*
 * Makes the audio system's class object, which hands out its MAudioSystem face and its packet pool
 * as interfaces of itself and creates output and endpoint nodes on request. The SystemFace walks
 * runtime class categories through a fresh class enumerator on each call. CreateChain fills a new
 * media chain with the qualifying decoders, DSP filters and stream readers. The Next* methods step
 * through one category a class at a time, with the caller's previous module and class id marking
 * the position. The default endpoint class id is read from the preference section at construction,
 * written back on each set, and guarded by lock_.
 */
#include "audio/engine/audiosys/audio_system_object.h"

#include <new>

#include "audio/engine/audiosys/chain_nodes.h"
#include "audio/engine/audiosys/media_chain_object.h"
#include "component/module/runtime_access.h"
#include "foundation/util/result.h"
#include "interfaces/audio/stream_reader.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/class_enumerator.h"

namespace vk2 {
namespace {

constexpr char16_t kSection[] = u"AudioSystem";
constexpr char16_t kDefaultEndpointPref[] = u"DefaultEndpointFactory";

// Decides whether a created class object takes part (decoders and filters have an output,
// output-device endpoints none).
using Qualifier = bool (*)(MUnknown* object);

// The static_cast holds only because HasOutput and HasNoOutput are paired with categories created
// through kIID_MAudioModule; stream readers use Always instead.
bool HasOutput(MUnknown* object) {
  return static_cast<MAudioModule*>(object)->HasOutput() != 0;
}
bool HasNoOutput(MUnknown* object) {
  return static_cast<MAudioModule*>(object)->HasOutput() == 0;
}
bool Always(MUnknown*) {
  return true;
}

// A new enumerator is fetched on every call and may be null, so each caller checks it or passes it
// to code that copes with null.
RefPtr<MClassEnumerator> Enumerator() {
  return CreateRuntimeObject<MClassEnumerator>(kRuntimeRootClass, kIID_MClassEnumerator);
}

// Every class of a category that can be created and qualifies.
template <class T, class Fn>
void ForEachInCategory(MClassEnumerator* e, const Guid& category, const Guid& iid,
                       Qualifier qualifies, Fn fn) {
  uint32_t count = 0;
  // If the category can't be counted, nothing is visited.
  if (e->GetCategoryCount(category, &count) < 0) return;
  for (uint32_t i = 0; i < count; ++i) {
    Guid id;
    if (e->GetCategoryEntry(category, i, &id, nullptr) < 0) continue;
    void* p = nullptr;
    // Any nonzero result skips the class, not only negative ones, as does a success that yields no
    // object.
    if (e->CreateInstance(id, iid, &p, nullptr) != 0 || !p) continue;
    // The adopted reference is dropped at the end of each iteration, so fn must take its own
    // reference to keep the object.
    RefPtr<T> object = RefPtr<T>::Adopt(static_cast<T*>(p));
    if (qualifies(object.Get())) fn(object.Get());
  }
}

// Iteration protocol: start with *module null; each call releases the module passed in and returns
// the next qualifying one with its class id. Example: classes A, B, C with B not qualifying: the
// first call gives A; passing A back gives start 1, B is created and released, and C is returned;
// passing C back gives start 3 and ends.
template <class T>
int32_t NextInCategory(MClassEnumerator* enumerator, const Guid& category, const Guid& iid,
                       Qualifier qualifies, T** module, Guid* classId) {
  if (!module || !classId) return kErrMissingArg;
  T* previous = *module;
  *module = nullptr;
  uint32_t count = 0;
  // A null enumerator or a failed count leaves count at 0, so the call only releases the previous
  // module and reports the end.
  if (enumerator && enumerator->GetCategoryCount(category, &count) < 0) count = 0;
  uint32_t start = 0;
  if (previous) {
    // Past the class the caller holds; an id that is not in the category ends the iteration.
    start = count;
    for (uint32_t i = 0; i < count; ++i) {
      Guid id;
      if (enumerator->GetCategoryEntry(category, i, &id, nullptr) >= 0 && id == *classId) {
        start = i + 1;
        break;
      }
    }
    // The caller's reference is always given up here, even when its class id was not found.
    previous->Release();
  }
  for (uint32_t i = start; i < count; ++i) {
    Guid id;
    if (enumerator->GetCategoryEntry(category, i, &id, nullptr) < 0) continue;
    void* p = nullptr;
    if (enumerator->CreateInstance(id, iid, &p, nullptr) != 0 || !p) continue;
    auto* object = static_cast<T*>(p);
    if (!qualifies(object)) {
      object->Release();
      continue;
    }
    *module = object;
    *classId = id;
    return kOk;
  }
  // The end of the iteration is kOk with *module null, not an error.
  return kOk;
}

}  // namespace

AudioSystem* AudioSystem::Create() {
  auto* s = new (std::nothrow) AudioSystem;
  if (s) s->AddRef();
  return s;
}

AudioSystem::AudioSystem() {
  prefs_ = CreateRuntimeObject<MPreferenceStore>(kServiceClass, kIID_MPreferenceStore);
  // If the section can't be opened, the store is dropped: the default endpoint is then neither
  // loaded nor persisted.
  if (prefs_ && prefs_->OpenSection(kSection, 1) < 0) prefs_ = nullptr;
  if (prefs_) {
    uint32_t n = 0;
    Guid id;
    // Only the first id of the stored list is read.
    if (prefs_->GetGuidList(kDefaultEndpointPref, &id, 1, &n) == 0 && n >= 1) {
      defaultEndpoint_ = id;
    }
  }
}

AudioSystem::~AudioSystem() = default;

// The system face and the pool are members of this object, so asking for them adds a reference
// through them and creates nothing; node classes are made anew on each call.
int32_t AudioSystem::CreateInstance(const Guid& iid, void** out, MUnknown* outer) {
  if (!out) return kErrMissingArg;
  *out = nullptr;
  if (outer) return kErrNoInterface;  // nothing here is made as a part of another object
  if (iid == kIID_MAudioSystem) {
    system_.AddRef();
    *out = static_cast<MAudioSystem*>(&system_);
    return kOk;
  }
  if (iid == kIID_MPacketPool) {
    pool_.AddRef();
    *out = static_cast<MPacketPool*>(&pool_);
    return kOk;
  }
  // Every output node shares this object's single pool.
  if (iid == kOutputNodeClass) return CreateOutputNode(&pool_, out);
  if (iid == kEndpointNodeClass) return CreateEndpointNode(out);
  return kErrNoInterface;
}

MUnknown* AudioSystem::SystemFace::Find(const Guid& iid) {
  if (iid == kIID_MAudioSystem) return static_cast<MAudioSystem*>(this);
  // This lets a query on the system face reach the pool, which the class-object face does not
  // answer.
  if (iid == kIID_MPacketPool) return &Owner()->pool_;
  return nullptr;
}

// The caller gets the chain's reference. Without an enumerator the chain stays empty. Otherwise
// decoders come first, then DSP filters, then stream readers, each in category order.
MMediaChain* AudioSystem::SystemFace::CreateChain() {
  RefPtr<MediaChain> chain = MediaChain::Create();
  if (!chain) return nullptr;
  RefPtr<MClassEnumerator> e = Enumerator();
  if (e) {
    ForEachInCategory<MAudioModule>(
        e.Get(), kCategoryDecoders, kIID_MAudioModule, &HasOutput,
        [&](MUnknown* m) { chain->AddDecoder(static_cast<MAudioModule*>(m)); });
    ForEachInCategory<MAudioModule>(
        e.Get(), kCategoryDspFilters, kIID_MAudioModule, &HasOutput,
        [&](MUnknown* m) { chain->AddDspFilter(static_cast<MAudioModule*>(m)); });
    ForEachInCategory<MStreamReader>(
        e.Get(), kCategoryStreamReaders, kIID_MStreamReader, &Always,
        [&](MUnknown* m) { chain->AddStreamReader(static_cast<MStreamReader*>(m)); });
  }
  return chain.Detach();
}

int32_t AudioSystem::SystemFace::NextDecoder(MAudioModule** module, Guid* classId) {
  RefPtr<MClassEnumerator> e = Enumerator();
  return NextInCategory(e.Get(), kCategoryDecoders, kIID_MAudioModule, &HasOutput, module, classId);
}

int32_t AudioSystem::SystemFace::NextOutputDevice(MAudioModule** module, Guid* classId) {
  RefPtr<MClassEnumerator> e = Enumerator();
  return NextInCategory(e.Get(), kCategoryOutputDevices, kIID_MAudioModule, &HasNoOutput, module,
                        classId);
}

int32_t AudioSystem::SystemFace::NextStreamReader(MStreamReader** reader, Guid* classId) {
  RefPtr<MClassEnumerator> e = Enumerator();
  return NextInCategory(e.Get(), kCategoryStreamReaders, kIID_MStreamReader, &Always, reader,
                        classId);
}

int32_t AudioSystem::SystemFace::NextDspFilter(MAudioModule** module, Guid* classId) {
  RefPtr<MClassEnumerator> e = Enumerator();
  return NextInCategory(e.Get(), kCategoryDspFilters, kIID_MAudioModule, &HasOutput, module,
                        classId);
}

int32_t AudioSystem::SystemFace::SetDefaultEndpoint(Guid classId) {
  ScopedLock lock(Owner()->lock_);
  Owner()->defaultEndpoint_ = classId;
  // The result of persisting is ignored; setting always reports kOk.
  if (Owner()->prefs_) Owner()->prefs_->SetGuidList(kDefaultEndpointPref, &classId, 1);
  return kOk;
}

int32_t AudioSystem::SystemFace::GetDefaultEndpoint(Guid* classId) {
  if (!classId) return kErrMissingArg;
  ScopedLock lock(Owner()->lock_);
  *classId = Owner()->defaultEndpoint_;
  return kOk;
}

int32_t AudioSystem::SystemFace::CreateDefaultEndpoint(MAudioModule** endpoint) {
  if (!endpoint) return kErrMissingArg;
  *endpoint = nullptr;
  Guid id;
  {
    ScopedLock lock(Owner()->lock_);
    id = Owner()->defaultEndpoint_;
  }
  // Created outside the lock: making a device class may load a module.
  if (!(id == Guid{})) {
    RefPtr<MClassEnumerator> e = Enumerator();
    void* p = nullptr;
    if (e && e->CreateInstance(id, kIID_MAudioModule, &p, nullptr) == 0 && p) {
      *endpoint = static_cast<MAudioModule*>(p);
      return kOk;
    }
  }
  // The first output device; not stored as the default.
  MAudioModule* first = nullptr;
  Guid firstId;
  // A null module starts the walk at the first class, so firstId needs no value; the returned
  // reference passes to the caller.
  NextOutputDevice(&first, &firstId);
  if (!first) return kErrNotFound;
  *endpoint = first;
  return kOk;
}

}  // namespace vk2
