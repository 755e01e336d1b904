/*
 * Implements the markup window, a part of a base object that draws, hit-tests and shapes itself
 * from a window definition and turns window notifications and pointer queries into script events.
 * Creation builds the base object, adds a GUI part and then this window as parts, attaches a
 * script object carrying the window methods, and sets up the control. After its own work the
 * window hands paints, notifications and queries to the GUI part it finds through the base object.
 * Calls that arrive off the window's loop are posted to the loop or refused, and a global counter
 * tallies live windows.
 */
#include "markup/window/markup_window.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "component/object/query.h"
#include "component/script/script_report.h"
#include "foundation/util/result.h"
#include "interfaces/gui/window_observer.h"
#include "markup/definition/window_definition_object.h"
#include "markup/services/markup_services.h"
#include "markup/window/event_table.h"
#include "markup/window/loop_thread.h"
#include "markup/window/script_events.h"
#include "markup/window/window_methods.h"
#include "markup/window/window_properties.h"
#include "script/runtime/tessel_factory.h"

namespace vk2::markup {
namespace {

constexpr uint32_t kScriptObjectFlags = 0x10000;

// Declared on every window, so scripts find them even without a handler in the markup.
constexpr const char16_t* kDeclaredEvents[] = {
    kEventInit,      kEventDestroy,     kEventMouseTopOver, kEventMouseTopExit,
    kEventMouseOver, kEventMouseExit,   kEventIntro,        kEventExtro,
    kEventEnable,    kEventDisable,     kEventHide,         kEventShow,
    kEventDockSlave, kEventUndockSlave, kEventDockMaster,   kEventUndockMaster};

// The event of a dock record's kind (0 to 3), from the window's event rows.
const char16_t* DockEvent(int32_t kind) {
  // Reads the kDock rows, so the mapping from record kind to event name lives only in the event
  // table.
  for (const EventRow& row : WindowEvents()) {
    if (row.trigger == EventTrigger::kDock && row.argument == static_cast<uintptr_t>(kind))
      return row.name;
  }
  return nullptr;
}

MScriptMemberRegistry* RegistryOf(MScriptObject* script) {
  return script ? static_cast<MScriptMemberRegistry*>(script->GetMemberRegistry()) : nullptr;
}

// A plain tally of constructed and not yet destroyed windows, so relaxed ordering is enough.
std::atomic<int32_t> gLiveWindows{0};

}  // namespace

MarkupWindow::MarkupWindow(MUnknown* base) : Aggregatable(base) {
  gLiveWindows.fetch_add(1, std::memory_order_relaxed);
}

MarkupWindow::~MarkupWindow() {
  gLiveWindows.fetch_sub(1, std::memory_order_relaxed);
}

int32_t MarkupWindow::LiveCount() {
  return gLiveWindows.load(std::memory_order_relaxed);
}

MarkupWindow* MarkupWindow::Make(MUnknown* controlling) {
  return new (std::nothrow) MarkupWindow(controlling);
}

RefPtr<MarkupWindow> MarkupWindow::Create() {
  return CreateWith(kIID_MWindowElement, &Make);
}

int32_t MarkupWindow::CreateAggregated(MUnknown* outer, MUnknown** inner, MarkupWindow** made) {
  return CreateAggregatedWith(outer, inner, made, &Make);
}

// Order matters: base object, then the GUI part, then the window as a part, then the script
// object, then the control; each failing step returns null.
RefPtr<MarkupWindow> MarkupWindow::CreateWith(const Guid& partIid, Maker make) {
  RefPtr<MBaseObject> base = CreateObject<MBaseObject>(kRuntimeRootClass, kIID_MBaseObject);
  if (!base) return nullptr;
  MUnknown* controlling = static_cast<MUnknown*>(base.Get());
  {
    void* partInner = nullptr;
    // The GUI part is created with the base as its controlling object.
    if (CreateInstance(kBrintClass, partIid, &partInner, controlling) != kOk || !partInner)
      return nullptr;
    auto part = RefPtr<MUnknown>::Adopt(static_cast<MUnknown*>(partInner));
    if (base->AddPart(part.Get()) != kOk) return nullptr;
  }
  MarkupWindow* window = make(controlling);
  if (!window) return nullptr;
  // Marks windows built here, as opposed to those aggregated through CreateAggregatedWith.
  window->standAlone_ = true;
  // The base object's part list holds the wrapper from here on.
  if (base->AddPart(window->Inner()) != kOk) {
    window->Inner()->AddRef();
    window->Inner()->Release();
    return nullptr;
  }
  // Windows that want no script object skip that step; a failed script setup returns null.
  if (window->WantsScriptObject() && !window->SetUpScriptObject(base.Get())) return nullptr;
  window->SetUpControl();
  return RefPtr<MarkupWindow>(window);
}

int32_t MarkupWindow::CreateAggregatedWith(MUnknown* outer, MUnknown** inner, MarkupWindow** made,
                                           Maker make) {
  if (!outer || !inner) return kErrMissingArg;
  *inner = nullptr;
  auto* base = QueryBorrowed<MBaseObject>(outer, kIID_MBaseObject);
  if (!base) return kErrNoInterface;
  MarkupWindow* window = make(outer);
  if (!window) return kErrOutOfMemory;
  // This reference is the one handed back through `inner`; on either failure below it is released
  // again.
  window->Inner()->AddRef();  // the caller's reference
  if (base->AddPart(window->Inner()) != kOk ||
      (window->WantsScriptObject() && !window->SetUpScriptObject(base))) {
    window->Inner()->Release();
    return kErrFailed;
  }
  window->SetUpControl();
  *inner = window->Inner();
  if (made) *made = window;
  return kOk;
}

MarkupWindow* MarkupWindow::From(MUnknown* object) {
  auto* control = object ? QueryBorrowed<MControl>(object, kIID_MControl) : nullptr;
  // QueryBorrowed adds no reference; the dynamic_cast turns any other MControl implementation into
  // null.
  return control ? dynamic_cast<MarkupWindow*>(control) : nullptr;
}

void* MarkupWindow::FindPartFace(const Guid& iid, const void* face) {
  auto* base = QueryBorrowed<MBaseObject>(Controlling(), kIID_MBaseObject);
  void* found = nullptr;
  // Passes the window's own face to QueryInterfaceAfter; any failure gives null.
  if (!base || base->QueryInterfaceAfter(iid, &found, 0, face) != kOk) return nullptr;
  return found;
}

bool MarkupWindow::SetUpScriptObject(MBaseObject* base) {
  // An existing script object on the base is reused; only without one is a new script part created
  // and added.
  script_ = QueryBorrowed<MScriptObject>(Controlling(), kIID_MScriptObject);
  if (!script_) {
    void* scriptInner = nullptr;
    if (CreateModuleInstance(kIID_MScriptObjectInner, Controlling(), &scriptInner) != kOk ||
        !scriptInner)
      return false;
    auto part = RefPtr<MUnknown>::Adopt(static_cast<MUnknown*>(scriptInner));
    if (base->AddPart(part.Get()) != kOk) return false;
    script_ = QueryBorrowed<MScriptObject>(Controlling(), kIID_MScriptObject);
    if (!script_) return false;
  }
  // Reached on both paths, so the class name, version and window methods are set on a reused
  // script object too.
  script_->SetClassName(TString(u"MML_Window"));
  script_->SetVersion(kScriptObjectFlags);
  RegisterWindowMethods(script_, this);
  return true;
}

MWindowElement* MarkupWindow::Part() {
  if (!part_)
    part_ = static_cast<MWindowElement*>(
        FindPartFace(kIID_MWindowElement, static_cast<MWindowElement*>(this)));
  // Cached after the first non-null answer; a null answer is asked for again on the next call.
  return part_;
}

void MarkupWindow::LoadDefinition() {
  auto* definition = static_cast<WindowDefinition*>(definition_.Get());
  if (!definition || !script_) return;
  for (const char16_t* name : kDeclaredEvents) {
    RefPtr<MScriptObject> member;
    // The member found is dropped at once; the lookup itself is what is wanted.
    script_->FindMember(TString(name), member.Put(), true);
  }
  // From the last to the first, so the earliest script of a name is the one left installed.
  MScriptEngine* engine = MarkupScriptEngine();
  const auto& scripts = definition->Scripts();
  for (auto it = scripts.rbegin(); it != scripts.rend(); ++it) {
    // Skips scripts with an empty name or text, or a name the engine rejects; with no engine every
    // nonempty name is tried.
    if (it->name.IsEmpty() || it->text.IsEmpty()) continue;
    if (engine && !engine->IsValidName(it->name)) continue;
    RefPtr<MScriptObject> member;
    if (!script_->FindMember(it->name, member.Put(), true) || !member) continue;
    // Only members that are data entities take the script text; others are left as found.
    if (ScriptDataEntity* data = AsDataEntity(member.Get())) data->SetValue(it->text);
  }
  MWindowElement* part = Part();
  if (!part) return;
  // Master dock points are added before slave ones, each list walked from last to first.
  for (bool master : {true, false}) {
    const auto& points = definition->DockPoints(master);
    for (auto it = points.rbegin(); it != points.rend(); ++it) {
      RefPtr<MDockPoint> point = CreateObject<MDockPoint>(kBrintClass, kIID_MDockPoint);
      if (!point) continue;
      DockPointRecord record;
      record.name = it->name.c_str();
      // The casts truncate toward zero: offsets 3.7 and -2.5 become 3 and -2.
      record.offsetX = static_cast<int32_t>(it->anchor.offset.x);
      record.offsetY = static_cast<int32_t>(it->anchor.offset.y);
      record.alignX = it->anchor.fraction.x;
      record.alignY = it->anchor.fraction.y;
      record.master = master ? 1 : 0;
      if (point->Setup(&record) == kOk) part->AddDockPoint(point.Get(), master ? 1 : 0);
    }
  }
}

// ---- Forwarded operations ----------------------------------------------------------------

// ---- Own operations ------------------------------------------------------------------------

int32_t MarkupWindow::Paint(MCanvas* canvas, const PaintRecord* record) {
  bool drew = false;
  if (definition_ && canvas) {
    uint32_t state = 0;
    GetValue(kValueStateFlags, &state, sizeof state);
    SizeI extent;
    GetValue(kValueVirtualSize, &extent, sizeof extent);
    // The disabled look draws the definition at half opacity.
    const double opacity = (state & kStateDisabledLook) ? 0.5 : 1.0;
    const VisualParameters params = ReadVisualParameters(this);
    drew = definition_->Draw(RectI{0, 0, extent.width, extent.height}, canvas, nullptr, 0,
                             (state & kStateComposite) ? 1 : 0, opacity, params) != 0;
  }
  MWindowElement* part = Part();
  // The GUI part paints after the definition even when the definition drew, so the answer is 1 if
  // either drew.
  const bool partDrew = part && part->Paint(canvas, record) > 0;
  return drew || partDrew ? 1 : 0;
}

int32_t MarkupWindow::HitCode(const PointI* point) {
  // No definition or no point gives kHitNone.
  if (!definition_ || !point) return kHitNone;
  SizeI extent;
  GetValue(kValueVirtualSize, &extent, sizeof extent);
  return static_cast<int32_t>(
      definition_->HitCode(RectI{0, 0, extent.width, extent.height}, *point));
}

int32_t MarkupWindow::Region(MMaskImage* target, int32_t width, int32_t height) {
  // Without a definition, or when its shape operation fails, the whole width by height rectangle
  // is united into the mask; the answer is 1 either way.
  if (definition_ && definition_->ShapeOperation(RectI{0, 0, width, height}, target)) return 1;
  if (target) target->CombineRect(RectI{0, 0, width, height}, kClipUnion);
  return 1;
}

namespace {

// Notifications whose argument is a plain value, so that they can be handed to the loop.
bool ValueNotification(uint32_t code) {
  switch (code) {
    case kNotifyClick:
    case kNotifyPointerTop:
    case kNotifyPointer:
    case kNotifyDoubleClick:
    case kNotifyLocationChanged:
    case kNotifyShown:
    case kNotifyHidden:
    case kNotifyEnabled:
    case kNotifyDisabled:
    case kNotifyFocus:
    case kNotifyInit:
    case kNotifyIntro:
    case kNotifyExtro:
      return true;
    default:
      return false;
  }
}

bool ButtonQuery(uint32_t code) {
  // A range check: only codes from kQueryLeftDown through kQueryRightDown are treated as button
  // queries.
  return code >= kQueryLeftDown && code <= kQueryRightDown;
}

}  // namespace

int32_t MarkupWindow::Notify(uint32_t code, uintptr_t argument) {
  // Event scripts run on the loop that owns the window. A notification carrying a record cannot
  // outlive its caller, so only value notifications are handed over.
  if (OffWindowLoop(this)) {
    if (!ValueNotification(code)) return kErrWrongState;
    // The posted call re-enters Notify on the loop, where the events then run; the window stays
    // alive through the reference PostToWindowLoop holds. kOk here means posted, not handled.
    return PostToWindowLoop(this, [this, code, argument] { Notify(code, argument); }) ? kOk
                                                                                      : kErrFailed;
  }
  // The events may run scripts that drop the last outside reference to this window.
  RefPtr<MWindowElement> keep(static_cast<MWindowElement*>(this));
  // Script events fire before the window's own handling and before the GUI part hears the
  // notification.
  FireNotifyEvents(code, argument);
  HandleNotify(code, argument);
  MWindowElement* part = Part();
  return part ? part->Notify(code, argument) : 0;
}

int32_t MarkupWindow::ChildNotify(uint32_t code, MWindowElement* child, uintptr_t argument) {
  // Child notifications carry a window pointer, so they are refused off the loop rather than
  // posted.
  if (OffWindowLoop(this)) return kErrWrongState;
  if (code == kNotifyDestroyed && child && script_) {
    auto* childScript = QueryBorrowed<MScriptObject>(child, kIID_MScriptObject);
    RefPtr<MScriptObject> parent;
    // DestroyWindow has already taken it out when it was asked for by a script.
    if (childScript && childScript->GetParent(parent.Put()) && parent.Get() == script_) {
      if (auto* registry = RegistryOf(script_)) registry->RemoveChild(childScript);
    }
  }
  MWindowElement* part = Part();
  return part ? part->ChildNotify(code, child, argument) : 0;
}

int32_t MarkupWindow::Query(uint32_t code, uintptr_t a, uintptr_t b, uintptr_t c) {
  if (OffWindowLoop(this)) {
    // A button's point is copied and its event runs on the loop; nothing is answered.
    if (!ButtonQuery(code) || !a) return kErrWrongState;
    // The point is copied now because `a` belongs to the caller; the posted call passes a pointer
    // to the lambda's own copy, which lives as long as the lambda.
    const PointI point = *reinterpret_cast<const PointI*>(a);
    return PostToWindowLoop(this, [this, code, point, b,
                                   c] { Query(code, reinterpret_cast<uintptr_t>(&point), b, c); })
               ? kOk
               : kErrFailed;
  }
  const bool fired = FireButtonEvent(code, a);
  MWindowElement* part = Part();
  const int32_t answer = part ? part->Query(code, a, b, c) : 0;
  // A fired script event makes the answer 1 whatever the part said, though the part is still
  // queried.
  return fired ? 1 : answer;
}

int32_t MarkupWindow::SetDefinition(MWindowDefinition* definition) {
  definition_ = RefPtr<MWindowDefinition>(definition);
  return kOk;
}

int32_t MarkupWindow::HasNoLook() {
  if (HasOwnContent()) return 0;
  // Own content counts as a look; otherwise the definition decides, and without one the window has
  // none.
  return definition_ ? definition_->IsEmpty(0) : 1;
}

void MarkupWindow::FireNotifyEvents(uint32_t code, uintptr_t argument) {
  if (!script_) return;
  switch (code) {
    // Creation registers the script object, names it after the window and adds it under the
    // parent's script object; no script event fires for it.
    case kNotifyCreated: {
      script_->RegisterWithEngine(nullptr);
      const char16_t* name = nullptr;
      if (GetValue(kValueName, &name, sizeof name) == kOk && name) script_->SetName(TString(name));
      MWindowElement* parent = nullptr;
      GetValue(kValueParent, &parent, sizeof parent);
      auto* parentScript =
          parent ? QueryBorrowed<MScriptObject>(parent, kIID_MScriptObject) : nullptr;
      if (auto* registry = RegistryOf(parentScript)) registry->AddChild(script_);
      return;
    }
    case kNotifyDestroyed:
      // OnDestroy fires before the object leaves the engine, while scripts can still reach it.
      FireScriptEvent(script_, kEventDestroy);
      script_->UnregisterFromEngine(nullptr);
      return;
    case kNotifyPointerTop:
      // Entering (nonzero argument) shows the hint, then falls through so the event table still
      // fires OnMouseTopOver.
      if (argument) ShowHoverHint();
      break;
    case kNotifyDock: {
      const auto* record = reinterpret_cast<const DockChangeRecord*>(argument);
      // A null record or a kind outside 0 to 3 fires nothing.
      if (!record || record->kind < 0 || record->kind > 3) return;
      RefPtr<MScriptObject> params = MakeEventParams({TString(record->name ? record->name : u"")});
      FireScriptEvent(script_, DockEvent(record->kind), params.Get());
      return;
    }
    case kNotifyIntro:
    case kNotifyExtro: {
      const auto duration = static_cast<uint32_t>(argument);
      RefPtr<MScriptObject> params =
          MakeEventParams({TString::Format(u"%d", static_cast<int32_t>(duration)),
                           TString::Format(u"%u", duration)});
      FireScriptEvent(script_, code == kNotifyIntro ? kEventIntro : kEventExtro, params.Get());
      return;
    }
    default:
      break;
  }
  // Other codes, and the pointer codes after the hint, fire the event their table row names, if
  // any.
  if (const char16_t* name = WindowNotifyEvent(code, argument)) FireScriptEvent(script_, name);
}

void MarkupWindow::ReleaseHostLater() {
  if (!ownHost_) return;
  // The host is usually what is destroying this window: it goes once its caller is done.
  auto* held = new (std::nothrow) RefPtr<MHostWindow>(std::move(ownHost_));
  MWindowElement* part = Part();
  // If allocation failed the move constructor never ran, so ownHost_ still holds the host.
  if (!held) return;
  if (!part ||
      part->PostTask([](void* p) { delete static_cast<RefPtr<MHostWindow>*>(p); }, held) != kOk) {
    // When the task cannot be posted the host is put back into ownHost_.
    ownHost_ = std::move(*held);
    delete held;
  }
}

void MarkupWindow::HandleNotify(uint32_t code, uintptr_t argument) {
  if (code == kNotifyDestroyed) {
    // Whoever keeps a list of open windows hears of it through a part of the base object.
    RefPtr<MWindowObserver> observer;
    // Looked up on the controlling object, so it is found only when a part of the base offers
    // MWindowObserver.
    if (Controlling()->QueryInterface(kIID_MWindowObserver,
                                      reinterpret_cast<void**>(observer.Put()), 1, 0) == kOk &&
        observer) {
      observer->WindowDestroyed(static_cast<MWindowElement*>(this));
    }
    // Runs after the observer has heard of the destruction, and even when there is no definition.
    ReleaseHostLater();
  }
  if (!definition_) return;
  if (code == kNotifyAttached) {
    TString hint;
    definition_->GetHint(&hint);
    if (!hint.IsEmpty()) {
      PropertyValue value;
      value.type = kPropertyString;
      value.text = hint.c_str();
      // Stores the definition's hint where ShowHoverHint reads it; an empty hint leaves any
      // existing property as it was.
      SetProperty(u"hoverhint", kPropertyString, &value);
    }
  } else if (code == kNotifySizeRequest && argument) {
    auto* size = reinterpret_cast<SizeI*>(argument);
    SizeI limit;
    // The minimum is applied first and the maximum second, so the maximum wins a conflict: width
    // 50 with minimum 80 and maximum 60 ends at 60.
    if (definition_->GetSizeLimit(&limit, kSizeMinimum)) {
      size->width = std::max(size->width, limit.width);
      size->height = std::max(size->height, limit.height);
    }
    if (definition_->GetSizeLimit(&limit, kSizeMaximum)) {
      size->width = std::min(size->width, limit.width);
      size->height = std::min(size->height, limit.height);
    }
  } else if (code == kNotifyEnabled || code == kNotifyDisabled) {
    // Enabled and disabled repaint the window, since Paint reads the disabled look from the state
    // flags.
    PostCommand(kCmdRepaint, 0, 0, 0, nullptr, 0, 0);
  }
}

bool MarkupWindow::FireButtonEvent(uint32_t code, uintptr_t point) {
  if (!script_ || !point) return false;
  for (const EventRow& event : WindowEvents()) {
    // Fires the first kPointerQuery row for the code with the point's x and y as parameters; the
    // answer is whether that script event fired.
    if (event.trigger != EventTrigger::kPointerQuery || event.code != code) continue;
    const auto* at = reinterpret_cast<const PointI*>(point);
    RefPtr<MScriptObject> params = MakePointParams(at->x, at->y);
    return FireScriptEvent(script_, event.name, params.Get());
  }
  return false;
}

void MarkupWindow::ShowHoverHint() {
  TString hint = ReadStringProperty(this, u"hoverhint");
  // An empty or missing hover hint shows nothing.
  if (hint.IsEmpty()) return;
  ShowHintOnTopWindow(this, hint);
}

}  // namespace vk2::markup
