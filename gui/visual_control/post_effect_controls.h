// The script child `posteffects` of `visuals`: one control object per post effect the host
// offers, named by the effect's module name, through which scripts read and write the effect's
// settings for a group and send filter messages to a group's effects. The container follows the
// host's post-effect classes as they come and go.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "component/object/com_object.h"
#include "component/script/native_object.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/base_object.h"
#include "interfaces/visual/visual_control.h"

namespace vk2 {

class PostEffectControl final
    : public NativeScriptObject<PostEffectControl, Face<MBaseObject, kIID_MBaseObject>> {
 public:
  // `owner` receives the filter messages and outlives the control.
  static RefPtr<PostEffectControl> Make(MVisualPostEffect* effect, const Guid& classId,
                                        const TString& moduleName, MVisualControl* owner);

  // The effect's settings for `group`, loaded from the store.
  int32_t Get(const TString& group, const TString& setting, TString* value);
  // The value as text, else as a number, else as an integer; saved to the store on success.
  int32_t Set(const TString& group, const TString& setting, const TString& value);

 private:
  PostEffectControl() = default;
  ~PostEffectControl() override = default;

  RefPtr<MPreferenceStore> OpenGroup(const TString& group);
  // A fresh effect of the class loaded with the group's settings: a value one group never
  // stored must not come from another group read before it.
  RefPtr<MVisualPostEffect> LoadFor(MPreferenceStore* store);

  static int32_t GetHandler(HandlerCall& call);
  static int32_t SetHandler(HandlerCall& call);
  static int32_t SendFilterMessageHandler(HandlerCall& call);

  std::mutex lock_;                   // the effect's settings are loaded and used under it
  RefPtr<MVisualPostEffect> effect_;  // used where no fresh one can be made
  Guid classId_{};
  TString moduleName_;
  MVisualControl* owner_ = nullptr;
};

class PostEffectContainer final
    : public NativeScriptObject<PostEffectContainer, Face<MBaseObject, kIID_MBaseObject>>,
      public MVisualHostListener {
 public:
  static RefPtr<PostEffectContainer> Make(MVisualHost* host, MVisualControl* owner);
  // Stops listening to the host; the owner calls it before it goes.
  void Shutdown();
  // Brings the children in line with the post effects the host offers now.
  void Refresh();

  // MVisualHostListener
  void OnVisualClassesChanged() override { Refresh(); }

 private:
  PostEffectContainer() = default;
  ~PostEffectContainer() override = default;

  std::recursive_mutex lock_;
  RefPtr<MVisualHost> host_;
  MVisualControl* owner_ = nullptr;
  bool listening_ = false;
  std::map<std::u16string, RefPtr<PostEffectControl>> children_;  // by module name
};

}  // namespace vk2
