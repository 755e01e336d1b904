#include "tests/launcher/e2e/quick_png.h"

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace vk2::test {
namespace {

void PutBigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>(value >> shift));
}

// A chunk: its length, type, data and the CRC of type and data.
void PutChunk(std::ofstream& out, const char (&type)[5], const uint8_t* data, size_t size) {
  std::string head;
  PutBigEndian(head, static_cast<uint32_t>(size));
  head.append(type, 4);
  out.write(head.data(), static_cast<std::streamsize>(head.size()));
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
  if (size > 0) crc = crc32(crc, data, static_cast<uInt>(size));
  std::string tail;
  PutBigEndian(tail, static_cast<uint32_t>(crc));
  out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
}

}  // namespace

bool WriteQuickPng(const RgbaImage& image, const std::string& path) {
  const size_t rowBytes = static_cast<size_t>(image.width) * 4;
  if (image.Empty() || image.rgba.size() != rowBytes * image.height) return false;
  // The buffers stay from one picture to the next: a fresh large block costs a page fault for
  // each of its pages, which took longer than the filtering and packing themselves.
  thread_local std::vector<uint8_t> filtered;
  thread_local std::vector<uint8_t> packed;
  // Each row begins with its filter: "sub" (each byte less the one a pixel to its left), which
  // leaves the runs of like pixels an interface is made of as runs of zeros.
  filtered.resize((rowBytes + 1) * image.height);
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* in = image.rgba.data() + rowBytes * y;
    uint8_t* out = filtered.data() + (rowBytes + 1) * y;
    *out++ = 1;
    for (size_t i = 0; i < rowBytes; ++i)
      out[i] = static_cast<uint8_t>(in[i] - (i >= 4 ? in[i - 4] : 0));
  }
  uLongf packedSize = compressBound(static_cast<uLong>(filtered.size()));
  if (packed.size() < packedSize) packed.resize(packedSize);
  if (compress2(packed.data(), &packedSize, filtered.data(), static_cast<uLong>(filtered.size()),
                Z_BEST_SPEED) != Z_OK) {
    return false;
  }

  std::error_code error;
  const std::filesystem::path target(path);
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), error);
  const std::string temporary = path + ".part" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    static const uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.write(reinterpret_cast<const char*>(kSignature), sizeof(kSignature));
    std::string header;
    PutBigEndian(header, static_cast<uint32_t>(image.width));
    PutBigEndian(header, static_cast<uint32_t>(image.height));
    // 8 bits a channel, RGBA, deflate, adaptive filtering, no interlace.
    header.append({8, 6, 0, 0, 0});
    PutChunk(out, "IHDR", reinterpret_cast<const uint8_t*>(header.data()), header.size());
    PutChunk(out, "IDAT", packed.data(), packedSize);
    PutChunk(out, "IEND", nullptr, 0);
    if (!out.flush()) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace vk2::test
