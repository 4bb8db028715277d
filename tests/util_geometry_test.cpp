// Tests of the geometry helpers of MyFunc.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "util/MyFunc.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;

TEST(GeometryRotate, TurnsCounterClockwiseAboutTheCentre) {
  EXPECT_NEAR(0.0, RotateX(1, 0, 0, 0, kHalfPi), 1e-15);
  EXPECT_EQ(1.0, RotateY(1, 0, 0, 0, kHalfPi));

  struct Case {
    double x, y, cx, cy, ang, expected_x, expected_y;
  };
  const Case kCases[] = {
      {1, 0, 0, 0, kHalfPi, 0, 1},  {3, 4, 0, 0, 0, 3, 4},
      {2, 1, 1, 1, kPi, 0, 1},      {1, 1, 0, 0, kPi / 4, 0, std::sqrt(2.0)},
      {5, 5, 4, 5, -kHalfPi, 4, 4}, {10, 0, 10, 0, 1.234, 10, 0},
  };
  for (const Case& c : kCases) {
    EXPECT_NEAR(c.expected_x, RotateX(c.x, c.y, c.cx, c.cy, c.ang), 1e-14);
    EXPECT_NEAR(c.expected_y, RotateY(c.x, c.y, c.cx, c.cy, c.ang), 1e-14);
    double rx = 0, ry = 0;
    RotatePoint(rx, ry, c.x, c.y, c.cx, c.cy, c.ang);
    EXPECT_EQ(RotateX(c.x, c.y, c.cx, c.cy, c.ang), rx);
    EXPECT_EQ(RotateY(c.x, c.y, c.cx, c.cy, c.ang), ry);
  }
}

TEST(GeometryDistance, IsEuclidean) {
  EXPECT_EQ(5.0, PointDistance(0, 0, 3, 4));
  EXPECT_EQ(5.0, PointDistance(-1, -1, 2, 3));
  EXPECT_EQ(5.0, PointDistance(2, 3, -1, -1));
  EXPECT_EQ(0.0, PointDistance(7, 7, 7, 7));
}

TEST(GeometryEllipse, PointIsScaledTurnedAndShifted) {
  struct Case {
    double cx, cy, r, he, ka, t, expected_x, expected_y;
  };
  const Case kCases[] = {
      {10, 20, 2, 0.5, kHalfPi, 0, 10, 22},
      {0, 0, 2, 0.5, 0, kHalfPi, 0, 1},
      {0, 0, 2, 0.5, 0, 0, 2, 0},
      {1, 1, 2, 0.5, kHalfPi, kHalfPi, 0, 1},
      {0, 0, 2, 0.5, 0, kPi, -2, 0},
      // On a plain circle the tilt only adds to the parameter.
      {0, 0, 1, 1, 0.3, 0.7, std::cos(1.0), std::sin(1.0)},
  };
  for (const Case& c : kCases) {
    double px = 0, py = 0;
    EllipsePoint(px, py, c.cx, c.cy, c.r, c.he, c.ka, c.t);
    EXPECT_NEAR(c.expected_x, px, 1e-14);
    EXPECT_NEAR(c.expected_y, py, 1e-14);
  }
}

