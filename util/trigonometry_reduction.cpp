// The exact argument reduction of the sine and cosine: an angle too large for
// the three-part reduction, or too near a multiple of π/512 for it, reduced
// with as many digits of 2/π as it needs. Compiled, like trigonometry.cpp,
// without contractions into fused multiply-adds.
#include <bit>
#include <cstdint>

#include "util/trigonometry_detail.h"
#include "util/trigonometry_table.h"

namespace trigonometry_detail {
namespace {

using trigonometry_table::kStepHigh;
using trigonometry_table::kStepLow;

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

}  // namespace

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
Reduced ReduceExactly(double angle) {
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

}  // namespace trigonometry_detail
