// System fonts for the text tests. Apart from the style fixture: the graphics kit's font header
// and the markup's font records name their style bits alike.
#pragma once

#include "tests/support/served_runtime.h"

namespace vk2::test {

// While it lives, the image-style service the runtime serves the markup engine serves system
// fonts too.
class WithFonts {
 public:
  WithFonts();
  WithFonts(const WithFonts&) = delete;
  WithFonts& operator=(const WithFonts&) = delete;

 private:
  ServedRuntime runtime_;
};

}  // namespace vk2::test
