/*
 * Sets up the visuals: Start makes the handler, then a control object over it that keeps its
 * groups in a preference section, and then loads visuals from the stored folder or the shipped
 * one. LoadVisual and StepVisual go through host_ and control_, and Stop detaches the control and
 * drops every member. control_ and concrete_ point at the same object.
 */
#include "gui/app/app_visuals.h"

#include "component/module/runtime_loader.h"
#include "foundation/util/result.h"
#include "gui/app/app_paths.h"
#include "gui/paths/path_routines.h"
#include "gui/visual_control/visual_control_object.h"
#include "interfaces/ids.h"

namespace vk2::gui {
namespace {

constexpr char16_t kVisualControlSection[] = u"velkora/gui/visualcontrol";
constexpr char16_t kVisualsPath[] = u"visuals_path";
constexpr char16_t kDefaultGroup[] = u"default";

RefPtr<VisualControl> NewControl(MVisualHost* host) {
  // If the section cannot be opened, the control is made with a null section.
  RefPtr<MPreferenceStore> section =
      CreateRuntimeObject<MPreferenceStore>(kServiceClass, kIID_MPreferenceStore);
  // Without the section the groups live on but are not kept.
  if (section && section->OpenSection(kVisualControlSection, 1) < 0) section = nullptr;
  return VisualControl::Make(host, section.Get());
}

}  // namespace

RefPtr<MVisualControl> MakeVisualControl() {
  RefPtr<VisualControl> control = NewControl(nullptr);
  // Made with no host. A null control stays null; otherwise it is cast up to its interface.
  return control ? RefPtr<MVisualControl>(static_cast<MVisualControl*>(control.Get())) : nullptr;
}

bool AppVisuals::Start(MPreferenceStore* brint, const TString& programFolder,
                       MScriptObject* parent) {
  host_ = CreateRuntimeObject<MVisualHost>(kVisualHandlerClass, kIID_MVisualHost);
  RefPtr<VisualControl> control = host_ ? NewControl(host_.Get()) : nullptr;
  // host_ is cleared when the control fails, so a non-null host_ always means Start got as far as
  // making folders_. LoadVisual relies on that.
  if (!control) {
    host_ = nullptr;
    return false;
  }
  folders_ = std::make_unique<VisualFolders>(programFolder, UserDataFolder(TString()));
  if (brint) {
    brint->PrepString(kVisualsPath, JoinPath(programFolder, u"vis").c_str());
    // A stored folder that is not a visuals folder of the player's or the user's is passed
    // over for the one the player ships.
    TString folder;
    // An unreadable or empty stored folder gives an empty refusal, so ScanVisualsPath runs. A
    // refused folder is reported and only the shipped folder's *.vvp files are added.
    std::string why = brint->GetString(kVisualsPath, &folder) < 0 || folder.IsEmpty()
                          ? std::string()
                          : folders_->Refusal(folder);
    if (why.empty()) {
      host_->ScanVisualsPath(brint);
    } else {
      SayVisualRefused(folder, why);
      host_->AddFiles(JoinPath(folders_->Shipped(), u"*.vvp").c_str());
    }
  }
  if (parent) control->AttachTo(reinterpret_cast<uintptr_t>(parent));
  concrete_ = control.Get();
  control_ = RefPtr<MVisualControl>(static_cast<MVisualControl*>(concrete_));
  return true;
}

void AppVisuals::Stop() {
  // Detach comes before the references are dropped.
  if (concrete_) concrete_->Detach();
  concrete_ = nullptr;
  control_ = nullptr;
  host_ = nullptr;
  folders_.reset();
}

bool AppVisuals::HasGroupMembers() const {
  return concrete_ && concrete_->MemberCount() > 0;
}

int32_t AppVisuals::LoadVisual(const TString& path) {
  if (!host_) return kErrNoService;
  if (const std::string why = folders_->Refusal(path); !why.empty()) {
    SayVisualRefused(path, why);
    return kErrAccessDenied;
  }
  // Any negative result from AddFiles comes back as kErrFailed.
  return host_->AddFiles(path.c_str()) < 0 ? kErrFailed : kOk;
}

int32_t AppVisuals::StepVisual(bool previous) {
  if (!control_) return kErrNoService;
  return previous ? control_->GroupPrevVisual(kDefaultGroup)
                  : control_->GroupNextVisual(kDefaultGroup);
}

}  // namespace vk2::gui
