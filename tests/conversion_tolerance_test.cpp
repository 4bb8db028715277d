// Tests of the tolerance mode: each fan and band gets the fewest divisions
// that keep its outline within a tolerance on paper of the true curve.
//
// What the code guarantees, and so what these tests hold it to: with n
// divisions, every point of every chord lies within the tolerance of the
// curve (the distance from the outline to the curve); and with n - 1 the
// curve strays farther than the tolerance from the line of some chord (the
// sagitta), unless n is 3 or the most. For a circle those two measures are one;
// for an ellipse the sagitta is the larger, so n - 1 divisions of an ellipse
// may still keep the outline within the tolerance by the first measure.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "app/Conversion.h"
#include "drawing/JwwGaibu.h"
#include "util/MyFunc.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTurn = 2 * kPi;

std::unique_ptr<TJGdata> Model(std::initializer_list<std::u16string_view> lines = {}) {
  auto jg = std::make_unique<TJGdata>();
  jg->EscapePoll = [] { return false; };
  for (std::u16string_view line : lines) jg->ReadTempLine(line);
  jg->S_Init();
  return jg;
}

ConversionChoices ByTolerance(double tolerance, int32_t most = 999) {
  ConversionChoices c;
  c.byTolerance = true;
  c.tolerance = tolerance;
  c.sep = most;
  return c;
}

ConversionChoices Fixed(int32_t sep) {
  ConversionChoices c;
  c.sep = sep;
  return c;
}

// splitmix64: the same cases with every standard library.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  double Uniform(double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(Next() >> 11) * 0x1p-53;
  }
  double LogUniform(double lo, double hi) { return std::exp(Uniform(std::log(lo), std::log(hi))); }
  int Pick(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }

 private:
  uint64_t state_;
};

// ---------------------------------------------------------------------------
// The true curve and distances to it, written out here with the C library's
// sine and cosine.

struct Xy {
  double x, y;
};

struct Ellipse {
  Ellipse(double cx_, double cy_, double r_, double he_, double ka)
      : cx(cx_), cy(cy_), r(r_), he(he_), cosKa(std::cos(ka)), sinKa(std::sin(ka)) {}
  double cx, cy, r, he, cosKa, sinKa;
  Xy At(double t) const {
    const double x0 = r * std::cos(t), y0 = r * he * std::sin(t);
    return {cx + x0 * cosKa - y0 * sinKa, cy + x0 * sinKa + y0 * cosKa};
  }
  double Larger() const { return std::max(std::fabs(r), std::fabs(r * he)); }
};

