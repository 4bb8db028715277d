// Tests of Tamsu's own sine and cosine: the correctly rounded value, as MPFR
// computes it, on millions of angles of every kind, and bit for bit the same
// from PortableSinCos as from PortableSin and PortableCos.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "util/trigonometry.h"

namespace {

constexpr double kPi = 3.141592653589793;

// sin and cos of a finite double rounded to the nearest double by MPFR
// (53 bits, round to nearest; the only subnormal results are the sines of
// subnormal angles, where 53 bits and the subnormal format agree).
class Reference {
 public:
  Reference() {
    mpfr_init2(angle_, 53);
    mpfr_init2(sine_, 53);
    mpfr_init2(cosine_, 53);
  }
  ~Reference() {
    mpfr_clear(angle_);
    mpfr_clear(sine_);
    mpfr_clear(cosine_);
  }
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  void SinCos(double angle, double& sine, double& cosine) {
    mpfr_set_d(angle_, angle, MPFR_RNDN);
    mpfr_sin_cos(sine_, cosine_, angle_, MPFR_RNDN);
    sine = mpfr_get_d(sine_, MPFR_RNDN);
    cosine = mpfr_get_d(cosine_, MPFR_RNDN);
  }

 private:
  mpfr_t angle_, sine_, cosine_;
};

bool SameBits(double a, double b) { return a == b && std::signbit(a) == std::signbit(b); }

// Checks PortableSin, PortableCos and PortableSinCos at each angle against
// the reference; reports the angles checked and the first few that differ.
class Comparison {
 public:
  explicit Comparison(std::string name) : name_(std::move(name)) {}

  void Check(double angle) {
    double expectedSine = 0, expectedCosine = 0;
    reference_.SinCos(angle, expectedSine, expectedCosine);
    double sine = 0, cosine = 0;
    PortableSinCos(angle, sine, cosine);
    ++angles_;
    const bool sineRight = SameBits(expectedSine, sine);
    const bool cosineRight = SameBits(expectedCosine, cosine);
    wrongSines_ += !sineRight;
    wrongCosines_ += !cosineRight;
    if ((!sineRight || !cosineRight) && ++reported_ <= 5) {
      ADD_FAILURE() << name_ << std::hexfloat << ": at " << angle << " sin " << sine << " (nearest "
                    << expectedSine << "), cos " << cosine << " (nearest " << expectedCosine << ")";
    }
    if (!SameBits(sine, PortableSin(angle)) || !SameBits(cosine, PortableCos(angle))) {
      ADD_FAILURE() << name_ << ": PortableSinCos differs from PortableSin or PortableCos at "
                    << std::hexfloat << angle;
    }
  }

  ~Comparison() {
    EXPECT_EQ(0, wrongSines_ + wrongCosines_) << name_ << ": results not correctly rounded";
    std::cout << "[          ] " << name_ << ": " << angles_ << " angles, " << wrongSines_
              << " sines and " << wrongCosines_ << " cosines not the nearest double\n";
  }

