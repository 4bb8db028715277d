// Sine and cosine, correctly rounded (the double nearest to the exact value)
// for every double, in two steps as Ziv proposed. The fast step writes the
// angle as k steps of π/512 plus a rest r of at most half a step (a sum of
// two doubles), and adds sin and cos of the step from a table to short series
// in r, with an error below 2^-66 of the result; a rounding test tells whether
// that decides the nearest double. Where it does not (about one result in
// four thousand), a slow step redoes the work in 256-bit fixed point with
// integers. Every step is an IEEE double operation or an integer one, so the
// result does not depend on the compiler or the C runtime; CMake compiles
// this file with -ffp-contract=off.
#include "util/trigonometry.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "util/trigonometry_table.h"

namespace {

using trigonometry_table::Entry;
using trigonometry_table::kSine;

// The binary digits of 2/π after the point, 32 to a word, the first word first
// (computed in integers from Machin's formula for π). Enough for every finite
// double: the largest needs the digits up to the 1216th in the fast reduction
// and up to the 1344th in the slow one.
constexpr uint32_t kTwoOverPiBits[] = {
    0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0, 0xDB629599, 0x3C439041, 0xFE5163AB, 0xDEBBC561,
    0xB7246E3A, 0x424DD2E0, 0x06492EEA, 0x09D1921C, 0xFE1DEB1C, 0xB129A73E, 0xE88235F5, 0x2EBB4484,
    0xE99C7026, 0xB45F7E41, 0x3991D639, 0x835339F4, 0x9C845F8B, 0xBDF9283B, 0x1FF897FF, 0xDE05980F,
    0xEF2F118B, 0x5A0A6D1F, 0x6D367ECF, 0x27CB09B7, 0x4F463F66, 0x9E5FEA2D, 0x7527BAC7, 0xEBE5F17B,
    0x3D0739F7, 0x8A5292EA, 0x6BFB5FB1, 0x1F8D5D08, 0x56033046, 0xFC7B6BAB, 0xF0CFBC20, 0x9AF4361D,
    0xA9E39161, 0x5EE61B08, 0x6599855F, 0x14A06840, 0x8DFFD880, 0x4D732731, 0x06061556, 0xCA73A8C9,
};
constexpr int kTwoOverPiWords = sizeof kTwoOverPiBits / sizeof kTwoOverPiBits[0];

// ----- Integers in 32-bit words, the lowest word first ---------------------------

// The word at `index` of a number in `count` words; 0 outside them.
inline uint32_t WordAt(const uint32_t* words, int count, int index) {
  return index >= 0 && index < count ? words[index] : 0;
}

// Bits `low` .. `low` + 63 of a number in `count` words (bit 0 the lowest),
// 0 where they lie outside the words.
inline uint64_t BitsAt(const uint32_t* words, int count, int low) {
  const int index = low >= 0 ? low / 32 : -((31 - low) / 32);  // rounded down
  const int shift = low - 32 * index;
  const uint64_t pair =
      WordAt(words, count, index) | (uint64_t{WordAt(words, count, index + 1)} << 32);
  if (shift == 0) return pair;
  return (pair >> shift) | (uint64_t{WordAt(words, count, index + 2)} << (64 - shift));
}

// The bit at `position`, as above.
inline uint32_t BitAt(const uint32_t* words, int count, int position) {
  return static_cast<uint32_t>(BitsAt(words, count, position) & 1u);
}

// An angle's mantissa times kWindow words of the digits of 2/π, from the word
// holding its (exponent - 1)th digit after the point on (the digits are
// counted from 1; words before the first one are zero). The product's point
// lies 32 * (firstWord + kWindow) - exponent bits above its lowest bit, where
// angle = mantissa * 2^exponent.
template <int kWindow>
struct TimesTwoOverPi {
  int exponent = 0;
  int firstWord = 0;
  uint32_t product[kWindow + 2] = {};  // the lowest word first