TEST(GeometrySegmentIntersection, ClassifiesAndIntersects) {
  constexpr double kUnset = -999;
  struct Case {
    double x1, y1, x2, y2, x3, y3, x4, y4;
    int expected;
    double expected_x, expected_y, tolerance;
  };
  const Case kCases[] = {
      {0, 0, 2, 2, 0, 2, 2, 0, 1, 1, 1, 1e-15},
      {0, 0, 1, 1, 3, 0, 2, 1, 2, 1.5, 1.5, 1e-15},
      {1, 0, 1, 5, 0, 0, 2, 2, 1, 1, 1, 1e-15},
      {0, 0, 2, 2, 1, 0, 1, 5, 1, 1, 1, 1e-15},
      {1, 0, 1, 5, 2, 0, 3, 1, 2, 1, -1, 1e-15},
      // Parallel: nothing is written.
      {0, 0, 1, 1, 0, 1, 1, 2, 0, kUnset, kUnset, 0},
      {1, 0, 1, 5, 3, 0, 3, 1, 0, kUnset, kUnset, 0},
      {1, 0, 1, 5, 1, 6, 1, 9, 0, kUnset, kUnset, 0},
      // x1 - x2 = -1e-8 counts as vertical; +1e-8 does not.
      {0, 0, 1e-8, 10, -5, 5, 5, 5, 1, 0, 5, 0},
      {1e-8, 0, 0, 10, -5, 5, 5, 5, 1, 5e-9, 5, 1e-14},
      // Slopes differing by -1e-8 count as parallel; by +1e-8 they meet far away.
      {0, 0, 1, 0, 0, 1, 1, 1 + 1e-8, 0, kUnset, kUnset, 0},
      {0, 0, 1, 0, 0, 1, 1, 1 - 1e-8, 2, 1e8, 0, 1e-6 * 1e8},
      // Each segment is widened by eps.
      {0, 0, 1, 0, 1 + 0.5e-8, -1, 1 + 0.5e-8, 1, 1, 1 + 0.5e-8, 0, 0},
      {0, 0, 1, 0, 1 + 2e-8, -1, 1 + 2e-8, 1, 2, 1 + 2e-8, 0, 0},
      {0, 0, 2, 2, 1, 0, 1, 1 - 2e-8, 2, 1, 1, 1e-15},
  };
  for (const Case& c : kCases) {
    double px = kUnset, py = kUnset;
    EXPECT_EQ(c.expected,
              SegmentIntersection(px, py, c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4))
        << c.x1 << " " << c.y1 << " " << c.x2 << " " << c.y2 << " / " << c.x3 << " " << c.y3 << " "
        << c.x4 << " " << c.y4;
    EXPECT_NEAR(c.expected_x, px, c.tolerance);
    EXPECT_NEAR(c.expected_y, py, c.tolerance);
  }
}

// On a plain circle the tangents at parameters a and b meet at
// (cos m, sin m) * r / cos h with m = (a + b) / 2 and h = (b - a) / 2.
void CircleCorner(double r, double a, double b, double& x, double& y) {
  const double m = (a + b) / 2, h = (b - a) / 2;
  x = r * std::cos(m) / std::cos(h);
  y = r * std::sin(m) / std::cos(h);
}

TEST(GeometryTangentCorner, MeetsWhereTheEndTangentsCross) {
  struct Case {
    double cx, cy, r, he, ka, sa, da, expected_x, expected_y;
  };
  double x30 = 0, y30 = 0, x120 = 0, y120 = 0;
  CircleCorner(1, 0, kPi / 6, x30, y30);
  CircleCorner(3, 0.5, 0.5 + 2 * kPi / 3, x120, y120);
  const Case kCases[] = {
      {0, 0, 1, 1, 0, 0, kHalfPi, 1, 1},
      {100, 50, 2, 1, kHalfPi, 0, kHalfPi, 98, 52},
      {0, 0, 1, 1, 0, kHalfPi, kHalfPi, -1, 1},
      {0, 0, 1, 1, 0, 0, kPi / 6, x30, y30},
      {0, 0, 3, 1, 0, 0.5, 2 * kPi / 3, x120, y120},
      // Crossing outside the 10-unit tangent segments still counts.
      {0, 0, 1, 1, 0, 0, 3 * kHalfPi, 1, -1},
      // Flattened, then tilted and shifted: the tangents x = 2 and y = 1 of the own frame.
      {0, 0, 2, 0.5, 0, 0, kHalfPi, 2, 1},
      {10, 20, 2, 0.5, kHalfPi, 0, kHalfPi, 9, 22},
      // Parallel tangents give the centre.
      {0, 0, 1, 1, 0, 0, kPi, 0, 0},
      {5, -3, 2, 0.5, 0.25, 1, kPi, 5, -3},
      // Nearly parallel within the tolerance on 10-unit segments: the centre too.
      {0, 0, 1, 1, 0, 0, kPi + 1e-10, 0, 0},
  };
  for (const Case& c : kCases) {
    double px = 0, py = 0;
    TangentCorner(px, py, c.cx, c.cy, c.r, c.he, c.ka, c.sa, c.da);
    EXPECT_NEAR(c.expected_x, px, 1e-12) << c.sa << " " << c.da;
    EXPECT_NEAR(c.expected_y, py, 1e-12) << c.sa << " " << c.da;
  }

  // Just beyond the tolerance the tangents meet, far below the circle.
  double px = 0, py = 0, expected_x = 0, expected_y = 0;
  TangentCorner(px, py, 0, 0, 1, 1, 0, 0, kPi + 1e-6);
  CircleCorner(1, 0, kPi + 1e-6, expected_x, expected_y);
  EXPECT_NEAR(expected_x, px, 1e-9);
  EXPECT_NEAR(expected_y, py, std::fabs(expected_y) * 1e-6);
}

}  // namespace

