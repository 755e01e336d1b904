/*
 * Implements the script methods registered on a markup window's script object: frame rate,
 * location, size, pan, offset, alignment, visibility, z-order, drag and size loops, creation,
 * destruction, intro and extro, deferred scripts, tweened properties and hover hint. Each handler
 * finds its window through call.handlerData. Many rows share one handler, told apart by the row's
 * handlerTag. Most handlers unpack arguments and post a timed command to the window, often
 * carrying a tween record, after optionally cancelling running ones. Every row goes through
 * OnLoop, so calls from another thread run on the window's loop.
 */
#include "markup/window/window_methods.h"

#include <array>
#include <charconv>

#include "component/object/query.h"
#include "component/script/script_args.h"
#include "component/script/script_functions.h"
#include "component/script/script_report.h"
#include "component/script/script_tree.h"
#include "foundation/text/number_parse.h"
#include "foundation/util/result.h"
#include "interfaces/gui/host_window.h"
#include "markup/tween/tween.h"
#include "markup/window/deferred_script.h"
#include "markup/window/loop_thread.h"
#include "markup/window/markup_window.h"
#include "markup/window/script_window_creation.h"
#include "markup/window/window_properties.h"

namespace vk2::markup {
namespace {

// These are the handlerTag values of the point rows. SetPoint posts the selector itself as the
// command code. Any tag other than the first three is treated as pan by ValueOfSelector and
// RelativeMode.
constexpr uint32_t kSelectorLocation = 1, kSelectorSize = 2, kSelectorVirtualSize = 4,
                   kSelectorPan = 32;
// Used when a window has no AnimationDuration property, and by GetAnimationDuration when there is
// no window.
constexpr int32_t kDefaultAnimationMs = 1000;
// Option bits passed to PostCommand by SetPoint only.
constexpr uint32_t kOptionEndNotice = 2;
// Passed to CancelCommands by every setter that cancels before posting.
constexpr uint32_t kCancelRunning = 10;

// The tween-curve table's rows in the GUI layer's numbering.
constexpr NamedValue kCurves[] = {{u"linear", kTweenLinear},
                                  {u"linear_accel", kTweenAccelerate},
                                  {u"linear_decel", kTweenDecelerate},
                                  {u"linear_smooth", kTweenSmooth},
                                  {u"linear_bounce", kTweenBounce}};
// Maps each z-order word to the number posted with kCmdZOrder.
constexpr NamedValue kZOrders[] = {
    {u"top", 3}, {u"bottom", 2}, {u"top-most", 5}, {u"bottom-most", 0}};
// The order matches the indices of the four-value arrays read by GetSides: 'top' answers element
// 1.
constexpr const char16_t* kSides[] = {u"left", u"top", u"right", u"bottom"};

// "%f" as the C library prints it, without a locale: six decimals.
TString Fixed(double value) {
  // 64 bytes hold ordinary values. A value whose fixed form is longer, such as 1e300, makes
  // to_chars fail, and the text falls back to "0.000000".
  char text[64];
  auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  if (error != std::errc()) return TString(u"0.000000");
  return Utf16(std::string_view(text, static_cast<size_t>(end - text)));
}

TString Decimal(int32_t value) {
  return TString::Format(u"%d", value);
}

// Reads handlerData back as the MarkupWindow that RegisterWindowMethods passed along with the
// rows.
MarkupWindow* WindowOf(const HandlerCall& call) {
  return reinterpret_cast<MarkupWindow*>(call.handlerData);
}

MHostWindow* HostOf(MWindowElement* window) {
  MHostWindow* host = nullptr;
  // The host stays null when there is no window or GetValue does not fill it.
  if (window) window->GetValue(kValueHost, &host, sizeof host);
  return host;
}

void SetResultArray(HandlerCall& call, std::initializer_list<TString> values) {
  // Each value becomes one array member of the result, in the order given, with an empty second
  // string.
  for (const TString& value : values)
    AddArrayMember(call.result, value, TString());
}

// ---- Frame rate ----------------------------------------------------------------------------

int32_t GetDesiredFps(HandlerCall& call) {
  MHostWindow* host = HostOf(WindowOf(call));
  if (!host) return kHandlerNoTarget;
  // DesiredFps is called with 0 here to read the rate; SetDesiredFps passes the new rate instead.
  SetResultText(call, TString::Format(u"%d", host->DesiredFps(0)));
  return kHandlerDone;
}

int32_t GetActualFps(HandlerCall& call) {
  MHostWindow* host = HostOf(WindowOf(call));
  if (!host) return kHandlerNoTarget;
  SetResultText(call, Fixed(host->GetActualFps()));
  return kHandlerDone;
}

int32_t SetDesiredFps(HandlerCall& call) {
  int32_t rate = 0;
  if (UnpackScriptArgs(call, u"I", &rate) < 0 || !HasArguments(call)) return kHandlerBadArguments;
  // The accepted range is 1 to 200 inclusive: 0 or 201 is reported as a failure, not as bad
  // arguments.
  if (rate < 1 || rate > 200) return ReportFailure(call, TString(u"rate is out of range"));
  MHostWindow* host = HostOf(WindowOf(call));
  // A missing host here is answered as bad arguments, unlike the getters, which answer no target.
  if (!host) return kHandlerBadArguments;
  host->DesiredFps(rate);
  return kHandlerDone;
}

// ---- Points: location, size, virtual size, pan ---------------------------------------------

uint32_t ValueOfSelector(uintptr_t selector) {
  switch (selector) {
    case kSelectorLocation:
      return kValueLocation;
    case kSelectorSize:
      return kValueSize;
    case kSelectorVirtualSize:
      return kValueVirtualSize;
    default:
      return kValuePan;
  }
}

// Reads two integers under the selector's value id and answers {x,y} or {w,h}. If GetValue fills
// nothing, the answer is {0,0}.
int32_t GetPoint(HandlerCall& call) {
  MarkupWindow* window = WindowOf(call);
  if (!window) return kHandlerNoTarget;
  int32_t value[2] = {0, 0};
  window->GetValue(ValueOfSelector(call.handlerTag), value, sizeof value);
  SetResultArray(call, {TString::Format(u"%d", value[0]), TString::Format(u"%d", value[1])});
  return kHandlerDone;
}

uint32_t RelativeMode(uintptr_t selector) {
  switch (selector) {
    case kSelectorLocation:
      return kTweenFromCurrent | kTweenRelativeLocation;
    case kSelectorSize:
      return kTweenFromCurrent | kTweenRelativeSize;
    case kSelectorVirtualSize:
      return kTweenFromCurrent | kTweenRelativeVirtualSize;
    default:
      return kTweenFromCurrent | kTweenRelativePan;
  }
}

int32_t SetPoint(HandlerCall& call) {
  std::array<int32_t, 2> point{};
  int32_t start = 0, duration = 0, curve = kTweenLinear;
  bool relative = false, cancel = true;
  // The point pair is required. The curve is a name looked up in kCurves, and start, duration,
  // relative and cancel otherwise keep the defaults set above.
  if (!HasArguments(call) || UnpackScriptArgs(call, u"2Iiitbb", &point, &start, &duration, &kCurves,
                                              &curve, &relative, &cancel) < 0)
    return kHandlerBadArguments;
  MarkupWindow* window = WindowOf(call);
  if (!window) return kHandlerNoTarget;
  const auto selector = static_cast<uint32_t>(call.handlerTag);
  if (cancel) {
    // For location, both the combined location-and-offset command and the plain location command
    // are cancelled from `start` on. Other selectors cancel only their own code.
    const uint32_t code = selector == kSelectorLocation ? kCmdLocationAndOffset : selector;
    window->CancelCommands(code, start, -1, 0, kCancelRunning, nullptr, 0);
    if (selector == kSelectorLocation)
      window->CancelCommands(kCmdLocation, start, -1, 0, kCancelRunning, nullptr, 0);
  }
  TweenRecord record;
  // The pair is written into all four word pairs: {10,20} gives 10,20,10,20,10,20,10,20.
  for (int32_t i = 0; i < 8; i += 2) {
    record.to.words[i] = point[0];
    record.to.words[i + 1] = point[1];
  }
  record.from = record.to;
  record.curve = curve;
  // Both modes start from the current value; `relative` only adds the selector's relative bit.
  record.mode = relative ? RelativeMode(selector) : kTweenFromCurrent;
  // The selector is the command code, so SetSize posts command 2. The record is a local and lives
  // only until this handler returns.
  window->PostCommand(selector, start, duration, reinterpret_cast<uintptr_t>(&record), nullptr,
                      kOptionEndNotice, 0);
  return kHandlerDone;
}

// ---- Offset and alignment ------------------------------------------------------------------

template <class T>
int32_t GetSides(HandlerCall& call, uint32_t valueId, TString (*format)(T)) {
  TString side;
  if (UnpackScriptArgs(call, u"w", &side) < 0) return kHandlerBadArguments;
  MarkupWindow* window = WindowOf(call);
  if (!window) return kHandlerNoTarget;
  T values[4] = {};
  window->GetValue(valueId, values, sizeof values);
  if (side.IsEmpty()) {
    SetResultArray(call,
                   {format(values[0]), format(values[1]), format(values[2]), format(values[3])});
    return kHandlerDone;
  }
  for (int32_t i = 0; i < 4; ++i) {
    if (side.Equals(TString(kSides[i]), false)) {
      SetResultText(call, format(values[i]));
      return kHandlerDone;
    }
  }
  // Any word other than the four sides fails with this message.
  return ReportFailure(call, TString(u"invalid parameter value; options are 'left', 'top', 'right' "
                                     u"and 'bottom'"));
}

int32_t GetOffset(HandlerCall& call) {
  // Offsets are answered as integers ("12"), and alignments with six decimals (0.5 gives
  // "0.500000").
  return GetSides<int32_t>(call, kValueOffset, &Decimal);
}

int32_t GetAlignment(HandlerCall& call) {
  return GetSides<double>(call, kValueAlignment, &Fixed);
}

int32_t SetOffset(HandlerCall& call) {
  std::array<int32_t, 4> offset{};
  int32_t start = 0, duration = 0, curve = kTweenLinear;
  bool cancel = true;
  // All four offsets are required. Unlike SetPoint there is no relative flag, and the command
  // carries no end-notice option.
  if (!HasArguments(call) ||
      UnpackScriptArgs(call, u"4Iiitb", &offset, &start, &duration, &kCurves, &curve, &cancel) < 0)
    return kHandlerBadArguments;
  MarkupWindow* window = WindowOf(call);
  if (!window) return kHandlerNoTarget;
  if (cancel) window->CancelCommands(kCmdOffset, start, -1, 0, kCancelRunning, nullptr, 0);
  TweenRecord record;
  // Only the first four words are filled, in left, top, right, bottom order.
  for (int32_t i = 0; i < 4; ++i)
    record.to.words[i] = offset[static_cast<size_t>(i)];
  record.from = record.to;
  record.curve = curve;
  window->PostCommand(kCmdOffset, start, duration, reinterpret_cast<uintptr_t>(&record), nullptr, 0,
                      0);
  return kHandlerDone;
}

int32_t SetAlignment(HandlerCall& call) {
  std::array<double, 4> alignment{};
  int32_t start = 0, duration = 0, curve = kTweenLinear;
  bool cancel = true;
  if (!HasArguments(call) || UnpackScriptArgs(call, u"4Diitb", &alignment, &start, &duration,
                                              &kCurves, &curve, &cancel) < 0)
    return kHandlerBadArguments;
  MarkupWindow* window = WindowOf(call);
  if (!window) return kHandlerNoTarget;
  if (cancel) window->CancelCommands(kCmdAlignment, start, -1, 0, kCancelRunning, nullptr, 0);
  TweenRecord record;
  for (int32_t i = 0; i < 4; ++i)
    record.to.values[i] = alignment[static_cast<size_t>(i)];
  record.from = record.to;
  record.curve = curve;
  window->PostCommand(kCmdAlignment, start, duration, reinterpret_cast<uintptr_t>(&record), nullptr,
                      0, 0);
  return kHandlerDone;
}

// ---- Simple commands -----------------------------------------------------------------------

// Enable, Disable, Show, Hide: the command and its value ride in the selector.
int32_t TimedSwitch(HandlerCall& call) {
  uint32_t start = 0;
  if (UnpackScriptArgs(call, u"u", &start) < 0) return kHandlerBadArguments;
  MarkupWindow* window = WindowOf(call);
  if (!window) return kHandlerNoTarget;
  const uint32_t code = static_cast<uint32_t>(call.handlerTag >> 8);
  const uintptr_t value = call.handlerTag & 0xFF;
  window->PostCommand(code, static_cast<int32_t>(start), 0, value, nullptr, 0, 0);
  return kHandlerDone;
}

int32_t SetZOrder(HandlerCall& call) {
  TString word;
  uint32_t start = 0;
  if (!HasArguments(call) || UnpackScriptArgs(call, u"Wu", &word, &start) < 0)
    return kHandlerBadArguments;
  int32_t order = 0;
  // The word is checked before the window, so an unknown word fails even when there is no target.
  if (!FindNamedValue(std::span<const NamedValue>(kZOrders), word, &order)) {
    return ReportFailure(call, TString::Format(u"Invalid paramater value: \"%s\" - Parameters are: "
                                               u"<\"top\"|\"bottom\"|\"top-most\"|\"bottom-most\"> "
                                               u"[millsec_starttime] ",
                                               word));
  }
  MarkupWindow* window = WindowOf(call);
  if (!window) return kHandlerNoTarget;
  window->PostCommand(kCmdZOrder, static_cast<int32_t>(start), 0, static_cast<uintptr_t>(order),
                      nullptr, 0, 0);
  return kHandlerDone;
}

// Maps a button word's index to the GUI layer's number: 0 (left) gives 1, 1 (middle) gives 3 and 2
// (right) gives 2. Any other index falls back to 1.
int32_t MouseButton(uint32_t word) {
  // The markup's words count left, middle, right; the GUI layer's records 1 left, 2 right,
  // 3 middle.
  constexpr int32_t kButtons[] = {1, 3, 2};
  return word < 3 ? kButtons[word] : 1;
}

// StartDrag (selector 0x2C0) and StartSize (0x340).
int32_t StartLoop(HandlerCall& call) {
  TString kind, button;
  std::array<int32_t, 2> point{};
  if (!HasArguments(call) || UnpackScriptArgs(call, u"W2IW", &kind, &point, &button) < 0)
    return kHandlerBadArguments;
  const auto code = static_cast<uint32_t>(call.handlerTag);
  uint32_t hit = 0, buttonWord = 0;
  const auto words = code == kCmdStartDrag ? tween::DragWords() : tween::SizeWords();
  if (!tween::FindNamedCode(words, kind.view(), &hit) ||
      !tween::FindNamedCode(tween::MouseButtonWords(), button.view(), &buttonWord))
    return kHandlerBadArguments;
  MarkupWindow* window = WindowOf(call);
  if (!window) return kHandlerNoTarget;
  DragStartRecord record;
  record.code = static_cast<int32_t>(hit);
  record.x = point[0];
  record.y = point[1];
  record.button = MouseButton(buttonWord);
  window->PostCommand(code, 0, 0, reinterpret_cast<uintptr_t>(&record), nullptr, 0, 0);
  return kHandlerDone;
}

// MinimizeWindow (0x540) and SetAlwaysOntop (0x580).
int32_t HostSwitch(HandlerCall& call) {
  // The row's tag is the command, and the flag is posted as value 1 or 0.
  bool on = false;
  if (!HasArguments(call) || UnpackScriptArgs(call, u"B", &on) < 0) return kHandlerBadArguments;
  MarkupWindow* window = WindowOf(call);
  if (!window) return kHandlerNoTarget;
  window->PostCommand(static_cast<uint32_t>(call.handlerTag), 0, 0, on ? 1 : 0, nullptr, 0, 0);
  return kHandlerDone;
}

int32_t DestroyWindowMethod(HandlerCall& call) {
  MarkupWindow* window = WindowOf(call);
  if (!window) return kHandlerNoTarget;
  // Read as a number without the unpacker: anything that is not one means now.
  int32_t when = 0;
  HandlerCallArgs args(call);
  if (args.Count() > 0) {
    double ms = 0;
    if (ParseNumberText(args.ItemText(0).c_str(), &ms) > 0 && ms > 0 && ms < 2147483647.0)
      when = static_cast<int32_t>(ms);
  }
  // The script is detached from its script parent at once, even when destruction itself is
  // delayed.
  DetachFromScriptParent(window->Script());
  window->PostCommand(kCmdDestroy, when, 0, 0, nullptr, 0, 0);
  return kHandlerDone;
}

// ---- Intro, extro, deferred scripts --------------------------------------------------------

int32_t AnimationDuration(MWindowElement* window) {
  // The default is 1000 ms when the window lacks the property.
  return ReadIntegerProperty(window, u"AnimationDuration").value_or(kDefaultAnimationMs);
}

int32_t StartIntroExtro(HandlerCall& call) {
  MarkupWindow* window = WindowOf(call);
  // The duration defaults to the window's animation duration before unpacking, so an omitted
  // argument keeps it.
  uint32_t duration = window ? static_cast<uint32_t>(AnimationDuration(window)) : 0;
  if (UnpackScriptArgs(call, u"u", &duration) < 0) return kHandlerBadArguments;
  MHostWindow* host = HostOf(window);
  if (!window || !host) return kHandlerNoTarget;
  // The row's tag (kNotifyIntro or kNotifyExtro) is the code the host broadcasts from this window,
  // with the duration.
  host->Broadcast(window, static_cast<uint32_t>(call.handlerTag), duration);
  return kHandlerDone;
}

int32_t PostScript(HandlerCall& call) {
  TString text;
  if (!HasArguments(call) || UnpackScriptArgs(call, u"W", &text) < 0) return kHandlerBadArguments;
  MarkupWindow* window = WindowOf(call);
  MHostWindow* host = HostOf(window);
  if (!window || !host) return kHandlerNoTarget;
  // The deferred script is bound to the calling object and engine, then queued on the host for
  // this window.
  RefPtr<MHostTask> task = MakeDeferredScript(text, call.object, call.engine);
  if (!task) return kHandlerNoTarget;
  host->QueueTask(task.Get(), window, 0, 0);
  return kHandlerDone;
}

int32_t GetAnimationDuration(HandlerCall& call) {
  // Any argument at all is rejected; with no window the default duration is answered.
  if (!!HasArguments(call)) return kHandlerBadArguments;
  MarkupWindow* window = WindowOf(call);
  SetResultText(call,
                TString::Format(u"%d", window ? AnimationDuration(window) : kDefaultAnimationMs));
  return kHandlerDone;
}

// ---- Property tweens -----------------------------------------------------------------------

struct TweenedProperty {
  const char16_t* name;
  const char* narrowName;
  double absent;
};
constexpr TweenedProperty kProperties[] = {{u"mml_angle", "mml_angle", 0.0},
                                           {u"mml_time", "mml_time", 0.0},
                                           {u"mml_zoom", "mml_zoom", 1.0},
                                           {u"mml_opacity", "mml_opacity", 1.0}};

const TweenedProperty& PropertyOf(uintptr_t selector) {
  // Tags 1 to 4 pick angle, time, zoom and opacity, so 3 gives zoom; any other tag falls back to
  // angle.
  return kProperties[(selector >= 1 && selector <= 4 ? selector : 1) - 1];
}

int32_t GetTweened(HandlerCall& call) {
  const TweenedProperty& property = PropertyOf(call.handlerTag);
  // An unset property answers its `absent` value, for example "1.000000" for zoom.
  const double value = ReadDoubleProperty(WindowOf(call), property.name).value_or(property.absent);
  SetResultText(call, Fixed(value));
  return kHandlerDone;
}

int32_t SetTweened(HandlerCall& call) {
  double target = 0;
  int32_t start = 0, duration = 0, curve = kTweenLinear;
  bool supersede = true;
  if (!HasArguments(call) || UnpackScriptArgs(call, u"Diitb", &target, &start, &duration, &kCurves,
                                              &curve, &supersede) < 0)
    return kHandlerBadArguments;
  MarkupWindow* window = WindowOf(call);
  if (!window) return kHandlerNoTarget;
  const TweenedProperty& property = PropertyOf(call.handlerTag);
  // A tween starts from the value the getter answers: an absent property is first given its
  // default (1.0 for zoom and opacity, 0 for angle and time), or the tween would jump.
  if (!ReadDoubleProperty(window, property.name))
    WriteDoubleProperty(window, property.name, property.absent);
  // Updates are held while the tween and its repaint are posted, and released after both.
  window->HoldUpdates(1);
  PropertyTweenRecord record;
  record.name = property.narrowName;
  record.curve = curve;
  record.fromCurrent = 1;
  // `from` and `to` both carry the target; fromCurrent marks the tween to start from the
  // property's current value.
  record.from = target;
  record.to = target;
  // A superseding tween passes option bits 11, otherwise 0.
  window->PostCommand(kCmdPropertyTween, start, duration, reinterpret_cast<uintptr_t>(&record),
                      nullptr, supersede ? 11 : 0, 0);
  // The repaint runs over the same start and duration, with the property's tag as its value.
  window->PostCommand(kCmdRepaint, start, duration, call.handlerTag, nullptr, 3, 0);
  window->HoldUpdates(0);
  return kHandlerDone;
}

// ---- Hover hint ----------------------------------------------------------------------------

int32_t GetHoverHint(HandlerCall& call) {
  // Any argument is rejected; the answer is the window's hoverhint property.
  if (!!HasArguments(call)) return kHandlerBadArguments;
  SetResultText(call, ReadStringProperty(WindowOf(call), u"hoverhint"));
  return kHandlerDone;
}

int32_t SetHoverHint(HandlerCall& call) {
  TString text;
  if (!HasArguments(call) || UnpackScriptArgs(call, u"W", &text) < 0) return kHandlerBadArguments;
  MarkupWindow* window = WindowOf(call);
  if (!window) return kHandlerNoTarget;
  // The hint is stored first; the call then succeeds whether or not it can be shown now.
  WriteStringProperty(window, u"hoverhint", text);
  MHostWindow* host = HostOf(window);
  PointI pointer;
  SizeI size;
  if (!host || host->PointerPosition(window, &pointer) != kOk ||
      window->GetValue(kValueSize, &size, sizeof size) != kOk)
    return kHandlerDone;
  // It is shown only when the pointer lies inside the window's size rectangle: with a size of
  // 100x20, (99,19) is inside and (100,5) is not.
  if (pointer.x >= 0 && pointer.x < size.width && pointer.y >= 0 && pointer.y < size.height)
    ShowHintOnTopWindow(window, text);
  return kHandlerDone;
}

int32_t CreateWindowMethod(HandlerCall& call) {
  // Passes the method's own window, which becomes the parent of the new window.
  return RunCreateWindow(call, WindowOf(call));
}

// ---- The table -----------------------------------------------------------------------------

// A method called by a script running on another thread runs on the window's loop, which owns
// the window; the caller waits for its answer.
template <ScriptHandler handler>
int32_t OnLoop(HandlerCall& call) {
  MarkupWindow* window = WindowOf(call);
  // With no window, or when already on the window's loop, the handler runs directly.
  if (!window || !OffWindowLoop(window)) return handler(call);
  // The status stays kHandlerNoTarget if the loop never runs the lambda.
  int32_t status = kHandlerNoTarget;
  RunOnWindowLoop(window, [&call, &status] { status = handler(call); });
  return status;
}

// The value must fit in 8 bits, since TimedSwitch masks the low byte: Switch(c, 1) is c*256+1.
constexpr uintptr_t Switch(uint32_t code, uint32_t value) {
  return (static_cast<uintptr_t>(code) << 8) | value;
}

// Each row is a script name, help text, handler and optional tag; the tag reaches the handler as
// handlerTag. The tweened rows use tags 1 to 4 in kProperties order.
const ScriptFunctionRow kMethods[] = {
    {u"GetDesiredFPS", u"Retrieve the desired frame rate", &OnLoop<&GetDesiredFps>},
    {u"GetActualFPS", u"Query the actual frame rate", &OnLoop<&GetActualFps>},
    {u"SetDesiredFPS",
     u"Set the desired frame rate.  Parameters:  frame-rate (in frames per second)",
     &OnLoop<&SetDesiredFps>},
    {u"GetLocation", u"Retrieve the window position.", &OnLoop<&GetPoint>, kSelectorLocation},
    {u"SetLocation",
     u"Sets the window position. SetLocation( {x,y} [,tStart, tDuration, strTweenType ] )",
     &OnLoop<&SetPoint>, kSelectorLocation},
    {u"GetSize", u"Retrieve the window size.", &OnLoop<&GetPoint>, kSelectorSize},
    {u"SetSize", u"Sets the window size. SetSize( {w,h} [,tStart, tDuration, strTweenType ] )",
     &OnLoop<&SetPoint>, kSelectorSize},
    {u"GetVirtSize", u"Retrieve the window virtual size.", &OnLoop<&GetPoint>,
     kSelectorVirtualSize},
    {u"SetVirtSize", u"Sets the window size. SetSize( {w,h} [,tStart, tDuration, strTweenType ] )",
     &OnLoop<&SetPoint>, kSelectorVirtualSize},
    {u"GetPan", u"Retrieve the window pan origin.", &OnLoop<&GetPoint>, kSelectorPan},
    {u"SetPan", u"Sets the window pan origin. SetPan( {x,y} [,tStart, tDuration, strTweenType ] )",
     &OnLoop<&SetPoint>, kSelectorPan},
    {u"DestroyWindow", u"Destroys a window.  Parameters:  When (ms from now) (default is 0)",
     &OnLoop<&DestroyWindowMethod>},
    {u"GetOffset",
     u"Retrieve the window offset. Parameters:  which part (top, right, left, or bottom, or no "
     u"parameter for all 4 in an array)",
     &OnLoop<&GetOffset>},
    {u"GetAlignment",
     u"Retrieve the window alignment. Parameters:  which part (top, right, left, or bottom, or "
     u"no parameter for all 4 in an array)",
     &OnLoop<&GetAlignment>},
    {u"SetOffset",
     u"Set the offset of the window.  Parameters:  offset (array of 4 values), when (ms from "
     u"now), duration (in ms), mode (linear, linear_acccel, linear_decel, linear_bounce, "
     u"linear_smooth)",
     &OnLoop<&SetOffset>},
    {u"SetAlignment",
     u"Set the alignment of the window.  Parameters:  alignemnt (array of 4 values), when (ms "
     u"from now), duration (in ms), mode (linear, linear_acccel, linear_decel, linear_bounce, "
     u"linear_smooth)",
     &OnLoop<&SetAlignment>},
    {u"Enable", u"Enable this window to receive user input.", &OnLoop<&TimedSwitch>,
     Switch(kCmdEnable, 0)},
    {u"Disable", u"Disable this window's ability to receive user input.", &OnLoop<&TimedSwitch>,
     Switch(kCmdEnable, 1)},
    {u"Show", u"Make this window visible.", &OnLoop<&TimedSwitch>, Switch(kCmdShow, 1)},
    {u"Hide", u"Make this window hidden.", &OnLoop<&TimedSwitch>, Switch(kCmdShow, 0)},
    {u"SetZOrder",
     u"Change this window's Z-Order (depth). possible args are: \"top\" \"bottom\" \"top-most\" "
     u"\"bottom-most\"",
     &OnLoop<&SetZOrder>},
    {u"StartSize",
     u"Start sizing this window. \nStartSize( sizetype, mousepoint, button )\nsizetype:    "
     u"(string) of the set { \"IH_LEFT\", \"IH_TOPLEFT\", \"IH_TOP\", \"IH_TOPRIGHT\", "
     u"\"IH_RIGHT\", \"IH_BOTTOMRIGHT\", \"IH_BOTTOM\", \"IH_BOTTOMLEFT\" }\nmousepoint:  "
     u"(array)  {x,y} giving pointer location to start the size.\nbutton:\t\t (string) of the "
     u"set { \"MBUTTON_LEFT\", \"MBUTTON_MIDDLE\", \"MBUTTON_RIGHT\" }",
     &OnLoop<&StartLoop>, kCmdStartSize},
    {u"StartDrag",
     u"Start draging this window. \nStartDrag( dragtype, mousepoint, button )\ndragtype:    "
     u"(string) of the set { \"IH_DRAG\", \"IH_DRAGX\", \"IH_DRAGY\" }\nmousepoint:  (array)  "
     u"{x,y} giving pointer location to start the drag.\nbutton:\t\t (string) of the set { "
     u"\"MBUTTON_LEFT\", \"MBUTTON_MIDDLE\", \"MBUTTON_RIGHT\" }",
     &OnLoop<&StartLoop>, kCmdStartDrag},
    {u"CreateWindow",
     u"Create a child window. \nCreateWindow( MML_Type, MML_Name, CreateName, Offset, "
     u"Alignment, Visible, Flags, ID, BelowParent, MMLFlags, CreateChildren, [FactoryID]  "
     u")\nMML_Type:       (string) type of <window>\nMML_Name:       (string) name of "
     u"<window>\nCreateName:     (string) name of child to create\nOffset:         (array)  "
     u"{left,top,right,bottom} : giving pixel offset location.\nAlignment:      (array)  "
     u"{left,top,right,bottom} : giving relative alignment.\nVisible:        (bool)   create "
     u"the window visible?\nFlags:          (int)    extra window flags; "
     u"default:\"0\"\nBelowParent:    (bool)   create the window below parent? default: "
     u"\"false\"\nMMLFlags:       (int)    mml create flags; default:\"0\"\nCreateChildren: "
     u"(bool)   create all descendants?\nFactoryID:\t\t(MID)    optional; if provided, dialog "
     u"source will be loaded from this factory, otherwise from the skin",
     &OnLoop<&CreateWindowMethod>},
    {u"MinimizeWindow",
     u"Minimize top level window. \nMinimizeWindow( minimize )\nminimize:       (bool) "
     u"(1/\"true\")minimize or (0/\"false\")restore",
     &OnLoop<&HostSwitch>, kCmdMinimize},
    {u"SetAlwaysOntop",
     u"Set top level window \"Always On Top\"\nSetAlwaysOntop( ontop )\nontop:       (bool) "
     u"true or false",
     &OnLoop<&HostSwitch>, kCmdAlwaysOnTop},
    {u"StartIntro", u"Broadcast Intro event to all children\n", &OnLoop<&StartIntroExtro>,
     kNotifyIntro},
    {u"StartExtro", u"Broadcast Extro event to all children\n", &OnLoop<&StartIntroExtro>,
     kNotifyExtro},
    {u"PostScript", u"Execute a script after all pending GUI events have completed\n",
     &OnLoop<&PostScript>},
    {u"GetAnimationDuration",
     u"Returns the system-wide number of milliseconds that animations (i.e. intro, extro) "
     u"should run for.\n",
     &OnLoop<&GetAnimationDuration>},
    {u"SetAngle", u"Sets the 'Angle' for a window, Angle aware elements of imagestyles will rotate",
     &OnLoop<&SetTweened>, 1},
    {u"GetAngle", u"Gets the current 'Angle' for the window", &OnLoop<&GetTweened>, 1},
    {u"SetAnimTime",
     u"Sets the 'AnimTime' for a window, Animation time aware elements of imagestyles will "
     u"animate",
     &OnLoop<&SetTweened>, 2},
    {u"GetAnimTime", u"Gets the current 'AnimTime' for the window", &OnLoop<&GetTweened>, 2},
    {u"SetZoom", u"Sets the 'Zoom' for a window, Zoom aware elements of imagestyles will 'zoom'",
     &OnLoop<&SetTweened>, 3},
    {u"GetZoom", u"Gets the current 'Zoom' for the window", &OnLoop<&GetTweened>, 3},
    {u"SetOpacity", u"Sets the 'Opacity' for a window", &OnLoop<&SetTweened>, 4},
    {u"GetOpacity", u"Gets the current 'Opacity' for the window", &OnLoop<&GetTweened>, 4},
    {u"GetHoverHint", u"Returns the hover hint text for this DUV window.", &OnLoop<&GetHoverHint>},
    {u"SetHoverHint", u"Sets the hover hint text for this DUV window.", &OnLoop<&SetHoverHint>},
};

}  // namespace

// Adds every row of kMethods to `script`, with `window` as the data each handler reads back.
void RegisterWindowMethods(MScriptObject* script, MarkupWindow* window) {
  AddScriptFunctions(script, kMethods, window);
}

}  // namespace vk2::markup
