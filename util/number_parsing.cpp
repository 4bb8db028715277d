// Reading numbers from UTF-16 text: TextToInt, TextToFloat and ScanQuickNumber, the
// quick case that converts the numbers of exchange files as their ends are found.
// Every conversion checks the form of its text by hand; the general path then lets
// std::from_chars do the arithmetic on a narrowed ASCII copy held on the stack.
#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

#include "util/MyFunc.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char16_t kBlank = u' ';

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool IsHexDigit(char16_t c) {
  return IsDigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

bool IsSign(char16_t c) { return c == u'+' || c == u'-'; }

// Texts of numbers up to this length are narrowed as they stand; longer ones are first
// reduced to their significant digits.
constexpr std::size_t kShortNumber = 64;

// Significant digits kept of a long decimal number. Every double and every midpoint between
// two neighbouring doubles has at most 767 significant digits, so cutting the digits after
// the 780th and putting a single "1" in their place when any of them was not zero rounds to
// the same double.
constexpr std::size_t kKeptDigits = 780;

// Explicit exponents are read up to this magnitude; anything beyond overflows or underflows
// whatever the digits, and the cap keeps the arithmetic far from int64 overflow.
constexpr std::int64_t kExponentCap = 100000000000000000;

// A number whose text has been checked: where its parts lie in the text.
struct DecimalParts {
  bool negative = false;
  std::size_t integer_begin = 0, integer_end = 0;    // digits before the period
  std::size_t fraction_begin = 0, fraction_end = 0;  // digits after the period
  std::size_t exponent_begin = 0, exponent_end = 0;  // sign and digits after "E"
};

// Checks the form: blanks, sign, digits with an optional "." fraction (at least one digit
// in all), an optional exponent with an optional sign and at least one digit, nothing else.
bool ParseDecimalForm(std::u16string_view s, DecimalParts& parts) {
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n && s[i] == kBlank) ++i;
  if (i < n && IsSign(s[i])) parts.negative = s[i++] == u'-';
  parts.integer_begin = i;
  while (i < n && IsDigit(s[i])) ++i;
  parts.integer_end = parts.fraction_begin = parts.fraction_end = i;
  if (i < n && s[i] == u'.') {
    parts.fraction_begin = ++i;
    while (i < n && IsDigit(s[i])) ++i;
    parts.fraction_end = i;
  }
  if (parts.integer_begin == parts.integer_end && parts.fraction_begin == parts.fraction_end) {
    return false;
  }
  parts.exponent_begin = parts.exponent_end = i;
  if (i < n && (s[i] == u'E' || s[i] == u'e')) {
    parts.exponent_begin = ++i;
    if (i < n && IsSign(s[i])) ++i;
    const std::size_t digits = i;
    while (i < n && IsDigit(s[i])) ++i;
    if (i == digits) return false;
    parts.exponent_end = i;
  }
  return i == n;
}

// The explicit exponent, capped at +-kExponentCap.
std::int64_t ReadExponent(std::u16string_view s, const DecimalParts& parts) {
  std::size_t i = parts.exponent_begin;
  if (i == parts.exponent_end) return 0;
  bool negative = false;
  if (IsSign(s[i])) negative = s[i++] == u'-';
  std::int64_t value = 0;
  for (; i < parts.exponent_end; ++i) {
    value = value * 10 + (s[i] - u'0');
    if (value > kExponentCap) {
      value = kExponentCap;
      break;
    }
  }
  return negative ? -value : value;
}

