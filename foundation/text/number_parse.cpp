/*
 * Implements the readers declared in number_parse.h once, as templates over the character type,
 * for both char and char16_t text. The integer readers share ScanInteger, which skips blanks,
 * takes a sign and a prefix, builds a saturating magnitude and counts the characters consumed.
 * ReadUnsignedT and ReadSignedT then turn that magnitude and sign into a 32-bit result.
 * ParseNumberTextT checks decimal syntax by hand, copies the accepted span into a char string for
 * std::from_chars, and decides between infinity and zero itself when from_chars reports a result
 * out of range.
 */
#include "foundation/text/number_parse.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace vk2 {
namespace {

template <class CharT>
bool IsCSpace(CharT c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

template <class CharT>
bool IsDecimalDigit(CharT c) {
  return c >= '0' && c <= '9';
}

// Value of an ASCII digit in `base`, or -1.
template <class CharT>
int DigitValue(CharT c, int base) {
  // Letters map to 10..35, so a letter past the base is refused by the final test. For example,
  // 'g' in base 16 gives 16, which is not below 16, so it returns -1.
  int v = -1;
  if (c >= '0' && c <= '9') {
    v = static_cast<int>(c - '0');
  } else if (c >= 'a' && c <= 'z') {
    v = static_cast<int>(c - 'a') + 10;
  } else if (c >= 'A' && c <= 'Z') {
    v = static_cast<int>(c - 'A') + 10;
  }
  return v < base ? v : -1;
}

// Clamps to INT32_MAX so that a very long run of digits cannot wrap the int32_t count into a
// negative number.
int32_t Consumed(std::ptrdiff_t n) {
  return static_cast<int32_t>(std::min<std::ptrdiff_t>(n, std::numeric_limits<int32_t>::max()));
}

// The digit run shared by the integer readers: blanks, sign, optional "0x" in base 16 (base 0
// chooses as strtol does), digits.
// The magnitude saturates at `limit`; `overflow` tells whether it did.
struct IntegerScan {
  int32_t consumed = 0;
  bool negative = false;
  bool overflow = false;
  uint64_t magnitude = 0;
};

template <class CharT>
IntegerScan ScanInteger(const CharT* text, int base, uint64_t limit) {
  IntegerScan scan;
  // A null text or an unsupported base returns an empty scan, so the caller stores 0 and reports 0
  // consumed.
  if (!text || (base != 0 && base != 8 && base != 10 && base != 16)) return scan;
  const CharT* p = text;
  while (IsCSpace(*p))
    ++p;
  if (*p == '+' || *p == '-') scan.negative = *p++ == '-';
  if (base == 0) {
    // With "0xg", no hex digit follows the "x", so base 0 becomes base 8 and only the "0" is read,
    // consuming 1.
    const bool hex = p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2], 16) >= 0;
    base = hex ? 16 : p[0] == '0' ? 8 : 10;
  }
  // "0x" counts as a prefix only when a hex digit follows; otherwise the "0" alone is the number.
  if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2], 16) >= 0) {
    p += 2;
  }
  const CharT* digits = p;
  for (int d; (d = DigitValue(*p, base)) >= 0; ++p) {
    // Once the magnitude passes the limit it stops growing, but the remaining digits are still
    // consumed. The magnitude is at most 2^32 before each step, so magnitude * 16 + 15 cannot wrap
    // the uint64_t.
    if (!scan.overflow) {
      scan.magnitude = scan.magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
      if (scan.magnitude > limit) scan.overflow = true;
    }
  }
  // When no digit follows, any blanks and sign are not counted either. "  -" consumes 0.
  if (p == digits) return IntegerScan{};
  scan.consumed = Consumed(p - text);
  return scan;
}

template <class CharT>
int32_t ReadUnsignedT(const CharT* text, int base, uint32_t* out) {
  const auto scan = ScanInteger(text, base, std::numeric_limits<uint32_t>::max());
  uint32_t value = 0;
  // Overflow saturates at the maximum even for a negative input, so "-99999999999" gives
  // 4294967295.
  if (scan.overflow) {
    value = std::numeric_limits<uint32_t>::max();
  } else {
    value = static_cast<uint32_t>(scan.magnitude);
    // A minus sign negates modulo 2^32: "-1" gives 0u - 1 = 4294967295.
    if (scan.negative) value = 0u - value;
  }
  *out = value;
  return scan.consumed;
}

template <class CharT>
int32_t ReadSignedT(const CharT* text, int base, int32_t* out) {
  // One past INT32_MAX: the magnitude of INT32_MIN.
  const uint64_t limit = uint64_t{1} << 31;
  const auto scan = ScanInteger(text, base, limit);
  int64_t value = static_cast<int64_t>(scan.magnitude);
  if (scan.negative) value = -value;
  // A magnitude of exactly 2^31 is not flagged as overflow. "-2147483648" stays exact, while
  // "2147483648" is brought down to INT32_MAX by the clamp that follows.
  if (scan.overflow) value = scan.negative ? INT32_MIN : INT32_MAX;
  *out = static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
  return scan.consumed;
}

template <class CharT>
bool StartsWithHexMark(const CharT* text) {
  // Only a lower-case "x" at the very first character counts. " 0x10" is read in base 10: the
  // blank and the "0" are consumed, giving 0 with a count of 2.
  return text && text[0] == '0' && text[1] == 'x';
}

