// The console window's script method `SetMinDisplayType`, which it adds to the script object of
// the interface window holding it, so that the interface's scripts choose what it shows.
#pragma once

#include <cstdint>

#include "foundation/util/ref_ptr.h"
#include "interfaces/script/script_object.h"

namespace vk2::gui {

// The window's level setter: only debug, info, warning and error levels are taken.
class ConsoleLevelTarget {
 public:
  virtual bool SetMinLevel(int32_t level) = 0;

 protected:
  ~ConsoleLevelTarget() = default;
};

inline constexpr char16_t kSetMinDisplayTypeName[] = u"SetMinDisplayType";
inline constexpr char16_t kSetMinDisplayTypeHelp[] =
    u"Select how severe a message has to be to be displayed in the console window.\n"
    u"Options are: 'debug', 'info', 'warning' and 'error'";

// Adds the method to `script` and answers the member added (null when it could not be added).
// The method of another console there gives way: a console page that leaves as a new one comes
// in keeps its window a while. `target` must outlive the member; RemoveConsoleLevelMethod
// takes it away.
RefPtr<MScriptObject> AddConsoleLevelMethod(MScriptObject* script, ConsoleLevelTarget* target);
// Takes `method` from `script` when it is still the member of that name there.
void RemoveConsoleLevelMethod(MScriptObject* script, MScriptObject* method);

}  // namespace vk2::gui
