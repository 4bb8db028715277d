// Sine and cosine, correctly rounded (the double nearest to the exact value)
// for every double, in two steps as Ziv proposed. The fast step writes the
// angle as k steps of π/512 plus a rest r of at most half a step (a sum of
// two doubles), and adds sin and cos of the step from a table to short series
// in r, with an error below 2^-66 of the result; a rounding test tells whether
// that decides the nearest double. Where it does not (about one result in
// four thousand), a slow step redoes the work in 256-bit fixed point with
// integers. Every step is an IEEE double operation or an integer one, so the
// result does not depend on the compiler or the C runtime; CMake compiles
// every file with -ffp-contract=off. This file holds the fast step and the
// quick reduction; the exact reduction and the slow step, called only when
// these cannot decide, are in trigonometry_reduction.cpp and
// trigonometry_slow.cpp.
#include "util/trigonometry.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "util/trigonometry_detail.h"
#include "util/trigonometry_table.h"

namespace {

using trigonometry_detail::Reduced;
using trigonometry_detail::ReduceExactly;
using trigonometry_detail::SlowSinOrCos;
using trigonometry_table::Entry;
using trigonometry_table::kSine;

// ----- The argument reduction ---------------------------------------------------

using trigonometry_table::kInverseStep;
using trigonometry_table::kStep1;
using trigonometry_table::kStep2;
using trigonometry_table::kStep3;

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
