// This deliverable's copy of the "MediaSystem" error table: the code of each entry, and its
// registration with the runtime's error registry.
#pragma once

#include <cstdint>

#include "foundation/util/ref_ptr.h"
#include "interfaces/audio/media_errors.h"

namespace vk2 {

class MErrorRegistry;

// The message of an entry (for tests and logs).
const char* MediaSystemMessage(MediaSystemEntry entry);

// The code of `entry` in this module's copy. Before any registration the engine still has to
// fail, so an unregistered entry reads as -1 (a generic failure), never as 0.
int32_t MediaError(MediaSystemEntry entry);

// Registers this module's copy with `registry` (again: the same codes come back). Safe from
// several threads.
void RegisterMediaSystemTable(MErrorRegistry* registry);

// What a module's main object keeps from construction to destruction: the runtime's error
// registry, with the table registered.
class MediaErrorRegistration {
 public:
  MediaErrorRegistration();
  ~MediaErrorRegistration();
  MediaErrorRegistration(const MediaErrorRegistration&) = delete;
  MediaErrorRegistration& operator=(const MediaErrorRegistration&) = delete;

  MErrorRegistry* Registry() const { return registry_.Get(); }

 private:
  RefPtr<MErrorRegistry> registry_;
};

}  // namespace vk2
