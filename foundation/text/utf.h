// UTF-8 <-> UTF-16 conversion for text at the OS boundary.
//
// Reading narrow text: each well-formed UTF-8 sequence (shortest form, no surrogates, at most
// U+10FFFF) becomes its code point; any byte that does not start one becomes the lone surrogate
// U+DC80 + (byte - 0x80) on its own, and reading resumes at the next byte. Such a unit is no
// character: it keeps a byte of a name that is not UTF-8 (a file name from an old disk, a line
// of a single-byte playlist), so that the name written back names the same file. No input is
// ever refused, and bytes -> UTF-16 -> bytes gives the same bytes for every input.
// Writing narrow text: code points as UTF-8, pairs joined, an escaped byte (U+DC80..U+DCFF
// alone) as that byte, any other lone surrogate as U+FFFD.
// Display text (for toolkits that want valid UTF-8, and for people): the same, but an escaped
// byte is U+FFFD too, so that a name that cannot be shown exactly shows a replacement character.
//
// Measure first, then convert into a buffer of exactly that size; counts are in units and
// embedded zeros are ordinary units.
#pragma once

#include <cstddef>
#include <string>

namespace vk2 {

inline constexpr char16_t kEscapedByteFirst = 0xDC80;  // the byte 0x80
inline constexpr char16_t kEscapedByteLast = 0xDCFF;   // the byte 0xFF
inline constexpr bool IsEscapedByte(char16_t unit) {
  return unit >= kEscapedByteFirst && unit <= kEscapedByteLast;
}

size_t Utf16LengthOfUtf8(const char* text, size_t count);
// Writes Utf16LengthOfUtf8(text, count) units to `out` and returns that count.
size_t Utf8ToUtf16(const char* text, size_t count, char16_t* out);

size_t Utf8LengthOfUtf16(const char16_t* text, size_t count);
// Writes Utf8LengthOfUtf16(text, count) bytes to `out` and returns that count.
size_t Utf16ToUtf8(const char16_t* text, size_t count, char* out);

size_t DisplayUtf8LengthOfUtf16(const char16_t* text, size_t count);
// Writes DisplayUtf8LengthOfUtf16(text, count) bytes (always valid UTF-8) and returns that count.
size_t Utf16ToDisplayUtf8(const char16_t* text, size_t count, char* out);

// Appends the code point `cp` (at most U+10FFFF, not a surrogate) to `out` as UTF-8.
void AppendUtf8(char32_t cp, std::string* out);

}  // namespace vk2
