// Fuzz target of TextToInt, TextToFloat and ScanQuickNumber. Each is checked against a small
// reference reading of its grammar written here, independently of the
// implementation: the reference decides whether the text has the form of a
// number, and computes the integer itself; the double is taken from strtod
// in the "C" locale, which rounds correctly whatever the number of digits.
//
// Input bytes become UTF-16 one byte per code unit; bytes from 0x80 map to a
// table of look-alikes (full-width digits and signs, other spaces, Arabic
// digits, surrogates) that must never be taken for their ASCII twins.
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "util/MyFunc.h"

namespace {

constexpr char16_t kLookAlikes[] = {
    0xFF10, 0xFF11, 0xFF19, 0xFF0B, 0xFF0D, 0xFF0E, 0xFF21, 0xFF45,  // full-width 0 1 9 + - . A e
    0xFF04, 0xFF58, 0x3000, 0x00A0, 0x2212, 0x0660, 0x0669, 0x0966,  // $ x, spaces, minus, digits
    0xD800, 0xDC00, 0x0130, 0x0131, 0xFFFD, 0x0009, 0x000A, 0x0000,  // surrogates, dotted i, tab
    0x0100, 0x2009, 0x0165, 0x0178, 0x1E9E, 0x212A, 0x00B2, 0x00B9,  // superscript digits
};

std::u16string Widen(const uint8_t* data, size_t size) {
  std::u16string s(size, u'\0');
  for (size_t i = 0; i < size; ++i) {
    s[i] = data[i] < 0x80 ? char16_t{data[i]}
                          : kLookAlikes[data[i] % (sizeof kLookAlikes / sizeof kLookAlikes[0])];
  }
  return s;
}

bool Digit(char16_t c) { return c >= u'0' && c <= u'9'; }

int HexValue(char16_t c) {
  if (Digit(c)) return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Blanks, sign, then decimal digits or "$", "x", "X", "0x", "0X" and hex
// digits; nothing else. The value must fit an int32, else 0.
int32_t ReferenceInt(const std::u16string& s) {
  size_t i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  int base = 10;
  if (i < s.size() && (s[i] == u'$' || s[i] == u'x' || s[i] == u'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  if (i == s.size()) return 0;
  int64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    const int d = base == 10 ? (Digit(s[i]) ? s[i] - u'0' : -1) : HexValue(s[i]);
    if (d < 0) return 0;
    magnitude = magnitude * base + d;
    if (magnitude > int64_t{1} << 32) magnitude = int64_t{1} << 32;  // out of range either way
  }
  const int64_t value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return 0;
  return static_cast<int32_t>(value);
}

// The length of the number at `from` as a reader scanning a line meets it: sign,
// digits[.digits] or .digits or digits., then e|E[sign]digits when the exponent has
// digits. -1 when there is no digit, or an exponent mark without digits.
std::ptrdiff_t ReferenceNumberPrefix(const std::u16string& s, size_t from = 0) {
  size_t i = from;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ++i;
  size_t digits = 0;
  while (i < s.size() && Digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == u'.') {
    ++i;
    while (i < s.size() && Digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return -1;
  if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
    ++i;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ++i;
    size_t exponentDigits = 0;
    while (i < s.size() && Digit(s[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return -1;
  }
  return static_cast<std::ptrdiff_t>(i - from);
}

// Blanks, then such a number and nothing else. On success `ascii` holds the text without
// the blanks.
bool ReferenceFloatForm(const std::u16string& s, std::string& ascii) {
  size_t start = 0;
  while (start < s.size() && s[start] == u' ') ++start;
  const std::ptrdiff_t length = ReferenceNumberPrefix(s, start);
  if (length < 0 || start + static_cast<size_t>(length) != s.size()) return false;
  ascii.assign(s.begin() + static_cast<std::ptrdiff_t>(start), s.end());
  return true;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool cLocale = std::setlocale(LC_ALL, "C") != nullptr;
  Check(cLocale);
  const std::u16string s = Widen(data, size);

  Check(TextToInt(s) == ReferenceInt(s));

  // The quick scan may decline any number, but what it takes is exactly the number the
  // text begins with, and its value is TextToFloat's of that number.
  double quick = 0.0;
  if (const char16_t* q = ScanQuickNumber(s.data(), s.data() + s.size(), quick)) {
    const std::ptrdiff_t length = q - s.data();
    Check(length == ReferenceNumberPrefix(s));
    const double whole = TextToFloat(s.substr(0, static_cast<size_t>(length)));
    Check(std::memcmp(&whole, &quick, sizeof whole) == 0);
  }

  const double value = TextToFloat(s);
  std::string ascii;
  if (!ReferenceFloatForm(s, ascii)) {
    Check(value == 0.0);
    return 0;
  }
  errno = 0;
  char* end = nullptr;
  double expected = std::strtod(ascii.c_str(), &end);
  Check(end == ascii.c_str() + ascii.size());
  if (std::isinf(expected)) expected = 0.0;  // beyond the range of a double reads as 0
  if (expected == 0.0) {
    Check(value == 0.0);
  } else {
    Check(std::memcmp(&value, &expected, sizeof value) == 0);
  }
  return 0;
}
