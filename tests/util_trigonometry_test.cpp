// Tests of Tamsu's own sine and cosine: within 1 ulp of the C library's on
// millions of angles, and of the exact value where long double is wider.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <random>
#include <string>

#include "util/trigonometry.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr long double kHalfPiLong = 1.57079632679489661923132169163975144L;

// Doubles in order as integers: adjacent doubles differ by 1 (-0 and +0 are both 0).
int64_t Ordinal(double x) {
  int64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  return bits < 0 ? -(bits & INT64_MAX) : bits;
}

int64_t UlpsApart(double a, double b) {
  const int64_t d = Ordinal(a) - Ordinal(b);
  return d < 0 ? -d : d;
}

// |got - exact| in ulps of the double nearest to `exact`.
long double UlpError(double got, long double exact) {
  const double nearest = static_cast<double>(exact);
  double ulp = std::nextafter(std::fabs(nearest), INFINITY) - std::fabs(nearest);
  if (std::fabs(nearest) < DBL_MIN) ulp = std::numeric_limits<double>::denorm_min();
  return std::fabs((static_cast<long double>(got) - exact) / ulp);
}

// Compares PortableSin, PortableCos and PortableSinCos at `angle` with the C
// library and, where long double is wider than double, with the exact value.
class Comparison {
 public:
  explicit Comparison(std::string name) : name_(std::move(name)) {}

  void Check(double angle) {
    double sine = 0, cosine = 0;
    PortableSinCos(angle, sine, cosine);
    ++angles_;
    if (Ordinal(sine) != Ordinal(PortableSin(angle)) ||
        Ordinal(cosine) != Ordinal(PortableCos(angle))) {
      ADD_FAILURE() << name_ << ": PortableSinCos differs from PortableSin or PortableCos at "
                    << std::hexfloat << angle;
    }
    const double librarySine = std::sin(angle), libraryCosine = std::cos(angle);
    differingSines_ += sine != librarySine;
    differingCosines_ += cosine != libraryCosine;
    if (UlpsApart(sine, librarySine) > 1 || UlpsApart(cosine, libraryCosine) > 1) {
      if (++failures_ <= 5) {
        ADD_FAILURE() << name_ << std::hexfloat << ": at " << angle << " sin " << sine << " (C "
                      << librarySine << "), cos " << cosine << " (C " << libraryCosine << ")";
      }
    }
    if (LDBL_MANT_DIG > DBL_MANT_DIG) {
      const long double wide = angle;
      worst_ = std::max({worst_, UlpError(sine, std::sin(wide)), UlpError(cosine, std::cos(wide))});
    }
  }

  ~Comparison() {
    EXPECT_EQ(0, failures_) << name_ << ": angles more than 1 ulp from the C library";
    if (LDBL_MANT_DIG > DBL_MANT_DIG) {
      EXPECT_LT(worst_, 1.0L) << name_ << ": worst error against long double";
    }
    std::cout << "[          ] " << name_ << ": " << angles_ << " angles, sin differs from the C "
              << "library's in " << differingSines_ << ", cos in " << differingCosines_
              << " (by 1 ulp); worst error " << static_cast<double>(worst_) << " ulp\n";
  }

 private:
  std::string name_;
  int64_t angles_ = 0;
  int64_t differingSines_ = 0;
  int64_t differingCosines_ = 0;
  int64_t failures_ = 0;
  long double worst_ = 0;
};

TEST(PortableTrigonometry, WithinOneUlpOnUniformAngles) {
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
      {"[1e3, 2^20]", 1e3, 0x1p20, 500000},
  };
  std::mt19937_64 random(20261217);
  for (const Range& range : kRanges) {
    Comparison comparison(range.name);
    std::uniform_real_distribution<double> angle(range.low, range.high);
    for (int i = 0; i < range.count; ++i) comparison.Check(angle(random));
  }
}

TEST(PortableTrigonometry, WithinOneUlpOnAnglesOfEveryMagnitude) {
  // Exponents from the subnormals to the largest double, both signs: the
  // large ones take the reduction with the digits of 2/π.
  std::mt19937_64 random(7);
  Comparison comparison("every magnitude");
  std::uniform_int_distribution<int> exponent(-1074, 1023);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  for (int i = 0; i < 1000000; ++i) {
    const double angle = std::ldexp(mantissa(random), exponent(random));
    comparison.Check(i % 2 ? angle : -angle);
  }
}

