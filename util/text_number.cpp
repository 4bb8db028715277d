// Conversions between UTF-16 text and numbers, and the character-level text helpers.
// Every conversion checks the form of its text by hand and then lets std::from_chars /
// std::to_chars do the arithmetic on a narrowed ASCII copy held on the stack.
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
constexpr char16_t kIdeographicSpace = u'\u3000';

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool IsHexDigit(char16_t c) {
  return IsDigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

bool IsSign(char16_t c) { return c == u'+' || c == u'-'; }

// A blank, an ideographic space or a control character: what StripBlanks removes.
bool IsStrippedBlank(char16_t c) { return c <= kBlank || c == kIdeographicSpace; }

// Upper-casing for the true words. Of all letters whose upper case is one of the letters
// of "TRUE" or "ON", only the ASCII ones exist, so upper-casing ASCII is enough to decide;
// the full-width letters are upper-cased too (U+FF41..U+FF5A to U+FF21..U+FF3A) so that the
// word compared is the one the user's locale would give.
char16_t UpperCase(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - (u'a' - u'A'));
  if (c >= u'\uFF41' && c <= u'\uFF5A') return static_cast<char16_t>(c - (u'\uFF41' - u'\uFF21'));
  return c;
}

constexpr std::u16string_view kTrueWords[] = {u"T",  u"TR", u"TRU", u"TRUE", u"1",
                                              u"１", u"○",  u"ON",  u"真",   u"正"};
constexpr std::size_t kLongestTrueWord = 4;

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

// Appends `count` ASCII chars as UTF-16.
void AppendAscii(std::u16string& out, const char* chars, int count) {
  const std::size_t old_size = out.size();
  out.resize(old_size + static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) out[old_size + static_cast<std::size_t>(k)] = chars[k];
}

// Index clamped the way the reader expects: negative counts as the start.
std::size_t ClampIndex(int index) { return index < 0 ? 0 : static_cast<std::size_t>(index); }

}  // namespace

bool TextToBool(std::u16string_view s) {
  if (s.empty() || s.size() > kLongestTrueWord) return false;
  char16_t upper[kLongestTrueWord];
  for (std::size_t k = 0; k < s.size(); ++k) upper[k] = UpperCase(s[k]);
  const std::u16string_view word(upper, s.size());
  for (const std::u16string_view true_word : kTrueWords) {
    if (word == true_word) return true;
  }
  return false;
}

std::u16string BoolToText(bool b) { return b ? u"1" : u"0"; }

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

std::u16string IntToText(int32_t v) {
  std::u16string text;
  AppendIntText(text, v);
  return text;
}

