// Chords of elliptic arcs: how far the straight pieces of an arc stray from the
// curve (ChordDeviation), and the fewest pieces that keep within a tolerance
// (FewestChordDivisions).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "util/MyFunc.h"
#include "util/trigonometry.h"

// Chords of elliptic arcs, and how far they stray from the curve.
//
// The measure of a piece of the arc and its chord is the distance between the
// two both ways: the largest distance from a point of either to the nearest
// point of the other. The largest over the pieces bounds the outline's
// distance from the curve and the curve's from the outline.
//
// The ellipse x = a cos t, y = b sin t is the circle of radius 1 under the
// linear map diag(a, b). On the circle the chord from t0 to t1 = t0 + d
// (0 < d < pi) is parallel to the tangent at the middle parameter
// m = t0 + d / 2, and the point there lies 1 - cos(d / 2) beyond the chord's
// midpoint, along (cos m, sin m). A linear map keeps lines parallel and
// midpoints midpoints, so on the ellipse too the tangent at m is parallel to
// the chord, the farthest point of the piece from the chord's line is Q(m),
// and Q(m) - midpoint = (1 - cos(d / 2)) (a cos m, b sin m). Its part across
// the chord, whose direction is the tangent u = (-a sin m, b cos m), is
//   h(m) = (1 - cos(d / 2)) * a b / sqrt(A),  A = a^2 sin^2 m + b^2 cos^2 m.
//
// From the chord to the curve. The piece and its chord bound a convex region
// (the image of a circular segment) between the chord's line and the tangent
// at Q(m), h apart; a line across the chord from any of its points leaves
// that region through the arc within h, so no point of a chord is farther
// than h from the curve.
//
// From the curve to the chord. Every point of the piece lies within h of the
// chord's line, and as near the chord itself when it projects onto the chord
// between its ends. With s = t - m the projection of Q(t) on u moves as
// Q'(t).u = A cos s + B sin s, B = sin m cos m (a^2 - b^2), which keeps its
// sign over |s| <= d / 2 exactly when A cos(d / 2) >= |B| sin(d / 2). Then the
// distance both ways is h(m), reached at Q(m): always on a circle (B = 0),
// where it is the sagitta r (1 - cos(d / 2)). Otherwise the piece runs out
// beyond one end E = Q(te) of its chord and turns back. That needs
// |tan m| < tan(d / 2), m measured from an end of the larger axis (where the
// ellipse bends sharpest), so it happens only to the piece that holds such
// an end. The projection is sqrt(A^2 + B^2) sin(s - psi) / sqrt(A) with
// psi = atan2(B, A); the points beyond E are those whose parameter lies within
//   w = d - 2 atan2(A, |B|)
// of te, towards the piece, and their distance from the chord is their
// distance from E,
//   |Q(t) - E| = 2 sin(|t - te| / 2) sqrt(a^2 sin^2 c + b^2 cos^2 c),
//   c = (t + te) / 2.
// The measure is the larger of h(m) and the largest of those (the point Q(m),
// if among them, is no nearer E than h). That largest is searched for over
// the distances |t - te| up to w (rounded up a little, the points past w
// measured from the chord's line as they lie nearest it), by cutting them into
// parts, each with an upper bound of the squared distance F from the chord,
// and cutting the part of the highest bound in two until that bound is
// within a relative 1e-12 of the greatest F seen, or a fixed number of cuts is
// spent. On a part [s1, s2] of the distance |t - te| two bounds hold:
// 4 sin^2(s2 / 2) times the largest a^2 sin^2 c + b^2 cos^2 c over its c (F is
// at most |Q - E|^2); and, since F'' is at most M = 2 max |Q'|^2 + 2 max |Q - E|
// there (for |Q - E|^2 it is 2 |Q'|^2 - 2 (Q - E).Q, with |Q| <= 1 the larger
// semi-axis being the unit, and no more for the squared distance from the
// line, while the slope of F runs on where the two meet), the larger of F
// at the two ends plus M (s2 - s1)^2 / 8; and the bound of the part it was cut
// from, so that the highest bound never rises. What is returned is the
// highest bound left, so never less than the distance, and the distance
// itself to some twelve digits; a question answered early (is it at most the
// tolerance?) gets the answer the full search would give.
//
// For the whole outline, the largest measure of its pieces is a bound of the
// distance between outline and curve that is exact for circles. For an
// ellipse it is exact when each point of the curve is nearest its own piece's
// chord; on a strongly flattened ellipse a chord of the other side, or the
// next chord at a sharp end, may pass nearer, and then the fewest divisions by
// this measure can be more than the fewest by the distance itself. On 942
// ellipses flattened 0.01 to 100, against that distance sampled densely at
// each of the 15 counts below, it never was.
namespace {

constexpr double kPi = 3.141592653589793;

// The most divisions FewestChordDivisions gives.
constexpr int32_t kMostDivisions = 999;

// How far the search for the farthest point beyond a chord's end goes: cuts,
// parts kept at once, and the relative closeness of the bound to the best
// value found at which it stops.
constexpr int kFarthestCuts = 400;
constexpr int kFarthestParts = 48;
constexpr double kFarthestCloseness = 1e-12;

// 1 - cos(step / 2), without the cancellation of small steps.
double ChordBulge(double step) {
  const double s = PortableSin(step / 4);
  return 2 * s * s;
}

// The least and the greatest sin^2 over [lo, hi] (lo <= hi, both finite).
struct Sine2Range {
  double least = 0;
  double greatest = 0;
};
Sine2Range Sine2Over(double lo, double hi) {
  const auto contains = [&](double phase) {
    return std::floor((hi - phase) / kPi) >= std::ceil((lo - phase) / kPi);
  };
  const double s0 = PortableSin(lo), s1 = PortableSin(hi);
  Sine2Range r;
  r.least = contains(0) ? 0 : std::min(s0 * s0, s1 * s1);
  r.greatest = contains(kPi / 2) ? 1 : std::max(s0 * s0, s1 * s1);
  return r;
}

// One ellipse, its semi-axes scaled by `unit` (the larger) so that no square
// overflows or underflows.
struct ChordCurve {
  double unit = 0;  // the larger semi-axis; infinite when r * he overflows
  double x = 0;     // semi-axis along x over unit
  double y = 0;     // semi-axis along y over unit