// Converts checked ASCII; false when the value overflows a double. Values too small for a
// double read as 0, which is what rounding them gives.
bool ConvertDecimal(const char* first, const char* last, bool negative, double& value) {
  double magnitude = 0.0;
  const auto result = std::from_chars(first, last, magnitude, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // Overflow or underflow: the sign of the exponent tells which, as the texts converted
    // here have fewer than 64 digits before it or are reduced to ".ddd…e±x".
    const char* e = first;
    while (e != last && *e != 'e' && *e != 'E') ++e;
    const bool underflow = e != last && e + 1 != last && e[1] == '-';
    if (!underflow) return false;
    magnitude = 0.0;
  } else if (result.ec != std::errc() || result.ptr != last) {
    return false;
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

// The number reduced to its significant digits and a decimal exponent, written as
// ".ddd…e±x" into `buffer` (which holds kKeptDigits + 32 chars); for texts too long to be
// narrowed as they stand.
double ConvertLongDecimal(std::u16string_view s, const DecimalParts& parts) {
  char buffer[kKeptDigits + 32];
  char* out = buffer;
  *out++ = '.';
  // The digits of the integer part and the fraction as one run; the value is
  // 0.<run from the first non-zero digit> * 10^(point - first non-zero digit + exponent).
  const std::size_t integer_digits = parts.integer_end - parts.integer_begin;
  const std::size_t all_digits = integer_digits + (parts.fraction_end - parts.fraction_begin);
  auto digit_at = [&](std::size_t k) {
    return k < integer_digits ? s[parts.integer_begin + k]
                              : s[parts.fraction_begin + (k - integer_digits)];
  };
  std::size_t first_significant = 0;
  while (first_significant < all_digits && digit_at(first_significant) == u'0') {
    ++first_significant;
  }
  if (first_significant == all_digits) return parts.negative ? -0.0 : 0.0;
  std::size_t last_nonzero = first_significant;
  for (std::size_t k = first_significant; k < all_digits; ++k) {
    if (digit_at(k) != u'0') last_nonzero = k;
  }
  std::size_t end = last_nonzero + 1;
  const bool cut = end - first_significant > kKeptDigits;
  if (cut) end = first_significant + kKeptDigits;
  for (std::size_t k = first_significant; k < end; ++k) *out++ = static_cast<char>(digit_at(k));
  if (cut) *out++ = '1';
  const std::int64_t exponent = static_cast<std::int64_t>(integer_digits) -
                                static_cast<std::int64_t>(first_significant) +
                                ReadExponent(s, parts);
  *out++ = 'e';
  out = std::to_chars(out, buffer + sizeof buffer, exponent).ptr;
  double value = 0.0;
  return ConvertDecimal(buffer, out, parts.negative, value) ? value : 0.0;
}

}  // namespace

int32_t TextToInt(std::u16string_view s) {
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n && s[i] == kBlank) ++i;
  bool negative = false;
  if (i < n && IsSign(s[i])) negative = s[i++] == u'-';
  int base = 10;
  if (i < n && (s[i] == u'$' || s[i] == u'x' || s[i] == u'X')) {
    base = 16;
    i += 1;
  } else if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  const std::size_t first_digit = i;
  while (i < n && (base == 10 ? IsDigit(s[i]) : IsHexDigit(s[i]))) ++i;
  if (i == first_digit || i != n) return 0;

  // Leading zeros don't count against the length limit; a longer run of digits than any
  // int32 has is out of range. Hexadecimal follows the decimal range too: "$FFFFFFFF" is
  // 4294967295, out of range, and reads as 0 rather than wrapping to -1.
  std::size_t significant = first_digit;
  while (significant + 1 < n && s[significant] == u'0') ++significant;
  const std::size_t max_digits = base == 10 ? 10 : 8;
  if (n - significant > max_digits) return 0;
  char buffer[16];
  char* out = buffer;
  if (negative) *out++ = '-';
  for (std::size_t k = significant; k < n; ++k) *out++ = static_cast<char>(s[k]);
  int32_t value = 0;
  const auto result = std::from_chars(buffer, out, value, base);
  if (result.ec != std::errc() || result.ptr != out) return 0;
  return value;
}

