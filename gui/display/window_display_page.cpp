/*
 * Implements the window kind of display page. Each page pairs the page face of a window, which
 * answers kind, size, border offset, state and attaching, with its window element, which is
 * placed, tweened, faded and closed by posted commands and notifications. Of builds a page only
 * when the window has a page face. Every window-element call first checks that the element was
 * found, so a page without one answers as not shown and does nothing.
 */
#include "gui/display/window_display_page.h"

#include "component/object/query.h"
#include "component/script/script_tree.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "interfaces/script/script_engine.h"
#include "interfaces/script/script_object.h"

namespace vk2::gui {

// window_ is queried from the face already moved into face_, so face_ must stay declared before
// window_.
WindowPage::WindowPage(RefPtr<MWindowClassFactory> face, MWindowElement* display,
                       RefPtr<MInterfaceDefinition> definition, bool attached)
    : face_(std::move(face)),
      window_(QueryBorrowed<MWindowElement>(face_.Get(), kIID_MWindowElement)),
      display_(display),
      definition_(std::move(definition)),
      attached_(attached) {}

std::shared_ptr<WindowPage> WindowPage::Of(MUnknown* window, MWindowElement* display,
                                           RefPtr<MInterfaceDefinition> definition, bool attached) {
  // A null window gives no face, so Of returns null without querying.
  RefPtr<MWindowClassFactory> face(
      window ? QueryBorrowed<MWindowClassFactory>(window, kIID_MWindowClassFactory) : nullptr);
  if (!face) return nullptr;
  return std::make_shared<WindowPage>(std::move(face), display, std::move(definition), attached);
}

std::array<int32_t, 4> WindowPage::BorderOffset() {
  std::array<int32_t, 4> border{};
  face_->GetPageBorderOffset(border.data());
  return border;
}

TString WindowPage::State() {
  TString state;
  face_->GetPageState(&state);
  return state;
}

bool WindowPage::Attach(const TString& argument) {
  return face_->AttachPage(definition_.Get(), argument) != 0;
}

bool WindowPage::IsShown() {
  int32_t shown = 0;
  // A missing element, a failed read or a zero capability all read as not shown.
  return window_ && window_->GetValue(kValueCapability, &shown, sizeof shown) == kOk && shown != 0;
}

bool WindowPage::Place() {
  if (!window_) return false;
  PlacementRecord record;
  // A page made under the display is only anchored there; a window made by class is attached.
  record.parent = attached_ ? nullptr : static_cast<MUnknown*>(display_);
  record.flags = kPlaceVisible | kPlaceEnabled;
  record.mode = kPlaceModeBottom;
  const bool placed =
      window_->PostCommand(kCmdPlacement, 0, 0, reinterpret_cast<uintptr_t>(&record), nullptr, 0,
                           0) == kOk;
  // Once placed, later Place calls pass no parent, so the page is never parented under the display
  // a second time.
  if (placed) attached_ = true;
  return placed;
}

Placement WindowPage::Current() {
  Placement current;
  if (!window_) return current;
  // Offsets and alignment fractions are read separately; a read that fails leaves that part as the
  // Placement was constructed.
  window_->GetValue(kValueOffset, current.offsets.data(), sizeof current.offsets);
  window_->GetValue(kValueAlignment, current.relative.data(), sizeof current.relative);
  return current;
}

void WindowPage::Intro(int32_t durationMs) {
  if (window_) window_->Notify(kNotifyIntro, static_cast<uintptr_t>(durationMs));
}

void WindowPage::Move(const TransitionStep& step) {
  if (!window_) return;
  TweenRecord tween;
  for (size_t i = 0; i < 4; ++i) {
    // From and to both hold the step's end, so the tween names only where to go; the mode asks to
    // start from the current position only for a positive duration.
    tween.from.words[i] = tween.to.words[i] = step.end.offsets[i];
    tween.from.values[i] = tween.to.values[i] = step.end.relative[i];
  }
  tween.curve = kTweenDecelerate;
  tween.mode = step.durationMs > 0 ? kTweenFromCurrent : 0;
  // The GUI layer moves offsets and fractions by separate commands of the same record.
  for (uint32_t command : {kMoveOffsets, kMoveRelative}) {
    // Only the commands set in step.command are posted, so one step can move offsets, fractions,
    // both or neither.
    if ((step.command & command) == 0) continue;
    window_->PostCommand(command, 0, step.durationMs, reinterpret_cast<uintptr_t>(&tween), nullptr,
                         0, 0);
  }
}

void WindowPage::Close(int32_t fadeMs) {
  if (!window_) return;
  window_->Notify(kNotifyExtro, static_cast<uintptr_t>(fadeMs));
  // The page stays while it fades, but its name is free at once: a page of the same name may
  // come back before this one is gone.
  DetachFromScriptParent(QueryBorrowed<MScriptObject>(window_.Get(), kIID_MScriptObject));
  // The destroy carries fadeMs in the same argument Move uses for its duration, matching the extro
  // notified above.
  window_->PostCommand(kCmdDestroy, 0, fadeMs, 0, nullptr, 0, 0);
}

void WindowPage::TellShown(MScriptEngine* engine) {
  if (!window_ || !engine) return;
  MScriptObject* script = QueryBorrowed<MScriptObject>(window_.Get(), kIID_MScriptObject);
  RefPtr<MScriptObject> member;
  // A window without a script object or without an OnPageShown member returns quietly.
  if (!script || !script->FindMember(TString(u"OnPageShown"), member.Put(), false) || !member)
    return;
  // keep holds its own reference, so the window outlives the call even if the script drops this
  // page.
  RefPtr<MWindowElement> keep(window_);
  RefPtr<MScriptObject> result;
  // The script gets no argument frame and its result is ignored.
  member->Call(result.Put(), engine, 0, script, nullptr);
}

}  // namespace vk2::gui