 private:
  std::string name_;
  Reference reference_;
  int64_t angles_ = 0;
  int64_t wrongSines_ = 0;
  int64_t wrongCosines_ = 0;
  int64_t reported_ = 0;
};

TEST(PortableTrigonometry, NearestOnUniformAngles) {
  struct Range {
    const char* name;
    double low, high;
    int count;
  };
  // The fans' parameters lie mostly in the first two ranges.
  const Range kRanges[] = {
      {"[-pi/4, pi/4]", -kPi / 4, kPi / 4, 1000000},
      {"[-4pi, 4pi]", -4 * kPi, 4 * kPi, 1500000},
      {"[-1e3, 1e3]", -1e3, 1e3, 500000},
      {"[1e3, 2^20]", 1e3, 0x1p20, 300000},
      {"[2^20, 2^60]", 0x1p20, 0x1p60, 100000},
      // Where the reduction with π/512 in three parts gives way to the digits of 2/π.
      {"around 2^20", 0x1p20 - 2048, 0x1p20 + 2048, 100000},
  };
  std::mt19937_64 random(20261217);
  for (const Range& range : kRanges) {
    Comparison comparison(range.name);
    std::uniform_real_distribution<double> angle(range.low, range.high);
    for (int i = 0; i < range.count; ++i) comparison.Check(angle(random));
  }
}

TEST(PortableTrigonometry, NearestOnAnglesOfEveryMagnitude) {
  // Exponents from the subnormals to the largest double, both signs: the
  // large ones take the reduction with the digits of 2/π, the tiny ones
  // return the angle (sine) and 1 (cosine).
  std::mt19937_64 random(7);
  Comparison comparison("every magnitude");
  std::uniform_int_distribution<int> exponent(-1074, 1023);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  for (int i = 0; i < 200000; ++i) {
    const double angle = std::ldexp(mantissa(random), exponent(random));
    comparison.Check(i % 2 ? angle : -angle);
  }
  // Around the limit below which the angle itself is the sine.
  Comparison nearTiny("around 2^-27");
  std::uniform_real_distribution<double> small(0x1p-29, 0x1p-25);
  for (int i = 0; i < 100000; ++i) nearTiny.Check(i % 2 ? small(random) : -small(random));
}

TEST(PortableTrigonometry, NearestNearMultiplesOfHalfPi) {
  // Where the reduced angle is tiny and the reduction must keep every bit:
  // the doubles nearest to k π/2 (MPFR), and their neighbours, for small k,
  // for k below 2^62 (angles up to 2^63) and for k * 2^j up to the largest doubles.
  mpfr_t halfPi, multiple;
  mpfr_init2(halfPi, 1400);
  mpfr_init2(multiple, 1400);
  mpfr_const_pi(halfPi, MPFR_RNDN);
  mpfr_mul_2si(halfPi, halfPi, -1, MPFR_RNDN);
  auto nearestMultiple = [&](uint64_t k, long power) {
    mpfr_mul_ui(multiple, halfPi, static_cast<unsigned long>(k), MPFR_RNDN);
    mpfr_mul_2si(multiple, multiple, power, MPFR_RNDN);
    return mpfr_get_d(multiple, MPFR_RNDN);
  };
  Comparison comparison("near k pi/2");
  auto checkAround = [&comparison](double near) {
    comparison.Check(near);
    comparison.Check(std::nextafter(near, 0.0));
    comparison.Check(std::nextafter(near, INFINITY));
    comparison.Check(-near);
  };
  for (uint64_t k = 1; k <= 150000; ++k) checkAround(nearestMultiple(k, 0));
  std::mt19937_64 random(5);
  std::uniform_int_distribution<uint64_t> large(1, uint64_t{1} << 62);
  std::uniform_int_distribution<long> power(0, 960);
  for (int i = 0; i < 30000; ++i) checkAround(nearestMultiple(large(random), 0));
  for (int i = 0; i < 10000; ++i) checkAround(nearestMultiple(large(random), power(random)));
  // The doubles nearest to multiples of π/512, where the table's step changes
  // and the rest of the reduction is tiny: for k up to 80 000, for k below
  // 2^28 (angles up to 2^20, the three-part reduction) and beyond.
  Comparison steps("near k pi/512");
  auto checkAroundStep = [&steps](double near) {
    steps.Check(near);
    steps.Check(std::nextafter(near, 0.0));
    steps.Check(std::nextafter(near, INFINITY));
  };
  for (uint64_t k = 1; k <= 80000; ++k) checkAroundStep(nearestMultiple(k, -8));
  std::uniform_int_distribution<uint64_t> belowLimit(1, uint64_t{1} << 28);
  for (int i = 0; i < 40000; ++i) checkAroundStep(nearestMultiple(belowLimit(random), -8));
  for (int i = 0; i < 10000; ++i) checkAroundStep(nearestMultiple(large(random), -8));
  mpfr_clear(halfPi);
  mpfr_clear(multiple);
  // 6381956970095103 * 2^797 lies within 2^-61 of a multiple of π/2, closer
  // than any other double.
  checkAround(std::ldexp(6381956970095103.0, 797));
}

TEST(PortableTrigonometry, NearestAFewToMillionsOfUlpsFromMultiplesOfHalfPi) {
  // Below 2^20 the reduction by π/512 loses up to k 2^-114 of the rest (k the
  // count of steps); near a multiple of π/2 the rest is the sine or the
  // cosine itself, so there the digits of 2/π take over while the rest is
  // below k 2^-42. Angles 2^2 to 2^22 ulps from the double nearest to m π/2
  // (MPFR), both ways and both signs, for the first 200 multiples and 200
  // more up to 2^20: every one from 4 to 64 ulps, where a rest that lost its
  // last bits rounds wrongly once in some hundred angles, and four in each
  // octave beyond.
  mpfr_t halfPi, multiple;
  mpfr_init2(halfPi, 1400);
  mpfr_init2(multiple, 1400);
  mpfr_const_pi(halfPi, MPFR_RNDN);
  mpfr_mul_2si(halfPi, halfPi, -1, MPFR_RNDN);
  std::vector<uint64_t> multiples;
  for (uint64_t m = 1; m <= 200; ++m) multiples.push_back(m);
  std::mt19937_64 random(20261218);
  std::uniform_int_distribution<uint64_t> larger(201, 667000);  // 667000 π/2 < 2^20
  for (int i = 0; i < 200; ++i) multiples.push_back(larger(random));
  std::vector<double> ulps;
  for (int n = 4; n <= 64; ++n) ulps.push_back(n);
  for (int octave = 7; octave <= 22; ++octave) {
    for (int eighth = 8; eighth < 12; ++eighth) ulps.push_back(std::ldexp(eighth, octave - 3));
  }
  Comparison comparison("2^2 to 2^22 ulps from m pi/2");
  for (const uint64_t m : multiples) {
    mpfr_mul_ui(multiple, halfPi, static_cast<unsigned long>(m), MPFR_RNDN);
    const double nearest = mpfr_get_d(multiple, MPFR_RNDN);
    ASSERT_LT(nearest, 0x1p20);
    for (const double n : ulps) {
      const double above = nearest + n * (std::nextafter(nearest, INFINITY) - nearest);
      const double below = nearest - n * (nearest - std::nextafter(nearest, 0.0));
      for (const double angle : {above, below, -above, -below}) comparison.Check(angle);
    }
  }
  mpfr_clear(halfPi);
  mpfr_clear(multiple);
}

TEST(PortableTrigonometry, NearestOnTheFansParameters) {
  // The conversion's own angles: a start plus k steps of the span divided
  // into 3, 24 or 999, accumulated by repeated addition.
  std::mt19937_64 random(11);
  Comparison comparison("fan parameters");
  std::uniform_real_distribution<double> start(0, 2 * kPi);
  std::uniform_real_distribution<double> span(0.05, 2 * kPi);
  for (int solid = 0; solid < 500; ++solid) {
    for (int divisions : {3, 24, 999}) {
      const double step = span(random) / divisions;
      double t = start(random);
      for (int k = 0; k <= divisions; ++k, t += step) comparison.Check(t);
    }
  }
}

TEST(PortableTrigonometry, NearestWhereTheRoundingIsHardest) {
  // Angles whose sine or cosine lies within 2^-28 ulp of the midpoint between
  // two doubles (found by a search with MPFR among the fans' parameters, angles
  // up to 2^20 and larger ones): a result that is within 2^-60 of the exact
  // value but not closer still falls on either side of the midpoint, so only
  // a kernel that knows when to compute more gets them all.
  const double kAngles[] = {
      0x1.a2758149351e1p+3,  0x1.139e8c7627c01p+4,  0x1.9d72ec6fecf05p+3,  0x1.5f35264d10f4p+4,
      0x1.0c1f435160b4fp+3,  0x1.b1845dd4be472p+2,  0x1.3e555cbd13fb2p+1,  0x1.1915ea9fe0a66p+3,
      0x1.ef9ade096ac0ap+3,  0x1.158e76d6588bp+4,   0x1.725038ce5d48bp+17, 0x1.870e92d979891p+19,
      0x1.b21dc174b7129p+19, 0x1.640e8406f5d6ep+16, 0x1.86acc7eca04c9p+19, 0x1.4d75556faa137p+17,
      0x1.7492f5a223b28p+19, 0x1.6560a3223b16fp+19, 0x1.6f43c3717d211p+59, 0x1.d4ae3e3c311d7p+56,
      0x1.6bbc85f3124b5p+55, 0x1.008f578e82d92p+59, 0x1.b17d246e40274p+57, 0x1.96ebb13de9c67p+56,
  };
  mpfr_t angle, sine, cosine, spacing;
  mpfr_inits2(300, angle, sine, cosine, spacing, static_cast<mpfr_ptr>(nullptr));
  // The distance of value from the nearest midpoint between doubles, in ulps.
  auto distanceToMidpoint = [&spacing](mpfr_t value) {
    mpfr_abs(spacing, value, MPFR_RNDN);
    mpfr_mul_2si(spacing, spacing, 53 - mpfr_get_exp(spacing), MPFR_RNDN);  // ulps
    mpfr_frac(spacing, spacing, MPFR_RNDN);
    return std::fabs(mpfr_get_d(spacing, MPFR_RNDN) - 0.5);
  };
  Comparison comparison("hardest to round");
  for (double a : kAngles) {
    mpfr_set_d(angle, a, MPFR_RNDN);
    mpfr_sin_cos(sine, cosine, angle, MPFR_RNDN);
    EXPECT_LT(std::min(distanceToMidpoint(sine), distanceToMidpoint(cosine)), 0x1p-28)
        << std::hexfloat << a;
    comparison.Check(a);
    comparison.Check(-a);
  }
  mpfr_clears(angle, sine, cosine, spacing, static_cast<mpfr_ptr>(nullptr));
}

TEST(PortableTrigonometry, SpecialValues) {
  struct Case {
    double angle;
    double sine, cosine;
  };
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  const double kTiny = 0x1p-30, kSubnormal = 0x1p-1070, kLeast = 0x1p-1074;
  const Case kCases[] = {
      {0.0, 0.0, 1.0},
      {-0.0, -0.0, 1.0},
      {kTiny, kTiny, 1.0},
      {-kTiny, -kTiny, 1.0},
      {kSubnormal, kSubnormal, 1.0},
      {-kSubnormal, -kSubnormal, 1.0},
      {kLeast, kLeast, 1.0},
      {-kLeast, -kLeast, 1.0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.angle);
    double sine = 1, cosine = 0;
    PortableSinCos(c.angle, sine, cosine);
    EXPECT_TRUE(SameBits(c.sine, sine));
    EXPECT_TRUE(SameBits(c.cosine, cosine));
    EXPECT_TRUE(SameBits(c.sine, PortableSin(c.angle)));
    EXPECT_TRUE(SameBits(c.cosine, PortableCos(c.angle)));
  }
  for (double angle : {kInfinity, -kInfinity, std::numeric_limits<double>::quiet_NaN()}) {
    double sine = 0, cosine = 0;
    PortableSinCos(angle, sine, cosine);
    EXPECT_TRUE(std::isnan(sine)) << angle;
    EXPECT_TRUE(std::isnan(cosine)) << angle;
    EXPECT_TRUE(std::isnan(PortableSin(angle))) << angle;
    EXPECT_TRUE(std::isnan(PortableCos(angle))) << angle;
  }
  // The largest doubles, checked against MPFR as everywhere else.
  Comparison comparison("largest");
  for (double angle : {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                       std::nextafter(std::numeric_limits<double>::max(), 0.0)}) {
    comparison.Check(angle);
  }
}

TEST(PortableTrigonometry, OddSineEvenCosine) {
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> angle(0, 1e6);
  for (int i = 0; i < 100000; ++i) {
    const double a = angle(random);
    ASSERT_EQ(-PortableSin(a), PortableSin(-a)) << a;
    ASSERT_EQ(PortableCos(a), PortableCos(-a)) << a;
  }
}

}  // namespace