namespace {

// The expected values of the pieces that run out beyond their chords were
// measured independently, by sampling both ways at 30 digits.
TEST(GeometryChordDeviation, LargestDistanceBothWaysBetweenArcAndChords) {
  struct Case {
    const char* name;
    double r, he, sa, da;
    int32_t n;
    double expected;
    double closeness;  // relative: 1e-14 for a height, 1e-12 where the farthest point is searched
  };
  const double inf = std::numeric_limits<double>::infinity();
  const double c8 = 1 - std::cos(kPi / 8);  // the bulge of a step of pi / 4
  const Case kCases[] = {
      {"circle, four pieces", 1, 1, 0, 2 * kPi, 4, 1 - std::cos(kPi / 4), 1e-14},
      {"circle, backwards", 1, 1, 3, -2 * kPi, 4, 1 - std::cos(kPi / 4), 1e-14},
      {"negative radius", -1, 1, 0, 2 * kPi, 4, 1 - std::cos(kPi / 4), 1e-14},
      {"circle, a start of any size", 1, 1, 1e300, 2 * kPi, 4, 1 - std::cos(kPi / 4), 1e-14},
      // An ellipse 2 by 1: a piece about the end of the larger axis bulges as
      // the circle of radius 2 does, one about the smaller axis as that of 1.
      {"about the larger axis", 2, 0.5, -kPi / 8, kPi / 4, 1, 2 * c8, 1e-14},
      {"about the smaller axis", 2, 0.5, kHalfPi - kPi / 8, kPi / 4, 1, 1 * c8, 1e-14},
      {"taller than wide", 1, 2, kHalfPi - kPi / 8, kPi / 4, 1, 2 * c8, 1e-14},
      {"negative flattening", 2, -0.5, kPi - kPi / 8, kPi / 4, 1, 2 * c8, 1e-14},
      // Eight pieces of the whole ellipse: middles at odd eighths of pi / 4
      // off the axes, the worst next to the larger axis's ends.
      {"whole ellipse", 2, 0.5, 0, 2 * kPi, 8,
       c8 * 2 * 1 / std::sqrt(4 * std::pow(std::sin(kPi / 8), 2) + std::pow(std::cos(kPi / 8), 2)),
       1e-14},
      // An ellipse 1 wide and 20 tall in three pieces: the curve runs out
      // beyond a chord's end to its tip at (0, 20), 2.73 from the fan, while
      // no point lies farther than 0.996 from a chord's line.
      {"tall ellipse, three pieces", 1, 20, 0, 2 * kPi, 3, 2.7266153836935992775, 1e-12},
      // One piece holding a tip 0.3 from its start, and its mirror image.
      {"a tip near the start", 1, 20, kHalfPi - 0.3, 1.5, 1, 0.94363718130930470958, 1e-12},
      {"a tip near the end", 1, 20, kHalfPi - 1.2, 1.5, 1, 0.94363718130930470958, 1e-12},
      {"flat, a tip off the middle", 1, 0.05, -0.2, 0.6, 1, 0.022590585858032685113, 1e-12},
      // Flattened to a line the chords lie on the curve, but its end at
      // (-3, 0) lies in the piece from 4 pi / 5 to 6 pi / 5, whose chord is
      // the one point 3 cos(4 pi / 5): 3 (1 - cos(pi / 5)) from it.
      {"flat to a line", 3, 0, 0, 2 * kPi, 5, 3 * (1 - std::cos(kPi / 5)), 1e-12},
      {"no radius", 0, 1, 0, 2 * kPi, 5, 0, 0},
      {"no span", 2, 0.5, 1, 0, 3, 0, 0},
      // No step of half a turn or more counts as within any tolerance.
      {"steps over half a turn", 3, 0.5, 0, 2 * kPi, 1, inf, 0},
      {"a step of exactly half a turn", 1, 1, 0, kPi, 1, inf, 0},
      {"a step of half a turn, flat", 1, 0, 0, -3 * kPi, 3, inf, 0},
      {"just under half a turn", 1, 1, 0, std::nextafter(kPi, 0.0), 1, 1, 1e-14},
      {"radius NaN", std::numeric_limits<double>::quiet_NaN(), 1, 0, 1, 3, inf, 0},
      {"start infinite", 1, 1, inf, 1, 3, inf, 0},
      {"size overflows", 1e300, 1e10, 0, 1, 3, inf, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const double deviation = ChordDeviation(c.r, c.he, c.sa, c.da, c.n);
    if (std::isinf(c.expected)) {
      EXPECT_EQ(c.expected, deviation);
      continue;
    }
    // Never below the distance, and close above it.
    EXPECT_GE(deviation, c.expected * (1 - 1e-15));
    EXPECT_LE(deviation, c.expected * (1 + c.closeness));
  }
}

TEST(GeometryFewestChordDivisions, FewestThatFitOrTheMost) {
  struct Case {
    const char* name;
    double tolerance, sa, da, r1, he1, r2, he2;
    int32_t most;
    int32_t expected;
    bool reached;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The sagitta of a circle of radius 2000 at 45 pieces of a turn (4.87), and
  // the measure of the tall ellipse at 4 pieces: each tolerance exactly a
  // measure, which its count must reach.
  const double at45 = ChordDeviation(2000, 1, 0, 2 * kPi, 45);
  const double tallAt4 = ChordDeviation(1, 20, 0, 2 * kPi, 4);
  const Case kCases[] = {
      // ceil(2 pi / (2 acos(1 - 5 / 2000))) = ceil(44.4)
      {"circle", 5, 0, 2 * kPi, 2000, 1, 0, 1, 999, 45, true},
      {"second curve governs", 5, 0, 2 * kPi, 10, 1, 2000, 1, 999, 45, true},
      {"most is enough", 5, 0, 2 * kPi, 2000, 1, 0, 1, 45, 45, true},
      {"most falls short", 5, 0, 2 * kPi, 2000, 1, 0, 1, 44, 44, false},
      {"tolerance beyond the size", 100, 0, 2 * kPi, 10, 1, 0, 1, 999, 3, true},
      {"tolerance exactly the sagitta", at45, 0, 2 * kPi, 2000, 1, 0, 1, 999, 45, true},
      {"tolerance exactly the measure, ellipse", tallAt4, 0, 2 * kPi, 1, 20, 0, 1, 999, 4, true},
      // Three turns: the fewest steps below half a turn are seven, whatever
      // the tolerance; six would be steps of exactly half a turn.
      {"three turns, tolerance between the size and twice", 15, 0, 6 * kPi, 10, 1, 0, 1, 999, 7,
       true},
      {"three turns, tolerance of twice the size", 20, 0, 6 * kPi, 10, 1, 0, 1, 999, 7, true},
      {"three turns, infinite tolerance", inf, 0, 6 * kPi, 10, 1, 0, 1, 999, 7, true},
      {"more half turns than the most", 1, 0, 40 * kPi, 10, 1, 0, 1, 40, 40, false},
      // The tall ellipse: 3 pieces keep every chord within 0.996 of the curve,
      // but the tips lie 2.73 from the outline.
      {"tall ellipse, tolerance 1", 1, 0, 2 * kPi, 1, 20, 0, 1, 999, 4, true},
      {"most below three", 5, 0, 2 * kPi, 2000, 1, 0, 1, 1, 3, false},
      {"most above 999", 1e-9, 0, 2 * kPi, 2000, 1, 0, 1, 5000, 999, false},
      {"tolerance 0", 0, 0, 2 * kPi, 2000, 1, 0, 1, 999, 999, false},
      {"tolerance NaN", nan, 0, 2 * kPi, 2000, 1, 0, 1, 999, 999, false},
      {"radius NaN", 5, 0, 2 * kPi, nan, 1, 0, 1, 500, 500, false},
      {"size overflows", 5, 0, 2 * kPi, 1e300, 1e10, 0, 1, 500, 500, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    bool reached = !c.reached;
    EXPECT_EQ(c.expected, FewestChordDivisions(c.tolerance, c.sa, c.da, c.r1, c.he1, c.r2, c.he2,
                                               c.most, reached));
    EXPECT_EQ(c.reached, reached);
  }
  // The tolerances taken from the measure are what they stand for.
  EXPECT_NEAR(2000 * (1 - std::cos(kPi / 45)), at45, 1e-12);
  EXPECT_GT(ChordDeviation(1, 20, 0, 2 * kPi, 3), tallAt4);
}

}  // namespace