  explicit TimesTwoOverPi(double angle) {
    uint64_t bits = 0;
    std::memcpy(&bits, &angle, sizeof bits);
    const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    exponent = static_cast<int>(bits >> 52) - 1075;
    const int firstDigit = exponent - 1;
    firstWord = firstDigit >= 1 ? (firstDigit - 1) / 32 : -((32 - firstDigit) / 32);
    uint32_t window[kWindow];  // the lowest word first
    for (int i = 0; i < kWindow; ++i) {
      window[i] = WordAt(kTwoOverPiBits, kTwoOverPiWords, firstWord + kWindow - 1 - i);
    }
    const uint32_t mantissaWords[2] = {static_cast<uint32_t>(mantissa),
                                       static_cast<uint32_t>(mantissa >> 32)};
    for (int a = 0; a < 2; ++a) {
      uint64_t carry = 0;
      for (int b = 0; b < kWindow; ++b) {
        const uint64_t sum = uint64_t{mantissaWords[a]} * window[b] + product[a + b] + carry;
        product[a + b] = static_cast<uint32_t>(sum);
        carry = sum >> 32;
      }
      product[a + kWindow] = static_cast<uint32_t>(carry);
    }
  }
};

// The double 2^exponent, for exponent -1022 .. 1023.
inline double PowerOfTwo(int exponent) {
  const uint64_t bits = static_cast<uint64_t>(exponent + 1023) << 52;
  double result = 0;
  std::memcpy(&result, &bits, sizeof result);
  return result;
}

// ----- The argument reduction ---------------------------------------------------

using trigonometry_table::kInverseStep;
using trigonometry_table::kStep1;
using trigonometry_table::kStep2;
using trigonometry_table::kStep3;
using trigonometry_table::kStepHigh;
using trigonometry_table::kStepLow;

// An angle as step * π/512 + high + low, modulo 2π: step in 0 .. 1023, |high|
// at most π/1024 (2^-8.35) and a hair, low within half an ulp of high.
struct Reduced {
  double high, low;
  uint32_t step;
};

// a * b == product + error exactly (Dekker's product; |a|, |b| well below 2^996).
inline void ExactProduct(double a, double b, double& product, double& error) {
  constexpr double kSplitter = 0x1p27 + 1.0;
  const double ta = kSplitter * a;
  const double aHigh = ta - (ta - a);
  const double aLow = a - aHigh;
  const double tb = kSplitter * b;
  const double bHigh = tb - (tb - b);
  const double bLow = b - bHigh;
  product = a * b;
  error = ((aHigh * bHigh - product) + aHigh * bLow + aLow * bHigh) + aLow * bLow;
}

// Reduces a finite angle of at least 2^-27 with the digits of 2/π. With
// angle = m * 2^e (m an integer below 2^53), angle * 512/π =
// m * 2^(e+8) * 2/π, and the digits of 2/π up to the (e-2)th after the point
// add only multiples of 1024 steps, whole turns; ten words from the (e-1)th
// on leave at least 279 bits below the point, and what the digits after them
// would add stays below 2^-226 of a step. The rest, taken with its 106
// leading bits and times π/512 in double-double, is then within
// 2^-103 |r| + 2^-233 of the exact r: within 2^-100 of it where the step is a
// multiple of π/2, since no double lies nearer than 2^-61 to a multiple of
// π/2, and below 2^-111 elsewhere, where only that absolute error counts.
[[gnu::noinline]] Reduced ReduceExactly(double angle) {
  // The word of 2/π holding the angle's first digit that counts, and the
  // nine after it.
  constexpr int kWindow = 10;
  constexpr int kProductWords = kWindow + 2;
  TimesTwoOverPi<kWindow> times(angle);
  const int exponent = times.exponent, firstWord = times.firstWord;
  uint32_t* const product = times.product;
  // angle * 512/π = product * 2^-point, modulo 1024 (point is 279 .. 310).
  const int point = 32 * (firstWord + kWindow) - exponent - 8;
  uint32_t step = static_cast<uint32_t>(BitsAt(product, kProductWords, point)) & 1023u;

  // The fraction below the point, taken to the nearest whole step: from one
  // half on it counts back from the next step.
  const bool negative = BitAt(product, kProductWords, point - 1) != 0;
  const int pointWord = point / 32;
  const uint32_t fractionMask = (uint32_t{1} << (point % 32)) - 1;
  if (negative) {
    step = (step + 1) & 1023u;
    // 2^point - fraction, in the words' two's complement.
    uint64_t borrow = 0;
    for (int i = 0; i <= pointWord; ++i) {
      const uint64_t difference = uint64_t{0} - product[i] - borrow;
      product[i] = static_cast<uint32_t>(difference);
      borrow = (difference >> 32) & 1u;
    }
  }
  product[pointWord] &= fractionMask;
  int topWord = pointWord;
  while (topWord >= 0 && product[topWord] == 0) --topWord;
  if (topWord < 0) return Reduced{0.0, 0.0, step};
  const int top = 32 * topWord + 31 - std::countl_zero(product[topWord]);

  // The fraction's leading 106 bits as two doubles, then times π/512.
  const uint64_t leading = BitsAt(product, kProductWords, top - 63);
  const uint64_t following = BitsAt(product, kProductWords, top - 127);
  const auto highInteger = static_cast<int64_t>(leading >> 11);
  const auto lowInteger = static_cast<int64_t>(((leading & 0x7FF) << 42) | (following >> 22));
  const double fractionHigh = static_cast<double>(highInteger) * PowerOfTwo(top - 52 - point);
  const double fractionLow = static_cast<double>(lowInteger) * PowerOfTwo(top - 105 - point);
  double high = 0, error = 0;
  ExactProduct(fractionHigh, kStepHigh, high, error);
  error += fractionHigh * kStepLow + fractionLow * kStepHigh;
  const double sum = high + error;
  const double low = (high - sum) + error;
  return negative ? Reduced{-sum, -low, step} : Reduced{sum, low, step};
}

// Below this the reduction with π/512 in three parts (kStep1..3) applies: the
// step count k stays below 2^28, so k * kStep1 and k * kStep2 (25 significant
// bits each) are exact.
constexpr double kThreePartLimit = 0x1p20;

// Adding and subtracting 1.5 * 2^52 rounds a double below 2^51 to the nearest integer.
constexpr double kRoundingShift = 0x1.8p52;

// Reduces a finite angle of at least 2^-27. Below kThreePartLimit:
// angle - k * kStep1 is exact (Sterbenz: for k >= 1 both lie within a factor
// two of each other), and so is the subtraction of k * kStep2: both it and
// the difference are multiples of 2^-61 (angle >= 2^-9 where k >= 1) and the
// result is below 2^-8. kStep1 + kStep2 + kStep3 is within 2^-117 of π/512
// and k * kStep3 (below 2^-33.8) is rounded within 2^-114.8 k, so high + low
// is within k * 2^-114 of the exact rest. The last subtraction is carried along
// exactly (Fast2Sum) while |high| >= k 2^-58 > 2 k kStep3. Where high is
// smaller, or where the table's step is a multiple of π/2 and high is so
// small that k * 2^-114 would exceed 2^-72 of it, the digits of 2/π take over.
[[gnu::always_inline]] inline Reduced Reduce(double angle) {
  if (angle >= kThreePartLimit) return ReduceExactly(angle);
  const double shifted = angle * kInverseStep + kRoundingShift;
  uint64_t shiftedBits = 0;
  std::memcpy(&shiftedBits, &shifted, sizeof shiftedBits);
  const auto step = static_cast<uint32_t>(shiftedBits) & 1023u;  // k modulo 1024
  const double k = shifted - kRoundingShift;
  const double difference = (angle - k * kStep1) - k * kStep2;
  const double third = k * kStep3;
  const double high = difference - third;
  const double low = (difference - high) - third;
  const double limit = (step & 255u) == 0 ? 0x1p-42 : 0x1p-58;
  if (std::fabs(high) < k * limit) return ReduceExactly(angle);
  return Reduced{high, low, step};
}

// ----- The fast step ----------------------------------------------------------

// Below this, sin x rounds to x and cos x to 1: |sin x - x| < |x|^3/6 and
// 1 - cos x < x^2/2 stay below half the spacing of the doubles next to x
// (at least 2^-55 |x|) and below 1 (2^-54).
constexpr double kTinyLimit = 0x1p-27;

// The series of sin r - r and cos r - 1 for |r| <= π/1024 and a hair, each
// coefficient the double nearest to (-1)^n / (2n+1)! or (-1)^n / (2n)!. The
// first term left out is below 2^-85 of r (sine) and 2^-82 (cosine).
constexpr double kSin3 = -0x1.5555555555555p-3;
constexpr double kSin5 = 0x1.1111111111111p-7;
constexpr double kSin7 = -0x1.a01a01a01a01ap-13;
constexpr double kCos4 = 0x1.5555555555555p-5;
constexpr double kCos6 = -0x1.6c16c16c16c17p-10;

// The rest r = high + low of a reduction, with what every table entry is
// combined with.
struct Rest {
  double high;
  double upper, lower;  // high = upper + lower, upper of at most 26 significant bits
  double sinePart;      // sin r - high
  double cosinePart;    // cos r - 1
};

[[gnu::always_inline]] inline Rest PrepareRest(const Reduced& r) {
  Rest s{};
  s.high = r.high;
  constexpr double kSplitter = 0x1p27 + 1.0;  // Veltkamp's split
  const double t = kSplitter * r.high;
  s.upper = t - (t - r.high);
  s.lower = r.high - s.upper;
  const double z = r.high * r.high;
  // sin(high + low) = sin high + low cos high, and low (high^2 / 2) is below 2^-70 |r|.
  s.sinePart = r.low + r.high * z * (kSin3 + z * (kSin5 + z * kSin7));
  // cos(high + low) = cos high - low sin high, and low (high^3 / 6) is below 2^-77 r^2.
  s.cosinePart = -0.5 * z + (z * z * (kCos4 + z * kCos6) - r.high * r.low);
  return s;
}

// The error of SineOfSum. With u = 2^-53, a = π/1024 (1 + 2^-23) >= |r|,
// f = sin(θ + σ r) the exact value, S = sin θ, C = cos θ and the table's
// parts S = S1 + S2 (S1 of 26 bits), C = C1 + C2:
//   f = S1 + σ C1 u1 + [S2 + σ (C1 l1 + C2 high) + σ C P + S Q],
// where high = u1 + l1 (Veltkamp's split, u1 and C1 of 26 bits, so σ C1 u1
// is exact and so is its sum with S1, Fast2Sum: |S1| >= 2^-8 > |C1 u1| or
// S1 = 0), P = sin r - high and Q = cos r - 1. The bracket is `low`.
// Where m >= 1, |f| >= sin(π/1024) (1 - 2^-20), so a <= 1.0001 |f|, and
// |S| <= 2 |f| (sin(mπ/512) <= 2 sin(mπ/512 - a)). Relative to |f|:
//  - S Q: Q within 2u a^2/2 (the rounding of high^2 and of the last
//    addition; -z/2 is exact and the rest is below 2^-38), S with its own
//    rounding and the product's: 2^-68.7 + 2^-68.7;
//  - C P: P within 5u a^3/6 (four roundings of the series, one of its sum
//    with low), C and the product rounded: 2^-70.0 + 2^-71.3;
//  - the additions in `low`, each within u of a sum below a^2 + 2^-24 of
//    |f|, a^2/6 + 2^-24 or 2^-24: 2^-69.5, 2^-72.2, 2^-72.2;
//  - what the series leave out: low (cos high - 1) (|low| <= u a), 2^-70.7;
//    the rounding of -1/6, 2^-73.3; the terms after the last, 2^-80;
//  - the table (2^-79 of S and C), the reduction (k 2^-114 <= 2^-86, see
//    Reduce) and the products C1 l1, C2 high (2^-78 each): 2^-75.4 in all.
// In all below 2^-66.8 of |f|. Where m = 0 (S = 0, C = 1, f = σ sin r) the
// bracket is σ (l1 + P), rounded once: with the reduction within 2^-72 of
// |r| (Reduce) it stays below 2^-68.8 of |f|.
//
// The rounding test: high + error = sum + low exactly, |error| <= ulp(high)/2.
// If RN(high + RN(error E)) == high, then |error| E (1 - u) <= s/2, s the
// spacing of the doubles next to high on the side of error, s >= 2^-53 |high|;
// f then lies strictly between the midpoints around high if
// |error| + 2^-66.8 |f| < s/2, which holds when
// 2^-66.8 (1 + 2^-51) < 2^-54 (1 - 1/(E (1 - u))), i.e. for E = 1 + 2^-12
// (the right side is 2^-66.0004). The test fails for about one result in
// four thousand (|error| within a fraction 2^-12 of the midpoint).
constexpr double kRoundingTest = 1.0 + 0x1p-12;

// sin(θ + σ r) for θ = m π/512 (m = 0 .. 256) and σ = ±1 (sign), from sin θ
// (sine) and cos θ (cosine) as the table holds them; true when the result is
// the double nearest to the exact value.
[[gnu::always_inline]] inline bool SineOfSum(const Entry& sine, const Entry& cosine, double sign,
                                             const Rest& s, double& result) {
  const double cosineUpper = sign * cosine.high;
  const double cosineLower = sign * cosine.low;
  const double product = cosineUpper * s.upper;  // exact: 26 + 26 bits
  const double sum = sine.high + product;
  const double sumError = (sine.high - sum) + product;  // exact: |sine.high| >= |product| or 0
  const double cosineWhole = cosineUpper + cosineLower;
  const double sineWhole = sine.high + sine.low;
  const double small = (cosineUpper * s.lower + cosineLower * s.high) + cosineWhole * s.sinePart;
  const double low = ((sumError + sine.low) + small) + sineWhole * s.cosinePart;
  const double high = sum + low;
  const double highError = (sum - high) + low;  // exact: |low| < 2^-15 |sum|
  result = high;
  return high + highError * kRoundingTest == high;
}

// ----- The slow step ------------------------------------------------------------

// Fixed-point numbers with 8 words of 32 bits below the point and one above,
// the lowest word first.
constexpr int kFractionWords = 8;
constexpr int kFixedWords = kFractionWords + 1;
using Fixed = std::array<uint32_t, kFixedWords>;

// π/2 truncated to 256 bits after the point (Machin's formula, in integers).
constexpr Fixed kHalfPiFixed = {0x76273644, 0x04177D4C, 0x14CF98E8, 0x52049C11, 0x01B839A2,
                                0x898CC517, 0x42D18469, 0x921FB544, 0x00000001};

// a * b truncated to the fixed point (a, b below 2). The partial products
// that fall wholly below the point's eighth word are left out: with their
// carries they weigh less than 2^-252, the error of one multiplication.
Fixed Multiply(const Fixed& a, const Fixed& b) {
  uint32_t wide[2 * kFixedWords] = {};
  for (int i = 0; i < kFixedWords; ++i) {
    if (a[i] == 0) continue;
    const int first = i < kFractionWords - 1 ? kFractionWords - 1 - i : 0;
    uint64_t carry = 0;
    for (int j = first; j < kFixedWords; ++j) {
      const uint64_t sum = uint64_t{a[i]} * b[j] + wide[i + j] + carry;
      wide[i + j] = static_cast<uint32_t>(sum);
      carry = sum >> 32;
    }
    wide[i + kFixedWords] = static_cast<uint32_t>(carry);
  }
  Fixed result{};
  for (int i = 0; i < kFixedWords; ++i) result[i] = wide[i + kFractionWords];
  return result;
}

// a / divisor truncated (divisor below 2^32).
constexpr Fixed Divide(Fixed a, uint32_t divisor) {
  uint64_t remainder = 0;
  for (int i = kFixedWords - 1; i >= 0; --i) {
    const uint64_t current = (remainder << 32) | a[i];
    a[i] = static_cast<uint32_t>(current / divisor);
    remainder = current % divisor;
  }
  return a;
}

// a -= b, modulo 2^32 above the point.
void Subtract(Fixed& a, const Fixed& b) {
  uint64_t borrow = 0;
  for (int i = 0; i < kFixedWords; ++i) {
    const uint64_t difference = uint64_t{a[i]} - b[i] - borrow;
    a[i] = static_cast<uint32_t>(difference);
    borrow = (difference >> 32) & 1u;
  }
}

// The series' coefficients 1/n! for n = 0 .. kLastTerm, each truncated
// (within 2^-255). The terms left out weigh less than 2^-265 for |r| <= π/4.
constexpr int kLastTerm = 57;
constexpr std::array<Fixed, kLastTerm + 1> InverseFactorials() {
  std::array<Fixed, kLastTerm + 1> table{};
  table[0][kFractionWords] = 1;
  for (int n = 1; n <= kLastTerm; ++n) table[n] = Divide(table[n - 1], static_cast<uint32_t>(n));
  return table;
}
constexpr std::array<Fixed, kLastTerm + 1> kInverseFactorials = InverseFactorials();

// c - a * b truncated, for a * b <= c.
Fixed MultiplySubtract(const Fixed& c, const Fixed& a, const Fixed& b) {
  Fixed result = c;
  Subtract(result, Multiply(a, b));
  return result;
}

// The double nearest to a positive fixed-point number of at least 2^-200.
double ToDouble(const Fixed& a) {
  int top = 32 * kFixedWords - 1;
  while (BitAt(a.data(), kFixedWords, top) == 0) --top;
  uint64_t mantissa = BitsAt(a.data(), kFixedWords, top - 63) >> 11;  // 53 bits
  const uint32_t roundBit = BitAt(a.data(), kFixedWords, top - 53);
  // Ties cannot occur: sine and cosine of a nonzero double are irrational.
  int exponent = top - 32 * kFractionWords;  // of the leading bit
  if (roundBit != 0 && ++mantissa == (uint64_t{1} << 53)) {
    mantissa >>= 1;
    ++exponent;
  }
  const uint64_t bits =
      (static_cast<uint64_t>(exponent + 1023) << 52) | (mantissa & ((uint64_t{1} << 52) - 1));
  double result = 0;
  std::memcpy(&result, &bits, sizeof result);
  return result;
}

// sin(angle) (or cos(angle)) for a finite angle of at least 2^-27, from the
// fixed point: angle * 2/π modulo 4 with 350 bits or more below the point
// (the 2/π digits left out weigh less than 2^-298 of a quarter turn), taken
// to the nearest quarter turn, times π/2, then the series. Each of the 35 or
// so truncations costs at most 2^-252, so the result is within 2^-246 of the
// exact value, while |result| >= 2^-62 (no double lies nearer than 2^-61 to
// a multiple of π/2): within 2^-184 relative, far below what the hardest
// cases known for sine and cosine in double need (about 2^-120, from the
// exhaustive searches of Lefèvre and Muller). The truncation of the last
// bits below the rounding bit therefore never changes the rounding.
[[gnu::noinline]] double SlowSinOrCos(double angle, bool cosine) {
  constexpr int kWindow = 12;
  const TimesTwoOverPi<kWindow> times(angle);
  const int exponent = times.exponent, firstWord = times.firstWord;
  const uint32_t* const product = times.product;
  const int point = 32 * (firstWord + kWindow) - exponent;  // 351 to 382
  int quadrant = static_cast<int>(BitAt(product, kWindow + 2, point) +
                                  2 * BitAt(product, kWindow + 2, point + 1));
  Fixed fraction{};
  for (int i = 0; i < kFractionWords; ++i) {
    fraction[i] = static_cast<uint32_t>(BitsAt(product, kWindow + 2, point - 256 + 32 * i));
  }
  // From one half on, the fraction counts back from the next quarter turn.
  const bool reducedNegative = BitAt(product, kWindow + 2, point - 1) != 0;
  if (reducedNegative) {
    ++quadrant;
    Fixed one{};
    one[kFractionWords] = 1;
    Subtract(one, fraction);
    fraction = one;
  }
  const Fixed r = Multiply(fraction, kHalfPiFixed);  // |reduced angle|, below π/4
  // sin(angle) = sin(q π/2 ± |r|) by the quadrant q, and cos(angle) = sin(angle + π/2):
  // the sine of |r| for an even q, its cosine for an odd one, by Horner's
  // rule in r^2 (every partial sum lies between 0 and 1).
  const int q = (quadrant + (cosine ? 1 : 0)) & 3;
  const Fixed square = Multiply(r, r);
  Fixed value{};
  if ((q & 1) == 0) {
    Fixed sum = kInverseFactorials[kLastTerm];
    for (int n = kLastTerm - 2; n >= 1; n -= 2) {
      sum = MultiplySubtract(kInverseFactorials[n], square, sum);
    }
    value = Multiply(r, sum);
  } else {
    Fixed sum = kInverseFactorials[kLastTerm - 1];
    for (int n = kLastTerm - 3; n >= 0; n -= 2) {
      sum = MultiplySubtract(kInverseFactorials[n], square, sum);
    }
    value = sum;
  }
  const double magnitude = ToDouble(value);
  const bool negative = q == 0 ? reducedNegative : q == 2 ? !reducedNegative : q == 3;
  return negative ? -magnitude : magnitude;
}

// sin(angle) and cos(angle) for angle = magnitude (at least kTinyLimit) from
// its reduction: with step = 256 q + i, sin is sin(θ + r), cos(θ + r), -sin(θ + r),
// -cos(θ + r) for q = 0, 1, 2, 3 and θ = i π/512, and cos(θ + r) = sin(θ' - r) for
// θ' = (256 - i) π/512. Selected without branches: q is as good as random.
constexpr double kSigns[4] = {1.0, 1.0, -1.0, -1.0};

[[gnu::always_inline]] inline double SineOfMagnitude(double magnitude, uint32_t step, const Rest& s,
                                                     bool cosine) {
  const uint32_t quarter = ((step >> 8) + (cosine ? 1 : 0)) & 3u;
  const uint32_t i = step & 255u;
  const uint32_t odd = quarter & 1u;
  const uint32_t m = odd != 0 ? 256 - i : i;
  double value = 0;
  if (!SineOfSum(kSine[m], kSine[256 - m], odd != 0 ? -1.0 : 1.0, s, value)) [[unlikely]] {
    return SlowSinOrCos(magnitude, cosine);
  }
  return value * kSigns[quarter];
}

}  // namespace