double Distance(Xy a, Xy b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The distance of q from the curve, searched for among the parameters
// [lo, hi]: a coarse look, then a golden-section search about each of its
// least values (a flat ellipse has one on either side). What it finds is a
// point of the curve, so never less than the distance.
double DistanceToCurve(const Ellipse& e, Xy q, double lo, double hi) {
  constexpr int kCoarse = 24;
  const double h = (hi - lo) / kCoarse;
  std::array<double, kCoarse + 1> coarse;
  for (int i = 0; i <= kCoarse; ++i) coarse[i] = Distance(q, e.At(lo + i * h));
  double best = *std::min_element(coarse.begin(), coarse.end());
  const double g = (std::sqrt(5.0) - 1) / 2;
  for (int i = 0; i <= kCoarse; ++i) {
    if ((i > 0 && coarse[i - 1] < coarse[i]) || (i < kCoarse && coarse[i + 1] < coarse[i])) {
      continue;
    }
    double a = lo + (i - 1) * h, b = lo + (i + 1) * h;
    double c = b - g * (b - a), d = a + g * (b - a);
    double fc = Distance(q, e.At(c)), fd = Distance(q, e.At(d));
    for (int k = 0; k < 32; ++k) {
      if (fc < fd) {
        b = d, d = c, fd = fc;
        c = b - g * (b - a), fc = Distance(q, e.At(c));
      } else {
        a = c, c = d, fc = fd;
        d = a + g * (b - a), fd = Distance(q, e.At(d));
      }
    }
    best = std::min({best, fc, fd});
  }
  return best;
}

double LineDistance(Xy p, Xy a, Xy b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length = std::hypot(dx, dy);
  if (length == 0) return Distance(p, a);
  return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / length;
}

// The straight pieces of an outline that stand for the curve, in order.
struct Piece {
  Xy a, b;
};

// The largest distance from the pieces, sampled along each, to the curve
// (looked for within a piece's own parameters and those of its neighbours).
double OutlineDeviation(const Ellipse& e, double sa, double da, const std::vector<Piece>& pieces) {
  constexpr int kSamples = 6;  // the ends lie on the curve
  const double step = da / static_cast<double>(pieces.size());
  double worst = 0;
  for (size_t k = 0; k < pieces.size(); ++k) {
    const double t0 = sa + (static_cast<double>(k) - 1) * step;
    const double t1 = sa + (static_cast<double>(k) + 2) * step;
    for (int s = 1; s < kSamples; ++s) {
      const double f = static_cast<double>(s) / kSamples;
      const Xy q{pieces[k].a.x + f * (pieces[k].b.x - pieces[k].a.x),
                 pieces[k].a.y + f * (pieces[k].b.y - pieces[k].a.y)};
      worst = std::max(worst, DistanceToCurve(e, q, std::min(t0, t1), std::max(t0, t1)));
    }
  }
  return worst;
}

// The largest distance of the curve, sampled along each piece's parameters
// (its middle among them), from the line of the piece's chord: the sagitta.
double Sagitta(const Ellipse& e, double sa, double da, const std::vector<Piece>& pieces) {
  constexpr int kSamples = 16;
  const double step = da / static_cast<double>(pieces.size());
  double worst = 0;
  for (size_t k = 0; k < pieces.size(); ++k) {
    for (int s = 0; s <= kSamples; ++s) {
      const double t = sa + (static_cast<double>(k) + static_cast<double>(s) / kSamples) * step;
      worst = std::max(worst, LineDistance(e.At(t), pieces[k].a, pieces[k].b));
    }
  }
  return worst;
}

// ---------------------------------------------------------------------------
// The solids of a random drawing, and the pieces their fans and bands make.

struct Solid {
  int kind;  // 0..3: a circle solid of shape 100, 0, 5, -1; 4 an "so" ring, 5 an "sg" ring
  TJwwEntAttr att;
  double cx, cy, r, he, ka, sa, da, ri;
};

constexpr int32_t kShapes[] = {100, 0, 5, -1};

void Append(TJGdata& jg, const Solid& s) {
  if (s.kind < 4) {
    jg.A_SolidC(s.att, s.cx, s.cy, s.r, s.he, s.ka, s.sa, s.da, kShapes[s.kind]);
  } else if (s.kind == 4) {
    jg.A_SolidO(s.att, s.cx, s.cy, s.r, s.he, s.ka, s.sa, s.da, s.ri);
  } else {
    jg.A_SolidG(s.att, s.cx, s.cy, s.r, s.he, s.ka, s.sa, s.da, s.ri);
  }
}

Solid RandomSolid(Random& random) {
  Solid s{};
  s.kind = random.Pick(6);
  s.att.LGrp = random.Pick(16);
  s.att.Col = 1;
  s.r = random.Pick(8) == 0 ? random.LogUniform(1e-3, 1) : random.LogUniform(1, 1e6);
  s.cx = random.Uniform(-1, 1) * random.LogUniform(1, 1e5);
  s.cy = random.Uniform(-1, 1) * random.LogUniform(1, 1e5);
  const int flattening = random.Pick(20);
  s.he = flattening < 8    ? 1.0
         : flattening < 12 ? random.Uniform(0.05, 1)
         : flattening < 15 ? random.Uniform(1, 4)
         : flattening < 17 ? -random.Uniform(0.1, 2)
                           : random.LogUniform(1e-3, 0.05);
  s.ka = random.Uniform(-kTurn, kTurn);
  s.sa = random.Uniform(-10, 10);
  const int span = random.Pick(12);
  const double sign = random.Pick(4) == 0 ? -1 : 1;
  s.da = s.kind == 0 && span < 7 ? sign * kTurn
         : span < 8              ? random.Uniform(-kTurn, kTurn)
         : span < 10             ? sign * random.Uniform(kTurn, 3 * kTurn)
                                 : sign * random.LogUniform(1e-4, 0.2);
  s.ri = s.r * random.Uniform(0.05, 0.95);
  return s;
}

// The inner curve of a ring, flattened as the band flattens it.
Ellipse Inner(const Solid& s) {
  TJwwEntSldD ring;
  ring.cr = s.r;
  ring.he = s.he;
  ring.ri = s.ri;
  return {s.cx, s.cy, s.ri, RingInnerFlattening(ring, s.kind == 5), s.ka};
}

// The pieces of the fan or band of `s` alone under `choices`: the chords of
// its curve and, for a ring, of its inner curve.
struct Outline {
  std::vector<Piece> outer, inner;
};

Outline PiecesOf(const TJGdata& jg, size_t first, size_t count, bool ring) {
  Outline o;
  for (size_t i = first; i < first + count; ++i) {
    if (ring) {
      const TJwwEntSld4 q = jg.EntSld4[i];
      o.outer.push_back({{q.x1, q.y1}, {q.x4, q.y4}});
      o.inner.push_back({{q.x2, q.y2}, {q.x3, q.y3}});
    } else {
      const TJwwEntSld3 t = jg.EntSld3[i];
      o.outer.push_back({{t.x1, t.y1}, {t.x2, t.y2}});
    }
  }
  return o;
}

Outline ConvertAlone(const Solid& s, int32_t sep) {
  auto jg = Model();
  Append(*jg, s);
  EXPECT_TRUE(ConvertSolidsInModel(*jg, Fixed(sep)).ok);
  const bool ring = s.kind >= 4;
  return PiecesOf(*jg, 0, ring ? jg->EntSld4.size() : jg->EntSld3.size(), ring);
}

// One random drawing: its scales, whether it is in paper sizes, the
// tolerance and the most divisions.
struct Drawing {
  std::array<double, 16> hs;
  bool bz;
  double tolerance;
  int32_t most;
};

double ScaleOf(const Drawing& d, int32_t group) {
  if (d.bz) return 1;
  const double s = d.hs[static_cast<size_t>(group)];
  return s > 0 ? s : 1;  // an empty or negative scale counts as 1:1
}

TEST(ConversionTolerance, EveryOutlineWithinTheToleranceAndOneDivisionFewerBeyondIt) {
  Random random(20261217);
  const double kScales[] = {1, 50, 100, 1000, 0, -20, 0.5, 1e4, 200, 30};
  const double kTolerances[] = {0.05, 0.05, 0.01, 0.2, 0.005, 1.0, 0.1};
  int checked = 0, fewerChecked = 0, atMostSeen = 0, fewestSeen = 0;
  for (int drawing = 0; drawing < 10; ++drawing) {
    Drawing d{};
    std::u16string hs = u"hs";
    for (double& s : d.hs) {
      s = kScales[random.Pick(10)];
      hs.push_back(u' ');
      AppendFloatText(hs, s);
    }
    d.bz = random.Pick(4) == 0;
    d.tolerance = kTolerances[random.Pick(7)];
    d.most = random.Pick(3) == 0 ? 3 + random.Pick(200) : 999;
    auto jg = d.bz ? Model({hs, u"bz"}) : Model({hs});
    std::vector<Solid> solids;
    for (int i = 0; i < 200; ++i) {
      solids.push_back(RandomSolid(random));
      Append(*jg, solids.back());
    }
    // The circle solids' fans come first, in order, then the "so" rings' bands
    // and the "sg" rings'.
    const auto run = [](const Solid& s) { return s.kind < 4 ? 0 : s.kind - 3; };
    std::stable_sort(solids.begin(), solids.end(),
                     [&](const Solid& a, const Solid& b) { return run(a) < run(b); });
    const ConversionChoices choices = ByTolerance(d.tolerance, d.most);
    ASSERT_TRUE(ConvertSolidsInModel(*jg, choices).ok);
    size_t next3 = 0, next4 = 0;
    for (const Solid& s : solids) {
      const bool ring = s.kind >= 4;
      std::ostringstream trace;
      trace << "drawing " << drawing << " kind " << s.kind << " r " << s.r << " he " << s.he
            << " sa " << s.sa << " da " << s.da << " group " << s.att.LGrp;
      SCOPED_TRACE(trace.str());
      SolidDivisions divisions;
      if (ring) {
        TJwwEntSldD r;
        r.att = s.att;
        r.cr = s.r, r.he = s.he, r.ka = s.ka, r.sa = s.sa, r.da = s.da, r.ri = s.ri;
        divisions = RingSolidDivisions(*jg, r, s.kind == 5, choices);
      } else {
        TJwwEntSldC c;
        c.att = s.att;
        c.cr = s.r, c.he = s.he, c.ka = s.ka, c.sa = s.sa, c.da = s.da, c.fl = kShapes[s.kind];
        divisions = CircleSolidDivisions(*jg, c, choices);
      }
      const int32_t n = divisions.divisions;
      ASSERT_GE(n, 3);
      ASSERT_LE(n, d.most);
      const Outline o = PiecesOf(*jg, ring ? next4 : next3, static_cast<size_t>(n), ring);
      (ring ? next4 : next3) += static_cast<size_t>(n);

      const Ellipse outer{s.cx, s.cy, s.r, s.he, s.ka};
      const double tolerance = d.tolerance * ScaleOf(d, s.att.LGrp);
      const double rounding = 1e-9 * tolerance + 1e-12 * (std::fabs(s.cx) + std::fabs(s.cy) +
                                                          s.r * (1 + std::fabs(s.he)));
      // The fan or band runs from the start of the arc to its end.
      EXPECT_LT(Distance(o.outer.front().a, outer.At(s.sa)), rounding + 1e-9 * s.r);
      EXPECT_LT(Distance(o.outer.back().b, outer.At(s.sa + s.da)), rounding + 1e-9 * s.r);

      const auto sagitta = [&](const Outline& pieces) {
        return ring ? std::max(Sagitta(outer, s.sa, s.da, pieces.outer),
                               Sagitta(Inner(s), s.sa, s.da, pieces.inner))
                    : Sagitta(outer, s.sa, s.da, pieces.outer);
      };
      const bool round = std::fabs(s.he) == 1 && (!ring || std::fabs(Inner(s).he) == 1);
      // A step of more than half a turn is never taken for within the
      // tolerance (its chord may stand for any part of the curve).
      const auto halfTurnOrLess = [&](int32_t pieces) { return std::fabs(s.da) / pieces <= kPi; };
      if (divisions.atMost) {
        ++atMostSeen;
        EXPECT_EQ(d.most, n);
        if (halfTurnOrLess(n)) {
          EXPECT_GT(sagitta(o), tolerance - rounding);
        }
      } else {
        const double deviation = ring ? std::max(OutlineDeviation(outer, s.sa, s.da, o.outer),
                                                 OutlineDeviation(Inner(s), s.sa, s.da, o.inner))
                                      : OutlineDeviation(outer, s.sa, s.da, o.outer);
        EXPECT_LE(deviation, tolerance + rounding);
        if (n == 3) {
          ++fewestSeen;
        } else if (!halfTurnOrLess(n - 1)) {
          EXPECT_GT(std::fabs(s.da) / (n - 1), kPi);
        } else {
          const Outline fewer = ConvertAlone(s, n - 1);
          EXPECT_GT(sagitta(fewer), tolerance - rounding);
          if (round) {
            const double fewerDeviation =
                ring ? std::max(OutlineDeviation(outer, s.sa, s.da, fewer.outer),
                                OutlineDeviation(Inner(s), s.sa, s.da, fewer.inner))
                     : OutlineDeviation(outer, s.sa, s.da, fewer.outer);
            EXPECT_GT(fewerDeviation, tolerance - rounding);
          }
          ++fewerChecked;
        }
      }
      ++checked;
    }
    EXPECT_EQ(jg->EntSld3.size(), next3);
    EXPECT_EQ(jg->EntSld4.size(), next4);
  }
  // The cases reach every branch.
  EXPECT_EQ(2000, checked);
  EXPECT_GT(fewerChecked, 600);
  EXPECT_GT(atMostSeen, 300);
  EXPECT_GT(fewestSeen, 500);
}

// Worked cases. The counts of circles are ceil(span / (2 acos(1 - tol / r))),
// the sagitta r (1 - cos(step / 2)) solved for the step; those of ellipses
// were found by measuring the chords' sagittas of every count from 3 up
// (independently of this code, by dense sampling at 30 digits).
TEST(ConversionTolerance, WorkedCases) {
  struct Case {
    const char* name;
    std::vector<std::u16string_view> header;
    int32_t group;  // of the solid; the header's "hs" gives group k the scale listed k-th
    int kind;       // as Solid::kind
    double r, he, ka, sa, da, ri;
    double tolerance;
    int32_t most;
    int32_t divisions;
    bool atMost;
  };
  constexpr std::u16string_view kScales = u"hs 1 50 100 1000 0 -100 1 1 1 1 1 1 1 1 1 1";
  const Case kCases[] = {
      // A circle of 2 m radius, 20 mm on paper at 1:100.
      {"1:1", {kScales}, 0, 0, 2000, 1, 0, 0, kTurn, 0, 0.05, 999, 445, false},
      {"1:50", {kScales}, 1, 0, 2000, 1, 0, 0, kTurn, 0, 0.05, 999, 63, false},
      {"1:100", {kScales}, 2, 0, 2000, 1, 0, 0, kTurn, 0, 0.05, 999, 45, false},
      {"1:1000", {kScales}, 3, 0, 2000, 1, 0, 0, kTurn, 0, 0.05, 999, 15, false},
      {"hs 0 counts as 1:1", {kScales}, 4, 0, 2000, 1, 0, 0, kTurn, 0, 0.05, 999, 445, false},
      {"negative hs counts as 1:1",
       {kScales},
       5,
       0,
       2000,
       1,
       0,
       0,
       kTurn,
       0,
       0.05,
       999,
       445,
       false},
      {"bz: paper sizes, no scale",
       {kScales, u"bz"},
       2,
       0,
       2000,
       1,
       0,
       0,
       kTurn,
       0,
       0.05,
       999,
       445,
       false},
      {"backwards full circle", {kScales}, 2, 0, 2000, 1, 0, 1, -kTurn, 0, 0.05, 999, 45, false},
      {"a tenth of the tolerance",
       {kScales},
       2,
       0,
       2000,
       1,
       0,
       0,
       kTurn,
       0,
       0.005,
       999,
       141,
       false},
      // A span of 10 degrees: 13 slivers at 1:1, the fewest at 1:100.
      {"10 degrees at 1:1", {kScales}, 0, 1, 2000, 1, 0, 0.3, kPi / 18, 0, 0.05, 999, 13, false},
      {"10 degrees at 1:100", {kScales}, 2, 1, 2000, 1, 0, 0.3, kPi / 18, 0, 0.05, 999, 3, false},
      // Ellipses: at the ends of the larger axis an ellipse bends as its circle
      // of radius a does, at the ends of the smaller one far less.
      {"ellipse 2000 x 400", {kScales}, 2, 0, 2000, 0.2, 0.7, 0, kTurn, 0, 0.05, 999, 44, false},
      {"ellipse arc about the smaller axis",
       {kScales},
       2,
       1,
       2000,
       0.25,
       1.1,
       kPi / 3,
       kPi / 3,
       0,
       0.05,
       999,
       4,
       false},
      {"circle arc of the same span",
       {kScales},
       2,
       1,
       2000,
       1,
       1.1,
       kPi / 3,
       kPi / 3,
       0,
       0.05,
       999,
       8,
       false},
      // Rings: both curves count.
      {"so ring", {kScales}, 2, 4, 2000, 1, 0, 0, kTurn, 1000, 0.05, 999, 45, false},
      {"sg ring, inner curve 1500 x 500",
       {kScales},
       2,
       5,
       2000,
       0.5,
       0,
       0,
       kTurn,
       1500,
       0.05,
       999,
       45,
       false},
      // Beyond the most: a circle of 1 km radius needs 9935 at 1:1.
      {"needs more than 999", {kScales}, 0, 0, 1e6, 1, 0, 0, kTurn, 0, 0.05, 999, 999, true},
      {"needs more than the most", {kScales}, 2, 0, 2000, 1, 0, 0, kTurn, 0, 0.05, 24, 24, true},
      {"most above the need", {kScales}, 2, 0, 2000, 1, 0, 0, kTurn, 0, 0.05, 45, 45, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto jg = Model();
    for (std::u16string_view line : c.header) jg->ReadTempLine(line);
    Solid s{};
    s.kind = c.kind;
    s.att.LGrp = c.group;
    s.r = c.r, s.he = c.he, s.ka = c.ka, s.sa = c.sa, s.da = c.da, s.ri = c.ri;
    Append(*jg, s);
    const ConversionChoices choices = ByTolerance(c.tolerance, c.most);
    const NewSolidCount count = CountNewSolids(*jg, choices);
    EXPECT_EQ(c.divisions, count.triangles + count.quadrilaterals);
    EXPECT_EQ(c.atMost ? 1 : 0, count.atMost);
    const ConversionResult result = ConvertSolids(*jg, choices);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(c.divisions, result.triangles + result.quadrilaterals);
  }
}

// CountNewSolids tells what ConvertSolids then makes, kind by kind, in
// either mode, and the order list holds each solid's pieces after its entry.
TEST(ConversionTolerance, CountIsWhatTheConversionMakes) {
  Random random(7);
  const auto drawing = [&random] {
    auto jg = Model({u"hs 1 50 100 1000 1 1 1 1 1 1 1 1 1 1 1 1", u"sl 0 0 1 0 1 1"});
    for (int i = 0; i < 300; ++i) {
      Solid s = RandomSolid(random);
      s.att.LGrp %= 4;
      Append(*jg, s);
      if (i % 50 == 0) jg->A_Line(0, 0, i, 1);
    }
    jg->A_SolidC(5, 5, 1, 1, 0, 0, 1, 7);  // a shape no box names
    return jg;
  };
  struct Case {
    const char* name;
    ConversionChoices choices;
  };
  ConversionChoices sectorsAndRings = ByTolerance(0.05, 200);
  sectorsAndRings.ch1 = sectorsAndRings.ch3 = sectorsAndRings.ch4 = false;
  ConversionChoices noRings = ByTolerance(0.5);
  noRings.ch5 = false;
  ConversionChoices fixedNoSegments = Fixed(24);
  fixedNoSegments.ch3 = false;
  const Case kCases[] = {
      {"fixed 24", Fixed(24)},
      {"fixed, no segments", fixedNoSegments},
      {"tolerance 0.05", ByTolerance(0.05)},
      {"tolerance 0.05, most 24", ByTolerance(0.05, 24)},
      {"sectors and rings, most 200", sectorsAndRings},
      {"tolerance 0.5, no rings", noRings},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    random = Random(7);
    auto jg = drawing();
    const NewSolidCount count = CountNewSolids(*jg, c.choices);
    const ConvertibleCount convertible = CountConvertible(*jg, c.choices);
    EXPECT_EQ(convertible.circleSolids, count.full.solids + count.sector.solids +
                                            count.segment.solids + count.outside.solids);
    EXPECT_EQ(convertible.ringSolids, count.ringO.solids + count.ringG.solids);
    EXPECT_EQ(c.choices.ch3 ? count.segment.solids > 0 : count.segment.solids == 0, true);
    EXPECT_EQ(count.full.newSolids + count.sector.newSolids + count.segment.newSolids +
                  count.outside.newSolids,
              count.triangles);
    EXPECT_EQ(count.ringO.newSolids + count.ringG.newSolids, count.quadrilaterals);
    if (!c.choices.byTolerance) {
      EXPECT_EQ(0, count.atMost);
      EXPECT_EQ(count.triangles, 24 * (convertible.circleSolids));
    }

    const int32_t sent = jg->EntN();
    const int32_t triangles = jg->EntSld3N(), quadrilaterals = jg->EntSld4N();
    const std::vector<TJwwEntSldC> circles(jg->EntSldC.begin(), jg->EntSldC.end());
    const ConversionResult result = ConvertSolids(*jg, c.choices);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(count.triangles, result.triangles);
    EXPECT_EQ(count.quadrilaterals, result.quadrilaterals);
    EXPECT_EQ(triangles + count.triangles, jg->EntSld3N());
    EXPECT_EQ(quadrilaterals + count.quadrilaterals, jg->EntSld4N());
    EXPECT_EQ(sent + count.triangles + count.quadrilaterals, jg->EntN());

    // Each withdrawn circle solid is followed by as many triangles as it was
    // given, the first starting where its curve starts.
    std::vector<TJwwEntNo> entries(jg->EntNo.begin(), jg->EntNo.end());
    int64_t placed = 0;
    for (size_t j = 0; j < entries.size(); ++j) {
      if (entries[j].yn != kKindRemoved || j + 1 == entries.size() ||
          entries[j + 1].yn != kKindSolid3) {
        continue;
      }
      const TJwwEntSldC& solid = circles[static_cast<size_t>(entries[j].no)];
      const int32_t n = CircleSolidDivisions(*jg, solid, c.choices).divisions;
      for (int32_t k = 1; k <= n; ++k) {
        ASSERT_LT(j + static_cast<size_t>(k), entries.size());
        EXPECT_EQ(kKindSolid3, entries[j + k].yn);
        EXPECT_EQ(entries[j + 1].no + k - 1, entries[j + k].no);
      }
      const TJwwEntSld3 first = jg->EntSld3[static_cast<size_t>(entries[j + 1].no)];
      const Ellipse e{solid.cx, solid.cy, solid.cr, solid.he, solid.ka};
      EXPECT_LT(Distance({first.x1, first.y1}, e.At(solid.sa)), 1e-6 * (1 + solid.cr));
      placed += n;
    }
    EXPECT_EQ(count.triangles, placed);
    // The estimate of the answer's size is good to a quarter.
    EXPECT_NEAR(1.0, static_cast<double>(count.answerBytes) / jg->AnswerBytes().size(), 0.25);
  }
}

// The warning before OK: more than a million new solids, or an answer of
// more than 500 MB. A circle of radius 2000 at 1:100 gets 45 triangles for
// 0.05 mm; each triangle line takes about 112 bytes.
TEST(ConversionTolerance, HugeCountsWarn) {
  struct Case {
    int circles;
    double tolerance;
    int64_t triangles;
    bool huge;
  };
  const Case kCases[] = {
      {22222, 0.05, 22222 * 45, false},  // 999 990
      {22223, 0.05, 22223 * 45, true},   // 1 000 035
      {22223, 5, 22223 * 5, false},      // ceil(2 pi / (2 acos(1 - 500 / 2000)))
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.circles);
    auto jg = Model({u"hs 100 100 100 100 100 100 100 100 100 100 100 100 100 100 100 100"});
    for (int i = 0; i < c.circles; ++i) jg->A_SolidC(i, 0, 2000, 1, 0, 0, kTurn, 100);
    const NewSolidCount count = CountNewSolids(*jg, ByTolerance(c.tolerance));
    EXPECT_EQ(c.triangles, count.triangles);
    EXPECT_EQ(c.huge, count.Huge());
  }
  NewSolidCount big;
  big.answerBytes = kHugeAnswerBytes + 1;
  EXPECT_TRUE(big.Huge());
  big.answerBytes = kHugeAnswerBytes;
  EXPECT_FALSE(big.Huge());
}

// A drawing whose solids would need more entities than the indexes hold is
// refused by tolerance as at a fixed count, before anything changes.
TEST(ConversionTolerance, RefusedBeyondTheEntityLimit) {
  struct Case {
    int64_t limit;
    bool ok;
  };
  // Three circle solids of 45 triangles each and a line: 1 + 3 + 135 entries.
  const Case kCases[] = {{139, true}, {138, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.limit);
    auto jg =
        Model({u"hs 100 100 100 100 100 100 100 100 100 100 100 100 100 100 100 100", u" 0 0 1 1"});
    for (int i = 0; i < 3; ++i) jg->A_SolidC(i, 0, 2000, 1, 0, 0, kTurn, 100);
    SetEntityLimitForTesting(c.limit);
    const ConversionResult result = ConvertSolids(*jg, ByTolerance(0.05));
    SetEntityLimitForTesting(0);
    EXPECT_EQ(c.ok, result.ok) << result.error;
    EXPECT_EQ(c.ok ? 139 : 4, jg->EntN());
    EXPECT_EQ(c.ok ? 135 : 0, jg->EntSld3N());
    EXPECT_EQ(c.ok, !jg->t_Mem.empty());
  }
}

}  // namespace
