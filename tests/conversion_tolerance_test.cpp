// Tests of the tolerance mode: each fan and band gets the fewest divisions
// that keep its outline within a tolerance on paper of the true curve.
//
// What the code guarantees, and so what these tests hold it to: with n
// divisions, every point of every chord lies within the tolerance of the
// curve and every point of the curve within the tolerance of the outline (the
// distance between the two, both ways); and with n - 1 some piece of the curve
// strays farther than the tolerance from its own chord, unless n is 3 or the
// most. For a circle those measures are one; for an ellipse a point of the
// curve may lie nearer another piece's chord than its own, so n - 1 divisions
// of an ellipse may still keep the outline within the tolerance both ways.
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
#include "tests/seeded_random.h"
#include "util/MyFunc.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTurn = 2 * kPi;

std::unique_ptr<TJGdata> Model(std::initializer_list<std::u16string_view> lines = {}) {
  auto jg = std::make_unique<TJGdata>();
  jg->StopRequested = [] { return false; };
  for (std::u16string_view line : lines) jg->ReadTempLine(line);
  jg->S_Init();
  return jg;
}

ConversionChoices ByTolerance(double tolerance, int32_t most = 999) {
  ConversionChoices c;
  c.byTolerance = true;
  c.tolerance = tolerance;
  c.divisions = most;
  return c;
}

ConversionChoices Fixed(int32_t sep) {
  ConversionChoices c;
  c.divisions = sep;
  return c;
}

using seeded_random::Random;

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

double SegmentDistance(Xy p, Xy a, Xy b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  if (length2 == 0) return Distance(p, a);
  const double f = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0);
  return Distance(p, {a.x + f * dx, a.y + f * dy});
}

// The largest distance of the curve from the chord of its own piece: the
// curve is sampled along each piece's parameters (its middle among them), and
// about the farthest sample of a piece that comes near the largest so far a
// golden-section search finds the farthest point. A piece whose curve runs out
// beyond an end of its chord is measured to that end.
double PieceDistance(const Ellipse& e, double sa, double da, const std::vector<Piece>& pieces) {
  constexpr int kSamples = 16;
  const double step = da / static_cast<double>(pieces.size());
  double worst = 0;
  for (size_t k = 0; k < pieces.size(); ++k) {
    const double t0 = sa + static_cast<double>(k) * step;
    const auto distance = [&](double t) {
      return SegmentDistance(e.At(t), pieces[k].a, pieces[k].b);
    };
    int best = 0;
    double bestDistance = 0;
    for (int s = 0; s <= kSamples; ++s) {
      const double d = distance(t0 + static_cast<double>(s) / kSamples * step);
      if (d > bestDistance) best = s, bestDistance = d;
    }
    worst = std::max(worst, bestDistance);
    if (bestDistance < 0.5 * worst) continue;
    const double g = (std::sqrt(5.0) - 1) / 2;
    double a = t0 + static_cast<double>(std::max(best - 1, 0)) / kSamples * step;
    double b = t0 + static_cast<double>(std::min(best + 1, kSamples)) / kSamples * step;
    double c = b - g * (b - a), d = a + g * (b - a);
    double fc = distance(c), fd = distance(d);
    for (int i = 0; i < 48; ++i) {
      if (fc > fd) {
        b = d, d = c, fd = fc;
        c = b - g * (b - a), fc = distance(c);
      } else {
        a = c, c = d, fc = fd;
        d = a + g * (b - a), fd = distance(d);
      }
    }
    worst = std::max({worst, fc, fd});
  }
  return worst;
}