// The bits themselves. Every build writes the answers' corners from these
// values, so a kernel that is still within 1 ulp but rounds differently (a
// term fewer, another order of additions) changes answers in their 15th digit
// on every build alike, which no comparison with the C library can see. The
// digest of 2 million sines and cosines on fixed angles pins the bits. They
// are the correctly rounded values (MPFR's digest is the same), so no change
// of the kernels may change it.
TEST(PortableTrigonometry, BitsOfTwoMillionSinesAndCosinesAreFixed) {
  struct Sweep {
    double low, high;
    int count;
  };
  // The kernels' own range, and the fans' parameters around it.
  const Sweep kSweeps[] = {{-kPi / 4, kPi / 4, 1000000}, {-4 * kPi, 4 * kPi, 1000000}};
  uint64_t digest = 14695981039346656037ull;  // FNV-1a
  const auto mix = [&digest](double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int byte = 0; byte < 8; ++byte) {
      digest ^= (bits >> (8 * byte)) & 0xFF;
      digest *= 1099511628211ull;
    }
  };
  for (const Sweep& sweep : kSweeps) {
    const double step = (sweep.high - sweep.low) / sweep.count;
    for (int i = 0; i < sweep.count; ++i) {
      double sine = 0, cosine = 0;
      PortableSinCos(sweep.low + step * (i + 0.5), sine, cosine);
      mix(sine);
      mix(cosine);
    }
  }
  EXPECT_EQ(0x7539c566ad38bfdeu, digest) << std::hex << digest;
}
