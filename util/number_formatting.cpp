// Writing numbers as UTF-16 or ASCII text: IntToText, FloatToText and FormatFloat, the
// 15-digit general format, exactly rounded in integers where the machine has 128 bits
// and by std::to_chars elsewhere. Nothing is allocated per number.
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

// Appends `count` ASCII chars as UTF-16.
void AppendAscii(std::u16string& out, const char* chars, int count) {
  const std::size_t old_size = out.size();
  out.resize(old_size + static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) out[old_size + static_cast<std::size_t>(k)] = chars[k];
}

}  // namespace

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

__extension__ typedef unsigned __int128 Uint128;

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