// The largest distance of the curve, sampled along each piece's parameters,
// from the outline about it: the piece's chord and its neighbours'. What it
// finds is never more than the distance from the curve to the outline's
// pieces there.
double CurveDeviation(const Ellipse& e, double sa, double da, const std::vector<Piece>& pieces) {
  constexpr int kSamples = 32;
  const double step = da / static_cast<double>(pieces.size());
  double worst = 0;
  for (size_t k = 0; k < pieces.size(); ++k) {
    for (int s = 1; s < kSamples; ++s) {
      const Xy p = e.At(sa + (static_cast<double>(k) + static_cast<double>(s) / kSamples) * step);
      double nearest = SegmentDistance(p, pieces[k].a, pieces[k].b);
      if (k > 0) nearest = std::min(nearest, SegmentDistance(p, pieces[k - 1].a, pieces[k - 1].b));
      if (k + 1 < pieces.size()) {
        nearest = std::min(nearest, SegmentDistance(p, pieces[k + 1].a, pieces[k + 1].b));
      }
      worst = std::max(worst, nearest);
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

// Which checks CheckDivisions made: the solid got the most, the fewest, or
// one division fewer was measured.
struct Measures {
  int missedTolerance = 0;
  int fewest = 0;
  int fewer = 0;
};

// Holds the n divisions of solid `s`, whose fan or band is `o`, to the
// tolerance: every point of the outline lies within it of the curve and every
// point of the curve within it of the outline, both curves of a ring; with
// n - 1 divisions some piece of the curve strays farther from its chord than
// the tolerance (for a circle also from the whole outline), unless n is 3; a
// solid that got the most strays farther with the most.
Measures CheckDivisions(const Solid& s, const Outline& o, int32_t n, bool missedTolerance,
                        int32_t most, double tolerance, double rounding) {
  Measures seen;
  const bool ring = s.kind >= 4;
  const Ellipse outer{s.cx, s.cy, s.r, s.he, s.ka};
  const auto both = [&](const Outline& pieces, auto measure) {
    return ring ? std::max(measure(outer, s.sa, s.da, pieces.outer),
                           measure(Inner(s), s.sa, s.da, pieces.inner))
                : measure(outer, s.sa, s.da, pieces.outer);
  };
  const auto outlineToCurve = [&](const Outline& pieces) { return both(pieces, OutlineDeviation); };
  const auto curveToOutline = [&](const Outline& pieces) { return both(pieces, CurveDeviation); };
  const auto pieceToChord = [&](const Outline& pieces) { return both(pieces, PieceDistance); };
  const bool round = std::fabs(s.he) == 1 && (!ring || std::fabs(Inner(s).he) == 1);
  // A step of half a turn or more is never taken for within the tolerance
  // (its chord may stand for any part of the curve).
  const auto belowHalfTurn = [&](int32_t pieces) { return std::fabs(s.da) / pieces < kPi; };
  if (missedTolerance) {
    ++seen.missedTolerance;
    EXPECT_EQ(most, n);
    if (belowHalfTurn(n)) {
      EXPECT_GT(pieceToChord(o), tolerance - rounding);
    }
    return seen;
  }
  EXPECT_TRUE(belowHalfTurn(n));
  EXPECT_LE(outlineToCurve(o), tolerance + rounding);
  EXPECT_LE(curveToOutline(o), tolerance + rounding);
  // With n - 1 pieces of half a turn or more, n is the fewest that count.
  if (n == 3) {
    ++seen.fewest;
  } else if (belowHalfTurn(n - 1)) {
    const Outline fewer = ConvertAlone(s, n - 1);
    EXPECT_GT(pieceToChord(fewer), tolerance - rounding);
    if (round) {
      EXPECT_GT(outlineToCurve(fewer), tolerance - rounding);
      EXPECT_GT(curveToOutline(fewer), tolerance - rounding);
    }
    ++seen.fewer;
  }
  return seen;
}

TEST(ConversionTolerance, EveryOutlineWithinTheToleranceAndOneDivisionFewerBeyondIt) {
  Random random(20261217);
  const double kScales[] = {1, 50, 100, 1000, 0, -20, 0.5, 1e4, 200, 30};
  const double kTolerances[] = {0.05, 0.05, 0.01, 0.2, 0.005, 1.0, 0.1};
  int checked = 0, fewerChecked = 0, missedSeen = 0, fewestSeen = 0;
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

      const Measures m =
          CheckDivisions(s, o, n, divisions.missesTolerance, d.most, tolerance, rounding);
      missedSeen += m.missedTolerance;
      fewestSeen += m.fewest;
      fewerChecked += m.fewer;
      ++checked;
    }
    EXPECT_EQ(jg->EntSld3.size(), next3);
    EXPECT_EQ(jg->EntSld4.size(), next4);
  }
  // The cases reach every branch.
  EXPECT_EQ(2000, checked);
  EXPECT_GT(fewerChecked, 600);
  EXPECT_GT(missedSeen, 300);
  EXPECT_GT(fewestSeen, 500);
}

// Strongly flattened ellipses (0.05 and 20 among them), tilted, over
// negative and long spans, as circle solids of every shape and as rings: the
// outline within the tolerance of the curve and the curve within the
// tolerance of the outline, and one division fewer beyond it. Where a piece
// holds an end of the larger axis, its curve runs out beyond its chord's end,
// and that end, not the chord's line, is what the curve's points are nearest.
TEST(ConversionTolerance, FlattenedEllipsesWithinTheToleranceBothWays) {
  Random random(20261218);
  const double kFlattenings[] = {0.05, 20, -0.05, 1.0 / 3, 8};
  int fewerChecked = 0, missedSeen = 0, fewestSeen = 0;
  for (int i = 0; i < 240; ++i) {
    Solid s{};
    s.kind = random.Pick(6);
    s.att.Col = 1;
    s.r = random.LogUniform(0.1, 1e4);
    s.cx = random.Uniform(-1e3, 1e3);
    s.cy = random.Uniform(-1e3, 1e3);
    const int flattening = random.Pick(8);
    s.he = flattening < 5   ? kFlattenings[flattening]
           : flattening < 7 ? random.LogUniform(0.01, 0.2)
                            : random.LogUniform(5, 100);
    s.ka = random.Uniform(-kTurn, kTurn);
    s.sa = random.Uniform(-10, 10);
    const double sign = random.Pick(3) == 0 ? -1 : 1;
    const int span = random.Pick(4);
    s.da = s.kind == 0 || span == 0 ? sign * kTurn
           : span == 1              ? sign * random.Uniform(kTurn, 3 * kTurn)
                                    : sign * random.Uniform(0.1, kTurn);
    s.ri = s.r * random.Uniform(0.05, 0.95);
    // Tolerances from a ten-thousandth to a third of the larger semi-axis;
    // now and then a most below the need.
    const double tolerance = random.LogUniform(1e-4, 0.3) * s.r * std::max(1.0, std::fabs(s.he));
    const int32_t most = random.Pick(5) == 0 ? 3 + random.Pick(60) : 999;
    std::ostringstream trace;
    trace << "solid " << i << " kind " << s.kind << " r " << s.r << " he " << s.he << " sa " << s.sa
          << " da " << s.da << " tolerance " << tolerance << " most " << most;
    SCOPED_TRACE(trace.str());

    auto jg = Model({u"bz"});
    Append(*jg, s);
    const ConversionChoices choices = ByTolerance(tolerance, most);
    const bool ring = s.kind >= 4;
    // The divisions, not the count of what is written: a segment of a whole
    // turn loses its first and last triangles (their apex is a rim corner).
    const SolidDivisions d =
        ring ? RingSolidDivisions(*jg, s.kind == 4 ? jg->EntSldO[0] : jg->EntSldG[0], s.kind == 5,
                                  choices)
             : CircleSolidDivisions(*jg, jg->EntSldC[0], choices);
    const int32_t n = d.divisions;
    ASSERT_TRUE(ConvertSolidsInModel(*jg, choices).ok);
    const Outline o = PiecesOf(*jg, 0, static_cast<size_t>(n), ring);
    const double rounding = 1e-9 * tolerance + 1e-12 * (std::fabs(s.cx) + std::fabs(s.cy) +
                                                        s.r * (1 + std::fabs(s.he)));
    const Measures m = CheckDivisions(s, o, n, d.missesTolerance, most, tolerance, rounding);
    missedSeen += m.missedTolerance;
    fewestSeen += m.fewest;
    fewerChecked += m.fewer;
  }
  // The cases reach every branch.
  EXPECT_GT(fewerChecked, 120);
  EXPECT_GT(missedSeen, 10);
  EXPECT_GT(fewestSeen, 10);
}

// Worked cases. The counts of circles are ceil(span / (2 acos(1 - tol / r))),
// the sagitta r (1 - cos(step / 2)) solved for the step; those of ellipses
// were found by measuring the chords of every count from 3 up (independently
// of this code, by dense sampling at 30 digits).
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
    bool missedTolerance;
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
      // A tall ellipse, 1 wide and 20 high: 3 pieces keep every chord within
      // 0.996 of the curve, but its tips at (0, +-20) lie 2.73 from their fan;
      // 4 pieces end at the tips.
      {"tall ellipse, its tips within the tolerance",
       {u"bz"},
       0,
       0,
       1,
       20,
       0,
       0,
       kTurn,
       0,
       1,
       999,
       4,
       false},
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
    EXPECT_EQ(c.missedTolerance ? 1 : 0, count.missedTolerance);
    const ConversionResult result = ConvertSolids(*jg, choices);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(c.divisions, result.triangles + result.quadrilaterals);
  }
}