template <class CharT>
int32_t ParseUnsignedTextT(const CharT* text, uint32_t* out) {
  // In base 16, ScanInteger skips the "0x" itself. For "0x" alone no hex digit follows, so only
  // "0" is read, consuming 1.
  return ReadUnsignedT(text, StartsWithHexMark(text) ? 16 : 10, out);
}

template <class CharT>
int32_t ParseIntegerTextT(const CharT* text, int32_t* out) {
  return ReadSignedT(text, StartsWithHexMark(text) ? 16 : 10, out);
}

template <class CharT>
int32_t ParseNumberTextT(const CharT* text, double* out) {
  *out = 0;
  if (!text) return 0;
  if (StartsWithHexMark(text)) {
    uint32_t v = 0;
    const int32_t n = ReadUnsignedT(text, 16, &v);
    *out = v;
    return n;
  }
  // Check the syntax ourselves so that from_chars never sees anything but a plain decimal real.
  const CharT* p = text;
  while (IsCSpace(*p))
    ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  const CharT* mantissa = p;
  size_t digitCount = 0;
  size_t integerDigits = 0;
  size_t firstNonzero = SIZE_MAX;  // index among all mantissa digits
  bool afterPoint = false;
  for (;; ++p) {
    if (IsDecimalDigit(*p)) {
      if (firstNonzero == SIZE_MAX && *p != '0') firstNonzero = digitCount;
      ++digitCount;
      if (!afterPoint) ++integerDigits;
    } else if (*p == '.' && !afterPoint) {
      afterPoint = true;
    } else {
      break;
    }
  }
  // A lone ".", a lone sign or blank text has no digits, so nothing is consumed.
  if (digitCount == 0) return 0;
  const CharT* end = p;
  int64_t exponent = 0;
  if (*p == 'e' || *p == 'E') {
    const CharT* q = p + 1;
    bool expNegative = false;
    if (*q == '+' || *q == '-') expNegative = *q++ == '-';
    if (IsDecimalDigit(*q)) {
      for (; IsDecimalDigit(*q); ++q) {
        // Exponent digits stop accumulating at 10^8 so that the int64_t cannot overflow; such an
        // exponent already lies far outside the range of a double.
        if (exponent < 100000000) exponent = exponent * 10 + (*q - '0');
      }
      if (expNegative) exponent = -exponent;
      // The exponent is taken only when it has digits: with "1e" or "1e+", only the "1" is
      // consumed.
      end = q;
    }
  }
  std::string narrow;
  narrow.reserve(static_cast<size_t>(end - mantissa) + 1);
  // Leading blanks and a '+' are left out because from_chars accepts neither; every copied
  // character is ASCII, so narrowing each one to char is exact.
  if (negative) narrow.push_back('-');
  for (const CharT* c = mantissa; c != end; ++c)
    narrow.push_back(static_cast<char>(*c));
  double value = 0;
  const auto result = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value,
                                      std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // Decide between overflow and underflow from the decimal magnitude, as strtod reports them.
    // The value is d.ddd x 10^(integerDigits - 1 - firstNonzero + exponent).
    const bool overflow =
        firstNonzero != SIZE_MAX &&
        static_cast<int64_t>(integerDigits) - 1 - static_cast<int64_t>(firstNonzero) + exponent >=
            0;
    // For "1e400", the decimal exponent is 1-1-0+400 = 400, so the result is infinity. For
    // "0.001e-400", firstNonzero is 3 and the exponent is 1-1-3-400 < 0, so the result is 0.
    value = overflow ? std::numeric_limits<double>::infinity() : 0.0;
    if (negative) value = -value;
  } else if (result.ec != std::errc() || result.ptr != narrow.data() + narrow.size()) {
    return 0;  // cannot happen after the syntax check; refuse rather than guess
  }
  *out = value;
  // The count starts at the text itself, so leading blanks and the sign are included.
  return Consumed(end - text);
}

}  // namespace

int32_t ReadUnsigned32(const char* text, int base, uint32_t* out) {
  return ReadUnsignedT(text, base, out);
}
int32_t ReadUnsigned32(const char16_t* text, int base, uint32_t* out) {
  return ReadUnsignedT(text, base, out);
}
int32_t ReadSigned32(const char* text, int base, int32_t* out) {
  return ReadSignedT(text, base, out);
}
int32_t ReadSigned32(const char16_t* text, int base, int32_t* out) {
  return ReadSignedT(text, base, out);
}
int32_t ParseUnsignedText(const char* text, uint32_t* out) {
  return ParseUnsignedTextT(text, out);
}
int32_t ParseUnsignedText(const char16_t* text, uint32_t* out) {
  return ParseUnsignedTextT(text, out);
}
int32_t ParseIntegerText(const char* text, int32_t* out) {
  return ParseIntegerTextT(text, out);
}
int32_t ParseIntegerText(const char16_t* text, int32_t* out) {
  return ParseIntegerTextT(text, out);
}
int32_t ParseNumberText(const char* text, double* out) {
  return ParseNumberTextT(text, out);
}
int32_t ParseNumberText(const char16_t* text, double* out) {
  return ParseNumberTextT(text, out);
}

}  // namespace vk2
