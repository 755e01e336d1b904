// A scroll-bar style (class ScrollBarStyleClass, which is also the id it answers): the image
// styles of the track, the thumb and the arrows of both orientations, read from a property
// element of an interface, and the bar's thickness.
//
// Threads: a document, its definitions and the objects read from it belong to the thread that
// loads it: the GUI loop thread, or the add-files worker while it checks an interface package.
// Nothing here locks.
#pragma once

#include <cstdint>

#include "interfaces/unknown.h"

namespace vk2 {

class MInterfaceDefinition;
class MXmlNode;

class MScrollBarStyle : public MUnknown {
 public:
  // 3: reads the style from `element`, whose image attributes name image styles of `iface`.
  virtual int32_t Load(MInterfaceDefinition* iface, MXmlNode* element) = 0;
  // 4: pixels across a bar.
  virtual int32_t Thickness() = 0;

 protected:
  ~MScrollBarStyle() = default;
};

}  // namespace vk2
