// The frames of script calls, kept for the next call on the same thread: every call needs one,
// and one that has held a call's arguments and locals already has room for the next call's.
// Argument lists and operator results whose use is over are kept the same way.
#pragma once

#include "foundation/util/ref_ptr.h"
#include "interfaces/script/script_object.h"
#include "script/object/plain_script_object.h"
#include "script/object/script_data_object.h"

namespace vk2 {

// An empty frame based on `base`.
RefPtr<ScriptObject> TakeCallFrame(MScriptObject* base);
// Gives a frame back after its run; one that something else still holds is simply released.
void ReturnCallFrame(RefPtr<ScriptObject> frame);
// A kept value for an operator's result (null when none is kept): an empty, unnamed data item
// held by the caller alone.
RefPtr<ScriptDataObject> TakeSpareValue();
// Keeps a value that only the caller holds and nothing names, numbers or made read-only.
void KeepSpareValue(RefPtr<ScriptDataObject> value);
// A kept argument list: empty, named as "$params" finds it (null when none is kept).
RefPtr<ScriptDataObject> TakeSpareParams();
// Keeps an emptied argument list that only the caller holds.
void KeepSpareParams(RefPtr<ScriptDataObject> params);
// Frees the calling thread's kept frames and values (module shutdown; other threads free theirs
// when they end).
void ReleaseThreadCallFrames();

}  // namespace vk2
