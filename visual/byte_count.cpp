#include "visual/byte_count.h"

namespace vk2 {

int64_t ExtendByteCount(int32_t reported, int64_t near) {
  // Two's complement on the low 32 bits: the signed step from `near` to the count.
  const auto step =
      static_cast<int32_t>(static_cast<uint32_t>(reported) - static_cast<uint32_t>(near));
  const int64_t count = near + step;
  return count < 0 ? count + (int64_t{1} << 32) : count;
}

int64_t HeardInHistory(MVisualAudioHistory* history, uint32_t chain, int32_t reported) {
  // The device plays what the tap stored a buffer ago: the newest packet is close by.
  int64_t oldest = 0;
  int64_t newest = 0;
  if (!history || !history->Range(chain, &oldest, &newest)) newest = 0;
  return ExtendByteCount(reported, newest);
}

}  // namespace vk2