namespace {

// The exact powers of ten a double holds: 10^0 .. 10^22.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Significant digits the quick conversion takes: any 15 digits make an integer below 2^53,
// which a double holds exactly.
constexpr int kQuickDigits = 15;

// Eight ASCII digits at `p` as a number (`p` holds at least eight code units); false when
// any of them is no digit. Each 64-bit word holds four code units in 16-bit lanes, the
// first in the lowest lane, so this needs a little-endian machine.
bool EightDigits(const char16_t* p, std::uint64_t& value) {
  if constexpr (std::endian::native != std::endian::little) {
    return false;
  } else {
    constexpr std::uint64_t kHigh = 0xFFF0FFF0FFF0FFF0ull;  // all but the low four bits
    constexpr std::uint64_t kZeros = 0x0030003000300030ull;
    constexpr std::uint64_t kSixes = 0x0006000600060006ull;
    std::uint64_t words[2];
    std::memcpy(words, p, sizeof words);
    std::uint64_t result = 0;
    for (const std::uint64_t w : words) {
      // Every lane is 0x30..0x3F, and stays below 0x40 when 6 is added: '0'..'9'.
      if ((w & kHigh) != kZeros || ((w + kSixes) & kHigh) != kZeros) return false;
      const std::uint64_t d = w - kZeros;
      const std::uint64_t pairs = (d * 10 + (d >> 16)) & 0x0000FFFF0000FFFFull;
      result = result * 10000 + ((pairs * 100 + (pairs >> 32)) & 0xFFFF);
    }
    value = result;
    return true;
  }
}

// The digits of a number at `p` (after its sign) and where they end, as `digits` and
// `scale` (the power of ten `digits` is to be multiplied by); null when there are more
// than kQuickDigits significant digits, or no digit at all.
[[maybe_unused]] const char16_t* ScanDigits(const char16_t* p, const char16_t* end,
                                            std::uint64_t& digits, int& scale) {
  // Leading zeros are not significant. A run of more digits than fit in 64 bits wraps
  // `digits`, but is then longer than kQuickDigits and refused.
  const char16_t* const integer_begin = p;
  while (p < end && *p == u'0') ++p;
  const char16_t* const significant_begin = p;
  digits = 0;
  for (std::uint64_t eight; end - p >= 8 && EightDigits(p, eight); p += 8) {
    digits = digits * 100000000 + eight;
  }
  while (p < end && IsDigit(*p)) digits = digits * 10 + static_cast<std::uint64_t>(*p++ - u'0');
  std::ptrdiff_t taken = p - significant_begin;
  bool any = p != integer_begin;  // a digit was seen
  scale = 0;
  if (p < end && *p == u'.') {
    const char16_t* const fraction_begin = ++p;
    if (digits == 0) {
      while (p < end && *p == u'0') ++p;
    }
    const char16_t* const fraction_significant = p;
    for (std::uint64_t eight; end - p >= 8 && EightDigits(p, eight); p += 8) {
      digits = digits * 100000000 + eight;
    }
    while (p < end && IsDigit(*p)) digits = digits * 10 + static_cast<std::uint64_t>(*p++ - u'0');
    taken += p - fraction_significant;
    any = any || p != fraction_begin;
    scale = -static_cast<int>(std::min<std::ptrdiff_t>(p - fraction_begin, 1000));
  }
  if (!any || taken > kQuickDigits) return nullptr;
  return p;
}
#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Uint128;
#endif

#if defined(__SSE2__) && defined(__SIZEOF_INT128__)
#define TAMSU_WINDOW_NUMBERS 1

// The value of eight digits, one in each byte (0..9), the lowest byte the most significant.
std::uint64_t EightDigitBytes(std::uint64_t d) {
  d = d * 10 + (d >> 8);  // byte 2k: the two digits 2k and 2k+1
  return ((d & 0x000000FF000000FFull) * (100 + (1000000ull << 32)) +
          ((d >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32))) >>
         32;
}

// ScanDigits for the usual number, all of it within sixteen code units: digits, perhaps a
// point and more digits, at most fifteen in all. Looks at the sixteen units at once (fewer
// are copied when the text ends before). Null when the number is not of that form;
// ScanDigits then decides.
const char16_t* ScanDigitsInWindow(const char16_t* p, const char16_t* end, std::uint64_t& digits,
                                   int& scale) {
  char16_t copy[16] = {};
  const char16_t* units = p;
  if (end - p < 16) {
    if (end > p) std::memcpy(copy, p, static_cast<std::size_t>(end - p) * sizeof(char16_t));
    units = copy;  // the zeros after the text are no digits
  }
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
  const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 8));
  // One byte per unit, saturated (a unit above 0xFF is no digit either way), minus '0'.
  const __m128i values = _mm_sub_epi8(_mm_packus_epi16(first, second), _mm_set1_epi8('0'));
  const __m128i isDigit =
      _mm_cmpeq_epi8(_mm_subs_epu8(values, _mm_set1_epi8(9)), _mm_setzero_si128());
  const unsigned digitMask = static_cast<unsigned>(_mm_movemask_epi8(isDigit));
  const int integerDigits = std::countr_zero(~digitMask);
  int fractionDigits = 0;
  int length = integerDigits;  // code units of the number
  if (integerDigits < 16 && units[integerDigits] == u'.') {
    fractionDigits = std::countr_zero(~(digitMask >> (integerDigits + 1)));
    length = integerDigits + 1 + fractionDigits;
  }
  const int count = integerDigits + fractionDigits;
  if (count == 0 || count > kQuickDigits) return nullptr;
  // A number of sixteen units (fifteen digits and the point) may go on after the window.
  if (length == 16 && end - p > 16 && IsDigit(p[16])) return nullptr;

  // Close up the point: the digits after it move down one byte. Without a point the bytes
  // that move are not digits of the number, and go with everything after it.
  const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i beforePoint =
      _mm_cmplt_epi8(index, _mm_set1_epi8(static_cast<char>(integerDigits)));
  const __m128i closed = _mm_or_si128(_mm_and_si128(beforePoint, values),
                                      _mm_andnot_si128(beforePoint, _mm_srli_si128(values, 1)));
  Uint128 bytes;
  std::memcpy(&bytes, &closed, sizeof bytes);
  // The digits at the top of sixteen bytes, leading zeros below: everything after them goes.
  bytes <<= 8 * (16 - count);
  digits = EightDigitBytes(static_cast<std::uint64_t>(bytes)) * 100000000 +
           EightDigitBytes(static_cast<std::uint64_t>(bytes >> 64));
  scale = -fractionDigits;
  return p + length;
}
#endif

}  // namespace