TEST(PortableTrigonometry, WithinOneUlpNearMultiplesOfHalfPi) {
  // Where the reduced angle is tiny and the reduction must keep every bit:
  // the doubles around k * π/2.
  Comparison comparison("near k pi/2");
  for (int64_t k = 1; k <= 400000; ++k) {
    const double near = static_cast<double>(k * kHalfPiLong);
    comparison.Check(near);
    comparison.Check(std::nextafter(near, 0.0));
    comparison.Check(std::nextafter(near, INFINITY));
  }
  for (int64_t k = 1; k <= 100000; ++k) {
    comparison.Check(static_cast<double>(static_cast<long double>(k) * 1048576 * kHalfPiLong));
  }
}

TEST(PortableTrigonometry, ExactAtTheDoubleClosestToAMultipleOfHalfPi) {
  // 6381956970095103 * 2^797 lies within 2^-61 of a multiple of π/2, closer
  // than any other double. glibc's cos misses there by 8 ulps; long double,
  // reduced with 64 bits more, is the judge.
  if (LDBL_MANT_DIG <= DBL_MANT_DIG) GTEST_SKIP() << "long double is no wider than double";
  for (double angle : {std::ldexp(6381956970095103.0, 797), -std::ldexp(6381956970095103.0, 797)}) {
    double sine = 0, cosine = 0;
    PortableSinCos(angle, sine, cosine);
    const long double wide = angle;
    EXPECT_LT(UlpError(sine, std::sin(wide)), 0.5L) << angle;
    EXPECT_LT(UlpError(cosine, std::cos(wide)), 0.5L) << angle;
  }
}

TEST(PortableTrigonometry, WithinOneUlpOnTheFansParameters) {
  // The conversion's own angles: a start plus k steps of the span divided
  // into 3, 24 or 999, accumulated by repeated addition.
  std::mt19937_64 random(11);
  Comparison comparison("fan parameters");
  std::uniform_real_distribution<double> start(0, 2 * kPi);
  std::uniform_real_distribution<double> span(0.05, 2 * kPi);
  for (int solid = 0; solid < 1500; ++solid) {
    for (int divisions : {3, 24, 999}) {
      const double step = span(random) / divisions;
      double t = start(random);
      for (int k = 0; k <= divisions; ++k, t += step) comparison.Check(t);
    }
  }
}

TEST(PortableTrigonometry, SpecialValues) {
  struct Case {
    double angle;
    double sine, cosine;
  };
  const double kTiny = 0x1p-30, kSubnormal = 0x1p-1070;
  const Case kCases[] = {
      {0.0, 0.0, 1.0},
      {-0.0, -0.0, 1.0},
      {kTiny, kTiny, 1.0},
      {-kTiny, -kTiny, 1.0},
      {kSubnormal, kSubnormal, 1.0},
      {-kSubnormal, -kSubnormal, 1.0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.angle);
    double sine = 1, cosine = 0;
    PortableSinCos(c.angle, sine, cosine);
    EXPECT_EQ(c.sine, sine);
    EXPECT_EQ(std::signbit(c.sine), std::signbit(sine));
    EXPECT_EQ(c.cosine, cosine);
    EXPECT_EQ(std::signbit(c.sine), std::signbit(PortableSin(c.angle)));
  }
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  for (double angle : {kInfinity, -kInfinity, std::numeric_limits<double>::quiet_NaN()}) {
    double sine = 0, cosine = 0;
    PortableSinCos(angle, sine, cosine);
    EXPECT_TRUE(std::isnan(sine)) << angle;
    EXPECT_TRUE(std::isnan(cosine)) << angle;
    EXPECT_TRUE(std::isnan(PortableSin(angle))) << angle;
    EXPECT_TRUE(std::isnan(PortableCos(angle))) << angle;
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
// digest of 2 million sines and cosines on fixed angles pins the bits; change
// it only together with a deliberate change of the kernels.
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
  EXPECT_EQ(0x35766c9fbba6c079u, digest) << std::hex << digest;
}
