// Sine and cosine from an argument reduction to [-π/4, π/4] and the Taylor
// series there. Angles below 2^20 are reduced with π/2 split in three parts;
// larger ones, and the rare angles within a hair of a multiple of π/2, with
// the bits of 2/π in integer arithmetic. Every step is an IEEE double
// operation or an integer one, so the result does not depend on the compiler
// or the C runtime; CMake compiles this file with -ffp-contract=off.
#include "util/trigonometry.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kQuarterPi = 0x1.921fb54442d18p-1;  // just below π/4

// π/2 = kHalfPi1 + kHalfPi2 + kHalfPi3 within 2^-119. The first two have 33
// significant bits: their products with a quadrant count below 2^20 are exact.
constexpr double kHalfPi1 = 0x1.921fb544p0;
constexpr double kHalfPi2 = 0x1.0b4611a6p-34;
constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;
constexpr double kSmallReductionLimit = 0x1p20;

// π/2 as a sum of two doubles, within 2^-107.
constexpr double kHalfPiHigh = 0x1.921fb54442d18p0;
constexpr double kHalfPiLow = 0x1.1a62633145c07p-54;

// Adding and subtracting 1.5 * 2^52 rounds a double below 2^51 to the nearest integer.
constexpr double kRoundingShift = 0x1.8p52;

// The binary digits of 2/π after the point, 32 to a word, the first word first.
// Enough for every finite double: the largest needs the digits up to the 1216th.
constexpr uint32_t kTwoOverPiBits[] = {
    0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0, 0xDB629599, 0x3C439041, 0xFE5163AB, 0xDEBBC561,
    0xB7246E3A, 0x424DD2E0, 0x06492EEA, 0x09D1921C, 0xFE1DEB1C, 0xB129A73E, 0xE88235F5, 0x2EBB4484,
    0xE99C7026, 0xB45F7E41, 0x3991D639, 0x835339F4, 0x9C845F8B, 0xBDF9283B, 0x1FF897FF, 0xDE05980F,
    0xEF2F118B, 0x5A0A6D1F, 0x6D367ECF, 0x27CB09B7, 0x4F463F66, 0x9E5FEA2D, 0x7527BAC7, 0xEBE5F17B,
    0x3D0739F7, 0x8A5292EA, 0x6BFB5FB1, 0x1F8D5D08, 0x56033046, 0xFC7B6BAB, 0xF0CFBC20, 0x9AF4361D,
};
constexpr int kTwoOverPiWords = sizeof kTwoOverPiBits / sizeof kTwoOverPiBits[0];

// The Taylor coefficients (-1)^n / (2n+1)! for n = 1..8 and (-1)^n / (2n)! for
// n = 2..9, each the double nearest to it. On [-π/4, π/4] the first term left
// out is below 0.001 ulp (sine) and 0.00003 ulp (cosine) of the result.
constexpr double kSin3 = -0x1.5555555555555p-3;
constexpr double kSin5 = 0x1.1111111111111p-7;
constexpr double kSin7 = -0x1.a01a01a01a01ap-13;
constexpr double kSin9 = 0x1.71de3a556c734p-19;
constexpr double kSin11 = -0x1.ae64567f544e4p-26;
constexpr double kSin13 = 0x1.6124613a86d09p-33;
constexpr double kSin15 = -0x1.ae7f3e733b81fp-41;
constexpr double kSin17 = 0x1.952c77030ad4ap-49;
constexpr double kCos4 = 0x1.5555555555555p-5;
constexpr double kCos6 = -0x1.6c16c16c16c17p-10;
constexpr double kCos8 = 0x1.a01a01a01a01ap-16;
constexpr double kCos10 = -0x1.27e4fb7789f5cp-22;
constexpr double kCos12 = 0x1.1eed8eff8d898p-29;
constexpr double kCos14 = -0x1.93974a8c07c9dp-37;
constexpr double kCos16 = 0x1.ae7f3e733b81fp-45;
constexpr double kCos18 = -0x1.6827863b97d97p-53;

// An angle reduced to [-π/4, π/4] (a hair beyond at the ends) as the sum of
// two doubles, and how many quarter turns were taken off, modulo 4.
struct Reduced {
  double high;
  double low;
  int quadrant;
};