void AppendIntText(std::u16string& out, int32_t v) {
  char buffer[16];
  const char* end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
  AppendAscii(out, buffer, static_cast<int>(end - buffer));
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

// 10^0 .. 10^19, every power of ten below 2^64.
constexpr std::uint64_t kPowersOfTen19[] = {1ull,
                                            10ull,
                                            100ull,
                                            1000ull,
                                            10000ull,
                                            100000ull,
                                            1000000ull,
                                            10000000ull,
                                            100000000ull,
                                            1000000000ull,
                                            10000000000ull,
                                            100000000000ull,
                                            1000000000000ull,
                                            10000000000000ull,
                                            100000000000000ull,
                                            1000000000000000ull,
                                            10000000000000000ull,
                                            100000000000000000ull,
                                            1000000000000000000ull,
                                            10000000000000000000ull};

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

std::u16string FloatToText(double x) {
  char buffer[32];
  const int count = FormatFloat(buffer, x);
  return std::u16string(buffer, buffer + count);
}

void AppendFloatText(std::u16string& out, double x) {
  char buffer[32];
  AppendAscii(out, buffer, FormatFloat(buffer, x));
}

namespace {

#if defined(__SIZEOF_INT128__)
#define TAMSU_EXACT_ROUNDING 1

// The powers of ten 10^0 .. 10^22; 10^22 is below 2^74.
Uint128 PowerOfTen(int k) {
  return k <= 19 ? Uint128{kPowersOfTen19[k]}
                 : Uint128{kPowersOfTen19[k - 19]} * kPowersOfTen19[19];
}

// "00" to "99": two digits at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

void WritePair(char* out, std::uint32_t pair) { std::memcpy(out, kDigitPairs + 2 * pair, 2); }

// The fifteen digits of 10^14 <= value < 10^15, in four independent groups.
void WriteFifteenDigits(char* out, std::uint64_t value) {
  const auto high = static_cast<std::uint32_t>(value / 100000000);  // seven digits
  const auto low = static_cast<std::uint32_t>(value % 100000000);   // eight digits
  const std::uint32_t h1 = high / 10000, h2 = high % 10000;
  const std::uint32_t l1 = low / 10000, l2 = low % 10000;
  out[0] = static_cast<char>('0' + h1 / 100);
  WritePair(out + 1, h1 % 100);
  WritePair(out + 3, h2 / 100);
  WritePair(out + 5, h2 % 100);
  WritePair(out + 7, l1 / 100);
  WritePair(out + 9, l1 % 100);
  WritePair(out + 11, l2 / 100);
  WritePair(out + 13, l2 % 100);
}

// 10^-9 .. 10^16 as doubles (exact from 10^0 up): the first guess of a value's
// decimal exponent.
constexpr double kPowersOfTenAround[] = {1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1,
                                         1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                         1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16};

// |x| (finite, normal) rounded to 15 significant digits, ties to even, exactly: the
// digits as an integer 10^14 <= digits < 10^15 and the decimal exponent of the first.
// x = m 2^e with m below 2^53, so x 10^s = m 10^s / 2^-e, computed in 128 bits for
// 0 <= s <= 22 (that is, 10^-8 <= |x| < 10^15). False outside that range.
bool RoundToFifteenDigits(double x, std::uint64_t& digits, int& exponent) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  if (biased == 0 || biased == 0x7FF) return false;
  const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int shift = 1075 - biased;  // x = m / 2^shift
  if (shift <= 0) return false;     // |x| >= 2^52: beyond the range anyway
  // floor(log10 |x|) is floor((biased - 1023) log10 2) or one more: the
  // power of ten above decides, and the checks below correct a wrong guess.
  int decimal = ((biased - 1023) * 1233) >> 12;
  if (decimal >= -9 && decimal <= 15 && std::fabs(x) >= kPowersOfTenAround[decimal + 10]) {
    ++decimal;
  }
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int scale = 14 - decimal;
    if (scale < 0 || scale > 22 || shift >= 128) return false;
    const Uint128 product = Uint128{m} * PowerOfTen(scale);  // below 2^127
    const Uint128 quotient = product >> shift;
    if (quotient >= kPowersOfTen19[15]) {  // |x| >= 10^(decimal + 1)
      ++decimal;
      continue;
    }
    if (quotient < kPowersOfTen19[14]) {  // |x| < 10^decimal
      --decimal;
      continue;
    }
    std::uint64_t q = static_cast<std::uint64_t>(quotient);
    const Uint128 remainder = product - (quotient << shift);
    const Uint128 half = Uint128{1} << (shift - 1);
    if (remainder > half || (remainder == half && (q & 1) != 0)) ++q;
    if (q == kPowersOfTen19[15]) {  // 999999999999999.5 and above round to 10^15
      q = kPowersOfTen19[14];
      ++decimal;
    }
    digits = q;
    exponent = decimal;
    return true;
  }
  return false;
}

