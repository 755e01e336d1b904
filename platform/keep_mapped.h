// Keeps the deliverable that holds the platform code calling it (the program, the runtime or a
// module: each links its own copy of this library) mapped to the end of the process. For code
// that leaves a thread behind that nobody joins (a call given up on, a name lookup abandoned):
// a module unloaded under such a thread would pull its code away. Done once per deliverable;
// later calls change nothing.
#pragma once

namespace vk2 {

void KeepThisDeliverableMapped();

}  // namespace vk2
