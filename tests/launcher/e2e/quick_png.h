// PNG files written for speed rather than size: the pictures the whole-player tests take many
// times a second while they wait. The runtime's own PNG writer (WritePngImage) searches hard for
// a small file, which in the sanitized build took half a second of processor time a picture.
#pragma once

#include <string>

#include "tests/support/golden_image.h"

namespace vk2::test {

// Writes `image` as an 8-bit RGBA PNG through a temporary file beside `path` and a rename, so
// that a reader never sees half a file; creates missing folders. False when it could not.
bool WriteQuickPng(const RgbaImage& image, const std::string& path);

}  // namespace vk2::test