// The numbers exchange files are made of, converted without narrowing: at most 15
// significant digits and a decimal exponent (after moving the point behind the last digit)
// of at most 22 either way. The digits m and 10^k are then exact doubles, and m * 10^k or
// m / 10^k is a single correctly rounded operation: the same double as the general path
// gives. The scan stops at the first code unit that cannot continue the number. Needs
// arithmetic done in double precision, not wider.
const char16_t* ScanQuickNumber(const char16_t* p, const char16_t* end, double& value) {
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
  bool negative = false;
  if (p < end && IsSign(*p)) negative = *p++ == u'-';
  std::uint64_t digits = 0;
  int scale = 0;
  const char16_t* q = nullptr;
#if defined(TAMSU_WINDOW_NUMBERS)
  q = ScanDigitsInWindow(p, end, digits, scale);
#endif
  if (q == nullptr) q = ScanDigits(p, end, digits, scale);
  if (q == nullptr) return nullptr;
  p = q;
  if (p < end && (*p == u'E' || *p == u'e')) {
    ++p;
    bool negative_exponent = false;
    if (p < end && IsSign(*p)) negative_exponent = *p++ == u'-';
    const char16_t* const first = p;
    int exponent = 0;
    for (; p < end && IsDigit(*p); ++p) {
      if (p - first >= 4) return nullptr;
      exponent = exponent * 10 + (*p - u'0');
    }
    if (p == first) return nullptr;
    scale += negative_exponent ? -exponent : exponent;
  }
  double magnitude = 0.0;
  if (digits != 0) {
    if (scale < -22 || scale > 22) return nullptr;
    magnitude = static_cast<double>(digits);
    magnitude =
        scale < 0 ? magnitude / kExactPowersOfTen[-scale] : magnitude * kExactPowersOfTen[scale];
  }
  value = negative ? -magnitude : magnitude;
  return p;
#else
  (void)p;
  (void)end;
  (void)value;
  return nullptr;
#endif
}

namespace {

// TextToFloat's quick case: the whole of `s`, after leading blanks, is a number
// ScanQuickNumber takes. False, with `value` untouched, for every other text, well-formed
// or not; the general path decides those.
bool QuickDecimal(std::u16string_view s, double& value) {
  const char16_t* p = s.data();
  const char16_t* const end = p + s.size();
  while (p < end && *p == kBlank) ++p;
  double quick = 0.0;
  const char16_t* const q = ScanQuickNumber(p, end, quick);
  if (q == nullptr || q != end) return false;
  value = quick;
  return true;
}

}  // namespace

// The value is the correctly rounded double of the decimal text. A value beyond the range
// of a double is not a double and reads as 0, like any other text that is not a number.
double TextToFloat(std::u16string_view s) {
  if (double quick; QuickDecimal(s, quick)) return quick;
  DecimalParts parts;
  if (!ParseDecimalForm(s, parts)) return 0.0;
  const std::size_t length = s.size() - parts.integer_begin;
  if (length > kShortNumber) return ConvertLongDecimal(s, parts);
  char buffer[kShortNumber];
  char* out = buffer;
  for (std::size_t k = parts.integer_begin; k < s.size(); ++k) *out++ = static_cast<char>(s[k]);
  double value = 0.0;
  return ConvertDecimal(buffer, out, parts.negative, value) ? value : 0.0;
}