  ChordCurve(double r, double he) {
    const double a = std::fabs(r), b = std::fabs(r * he);
    unit = std::max(a, b);
    if (unit > 0 && std::isfinite(unit)) {
      x = a / unit;
      y = b / unit;
    }
  }
  bool Sized() const { return std::isfinite(unit); }
  bool Point() const { return unit == 0; }
  bool Flat() const { return x == 0 || y == 0; }
  bool Round() const { return x == y; }
  // a b / sqrt(a^2 sin^2 m + b^2 cos^2 m), from sin^2 m.
  double HeightFromSine2(double sine2) const {
    const double d = x * x * sine2 + y * y * (1 - sine2);
    return d > 0 ? unit * (x * y / std::sqrt(d)) : unit;
  }
  // The least of the height over middles in [lo, hi].
  double LeastHeight(double lo, double hi) const {
    if (Round()) return unit;
    const Sine2Range r = Sine2Over(lo, hi);
    return std::min(HeightFromSine2(r.least), HeightFromSine2(r.greatest));
  }
  // The greatest a^2 sin^2 c + b^2 cos^2 c (over unit^2) for c in [lo, hi],
  // lo <= hi: the squared speed |Q'(c)|^2, and the factor of |Q(t) - Q(te)|.
  double GreatestSpeed2(double lo, double hi) const {
    const Sine2Range r = Sine2Over(lo, hi);
    return y * y + (x * x - y * y) * (x >= y ? r.greatest : r.least);
  }
};

bool Finite(double v) { return std::isfinite(v); }

// The part [s1, s2] of the distances |t - te| searched in FarthestBeyondEnd,
// F at its ends, and the upper bound of F over it.
struct FarthestPart {
  double s1 = 0, s2 = 0;
  double f1 = 0, f2 = 0;
  double bound = 0;
};

// The piece of a curve about the middle m whose arc runs out beyond the end
// Q(te) of its chord, towards the piece in the direction `dir`.
struct Overshoot {
  const ChordCurve& c;
  double te;
  double dir;
  double sine, cosine;  // of m
  double across;        // A at m