// a * b == product + error exactly (Dekker's product; |a|, |b| well below 2^996).
void ExactProduct(double a, double b, double& product, double& error) {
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

// sin(y + c) for |y| up to a hair beyond π/4 and |c| within an ulp of y.
double SinKernel(double y, double c) {
  const double z = y * y;
  const double series =
      kSin3 +
      z * (kSin5 +
           z * (kSin7 + z * (kSin9 + z * (kSin11 + z * (kSin13 + z * (kSin15 + z * kSin17))))));
  // sin(y + c) = sin y + c cos y, and cos y = 1 - z/2 is plenty for the tiny c.
  return y + (z * y * series + (c - 0.5 * z * c));
}

// cos(y + c) for |y| up to a hair beyond π/4 and |c| within an ulp of y.
double CosKernel(double y, double c) {
  double z = 0.0;
  double zError = 0.0;
  ExactProduct(y, y, z, zError);
  const double series =
      kCos4 +
      z * (kCos6 +
           z * (kCos8 + z * (kCos10 + z * (kCos12 + z * (kCos14 + z * (kCos16 + z * kCos18))))));
  // 1 - z/2 is most of the result: its rounding error is taken back, and so
  // is that of z.
  const double halfZ = 0.5 * z;
  const double head = 1.0 - halfZ;
  const double headError = (1.0 - head) - halfZ;
  // cos(y + c) = cos y - c sin y, and sin y = y is plenty for the tiny c.
  return head + (headError + (z * z * series - 0.5 * zError - y * c));
}

// The bit at `position` (0 = the lowest) of a number in `count` 32-bit words,
// the lowest word first; 0 outside the words.
uint32_t BitAt(const uint32_t* words, int count, int position) {
  if (position < 0 || position >= 32 * count) return 0;
  return (words[position / 32] >> (position % 32)) & 1u;
}

// Bits `low` .. `low` + 63 of the number, as above.
uint64_t BitsAt(const uint32_t* words, int count, int low) {
  uint64_t bits = 0;
  for (int k = 63; k >= 0; --k) bits = (bits << 1) | BitAt(words, count, low + k);
  return bits;
}

// Reduces an angle of at least π/4 exactly. With angle = m * 2^e (m an
// integer below 2^53), the digits of 2/π before the (e-1)th add only whole
// multiples of 4 quarter turns to angle * 2/π; eight words from there on
// leave more than 160 bits below the point in the product with m, while the
// reduced angle of a double is never below about 2^-62 of a quarter turn.
Reduced ReduceExactly(double angle) {
  uint64_t bits = 0;
  std::memcpy(&bits, &angle, sizeof bits);
  const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const int exponent = static_cast<int>(bits >> 52) - 1075;  // angle = mantissa * 2^exponent

  // The word of 2/π holding its (exponent - 1)th digit after the point, and
  // the seven after it; the digits are counted from 1, words before the
  // first one are zero.
  const int firstDigit = exponent - 1;
  const int firstWord = firstDigit >= 1 ? (firstDigit - 1) / 32 : -((32 - firstDigit) / 32);
  uint32_t window[8];  // the lowest word first
  for (int i = 0; i < 8; ++i) {
    const int word = firstWord + 7 - i;
    window[i] = word >= 0 && word < kTwoOverPiWords ? kTwoOverPiBits[word] : 0;
  }
  const uint32_t mantissaWords[2] = {static_cast<uint32_t>(mantissa),
                                     static_cast<uint32_t>(mantissa >> 32)};
  uint32_t product[10] = {};
  for (int a = 0; a < 2; ++a) {
    uint64_t carry = 0;
    for (int b = 0; b < 8; ++b) {
      const uint64_t sum = uint64_t{mantissaWords[a]} * window[b] + product[a + b] + carry;
      product[a + b] = static_cast<uint32_t>(sum);
      carry = sum >> 32;
    }
    product[a + 8] = static_cast<uint32_t>(carry);
  }
  // angle * 2/π = product * 2^-point, modulo 4.
  const int point = 32 * (firstWord + 8) - exponent;
  int quadrant = static_cast<int>(BitAt(product, 10, point) + 2 * BitAt(product, 10, point + 1));

  // The fraction below the point, taken to the nearest whole quadrant: from
  // one half on it counts from the next quadrant, negative.
  for (int position = point; position < 320; ++position) {
    product[position / 32] &= ~(uint32_t{1} << (position % 32));
  }
  const bool negative = BitAt(product, 10, point - 1) != 0;
  if (negative) {
    ++quadrant;
    // 2^point - fraction, in the words' two's complement.
    uint64_t borrow = 0;
    for (int i = 0; i < 10; ++i) {
      const uint64_t difference = uint64_t{0} - product[i] - borrow;
      product[i] = static_cast<uint32_t>(difference);
      borrow = (difference >> 32) & 1u;
    }
    for (int position = point; position < 320; ++position) {
      product[position / 32] &= ~(uint32_t{1} << (position % 32));
    }
  }
  int top = point - 1;
  while (top >= 0 && BitAt(product, 10, top) == 0) --top;
  if (top < 0) return Reduced{0.0, 0.0, quadrant & 3};

  // The fraction's leading 106 bits as two doubles, then times π/2.
  const uint64_t leading = BitsAt(product, 10, top - 63);
  const uint64_t following = BitsAt(product, 10, top - 127);
  const uint64_t highInteger = leading >> 11;
  const uint64_t lowInteger = ((leading & 0x7FF) << 42) | (following >> 22);
  const double fractionHigh = std::ldexp(static_cast<double>(highInteger), top - 52 - point);
  const double fractionLow = std::ldexp(static_cast<double>(lowInteger), top - 105 - point);
  double product1 = 0.0;
  double error = 0.0;
  ExactProduct(fractionHigh, kHalfPiHigh, product1, error);
  error += fractionHigh * kHalfPiLow + fractionLow * kHalfPiHigh;
  const double high = product1 + error;
  const double low = (product1 - high) + error;
  return negative ? Reduced{-high, -low, quadrant & 3} : Reduced{high, low, quadrant & 3};
}

// Reduces a finite angle of at least π/4.
Reduced Reduce(double angle) {
  if (angle >= kSmallReductionLimit) return ReduceExactly(angle);
  const double k = (angle * kTwoOverPi + kRoundingShift) - kRoundingShift;
  // angle - k*part1 is exact (both are within a factor two of each other),
  // and so is k*part2; the rounding of their difference is carried along
  // (Knuth's two-sum).
  const double first = angle - k * kHalfPi1;
  const double second = -(k * kHalfPi2);
  const double difference = first + second;
  const double secondPart = difference - first;
  const double differenceError = (first - (difference - secondPart)) + (second - secondPart);
  const double rest = differenceError - k * kHalfPi3;
  const double high = difference + rest;
  const double low = (difference - high) + rest;
  // The three parts leave an error of at most k * 2^-117; where the angle
  // lies so close to a multiple of π/2 that this error would reach 2^-60 of
  // the reduced angle, the exact reduction takes over.
  if (std::fabs(high) < k * 0x1p-57) return ReduceExactly(angle);
  return Reduced{high, low, static_cast<int>(k) & 3};
}

}  // namespace