// Rings whose inner radius exceeds the outer one (the reader keeps them), so
// that the inner curve decides: an "sg" ring's is flattened to keep the band
// equally wide, (10 * 0.5 - 10) / 100 + 1 = 0.95, an "so" ring's keeps 0.5.
// The counts were found by measuring the chords of every count from 3 up
// (independently of this code, by dense sampling at 25 digits).
TEST(ConversionTolerance, InnerCurveOfARingFlattenedAsItsBand) {
  struct Case {
    std::u16string_view line;
    int32_t divisions;
  };
  const Case kCases[] = {
      {u"sg 0 0 10 0.5 0.3 1.0471975511965976 1.0471975511965976 100", 17},  // 100 by 95
      {u"so 0 0 10 0.5 0.3 1.0471975511965976 1.0471975511965976 100", 13},  // 100 by 50
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.line.begin(), c.line.end()));
    auto jg = Model({u"hq", c.line});
    ASSERT_EQ(1, jg->EntSldON() + jg->EntSldGN());
    const ConversionChoices choices = ByTolerance(0.05);
    const NewSolidCount count = CountNewSolids(*jg, choices);
    EXPECT_EQ(c.divisions, count.quadrilaterals);
    EXPECT_EQ(0, count.missedTolerance);
    const ConversionResult result = ConvertSolids(*jg, choices);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(c.divisions, result.quadrilaterals);
  }
}

