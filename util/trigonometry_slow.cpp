// The slow step of the sine and cosine: the result redone in 256-bit fixed
// point with integers, for the few angles whose fast result the rounding test
// cannot decide.
#include <array>
#include <cstdint>
#include <cstring>

#include "util/trigonometry_detail.h"

namespace trigonometry_detail {
namespace {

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

}  // namespace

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
double SlowSinOrCos(double angle, bool cosine) {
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

}  // namespace trigonometry_detail
