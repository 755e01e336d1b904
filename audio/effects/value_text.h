// How the control objects show a setting's value to scripts: "%g".
#pragma once

#include "foundation/text/tstring.h"

namespace vk2 {

inline TString ValueText(double value) {
  return TString::Format(u"%g", value);
}

}  // namespace vk2