// RoundToFifteenDigits where coordinates are, 2^-11 <= |x| < 10^15 and the fixed
// notation: false elsewhere, and when x rounds up to 10^15. There 10^s fits one word,
// x 10^s splits between its integer and its fraction inside the product's low word,
// and the integer fits one word even when the guess of the exponent is one too low:
// one multiplication, then words.
inline bool RoundFixed(double x, std::uint64_t& digits, int& exponent) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const int shift = 1075 - biased;  // x = m / 2^shift
  if (shift < 1 || shift > 63) return false;
  const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  int decimal = ((biased - 1023) * 1233) >> 12;  // -4 .. 15, see RoundToFifteenDigits
  decimal += std::fabs(x) >= kPowersOfTenAround[decimal + 10] ? 1 : 0;
  if (decimal > 14) return false;
  const Uint128 product = Uint128{m} * kPowersOfTen19[14 - decimal];
  const auto low = static_cast<std::uint64_t>(product);
  const auto high = static_cast<std::uint64_t>(product >> 64);
  std::uint64_t q = (low >> shift) | (high << (64 - shift));
  if (q < kPowersOfTen19[14] || q >= kPowersOfTen19[15]) return false;
  const std::uint64_t remainder = low & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  q += static_cast<std::uint64_t>(remainder > half) |
       (static_cast<std::uint64_t>(remainder == half) & q & 1);
  digits = q;
  exponent = decimal;
  return q < kPowersOfTen19[15];
}

#if !defined(__SSE2__)
// The eight ASCII digits of 0 <= n < 10^8, the first in the lowest byte: the
// groups of four, two and one digits are split in the lanes of one register.
inline std::uint64_t EightDigitsAscii(std::uint32_t n) {
  std::uint64_t x = (n / 10000) | (std::uint64_t{n % 10000} << 32);
  const std::uint64_t hundreds = ((x * 10486) >> 20) & 0x0000007F0000007Full;  // x / 100, x < 10^4
  x = hundreds | ((x - hundreds * 100) << 16);
  const std::uint64_t tens = ((x * 103) >> 10) & 0x000F000F000F000Full;  // x / 10, x < 100
  x = tens | ((x - tens * 10) << 8);
  return x | 0x3030303030303030ull;
}
#endif

// The fixed notation of the fifteen digits 10^14 <= q < 10^15 whose first has
// the decimal exponent -5 <= exponent <= 14, trailing zeros left out: what the
// general path below writes, put together in registers and stored whole (at
// most 23 chars are stored). Needs a little-endian machine.
inline int WriteFixed(char* buffer, bool negative, std::uint64_t q, int exponent) {
  const auto high = static_cast<std::uint32_t>(q / 100000000);
  const auto low = static_cast<std::uint32_t>(q % 100000000);
#if defined(__SSE2__)
  // The four groups of four digits in 16-bit lanes, split into pairs and then
  // into digits by multiplying all lanes at once: x / 100 is (x 5243) >> 19 for
  // x < 10^4, y / 10 is (y 6554) >> 16 for y < 100.
  const __m128i groups =
      _mm_setr_epi16(static_cast<short>(high / 10000), static_cast<short>(high % 10000),
                     static_cast<short>(low / 10000), static_cast<short>(low % 10000), 0, 0, 0, 0);
  const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(groups, _mm_set1_epi16(5243)), 3);
  const __m128i pairs = _mm_unpacklo_epi16(
      hundreds, _mm_sub_epi16(groups, _mm_mullo_epi16(hundreds, _mm_set1_epi16(100))));
  const __m128i tens = _mm_mulhi_epu16(pairs, _mm_set1_epi16(6554));
  const __m128i ones = _mm_sub_epi16(pairs, _mm_mullo_epi16(tens, _mm_set1_epi16(10)));
  // Digits 0..14 ("0" before the seven of `high` dropped), then a zero byte.
  const __m128i ascii = _mm_srli_si128(
      _mm_add_epi8(_mm_or_si128(tens, _mm_slli_epi16(ones, 8)), _mm_set1_epi8('0')), 1);
  Uint128 digits;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&digits), ascii);
  // The last digit that is not "0"; the first never is.
  const int zeros = _mm_movemask_epi8(_mm_cmpeq_epi8(ascii, _mm_set1_epi8('0')));
  const int count = 32 - std::countl_zero(static_cast<std::uint32_t>(~zeros & 0x7FFF));
