// Tests of one fan triangle and one band quadrilateral (FanPieces.h): the
// corners worked out here from the geometry of the solid, and the same bits
// as the fans and bands a conversion puts in the model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <utility>

#include "app/Conversion.h"
#include "app/FanPieces.h"
#include "drawing/JwwGaibu.h"

namespace {

constexpr double kPi = std::numbers::pi;

struct Xy {
  double x = 0;
  double y = 0;
};

// The point at parameter t of the ellipse: (r cos t, r he sin t) turned by
// the tilt and moved to the centre.
Xy Ellipse(double cx, double cy, double r, double he, double ka, double t) {
  const double u = r * std::cos(t), v = r * he * std::sin(t);
  return {cx + u * std::cos(ka) - v * std::sin(ka), cy + u * std::sin(ka) + v * std::cos(ka)};
}

void ExpectNear(const Xy& want, double x, double y, const char* corner) {
  const double scale = 1e-9 * (1 + std::fabs(want.x) + std::fabs(want.y));
  EXPECT_NEAR(want.x, x, scale) << corner;
  EXPECT_NEAR(want.y, y, scale) << corner;
}

struct CircleCase {
  const char* name;
  double cx, cy, cr, he, ka, sa, da;
  int32_t fl;
  int32_t divisions;
  int32_t piece;
};

// The meeting point of a fan, from the shape: the centre of a full circle or
// sector, the middle of a segment's chord, the corner of the tangents at the
// ends of an outside-of-circle solid (in the unit circle's frame the tangents
// at m - h and m + h meet at (cos m, sin m) / cos h; the ellipse is that
// circle stretched and turned, which keeps tangents tangent).
Xy ExpectedApex(const CircleCase& c) {
  switch (c.fl) {
    case 5: {
      const Xy a = Ellipse(c.cx, c.cy, c.cr, c.he, c.ka, c.sa);
      const Xy b = Ellipse(c.cx, c.cy, c.cr, c.he, c.ka, c.sa + c.da);
      return {(a.x + b.x) / 2, (a.y + b.y) / 2};
    }
    case -1: {
      const double m = c.sa + c.da / 2, h = c.da / 2;
      const double u = c.cr * std::cos(m) / std::cos(h),
                   v = c.cr * c.he * std::sin(m) / std::cos(h);
      return {c.cx + u * std::cos(c.ka) - v * std::sin(c.ka),
              c.cy + u * std::sin(c.ka) + v * std::cos(c.ka)};
    }
    default:
      return {c.cx, c.cy};
  }
}

TJwwEntSldC CircleSolid(const CircleCase& c) {
  TJwwEntSldC s;
  s.cx = c.cx, s.cy = c.cy, s.cr = c.cr, s.he = c.he, s.ka = c.ka, s.sa = c.sa, s.da = c.da;
  s.fl = c.fl;
  s.att.Col = 10;
  s.att.Lay = 3;
  s.Color = 0x123456;
  return s;
}

const CircleCase kCircleCases[] = {
    {"full circle, second quarter", 0, 0, 1, 1, 0, 0, 2 * kPi, 100, 4, 1},
    {"full circle off the origin, last piece", 5, -2, 3, 1, 0, 0.25, 2 * kPi, 100, 24, 23},
    {"sector of a tilted ellipse", 1.5, 2.5, 4, 0.5, 0.7, 0.3, 2.1, 0, 7, 3},
    {"sector turning clockwise", -3, 4, 2, 1, 0, 1, -1.5, 0, 5, 4},
    {"segment", 2, 1, 5, 1, 0, 0.2, 2.5, 5, 6, 0},
    {"segment of a tilted ellipse", -1, -1, 3, 0.4, 1.1, -0.5, 1.8, 5, 9, 5},
    {"outside of a circle", 0, 0, 2, 1, 0, 0.5, 1.2, -1, 3, 1},
    {"outside of a tilted ellipse", 7, -3, 6, 0.6, -0.4, 2.0, 1.4, -1, 8, 7},
};

TEST(FanTriangle, CornersFromTheGeometry) {
  for (const CircleCase& c : kCircleCases) {
    SCOPED_TRACE(c.name);
    const TJwwEntSldC solid = CircleSolid(c);
    const TJwwEntSld3 t = FanTriangle(solid, c.divisions, c.piece);
    const double step = c.da / c.divisions;
    ExpectNear(Ellipse(c.cx, c.cy, c.cr, c.he, c.ka, c.sa + c.piece * step), t.x1, t.y1, "start");
    ExpectNear(Ellipse(c.cx, c.cy, c.cr, c.he, c.ka, c.sa + (c.piece + 1) * step), t.x2, t.y2,
               "end");
    ExpectNear(ExpectedApex(c), t.x3, t.y3, "apex");
    EXPECT_EQ(10, t.att.Col);
    EXPECT_EQ(3, t.att.Lay);
    EXPECT_EQ(0x123456, t.Color);
  }
}

struct RingCase {
  const char* name;
  double cx, cy, cr, he, ka, sa, da, ri;
  bool sgKind;
  int32_t divisions;
  int32_t piece;
};

const RingCase kRingCases[] = {
    {"so ring, whole turn", 0, 0, 10, 1, 0, 0, 2 * kPi, 6, false, 4, 2},
    {"so ring of a tilted ellipse", 3, -4, 8, 0.5, 0.9, 0.4, 2.8, 5, false, 6, 5},
    {"sg ring keeps its width at both axes", -2, 1, 10, 0.5, 0.3, -1, 3, 8, true, 5, 1},
    {"sg ring turning clockwise", 4, 4, 6, 0.8, -0.6, 2, -2.2, 2, true, 3, 0},
};

TEST(BandQuadrilateral, CornersFromTheGeometry) {
  for (const RingCase& c : kRingCases) {
    SCOPED_TRACE(c.name);
    TJwwEntSldD ring;
    ring.cx = c.cx, ring.cy = c.cy, ring.cr = c.cr, ring.he = c.he, ring.ka = c.ka;
    ring.sa = c.sa, ring.da = c.da, ring.ri = c.ri;
    ring.att.Col = 4;
    // The inner curve of an "sg" ring lies cr - ri inside the outer one at
    // the ends of both axes: its short semi-axis is cr he - (cr - ri).
    const double hi = c.sgKind ? (c.cr * c.he - (c.cr - c.ri)) / c.ri : c.he;
    const TJwwEntSld4 q = BandQuadrilateral(ring, c.sgKind, c.divisions, c.piece);
    const double step = c.da / c.divisions;
    const double t0 = c.sa + c.piece * step, t1 = c.sa + (c.piece + 1) * step;
    ExpectNear(Ellipse(c.cx, c.cy, c.cr, c.he, c.ka, t0), q.x1, q.y1, "outer start");
    ExpectNear(Ellipse(c.cx, c.cy, c.ri, hi, c.ka, t0), q.x2, q.y2, "inner start");
    ExpectNear(Ellipse(c.cx, c.cy, c.ri, hi, c.ka, t1), q.x3, q.y3, "inner end");
    ExpectNear(Ellipse(c.cx, c.cy, c.cr, c.he, c.ka, t1), q.x4, q.y4, "outer end");
    EXPECT_EQ(4, q.att.Col);
  }
}

// Bit for bit: the triangle or quadrilateral alone is the piece of the fan or
// band the conversion makes, read in order or out of it.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(FanPieces, OnePieceIsThePieceTheConversionMakes) {
  for (const CircleCase& c : kCircleCases) {
    SCOPED_TRACE(c.name);
    auto jg = std::make_unique<TJGdata>();
    jg->StopRequested = [] { return false; };
    TJwwEntSldC solid = CircleSolid(c);
    jg->ReadTempLine(u"sc 0 0 1 1 0 0 1 100");
    jg->EntSldC.Settled()[0] = solid;
    jg->S_Init();
    ConversionChoices choices;
    choices.divisions = c.divisions;
    ASSERT_TRUE(ConvertSolidsInModel(*jg, choices).ok);
    ASSERT_EQ(static_cast<size_t>(c.divisions), jg->EntSld3.size());
    for (const int32_t i : {c.piece, 0, c.divisions - 1, c.piece}) {
      const TJwwEntSld3 made = jg->EntSld3[static_cast<size_t>(i)];
      const TJwwEntSld3 alone = FanTriangle(solid, c.divisions, i);
      for (const auto& [a, b] : {std::pair{made.x1, alone.x1},
                                 {made.y1, alone.y1},
                                 {made.x2, alone.x2},
                                 {made.y2, alone.y2},
                                 {made.x3, alone.x3},
                                 {made.y3, alone.y3}}) {
        EXPECT_TRUE(SameBits(a, b)) << i << ": " << a << " against " << b;
      }
    }
  }
  for (const RingCase& c : kRingCases) {
    SCOPED_TRACE(c.name);
    auto jg = std::make_unique<TJGdata>();
    jg->StopRequested = [] { return false; };
    jg->ReadTempLine(c.sgKind ? u"sg 0 0 2 1 0 0 1 1" : u"so 0 0 2 1 0 0 1 1");
    TJwwEntSldD& ring = c.sgKind ? jg->EntSldG[0] : jg->EntSldO[0];
    ring.cx = c.cx, ring.cy = c.cy, ring.cr = c.cr, ring.he = c.he, ring.ka = c.ka;
    ring.sa = c.sa, ring.da = c.da, ring.ri = c.ri;
    const TJwwEntSldD copy = ring;
    jg->S_Init();
    ConversionChoices choices;
    choices.divisions = c.divisions;
    ASSERT_TRUE(ConvertSolidsInModel(*jg, choices).ok);
    ASSERT_EQ(static_cast<size_t>(c.divisions), jg->EntSld4.size());
    for (const int32_t i : {c.piece, 0, c.divisions - 1, c.piece}) {
      const TJwwEntSld4 made = jg->EntSld4[static_cast<size_t>(i)];
      const TJwwEntSld4 alone = BandQuadrilateral(copy, c.sgKind, c.divisions, i);
      for (const auto& [a, b] : {std::pair{made.x1, alone.x1},
                                 {made.y1, alone.y1},
                                 {made.x2, alone.x2},
                                 {made.y2, alone.y2},
                                 {made.x3, alone.x3},
                                 {made.y3, alone.y3},
                                 {made.x4, alone.x4},
                                 {made.y4, alone.y4}}) {
        EXPECT_TRUE(SameBits(a, b)) << i << ": " << a << " against " << b;
      }
    }
  }
}

}  // namespace