void PortableSinCos(double angle, double& sine, double& cosine) {
  const double magnitude = std::fabs(angle);
  if (!(magnitude <= 0x1.fffffffffffffp1023)) {  // infinite or NaN
    sine = cosine = angle - angle;
    return;
  }
  const Reduced r = magnitude <= kQuarterPi ? Reduced{magnitude, 0.0, 0} : Reduce(magnitude);
  const double s = SinKernel(r.high, r.low);
  const double c = CosKernel(r.high, r.low);
  switch (r.quadrant) {
    case 0:
      sine = s;
      cosine = c;
      break;
    case 1:
      sine = c;
      cosine = -s;
      break;
    case 2:
      sine = -s;
      cosine = -c;
      break;
    default:
      sine = -c;
      cosine = s;
      break;
  }
  if (std::signbit(angle)) sine = -sine;
}

double PortableSin(double angle) {
  const double magnitude = std::fabs(angle);
  if (!(magnitude <= 0x1.fffffffffffffp1023)) return angle - angle;
  const Reduced r = magnitude <= kQuarterPi ? Reduced{magnitude, 0.0, 0} : Reduce(magnitude);
  double sine = 0.0;
  switch (r.quadrant) {
    case 0:
      sine = SinKernel(r.high, r.low);
      break;
    case 1:
      sine = CosKernel(r.high, r.low);
      break;
    case 2:
      sine = -SinKernel(r.high, r.low);
      break;
    default:
      sine = -CosKernel(r.high, r.low);
      break;
  }
  return std::signbit(angle) ? -sine : sine;
}

double PortableCos(double angle) {
  const double magnitude = std::fabs(angle);
  if (!(magnitude <= 0x1.fffffffffffffp1023)) return angle - angle;
  const Reduced r = magnitude <= kQuarterPi ? Reduced{magnitude, 0.0, 0} : Reduce(magnitude);
  switch (r.quadrant) {
    case 0:
      return CosKernel(r.high, r.low);
    case 1:
      return -SinKernel(r.high, r.low);
    case 2:
      return -CosKernel(r.high, r.low);
    default:
      return SinKernel(r.high, r.low);
  }
}