#else
  const std::uint64_t high_text = EightDigitsAscii(high);
  const std::uint64_t low_text = EightDigitsAscii(low);
  const std::uint64_t first = (high_text >> 8) | (low_text << 56);  // digits 0..7 ("0" dropped)
  const std::uint64_t second = low_text >> 8;  // digits 8..14, then a zero byte
  // The last digit that is not "0"; the first never is.
  const std::uint64_t rest = second ^ 0x0030303030303030ull;
  const int last = rest != 0 ? 8 + (63 - std::countl_zero(rest)) / 8
                             : (63 - std::countl_zero(first ^ 0x3030303030303030ull)) / 8;
  const int count = last + 1;
  const Uint128 digits = Uint128{first} | (Uint128{second} << 64);
#endif
  char* out = buffer;
  *out = '-';
  out += negative ? 1 : 0;
  if (exponent >= 0) {
    Uint128 text = digits;
    int length = exponent + 1;
    if (count > length) {  // the point goes after the integer digits
      const int cut = 8 * length;
      const Uint128 below = digits & ((Uint128{1} << cut) - 1);
      text = below | (Uint128{'.'} << cut) | ((digits ^ below) << 8);
      length = count + 1;
    }
    std::memcpy(out, &text, sizeof text);
    return static_cast<int>(out - buffer) + length;
  }
  std::memcpy(out, "0.000000", 8);  // "0." and the zeros after the point
  std::memcpy(out + 1 - exponent, &digits, sizeof digits);
  return static_cast<int>(out - buffer) + 1 - exponent + count;
}
#endif

#if defined(_MSC_VER) && !defined(__clang__)
#define TAMSU_NOINLINE __declspec(noinline)
#else
#define TAMSU_NOINLINE __attribute__((noinline))
#endif

// FormatFloat for every value. The host reads neither infinities nor NaN, so they are
// written as 0, like negative zero.
TAMSU_NOINLINE int FormatAnyFloat(char* buffer, double x) {
  if (x == 0.0 || !std::isfinite(x)) {
    buffer[0] = '0';
    return 1;
  }
  char digits[20];
  int digit_count = 0;
  int exponent = 0;
#if defined(TAMSU_EXACT_ROUNDING)
  if (std::uint64_t rounded; RoundToFifteenDigits(x, rounded, exponent)) {
    if (std::endian::native == std::endian::little && exponent >= -5 && exponent < 15) {
      return WriteFixed(buffer, x < 0, rounded, exponent);
    }
    WriteFifteenDigits(digits, rounded);
    digit_count = 15;
  }
#endif
  if (digit_count == 0) {
    // The digits of x rounded to 15 significant digits, and its decimal exponent. For a
    // normal x, when the shortest text that reads back as x has at most 15 digits, those
    // are the digits: x lies within half an ulp (at most 2^-53 x) of it, less than half a
    // unit of the 15th digit (more than 5e-16 x), so rounding x to 15 digits gives the
    // same. Subnormals have coarser ulps, and all other cases round explicitly.
    char scientific[40];
    digit_count = 16;
    const char* end = scientific;
    const char* p = scientific;
    if (std::fabs(x) >= std::numeric_limits<double>::min()) {
      end = std::to_chars(scientific, scientific + sizeof scientific, x,
                          std::chars_format::scientific)
                .ptr;
      digit_count = 0;
      for (p = scientific + (x < 0); *p != 'e'; ++p) {
        if (*p != '.') digits[digit_count++] = *p;
      }
    }
    if (digit_count > 15) {
      end = std::to_chars(scientific, scientific + sizeof scientific, x,
                          std::chars_format::scientific, 14)
                .ptr;
      digit_count = 0;
      for (p = scientific + (x < 0); *p != 'e'; ++p) {
        if (*p != '.') digits[digit_count++] = *p;
      }
    }
    std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
  }
  while (digit_count > 1 && digits[digit_count - 1] == '0') --digit_count;

  char* out = buffer;
  if (x < 0) *out++ = '-';
  if (exponent >= 15 || exponent < -5) {
    *out++ = digits[0];
    if (digit_count > 1) {
      *out++ = '.';
      for (int k = 1; k < digit_count; ++k) *out++ = digits[k];
    }
    *out++ = 'E';
    out = std::to_chars(out, out + 8, exponent).ptr;
  } else if (exponent >= 0) {
    for (int k = 0; k <= exponent; ++k) *out++ = k < digit_count ? digits[k] : '0';
    if (digit_count > exponent + 1) {
      *out++ = '.';
      for (int k = exponent + 1; k < digit_count; ++k) *out++ = digits[k];
    }
  } else {
    *out++ = '0';
    *out++ = '.';
    for (int k = -1; k > exponent; --k) *out++ = '0';
    for (int k = 0; k < digit_count; ++k) *out++ = digits[k];
  }
  return static_cast<int>(out - buffer);
}

}  // namespace

