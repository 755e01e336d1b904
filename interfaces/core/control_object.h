// A control object: the settings side of an effect filter, made by the media core for every
// class of the control-object category, one per player.
//
// Threads: Init and Attach come from the thread that loads the player's settings, Detach from
// the one that shuts the player down; the player keeps its list under its own lock and calls
// with that lock released. Other threads reach an object only through the player
// (QueryControlObjects), with a reference of their own.
#pragma once

#include <cstdint>

#include "interfaces/unknown.h"

namespace vk2 {

class MPreferenceStore;

class MControlObject : public MUnknown {
 public:
  // Reads the object's settings from its subsection of the player's section.
  virtual int32_t Init(MPreferenceStore* section) = 0;
  // Receives the value the player broadcasts (its script object).
  virtual int32_t Attach(uintptr_t value) = 0;
  // Called once, when the player shuts down.
  virtual int32_t Detach() = 0;

 protected:
  ~MControlObject() = default;
};

}  // namespace vk2
