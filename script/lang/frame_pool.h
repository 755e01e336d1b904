// The frames of script calls, kept for the next call on the same thread: every call needs one,
// and one that has held a call's arguments and locals already has room for the next call's.
#pragma once

#include "foundation/util/ref_ptr.h"
#include "interfaces/script/script_object.h"
#include "script/object/plain_script_object.h"

namespace vk2 {

// An empty frame based on `base`.
RefPtr<ScriptObject> TakeCallFrame(MScriptObject* base);
// Gives a frame back after its run; one that something else still holds is simply released.
void ReturnCallFrame(RefPtr<ScriptObject> frame);
// Frees the calling thread's kept frames (module shutdown; other threads free theirs when they
// end).
void ReleaseThreadCallFrames();

}  // namespace vk2