void PortableSinCos(double angle, double& sine, double& cosine) {
  const double magnitude = std::fabs(angle);
  if (!(magnitude <= 0x1.fffffffffffffp1023)) {  // infinite or NaN
    sine = cosine = angle - angle;
    return;
  }
  if (magnitude < kTinyLimit) {
    sine = angle;
    cosine = 1.0;
    return;
  }
  const Reduced r = Reduce(magnitude);
  const Rest s = PrepareRest(r);
  const uint32_t i = r.step & 255u;
  const Entry& atTheta = kSine[i];
  const Entry& atComplement = kSine[256 - i];
  double values[2] = {0, 0};
  const bool sineOk = SineOfSum(atTheta, atComplement, 1.0, s, values[0]);     // sin(θ + r)
  const bool cosineOk = SineOfSum(atComplement, atTheta, -1.0, s, values[1]);  // cos(θ + r)
  const uint32_t quarter = r.step >> 8;
  const uint32_t odd = quarter & 1u;
  double sineOfMagnitude = values[odd] * kSigns[quarter];
  cosine = values[odd ^ 1u] * kSigns[(quarter + 1) & 3u];
  if (!(sineOk && cosineOk)) [[unlikely]] {
    const bool ok[2] = {sineOk, cosineOk};
    if (!ok[odd]) sineOfMagnitude = SlowSinOrCos(magnitude, false);
    if (!ok[odd ^ 1u]) cosine = SlowSinOrCos(magnitude, true);
  }
  sine = std::signbit(angle) ? -sineOfMagnitude : sineOfMagnitude;
}

double PortableSin(double angle) {
  const double magnitude = std::fabs(angle);
  if (!(magnitude <= 0x1.fffffffffffffp1023)) return angle - angle;
  if (magnitude < kTinyLimit) return angle;
  const Reduced r = Reduce(magnitude);
  const double sine = SineOfMagnitude(magnitude, r.step, PrepareRest(r), false);
  return std::signbit(angle) ? -sine : sine;
}

double PortableCos(double angle) {
  const double magnitude = std::fabs(angle);
  if (!(magnitude <= 0x1.fffffffffffffp1023)) return angle - angle;
  if (magnitude < kTinyLimit) return 1.0;
  const Reduced r = Reduce(magnitude);
  return SineOfMagnitude(magnitude, r.step, PrepareRest(r), true);
}
