/*
 * Carries the playlist view's six script methods from a registered script call to the list view.
 * RegisterPlaylistMethods adds each name with its help text, the shared Handle function, the
 * target as handler data and the method's index as tag. Handle asks the target for its list view
 * and runs RunPlaylistMethod. That function checks the argument shape, calls the view and fills a
 * PlaylistMethodResult. Handle then turns the result into script output or an error report.
 */
#include "gui/playlist_view/playlist_methods.h"

#include "component/script/script_args.h"
#include "component/script/script_functions.h"
#include "component/script/script_report.h"
#include "foundation/util/result.h"

namespace vk2::gui {
namespace {

// Indexed by PlaylistMethod: the order must match the enum, since a method's index becomes its
// handler tag.
constexpr const char16_t* kNames[kPlaylistMethodCount] = {
    u"GetCurrentItem", u"GetSelection",     u"SetCurrentItem",
    u"SetSelection",   u"ScrollToShowItem", u"ScrollToItem",
};

// Parallel to kNames, entry for entry.
constexpr const char16_t* kHelp[kPlaylistMethodCount] = {
    u"Returns the playlist ID of the user's current item.",
    u"Returns the array playlist IDs of the user's current selection.",
    u"Sets the user's current item to the playlist ID passed as the single parameter.",
    u"Sets the user's selection to the array of playlist IDs passed as the single parameter.",
    u"Scrolls the playlist display the minimum amount to make the specified item fully visible. "
    u"Single parameter, which is the ID.",
    u"Scrolls the playlist display so that the playlist item with the ID specified as the first "
    u"paramater is at the top or bottom of the playlist. The second parmater is \"top\" or "
    u"\"bottom\" to indicate which.",
};

// Stores the message for Handle to report and gives the failure code that triggers the report.
int32_t Refuse(PlaylistMethodResult* result, const char16_t* message) {
  result->error = message;
  return kHandlerFailed;
}

// Every member must be a plain number: decimal, or hexadecimal after "0x".
bool ParseIds(const ScriptArgList& args, std::vector<uint32_t>* ids) {
  // Exactly one argument, and it must be an array; a single value is refused.
  if (args.Count() != 1) return false;
  const int32_t length = args.ArrayLength(0);
  if (length == ScriptArgList::kSingleValue) return false;
  for (int32_t j = 0; j < length; ++j) {
    const TString text = args.ElementText(0, static_cast<uint32_t>(j));
    // Requiring a leading digit rejects signs, spaces and empty members before parsing.
    if (text.IsEmpty() || text[0] < u'0' || text[0] > u'9') return false;
    uint32_t id = 0;
    const int32_t used = text.ParseUnsigned(&id);
    // The whole text must be consumed: "12x" parses 2 of 3 characters and is refused. An empty
    // array passes with no ids.
    if (used <= 0 || used != static_cast<int32_t>(text.Length())) return false;
    ids->push_back(id);
  }
  return true;
}

}  // namespace

int32_t RunPlaylistMethod(PlaylistMethod method, const ScriptArgList& args, MPlaylistView* view,
                          PlaylistMethodResult* result) {
  switch (method) {
    case kGetCurrentItem:
      if (args.Count() != 0) return kHandlerBadArguments;
      result->text = TString::Format(u"%d", static_cast<int32_t>(view->GetCurrentId()));
      return 0;
    case kGetSelection: {
      if (args.Count() != 0) return kHandlerBadArguments;
      // A first call with no buffer only asks how many ids are selected.
      const int32_t count = view->GetSelection(nullptr, 0);
      std::vector<uint32_t> ids(static_cast<size_t>(count > 0 ? count : 0));
      const int32_t got = ids.empty() ? 0 : view->GetSelection(ids.data(), count);
      // Keeps at most what was written and never more than the first count: count 3, got 2 leaves
      // 2 ids, and a negative got leaves none.
      ids.resize(static_cast<size_t>(std::min(std::max(got, 0), count)));
      // Marked as an array even with no members, so an empty selection is answered as an empty
      // array.
      result->isArray = true;
      for (uint32_t id : ids)
        result->members.push_back(TString::Format(u"%d", static_cast<int32_t>(id)));
      return 0;
    }
    case kSetCurrentItem: {
      uint32_t id = 0;
      // One unsigned id; any other shape is a bad-arguments code with no error text.
      if (UnpackScriptArgs(args, u"U", &id) < 0) return kHandlerBadArguments;
      if (!view->SetCurrentId(id)) {
        return Refuse(result,
                      u"Unable to set playlist display's current ID - the ID specified is not in "
                      u"the playlist.");
      }
      return 0;
    }
    case kSetSelection: {
      std::vector<uint32_t> ids;
      // Ids that fail to parse count as wrong arguments; ids the view rejects are a refusal with a
      // message.
      if (!ParseIds(args, &ids)) return kHandlerBadArguments;
      if (!view->SetSelection(ids.data(), static_cast<int32_t>(ids.size()))) {
        return Refuse(result,
                      u"Unable to set playlist display's selection - at least one of the IDs "
                      u"specified is not in the playlist.");
      }
      return 0;
    }
    case kScrollToShowItem: {
      uint32_t id = 0;
      if (UnpackScriptArgs(args, u"U", &id) < 0) return kHandlerBadArguments;
      if (!view->ScrollToShow(id)) {
        return Refuse(result,
                      u"Unable to scroll the playlist display to show the specified item - the "
                      u"IDs specified is not in the playlist.");
      }
      return 0;
    }
    case kScrollToItem: {
      uint32_t id = 0;
      TString edge;
      // An id followed by the edge text.
      if (UnpackScriptArgs(args, u"UW", &id, &edge) < 0) return kHandlerBadArguments;
      int32_t bottom = -1;
      // "top" gives 0 and "bottom" gives 1; any other word keeps -1 and is refused as bad
      // arguments.
      if (edge.Equals(u"top", false)) bottom = 0;
      if (edge.Equals(u"bottom", false)) bottom = 1;
      if (bottom < 0) return kHandlerBadArguments;
      if (!view->ScrollToEdge(id, bottom)) {
        return Refuse(result,
                      u"Unable to scroll the playlist display to the specified item - the IDs "
                      u"specified is not in the playlist.");
      }
      return 0;
    }
    default:
      return kHandlerBadArguments;
  }
}

namespace {

int32_t Handle(HandlerCall& call) {
  // Handler data is the target given at registration; without a target or a list view the call
  // fails with no report.
  auto* target = reinterpret_cast<PlaylistMethodTarget*>(call.handlerData);
  MPlaylistView* view = target ? target->ListView() : nullptr;
  if (!view) return kHandlerFailed;
  PlaylistMethodResult result;
  // The tag is the index registered for the method, the same as its PlaylistMethod value.
  const int32_t code = RunPlaylistMethod(static_cast<PlaylistMethod>(call.handlerTag),
                                         HandlerCallArgs(call), view, &result);
  // Only a refusal carries text, so only a refusal is reported as a script error.
  if (code == kHandlerFailed) {
    ReportScriptError(call, result.error);
    return code;
  }
  // Other negative codes, such as bad arguments, go back unreported.
  if (code < 0) return code;
  if (result.isArray) {
    // An empty selection still answers an array.
    if (ScriptDataEntity* data = AsDataEntity(call.result)) data->SetArraySize(0);
    // Each id text becomes one array member.
    for (const TString& member : result.members)
      AddArrayMember(call.result, TString(), member);
  } else if (!result.text.IsEmpty()) {
    SetResultText(call, result.text);
  }
  return kHandlerDone;
}

}  // namespace

void RegisterPlaylistMethods(MScriptObject* script, PlaylistMethodTarget* target) {
  // The tag `i` is what Handle casts back to a PlaylistMethod.
  for (int32_t i = 0; i < kPlaylistMethodCount; ++i)
    AddScriptFunction(script, kNames[i], kHelp[i], &Handle, target, static_cast<uintptr_t>(i));
}

}  // namespace vk2::gui
