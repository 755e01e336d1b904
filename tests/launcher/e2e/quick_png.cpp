#include "tests/launcher/e2e/quick_png.h"

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace vk2::test {
namespace {

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<uint8_t>(value >> shift));
}

// A chunk: its length, type, data and the CRC of type and data.
void PutChunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& data) {
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  PutBigEndian(out, static_cast<uint32_t>(crc));
}

}  // namespace

bool WriteQuickPng(const RgbaImage& image, const std::string& path) {
  const size_t rowBytes = static_cast<size_t>(image.width) * 4;
  if (image.Empty() || image.rgba.size() != rowBytes * image.height) return false;
  // Each row begins with its filter: "sub" (each byte less the one a pixel to its left), which
  // leaves the runs of like pixels an interface is made of as runs of zeros.
  std::vector<uint8_t> filtered((rowBytes + 1) * image.height);
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* in = image.rgba.data() + rowBytes * y;
    uint8_t* out = filtered.data() + (rowBytes + 1) * y;
    *out++ = 1;
    for (size_t i = 0; i < rowBytes; ++i)
      out[i] = static_cast<uint8_t>(in[i] - (i >= 4 ? in[i - 4] : 0));
  }
  uLongf packedSize = compressBound(static_cast<uLong>(filtered.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, filtered.data(), static_cast<uLong>(filtered.size()),
                Z_BEST_SPEED) != Z_OK) {
    return false;
  }
  packed.resize(packedSize);

  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBigEndian(header, static_cast<uint32_t>(image.width));
  PutBigEndian(header, static_cast<uint32_t>(image.height));
  // 8 bits a channel, RGBA, deflate, adaptive filtering, no interlace.
  header.insert(header.end(), {8, 6, 0, 0, 0});
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", packed);
  PutChunk(file, "IEND", {});

  std::error_code error;
  const std::filesystem::path target(path);
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), error);
  const std::string temporary = path + ".part" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    if (!out.flush()) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace vk2::test
