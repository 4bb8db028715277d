// The division planning: each solid's divisions, what the answer holds of
// its fan or band (counted without making it where bounds allow), and what
// a drawing holds for the conversion, counted and estimated.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "app/DivisionPlanning.h"
#include "app/FanPieces.h"
#include "drawing/JwwGaibu.h"
#include "util/MyFunc.h"
#include "util/trigonometry.h"

namespace {

// ----- What the answer holds of each fan and band -------------------------------
//
// The writer drops a piece with two corners in one place (SolidPieces.h), so
// a count of what OK makes counts the pieces as written. Computing every rim
// point of every solid to find out would take as long as the conversion;
// instead a few bounds prove, for nearly every solid, that no two corners of
// any of its pieces come closer than twice kCoincidence (two points that
// coincide are less than sqrt(2) kCoincidence apart), and only a solid they
// cannot vouch for has its pieces made as the conversion makes them.
//
// The bounds. The curve is c + R D u(t): the unit circle's point u(t) under
// D = diag(a, b) (a = r, b = r he) and the tilt R. A linear map shortens no
// vector by more than its least semi-axis, so two rim points at parameters d
// apart lie at least least(a, b) 2 |sin(d / 2)| apart, and a point q lies at
// least least(a, b) | |D^-1 R^-1 (q - c)| - 1 | from every rim point. Of a
// band's two curves, the points at one parameter lie at least
// least(|a - ai|, |b - bi|) apart; points at neighbouring parameters, that
// much less the longest chord of either curve between them, or the gap
// between the rings the curves lie in. The parameters are sums rounded at
// every step: each step is the planned one give or take the rounding of the
// largest parameter. The corners themselves are rounded at the magnitude of
// the coordinates; a margin many times that rounding is taken off every bound.
namespace screen {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
// Points this far apart never coincide.
constexpr double kApart = 2 * kCoincidence;

bool Finite(std::initializer_list<double> values) {
  for (const double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// What rounding may move a corner computed from numbers of this magnitude,
// with room to spare.
double Rounding(double magnitude) { return 64 * kEpsilon * magnitude; }

// How far a step of the parameter may be from the planned `step` when the
// parameter runs from sa over da by repeated addition.
double StepSlack(double sa, double da) { return 4 * kEpsilon * (std::fabs(sa) + std::fabs(da)); }

// A lower bound of 2 |sin(d / 2)| over |step| - slack <= d <= |step| + slack:
// the shortest chord of the unit circle between neighbouring rim points
// (sin moves no faster than its argument).
double ShortestUnitChord(double step, double slack) {
  return 2 * (std::fabs(PortableSin(std::fabs(step) / 2)) - slack / 2) - 4 * kEpsilon;
}

// The longest such chord: 2 |sin(d / 2)| <= min(2, |d|).
double LongestUnitChord(double step, double slack) {
  return std::min(2.0, std::fabs(step) + slack);
}

// True when no triangle of the fan of `c` in `divisions` pieces has two
// corners closer than kApart; false when the bounds cannot tell.
bool FanKeepsEveryPiece(const TJwwEntSldC& c, int32_t divisions) {
  const double a = std::fabs(c.cr), b = std::fabs(c.cr * c.he);
  const double least = std::min(a, b);
  if (!(least > 0) || !Finite({c.cx, c.cy, c.cr, c.he, c.ka, c.sa, c.da, a + b})) return false;
  const double step = c.da / divisions;
  const double magnitude = std::fabs(c.cx) + std::fabs(c.cy) + a + b;
  const double chord = least * ShortestUnitChord(step, StepSlack(c.sa, c.da));
  if (!(chord - Rounding(magnitude) > kApart)) return false;
  if (c.fl != 5 && c.fl != -1) return least - Rounding(magnitude) > kApart;  // apex at the centre
  if (c.fl == 5) {
    // The chord's midpoint lies |cos(da / 2)| from the centre of the unit
    // circle, with da as far from the span as the end parameter's rounding;
    // 1 - |cos(x)| = 2 min(sin^2(x / 2), cos^2(x / 2)), without cancellation.
    const SineCosine quarter = SineCosineOf(c.da / 4);
    const double inside =
        2 * std::min(quarter.sine * quarter.sine, quarter.cosine * quarter.cosine);
    const double fromRim = least * (inside - StepSlack(c.sa, c.da) / 2 - 4 * kEpsilon);
    return fromRim - 2 * Rounding(magnitude) > kApart;
  }
  // The apex as the fan has it, seen in the curve's own frame.
  const SineCosine tilt = SineCosineOf(c.ka);
  const CurvePoint apex =
      FanApex(c, RimPointFrom(c.cx, c.cy, c.cr, c.he, tilt, SineCosineOf(c.sa)));
  if (!Finite({apex.x, apex.y})) return false;
  const double dx = apex.x - c.cx, dy = apex.y - c.cy;
  const double u = (dx * tilt.cosine + dy * tilt.sine) / c.cr;
  const double v = (dy * tilt.cosine - dx * tilt.sine) / (c.cr * c.he);
  const double fromRim = least * std::fabs(std::hypot(u, v) - 1);
  return fromRim - Rounding(magnitude + std::fabs(apex.x) + std::fabs(apex.y)) > kApart;
}

// As FanKeepsEveryPiece, for the band of `r` whose inner curve has the
// flattening `hi`.
bool BandKeepsEveryPiece(const TJwwEntSldD& r, double hi, int32_t divisions) {
  const double ao = std::fabs(r.cr), bo = std::fabs(r.cr * r.he);
  const double ai = std::fabs(r.ri), bi = std::fabs(r.ri * hi);
  const double leastO = std::min(ao, bo), mostO = std::max(ao, bo);
  const double leastI = std::min(ai, bi), mostI = std::max(ai, bi);
  if (!(leastO > 0 && leastI > 0)) return false;
  if (!Finite({r.cx, r.cy, r.cr, r.he, r.ka, r.sa, r.da, r.ri, hi, ao + bo + ai + bi})) {
    return false;
  }
  const double step = r.da / divisions;
  const double slack = StepSlack(r.sa, r.da);
  const double shortest = ShortestUnitChord(step, slack);
  const double longest = LongestUnitChord(step, slack);
  const double across = std::min(std::fabs(r.cr - r.ri), std::fabs(r.cr * r.he - r.ri * hi));
  const double diagonal = std::max(
      {across - mostO * longest, across - mostI * longest, leastO - mostI, leastI - mostO});
  const double closest = std::min({leastO * shortest, leastI * shortest, across, diagonal});
  const double magnitude = std::fabs(r.cx) + std::fabs(r.cy) + ao + bo + ai + bi;
  return closest - 2 * Rounding(magnitude) > kApart;
}

}  // namespace screen

}  // namespace

// What the answer holds of the fan of `c` in `divisions` triangles.
WrittenPieces FanAsWritten(const TJwwEntSldC& c, int32_t divisions) {
  if (screen::FanKeepsEveryPiece(c, divisions)) return WrittenPieces{divisions, 0};
  WrittenPieces written;
  FanCursor fan;
  fan.Begin(c, divisions);
  for (int32_t k = 0; k < divisions; ++k) {
    const TJwwEntSld3 s = fan.Next();
    written.triangles += TriangleIsWritten(s.x1, s.y1, s.x2, s.y2, s.x3, s.y3) ? 1 : 0;
  }
  return written;
}

// What the answer holds of the band of `r` in `divisions` quadrilaterals: a
// quadrilateral with two corners in one place is a triangle, or nothing.
WrittenPieces BandAsWritten(const TJwwEntSldD& r, bool sgKind, int32_t divisions) {
  if (screen::BandKeepsEveryPiece(r, RingInnerFlattening(r, sgKind), divisions)) {
    return WrittenPieces{0, divisions};
  }
  WrittenPieces written;
  BandCursor band;
  band.Begin(r, sgKind, divisions);
  for (int32_t k = 0; k < divisions; ++k) {
    const TJwwEntSld4 s = band.Next();
    const int32_t corners =
        QuadrilateralAsWritten(s.x1, s.y1, s.x2, s.y2, s.x3, s.y3, s.x4, s.y4).corners;
    written.triangles += corners == 3 ? 1 : 0;
    written.quadrilaterals += corners == 4 ? 1 : 0;
  }
  return written;
}

WeighedSolid WeighCircleSolid(const TJGdata& jg, const TJwwEntSldC& solid,
                              const ConversionChoices& choices) {
  const SolidDivisions d = CircleSolidDivisions(jg, solid, choices);
  return WeighedSolid{d, FanAsWritten(solid, d.divisions)};
}

WeighedSolid WeighRingSolid(const TJGdata& jg, const TJwwEntSldD& ring, bool sgKind,
                            const ConversionChoices& choices) {
  const SolidDivisions d = RingSolidDivisions(jg, ring, sgKind, choices);
  return WeighedSolid{d, BandAsWritten(ring, sgKind, d.divisions)};
}

namespace {

// About how many bytes the answer takes with `count` new solids. The new
// solids' corners are computed, so nearly every number has its 15 significant
// digits ("-1234.56789012345", 17 characters and a blank); the numbers the
// drawing brought are shorter as a rule, and each is given a share of the
// attribute lines (layer, colour, line type) written between them; a fan or
// band shares its solid's attributes. Good to some ten per cent on the
// drawings measured, enough to warn before an answer of hundreds of megabytes.
int64_t EstimatedAnswerBytes(const TJGdata& jg, const NewSolidCount& count) {
  constexpr int64_t kNewNumber = 18;
  constexpr int64_t kOldNumber = 12;
  constexpr int64_t kLine = 4;  // the key and the line end
  constexpr int64_t kOldAttributes = 12;
  const auto lines = [](int64_t n, int64_t numbers, int64_t width) {
    return n * (kLine + numbers * width + (width == kOldNumber ? kOldAttributes : 0));
  };
  int64_t bytes = 256;  // "hd" and the closing lines
  bytes += lines(count.triangles, 6, kNewNumber) + lines(count.quadrilaterals, 8, kNewNumber);
  const int64_t circleSolidsLeft = int64_t{jg.EntSldCN()} - count.full.solids -
                                   count.sector.solids - count.segment.solids -
                                   count.outside.solids;
  const int64_t ringsLeft =
      int64_t{jg.EntSldON()} + jg.EntSldGN() - count.ringO.solids - count.ringG.solids;
  bytes += lines(circleSolidsLeft, 8, kOldNumber) + lines(ringsLeft, 8, kOldNumber);
  bytes += lines(static_cast<int64_t>(jg.EntLine.size()), 4, kOldNumber);
  bytes += lines(static_cast<int64_t>(jg.EntCirc.size()), 3, kOldNumber);
  bytes += lines(static_cast<int64_t>(jg.EntArc.size()), 7, kOldNumber);
  bytes += lines(static_cast<int64_t>(jg.EntPnt.size()), 2, kOldNumber);
  bytes += lines(static_cast<int64_t>(jg.EntMark.size()), 5, kOldNumber);
  bytes += lines(static_cast<int64_t>(jg.EntSld2.size()), 4, kOldNumber);
  bytes += lines(static_cast<int64_t>(jg.EntSld3.size()), 6, kOldNumber);
  bytes += lines(static_cast<int64_t>(jg.EntSld4.size()), 8, kOldNumber);
  bytes += lines(static_cast<int64_t>(jg.EntSldE.size()), 8, kOldNumber);
  for (const TJwwEntText& t : jg.EntText) {
    bytes += lines(1, 4, kOldNumber) + 2 * static_cast<int64_t>(t.st.size());
  }
  bytes += lines(static_cast<int64_t>(jg.EntDim.size()), 12, kOldNumber);
  return bytes;
}

}  // namespace

ConvertibleCount CountConvertible(const TJGdata& jg, const ConversionChoices& choices) {
  ConvertibleCount count;
  for (const TJwwEntSldC& solid : jg.EntSldC) {
    if (IsCircleSolidChosen(solid, choices)) {
      ++count.circleSolids;
    } else if (solid.fl == 100 || solid.fl == 0 || solid.fl == 5 || solid.fl == -1) {
      ++count.notChosen;
    } else {
      ++count.unknownShape;
    }
  }
  if (choices.rings) count.ringSolids = int64_t{jg.EntSldON()} + jg.EntSldGN();
  return count;
}

bool IsCircleSolidChosen(const TJwwEntSldC& solid, const ConversionChoices& choices) {
  switch (solid.fl) {
    case 100:
      return choices.fullCircles;
    case 0:
      return choices.sectors;
    case 5:
      return choices.segments;
    case -1:
      return choices.outsideCircles;
    default:
      return false;
  }
}

double ToleranceInDrawing(const TJGdata& jg, int32_t layerGroup, double paperMillimetres) {
  if (jg.Zusun || layerGroup < 0 || layerGroup >= static_cast<int32_t>(jg.LGrpScale.size())) {
    return paperMillimetres;
  }
  const double scale = jg.LGrpScale[static_cast<size_t>(layerGroup)];
  return scale > 0 && scale < std::numeric_limits<double>::infinity() ? paperMillimetres * scale
                                                                      : paperMillimetres;
}

SolidDivisions CircleSolidDivisions(const TJGdata& jg, const TJwwEntSldC& solid,
                                    const ConversionChoices& choices) {
  const int32_t most = ClampDivisions(choices.divisions);
  if (!choices.byTolerance) return SolidDivisions{most, false};
  bool reached = false;
  const int32_t n =
      FewestChordDivisions(ToleranceInDrawing(jg, solid.att.LGrp, choices.tolerance), solid.sa,
                           solid.da, solid.cr, solid.he, 0, 1, most, reached);
  return SolidDivisions{n, !reached};
}

SolidDivisions RingSolidDivisions(const TJGdata& jg, const TJwwEntSldD& ring, bool sgKind,
                                  const ConversionChoices& choices) {
  const int32_t most = ClampDivisions(choices.divisions);
  if (!choices.byTolerance) return SolidDivisions{most, false};
  bool reached = false;
  const int32_t n = FewestChordDivisions(ToleranceInDrawing(jg, ring.att.LGrp, choices.tolerance),
                                         ring.sa, ring.da, ring.cr, ring.he, ring.ri,
                                         RingInnerFlattening(ring, sgKind), most, reached);
  return SolidDivisions{n, !reached};
}

bool NewSolidCount::Huge() const {
  return triangles + quadrilaterals > kHugeNewSolids || answerBytes > kHugeAnswerBytes;
}

NewSolidCount CountNewSolids(const TJGdata& jg, const ConversionChoices& choices) {
  NewSolidCount count;
  const auto add = [&](NewSolidCount::Kind& kind, const WeighedSolid& solid) {
    if (solid.Kept()) {
      ++kind.kept;
      return;
    }
    ++kind.solids;
    kind.newSolids += solid.written.triangles + solid.written.quadrilaterals;
    kind.triangles += solid.written.triangles;
    count.missedTolerance += solid.divisions.missesTolerance ? 1 : 0;
  };
  for (const TJwwEntSldC& solid : jg.EntSldC) {
    if (!IsCircleSolidChosen(solid, choices)) continue;
    NewSolidCount::Kind& kind = solid.fl == 100 ? count.full
                                : solid.fl == 0 ? count.sector
                                : solid.fl == 5 ? count.segment
                                                : count.outside;
    add(kind, WeighCircleSolid(jg, solid, choices));
  }
  if (choices.rings) {
    for (const TJwwEntSldD& ring : jg.EntSldO)
      add(count.ringO, WeighRingSolid(jg, ring, false, choices));
    for (const TJwwEntSldD& ring : jg.EntSldG)
      add(count.ringG, WeighRingSolid(jg, ring, true, choices));
  }
  for (const NewSolidCount::Kind* kind :
       {&count.full, &count.sector, &count.segment, &count.outside, &count.ringO, &count.ringG}) {
    count.triangles += kind->triangles;
    count.quadrilaterals += kind->newSolids - kind->triangles;
    count.kept += kind->kept;
  }
  count.answerBytes = EstimatedAnswerBytes(jg, count);
  return count;
}