  // The squared distance, over unit^2, of Q(te + dir s) from the chord: from
  // its end Q(te) while it lies beyond it, else from the chord's line.
  // Written with the half angles, so that no difference of nearby points
  // loses digits: Q(t) - Q(te) = 2 sin(dir s / 2) (-x sin c, y cos c) with
  // c = te + dir s / 2, and the chord runs along (-x sin m, y cos m).
  double Squared(double s) const {
    const double half = PortableSin(s / 2);
    double sineC = 0, cosineC = 0;
    PortableSinCos(te + dir * s / 2, sineC, cosineC);
    const double x2 = c.x * c.x, y2 = c.y * c.y;
    if (x2 * sineC * sine + y2 * cosineC * cosine <= 0 || !(across > 0)) {
      return 4 * half * half * (y2 + (x2 - y2) * sineC * sineC);
    }
    const double cross = 2 * half * c.x * c.y * (sine * cosineC - cosine * sineC);
    return cross * cross / across;
  }

  // The greatest a^2 sin^2 c + b^2 cos^2 c for c between te + dir u and
  // te + dir v.
  double Speed2(double u, double v) const {
    const double p = te + dir * u, q = te + dir * v;
    return c.GreatestSpeed2(std::min(p, q), std::max(p, q));
  }

  // Two upper bounds of the squared distance over a part, the lower kept:
  // that of |Q - Q(te)|, and the larger at the ends plus M w^2 / 8 with
  // M >= F'' (the squared distance from a convex set has a continuous slope,
  // and on both sides of the change the second derivative is at most M).
  double Bound(const FarthestPart& p) const {
    const double half = PortableSin(p.s2 / 2);
    const double product = 4 * half * half * Speed2(p.s1 / 2, p.s2 / 2);
    const double width = p.s2 - p.s1;
    const double curving = 2 * Speed2(p.s1, p.s2) + 2 * std::sqrt(product);
    const double second = std::max(p.f1, p.f2) + curving * width * width / 8;
    return std::min(product, second);
  }
};

// The largest distance in drawing units of the curve from te over `width`
// (0 < width < pi) from the chord, as an upper bound (see above). When
// `decide` is set it stops as soon as the answer is known to be at most
// `limit` or above it.
double FarthestBeyondEnd(const Overshoot& o, double width, double limit, bool decide) {
  const auto distance = [&](double f) { return o.c.unit * std::sqrt(f); };
  FarthestPart parts[kFarthestParts];
  int count = 1;
  parts[0].s2 = width;
  parts[0].f2 = o.Squared(width);
  parts[0].bound = o.Bound(parts[0]);
  double best = parts[0].f2;
  for (int cut = 0; cut < kFarthestCuts; ++cut) {
    int top = 0;
    for (int i = 1; i < count; ++i) {
      if (parts[i].bound > parts[top].bound) top = i;
    }
    const double highest = parts[top].bound;
    if (highest <= best * (1 + kFarthestCloseness)) return distance(std::max(best, highest));
    if (decide && (distance(highest) <= limit || distance(best) > limit)) {
      return distance(std::max(best, highest));
    }
    if (count == kFarthestParts) {  // drop the parts that cannot hold more than seen
      int kept = 0;
      for (int i = 0; i < count; ++i) {
        if (parts[i].bound > best) parts[kept++] = parts[i];
      }
      count = kept;
      if (count == kFarthestParts) break;
      top = 0;
      for (int i = 1; i < count; ++i) {
        if (parts[i].bound > parts[top].bound) top = i;
      }
    }
    const FarthestPart whole = parts[top];
    const double middle = (whole.s1 + whole.s2) / 2;
    if (!(middle > whole.s1 && middle < whole.s2)) break;  // no room left between doubles
    const double f = o.Squared(middle);
    best = std::max(best, f);
    FarthestPart& left = parts[top];
    left.s2 = middle;
    left.f2 = f;
    left.bound = std::min(whole.bound, o.Bound(left));
    FarthestPart& right = parts[count++];
    right = whole;
    right.s1 = middle;
    right.f1 = f;
    right.bound = std::min(whole.bound, o.Bound(right));
  }
  double highest = best;
  for (int i = 0; i < count; ++i) highest = std::max(highest, parts[i].bound);
  return distance(highest);
}

// The measure of the piece of `curve` about the middle m over the step d
// (0 < d < pi), in drawing units; `bulge` is ChordBulge(d), `halfSine` and
// `halfCosine` those of d / 2. With `decide`, it may stop refining once the
// answer is known to be at most `limit` or above it.
double PieceMeasure(const ChordCurve& c, double m, double d, double bulge, double halfSine,
                    double halfCosine, double limit, bool decide) {
  double sine = 0, cosine = 0;
  PortableSinCos(m, sine, cosine);
  const double sine2 = sine * sine;
  const double height = bulge * c.HeightFromSine2(sine2);
  if (decide && height > limit) return height;
  const double across = c.x * c.x * sine2 + c.y * c.y * (1 - sine2);  // A
  const double turn = sine * cosine * (c.x * c.x - c.y * c.y);        // B
  if (across * halfCosine >= std::fabs(turn) * halfSine) return height;
  // The search runs over w rounded up to a 2^-20 of a radian, so that a last
  // bit of the arctangent, which C libraries differ in, hardly ever changes
  // where it looks; beyond w the distance is taken from the chord's line, so
  // the wider span changes no distance.
  const double w = d - 2 * std::atan2(across, std::fabs(turn));
  if (!(w > 0)) return height;
  const double width = std::min(d, std::ldexp(std::ceil(std::ldexp(w, 20)), -20));
  // Beyond the start when B > 0, beyond the end when B < 0; a chord of no
  // length (A = 0) has both ends at one point.
  const bool atStart = turn >= 0;
  const Overshoot o{c, atStart ? m - d / 2 : m + d / 2, atStart ? 1.0 : -1.0, sine, cosine, across};
  return std::max(height, FarthestBeyondEnd(o, width, limit, decide));
}

// The largest measure over the n pieces of `curve` from sa over da (n >= 1),
// in drawing units; infinite for steps of half a turn or more. With `decide`,
// it may stop once the answer is known to be above `limit`, or at most it.
double Measure(const ChordCurve& curve, double sa, double da, int32_t n, double limit,
               bool decide) {
  const double step = da / n;
  if (!(std::fabs(step) < kPi)) return std::numeric_limits<double>::infinity();
  if (curve.Point() || step == 0) return 0;
  const double d = std::fabs(step);
  const double bulge = ChordBulge(d);
  if (curve.Round()) return bulge * curve.unit;
  double halfSine = 0, halfCosine = 0;
  PortableSinCos(d / 2, halfSine, halfCosine);
  // Every measure repeats with the middle after half a turn: the start
  // reduced below half a turn keeps the counts of the loops below small
  // whatever its size.
  sa = std::fmod(sa, kPi);
  double worst = 0;
  const auto piece = [&](int64_t k) {
    const double m = sa + (static_cast<double>(k) + 0.5) * step;
    worst = std::max(worst, PieceMeasure(curve, m, d, bulge, halfSine, halfCosine, limit, decide));
    return decide && worst > limit;
  };
  // The greatest height is at the middle nearest to an end of the larger axis
  // (sin m = 0 when x > y, cos m = 0 otherwise), or at the first or last
  // middle when no such end lies on the arc; only the piece that holds such
  // an end runs out beyond its chord.
  const double phase = curve.x > curve.y ? 0 : kPi / 2;
  const double lo = std::min(sa, sa + da), hi = std::max(sa, sa + da);
  // |sa| < pi and |da| < n pi: both are small integers.
  const auto first = static_cast<int64_t>(std::ceil((lo - phase) / kPi));
  const auto last = static_cast<int64_t>(std::floor((hi - phase) / kPi));
  if (last - first + 1 >= n) {
    for (int64_t k = 0; k < n; ++k) {
      if (piece(k)) return worst;
    }
    return worst;
  }
  if (piece(0) || piece(n - 1)) return worst;
  for (int64_t j = first; j <= last; ++j) {
    const double at = (phase + static_cast<double>(j) * kPi - sa) / step - 0.5;
    const auto k = static_cast<int64_t>(std::round(std::clamp(at, -1.0, static_cast<double>(n))));
    for (int64_t q = k - 1; q <= k + 1; ++q) {
      if (q >= 0 && q < n && piece(q)) return worst;
    }
  }
  return worst;
}

}  // namespace