// No step of half a turn or more counts as within any tolerance, however
// large: a sector of three turns gets 7 pieces, not 3 steps of a whole turn
// whose triangles would all be degenerate (and dropped by the writer).
TEST(ConversionTolerance, NoStepOfHalfATurnOrMore) {
  struct Case {
    const char* name;
    int kind;  // as Solid::kind
    double he, da, tolerance;
    int32_t divisions;
  };
  const Case kCases[] = {
      {"sector of three turns, tolerance twice the radius", 1, 1, 18.84955592153876, 2, 7},
      {"sector of three turns, a huge tolerance", 1, 1, 6 * kPi, 1e9, 7},
      {"sector of two turns backwards: 4 would be steps of half a turn", 1, 1, -4 * kPi, 5, 5},
      {"full circle", 0, 1, kTurn, 1e9, 3},
      {"ellipse, one and a half turns", 1, 0.3, 3 * kPi, 1e9, 4},
      {"so ring of one and a half turns", 4, 1, -3 * kPi, 1e9, 4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto jg = Model({u"bz"});
    Solid s{};
    s.kind = c.kind;
    s.r = 1, s.he = c.he, s.da = c.da, s.ri = 0.5;
    s.cx = 10, s.cy = -5;
    Append(*jg, s);
    const ConversionChoices choices = ByTolerance(c.tolerance);
    const NewSolidCount count = CountNewSolids(*jg, choices);
    EXPECT_EQ(c.divisions, count.triangles + count.quadrilaterals);
    EXPECT_EQ(0, count.missedTolerance);
    ASSERT_TRUE(ConvertSolidsInModel(*jg, choices).ok);
    const bool ring = c.kind >= 4;
    const Outline o = PiecesOf(*jg, 0, static_cast<size_t>(c.divisions), ring);
    // Every piece a true triangle or quadrilateral: its rim points apart.
    for (const Piece& p : o.outer) EXPECT_GT(Distance(p.a, p.b), 0.5);
    for (const Piece& p : o.inner) EXPECT_GT(Distance(p.a, p.b), 0.25);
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
  sectorsAndRings.fullCircles = sectorsAndRings.segments = sectorsAndRings.outsideCircles = false;
  ConversionChoices noRings = ByTolerance(0.5);
  noRings.rings = false;
  ConversionChoices fixedNoSegments = Fixed(24);
  fixedNoSegments.segments = false;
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
    EXPECT_EQ(c.choices.segments ? count.segment.solids > 0 : count.segment.solids == 0, true);
    EXPECT_EQ(count.full.newSolids + count.sector.newSolids + count.segment.newSolids +
                  count.outside.newSolids,
              count.triangles);
    EXPECT_EQ(count.ringO.newSolids + count.ringG.newSolids, count.quadrilaterals);
    if (!c.choices.byTolerance) {
      EXPECT_EQ(0, count.missedTolerance);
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

// Solids of absurd angles, spans and sizes end with a defined count, the
// same before OK as in the conversion: a start of any size counts as the same
// start less whole half turns (the curve repeats after half a turn), a span
// of no length gets the fewest, one that even the most divisions cut into
// steps of half a turn or more gets the most, and so does a size or angle
// that is not a number. Registered with a time limit, so that a loop without
// end fails the test instead of stalling the run.
TEST(ConversionToleranceBounded, AbsurdAnglesSpansAndSizesEndWithADefinedCount) {
  constexpr int32_t kAsReducedStart = -1;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::u16string_view line;  // read after "hq" and "bz"; empty: `solid`
    Solid solid;               // for values the reader never gives
    int32_t divisions;         // or kAsReducedStart
    bool missedTolerance;
  };
  const auto solid = [](int kind, double r, double he, double sa, double da, double ri) {
    Solid s{};
    s.kind = kind, s.r = r, s.he = he, s.sa = sa, s.da = da, s.ri = ri;
    return s;
  };
  const Case kCases[] = {
      {"start 1e17", u"sc 0 0 100 0.5 0 1e17 1 100", {}, kAsReducedStart, false},
      {"no span, 17 turns on", u"sc 0 0 100 0.5 0 53.40707511102648 0 100", {}, 3, false},
      {"so ring, start 1e17", u"so 0 0 100 0.5 0 1e17 1 50", {}, kAsReducedStart, false},
      {"start 1e15", u"sc 0 0 100 0.5 0 1e15 1 0", {}, kAsReducedStart, false},
      {"start 1e300, tilted", u"sc 0 0 100 0.5 0.4 1e300 1 0", {}, kAsReducedStart, false},
      {"start -1e300, segment", u"sc 0 0 100 0.5 0 -1e300 2 5", {}, kAsReducedStart, false},
      {"start -1e17, a whole turn",
       u"sc 0 0 100 0.5 0 -1e17 6.283185307179586 100",
       {},
       kAsReducedStart,
       false},
      {"sg ring, start 1e200", u"sg 0 0 100 0.5 0 1e200 3 60", {}, kAsReducedStart, false},
      // ceil(2 pi / (2 acos(1 - 1 / 100))) wherever the circle starts.
      {"circle, start 1e300", u"sc 0 0 100 1 0 1e300 6.283185307179586 100", {}, 23, false},
      {"span tiny", u"sc 0 0 100 0.5 0 1 1e-300 0", {}, 3, false},
      {"span -tiny", u"sc 0 0 100 0.5 0 1 -1e-300 0", {}, 3, false},
      {"span 1e17", u"sc 0 0 100 0.5 0 1 1e17 0", {}, 999, true},
      {"span -1e300, so ring", u"so 0 0 100 0.5 0 1 -1e300 50", {}, 999, true},
      {"span of 999 half turns", u"sc 0 0 100 0.5 0 0 3138.4510609362032 0", {}, 999, true},
      // Flattened to a line: 3 pieces leave the end (-100, 0) 50 from its
      // piece's chord of one point; 4 end at both ends and lie on the curve.
      {"flattening 0", u"sc 0 0 100 0 0 0 6.283185307179586 100", {}, 4, false},
      {"flattening 1e-300", u"sc 0 0 100 1e-300 0 0 6.283185307179586 100", {}, 4, false},
      // 100 wide and 1e302 tall: only counts that end pieces at both tips
      // (multiples of 4) keep them within reach, and the pieces beside a tip
      // stray 100 tan(step / 4), within 1 for steps up to 4 atan(0.01): 158
      // pieces at least, so 160.
      {"flattening 1e300", u"sc 0 0 100 1e300 0 0 6.283185307179586 100", {}, 160, false},
      {"size overflows", u"sc 0 0 1e200 1e200 0 0 6.283185307179586 100", {}, 999, true},
      {"start NaN", u"", solid(1, 100, 0.5, nan, 1, 0), 999, true},
      {"span infinite", u"", solid(1, 100, 0.5, 0, inf, 0), 999, true},
      {"span -infinite, sg ring", u"", solid(5, 100, 0.5, 0, -inf, 50), 999, true},
      {"span NaN", u"", solid(0, 100, 0.5, 0, nan, 0), 999, true},
      {"flattening NaN", u"", solid(2, 100, nan, 0, 1, 0), 999, true},
      {"radius infinite", u"", solid(3, inf, 0.5, 0, 1, 0), 999, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto jg = c.line.empty() ? Model({u"hq", u"bz"}) : Model({u"hq", u"bz", c.line});
    if (c.line.empty()) Append(*jg, c.solid);
    ASSERT_EQ(1, jg->EntSldCN() + jg->EntSldON() + jg->EntSldGN());
    const ConversionChoices choices = ByTolerance(1);
    const NewSolidCount count = CountNewSolids(*jg, choices);
    EXPECT_EQ(c.missedTolerance ? 1 : 0, count.missedTolerance);
    const auto divisionsOf = [&](double start) {
      if (jg->EntSldCN() == 1) {
        TJwwEntSldC s = jg->EntSldC[0];
        s.sa = start;
        return CircleSolidDivisions(*jg, s, choices);
      }
      const bool sg = jg->EntSldGN() == 1;
      TJwwEntSldD s = sg ? jg->EntSldG[0] : jg->EntSldO[0];
      s.sa = start;
      return RingSolidDivisions(*jg, s, sg, choices);
    };
    const double start = jg->EntSldCN() == 1   ? jg->EntSldC[0].sa
                         : jg->EntSldGN() == 1 ? jg->EntSldG[0].sa
                                               : jg->EntSldO[0].sa;
    const SolidDivisions planned = divisionsOf(start);
    EXPECT_EQ(c.missedTolerance, planned.missesTolerance);
    if (c.divisions != kAsReducedStart) {
      EXPECT_EQ(c.divisions, planned.divisions);
    } else {
      EXPECT_GE(planned.divisions, 3);
      EXPECT_LT(planned.divisions, 999);
      const SolidDivisions reduced = divisionsOf(std::fmod(start, kPi));
      EXPECT_EQ(reduced.divisions, planned.divisions);
      EXPECT_FALSE(reduced.missesTolerance);
    }
    // The answer holds those pieces less the degenerate ones (at so large a
    // start every rim point is one point); a solid none of whose pieces is
    // written is given back as it was.
    const int64_t made = count.triangles + count.quadrilaterals;
    EXPECT_LE(made, planned.divisions);
    EXPECT_EQ(made == 0 ? 1 : 0, count.kept);
    EXPECT_TRUE(ConvertSolids(*jg, choices).ok);
  }
}

}  // namespace