int FormatFloat(char* buffer, double x) {
#if defined(TAMSU_EXACT_ROUNDING)
  // The fixed notation of coordinates first, without the frame the rest needs.
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t rounded = 0;
    int exponent = 0;
    if (RoundFixed(x, rounded, exponent)) return WriteFixed(buffer, x < 0, rounded, exponent);
  }
#endif
  return FormatAnyFloat(buffer, x);
}

int TextLength(std::u16string_view s) { return static_cast<int>(s.size()); }

std::u16string CharAt(std::u16string_view s, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= s.size()) return std::u16string();
  return std::u16string(1, s[static_cast<std::size_t>(index)]);
}

int TextPos(std::u16string_view sub, std::u16string_view s) {
  if (sub.empty() || s.empty()) return -1;
  const std::size_t position = s.find(sub);
  return position == std::u16string_view::npos ? -1 : static_cast<int>(position);
}

std::u16string TextFrom(std::u16string_view s, int index) {
  const std::size_t start = ClampIndex(index);
  if (start >= s.size()) return std::u16string();
  return std::u16string(s.substr(start));
}

std::u16string TextCopy(std::u16string_view s, int index, int count) {
  const std::size_t start = ClampIndex(index);
  if (count <= 0 || start >= s.size()) return std::u16string();
  return std::u16string(s.substr(start, static_cast<std::size_t>(count)));
}

std::u16string StripBlanks(std::u16string_view s) {
  std::u16string kept;
  for (const char16_t c : s) {
    if (!IsStrippedBlank(c)) kept += c;
  }
  return kept;
}

bool IsBlankText(std::u16string_view s) {
  for (const char16_t c : s) {
    if (!IsStrippedBlank(c)) return false;
  }
  return true;
}

bool IsHalfWidth(std::u16string_view s) {
  return (s >= u" " && s <= u"~") || (s >= u"｡" && s <= u"ﾟ");
}

int SurrogateKind(std::u16string_view s) {
  if (s.empty()) return 0;
  const char16_t c = s.front();
  if (c >= 0xD800 && c <= 0xDBFF) return 1;
  if (c >= 0xDC00 && c <= 0xDFFF) return 2;
  return 0;
}

// Wraps like 32-bit integer arithmetic does: components beyond 0..255 are not masked.
int32_t MakeRGB(int32_t r, int32_t g, int32_t b) {
  const uint32_t sum = static_cast<uint32_t>(r) + static_cast<uint32_t>(g) * 256u +
                       static_cast<uint32_t>(b) * 65536u;
  return static_cast<int32_t>(sum);
}
