// The application state store of the window manager's windows. Used on the GUI thread only, so
// the maps take no lock. Each map is a GUID hash table of 256 buckets; the text, word and object
// maps draw their nodes from one pool per value kind, which both word maps share.
#pragma once

#include "component/object/com_object.h"
#include "foundation/containers/guid_hash_table.h"
#include "foundation/util/ref_ptr.h"
#include "interfaces/gui/app_state.h"
#include "interfaces/ids.h"

namespace vk2::gui {

class AppStateStore final
    : public ComObject<AppStateStore, Face<MAppStateStore, kIID_MAppStateStore>> {
 public:
  static RefPtr<MAppStateStore> Create();

  int32_t SetText(const Guid& key, const TString& text) override;
  int32_t GetText(const Guid& key, TString* out) override;
  bool RemoveText(const Guid& key) override;
  int32_t SetWordA(const Guid& key, uint32_t value) override;
  int32_t GetWordA(const Guid& key, uint32_t* out) override;
  bool RemoveWordA(const Guid& key) override;
  int32_t SetWordB(const Guid& key, uint32_t value) override;
  int32_t GetWordB(const Guid& key, uint32_t* out) override;
  bool RemoveWordB(const Guid& key) override;
  int32_t SetObject(const Guid& key, MUnknown* object) override;
  int32_t GetObject(const Guid& key, MUnknown** out) override;
  bool RemoveObject(const Guid& key) override;

 private:
  ~AppStateStore() override;

  // Destroyed in reverse: objects, words B, words A, texts.
  GuidHashTable<TString> texts_;
  GuidHashTable<uint32_t> wordsA_;
  GuidHashTable<uint32_t> wordsB_;
  GuidHashTable<RefPtr<MUnknown>> objects_;
};

}  // namespace vk2::gui