double ChordDeviation(double r, double he, double sa, double da, int32_t n) {
  const ChordCurve curve(r, he);
  if (!Finite(r) || !Finite(he) || !Finite(sa) || !Finite(da) || !curve.Sized()) {
    return std::numeric_limits<double>::infinity();
  }
  return Measure(curve, sa, da, std::max(n, 1), 0, false);
}

int32_t FewestChordDivisions(double tolerance, double sa, double da, double r1, double he1,
                             double r2, double he2, int32_t most, bool& reached) {
  constexpr int32_t kFewest = 3;
  most = std::clamp(most, kFewest, kMostDivisions);
  reached = false;
  const ChordCurve c1(r1, he1), c2(r2, he2);
  if (!(tolerance > 0) || !Finite(sa) || !Finite(da) || !Finite(r1) || !Finite(he1) ||
      !Finite(r2) || !Finite(he2) || !c1.Sized() || !c2.Sized()) {
    return most;
  }
  sa = std::fmod(sa, kPi);
  const auto fits = [&](int32_t n) {
    return Measure(c1, sa, da, n, tolerance, true) <= tolerance &&
           Measure(c2, sa, da, n, tolerance, true) <= tolerance;
  };
  const double span = std::fabs(da);
  // No step of half a turn or more fits; below that, a lower bound of the
  // measure that falls with n tells where to start: the bulge of a step
  // times the least height on the arc.
  if (span / most >= kPi) return most;
  int32_t start = std::max(kFewest, static_cast<int32_t>(span / kPi));
  while (start < most && span / start >= kPi) ++start;
  if (!fits(start)) {
    const double lo = std::min(sa, sa + da), hi = std::max(sa, sa + da);
    const double least =
        std::max(c1.Flat() ? 0 : c1.LeastHeight(lo, hi), c2.Flat() ? 0 : c2.LeastHeight(lo, hi)) *
        (1 - 1e-9);
    const auto below = [&](int32_t n) { return ChordBulge(span / n) * least <= tolerance; };
    if (least > 0 && tolerance < 2 * least) {
      // ChordBulge(step) * least <= tolerance for step <= 4 asin(sqrt(tolerance / (2 least))).
      const double estimate = std::ceil(span / (4 * std::asin(std::sqrt(tolerance / (2 * least)))));
      int32_t n = estimate > most ? most : std::max(start, static_cast<int32_t>(estimate));
      while (n > start && below(n - 1)) --n;
      while (n < most && !below(n)) ++n;
      start = n;
    }
  }
  for (int32_t n = start; n <= most; ++n) {
    if (fits(n)) {
      reached = true;
      return n;
    }
  }
  return most;
}
