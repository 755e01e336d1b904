// "throughbytes" and "heardbytes" are 32-bit integer properties over 64-bit counts. They carry
// the count's low 32 bits, so they read negative from 2 GiB on and wrap at 4 GiB; a reader
// places a value by its difference from a 64-bit position of its own, never by its sign.
#pragma once

#include <cstdint>

namespace vk2 {

inline int32_t ByteCountProperty(uint64_t count) {
  return static_cast<int32_t>(static_cast<uint32_t>(count));
}

}  // namespace vk2
