// Plane geometry: rotations, distances, points and tangent corners of flattened, tilted
// circles, and the intersection of two lines given by segments. Sines and cosines are
// Tamsu's own (trigonometry.h), so every build computes the same corners.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "util/MyFunc.h"
#include "util/trigonometry.h"

namespace {

// Tolerance of SegmentIntersection, for its zero test and its range test.
constexpr double kEpsilon = 1e-8;

constexpr double kHalfPi = 1.5707963267948966;

// Length, in drawing units, of the tangent segments TangentCorner intersects.
constexpr double kTangentLength = 10.0;

// v counts as zero when trunc(v / eps + 0.5) is 0, which holds for -1.5e-8 < v < 0.5e-8:
// -1e-8 counts as zero and +1e-8 does not.
bool CountsAsZero(double v) { return std::trunc(v / kEpsilon + 0.5) == 0.0; }

// True when (px, py) lies outside the bounding box of the segment, widened by eps.
bool OutsideSegment(double px, double py, double xa, double ya, double xb, double yb) {
  const double xlo = std::min(xa, xb), xhi = std::max(xa, xb);
  const double ylo = std::min(ya, yb), yhi = std::max(ya, yb);
  return xlo - kEpsilon > px || xhi + kEpsilon < px || ylo - kEpsilon > py || yhi + kEpsilon < py;
}

// The rotation of RotateX and RotateY by the angle whose cosine and sine are given.
double TurnedX(double x, double y, double cx, double cy, double cosine, double sine) {
  return cx + (x - cx) * cosine - (y - cy) * sine;
}

double TurnedY(double x, double y, double cx, double cy, double cosine, double sine) {
  return cy + (x - cx) * sine + (y - cy) * cosine;
}

}  // namespace

double RotateX(double x, double y, double cx, double cy, double ang) {
  double sine = 0.0, cosine = 0.0;
  PortableSinCos(ang, sine, cosine);
  return TurnedX(x, y, cx, cy, cosine, sine);
}

double RotateY(double x, double y, double cx, double cy, double ang) {
  double sine = 0.0, cosine = 0.0;
  PortableSinCos(ang, sine, cosine);
  return TurnedY(x, y, cx, cy, cosine, sine);
}

void RotatePoint(double& rx, double& ry, double x, double y, double cx, double cy, double ang) {
  double sine = 0.0, cosine = 0.0;
  PortableSinCos(ang, sine, cosine);
  rx = TurnedX(x, y, cx, cy, cosine, sine);
  ry = TurnedY(x, y, cx, cy, cosine, sine);
}

double PointDistance(double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1, dy = y2 - y1;
  return std::sqrt(dx * dx + dy * dy);
}

void EllipsePoint(double& px, double& py, double cx, double cy, double r, double he, double ka,
                  double t) {
  double sineT = 0.0, cosineT = 0.0, sineKa = 0.0, cosineKa = 0.0;
  PortableSinCos(t, sineT, cosineT);
  PortableSinCos(ka, sineKa, cosineKa);
  EllipsePointFrom(px, py, cx, cy, r, he, sineKa, cosineKa, sineT, cosineT);
}

void EllipsePointFrom(double& px, double& py, double cx, double cy, double r, double he,
                      double sineKa, double cosineKa, double sineT, double cosineT) {
  const double x0 = r * cosineT;
  const double y0 = r * he * sineT;
  px = cx + TurnedX(x0, y0, 0.0, 0.0, cosineKa, sineKa);
  py = cy + TurnedY(x0, y0, 0.0, 0.0, cosineKa, sineKa);
}

int SegmentIntersection(double& px, double& py, double x1, double y1, double x2, double y2,
                        double x3, double y3, double x4, double y4) {
  const bool first_vertical = CountsAsZero(x1 - x2);
  const bool second_vertical = CountsAsZero(x3 - x4);
  double x = 0.0, y = 0.0;
  if (first_vertical && second_vertical) return 0;
  if (first_vertical) {
    const double m2 = (y4 - y3) / (x4 - x3);
    x = x1;
    y = y3 + m2 * (x1 - x3);
  } else if (second_vertical) {
    const double m1 = (y2 - y1) / (x2 - x1);
    x = x3;
    y = y1 + m1 * (x3 - x1);
  } else {
    const double m1 = (y2 - y1) / (x2 - x1);
    const double b1 = y1 - m1 * x1;
    const double m2 = (y4 - y3) / (x4 - x3);
    const double b2 = y3 - m2 * x3;
    if (CountsAsZero(m1 - m2)) return 0;
    x = (b2 - b1) / (m1 - m2);
    y = m1 * x + b1;
  }
  px = x;
  py = y;
  if (OutsideSegment(x, y, x1, y1, x2, y2) || OutsideSegment(x, y, x3, y3, x4, y4)) return 2;
  return 1;
}

void TangentCorner(double& px, double& py, double cx, double cy, double r, double he, double ka,
                   double sa, double da) {
  const double ea = sa + da;
  const double ax = r * PortableCos(sa), ay = r * he * PortableSin(sa);
  const double ax2 = ax + kTangentLength * PortableCos(sa + kHalfPi);
  const double ay2 = ay + kTangentLength * he * PortableSin(sa + kHalfPi);
  const double bx = r * PortableCos(ea), by = r * he * PortableSin(ea);
  const double bx2 = bx + kTangentLength * PortableCos(ea - kHalfPi);
  const double by2 = by + kTangentLength * he * PortableSin(ea - kHalfPi);
  double qx = 0.0, qy = 0.0;
  if (SegmentIntersection(qx, qy, ax, ay, ax2, ay2, bx, by, bx2, by2) == 0) {
    qx = 0.0;
    qy = 0.0;
  }
  double sineKa = 0.0, cosineKa = 0.0;
  PortableSinCos(ka, sineKa, cosineKa);
  px = cx + TurnedX(qx, qy, 0.0, 0.0, cosineKa, sineKa);
  py = cy + TurnedY(qx, qy, 0.0, 0.0, cosineKa, sineKa);
}

// ---------------------------------------------------------------------------
// Chords of elliptic arcs.
//
// Why ChordSagitta measures what it says. The ellipse x = a cos t, y = b sin t
// is the circle of radius 1 under the linear map diag(a, b). On the circle the
// chord from t0 to t1 = t0 + d (|d| <= pi) is parallel to the tangent at the
// middle parameter m = t0 + d / 2, and the point there lies 1 - cos(d / 2)
// beyond the chord's midpoint, along (cos m, sin m). A linear map keeps lines
// parallel and midpoints midpoints, so on the ellipse too the tangent at m is
// parallel to the chord, the farthest point of the piece from the chord's line
// is P(m), and P(m) - midpoint = (1 - cos(d / 2)) (a cos m, b sin m). Its part
// across the chord, whose direction is the tangent (-a sin m, b cos m), is
//   h(m) = (1 - cos(d / 2)) * a b / sqrt(a^2 sin^2 m + b^2 cos^2 m).
// The piece and its chord bound a convex region (the image of a circular
// segment) between the chord's line and the tangent at P(m), h apart; a line
// across the chord from any of its points leaves that region through the arc
// within h, so no point of a chord is farther than h from the curve. With
// a = b this is the circle's sagitta, exactly the largest distance. For an
// ellipse, h at the ends of the larger axis (sin m = 0 when a > b) equals the
// circle bound a (1 - cos(d / 2)) of the circle of radius a; elsewhere it is
// smaller, down to b (1 - cos(d / 2)) at the ends of the smaller axis, which is
// what a fan of a flat arc gains.
namespace {

constexpr double kPi = 3.141592653589793;

// 1 - cos(step / 2), without the cancellation of small steps.
double ChordBulge(double step) {
  const double s = PortableSin(step / 4);
  return 2 * s * s;
}

// One ellipse, its semi-axes scaled by `unit` (the larger) so that no square
// overflows or underflows.
struct ChordCurve {
  double unit = 0;  // the larger semi-axis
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
  bool Flat() const { return x == 0 || y == 0; }
  bool Round() const { return x == y; }
  // a b / sqrt(a^2 sin^2 m + b^2 cos^2 m), from sin^2 m.
  double HeightFromSine2(double sine2) const {
    const double d = x * x * sine2 + y * y * (1 - sine2);
    return d > 0 ? unit * (x * y / std::sqrt(d)) : unit;
  }
  double Height(double m) const {
    if (Round()) return unit;
    const double s = PortableSin(m);
    return HeightFromSine2(s * s);
  }
  // The least of Height over [lo, hi].
  double LeastHeight(double lo, double hi) const {
    if (Round()) return unit;
    const auto contains = [&](double phase) {
      return std::floor((hi - phase) / kPi) >= std::ceil((lo - phase) / kPi);
    };
    const double s0 = PortableSin(lo), s1 = PortableSin(hi);
    const double least2 = contains(0) ? 0 : std::min(s0 * s0, s1 * s1);
    const double most2 = contains(kPi / 2) ? 1 : std::max(s0 * s0, s1 * s1);
    return std::min(HeightFromSine2(least2), HeightFromSine2(most2));
  }
};

bool Finite(double v) { return std::isfinite(v); }

// The sagitta of `curve` at n pieces from sa over da (n >= 1).
double Sagitta(const ChordCurve& curve, double sa, double da, int32_t n) {
  if (curve.Flat()) return 0;
  const double step = da / n;
  if (std::fabs(step) > kPi) return 2 * curve.unit;
  const double bulge = ChordBulge(std::fabs(step));
  if (curve.Round()) return bulge * curve.unit;
  // The greatest height is at the middle nearest to an end of the larger axis
  // (sin m = 0 when x > y, cos m = 0 otherwise), or at the first or last
  // middle when no such end lies on the arc.
  const double phase = curve.x > curve.y ? 0 : kPi / 2;
  const double lo = std::min(sa, sa + da), hi = std::max(sa, sa + da);
  const double first = std::ceil((lo - phase) / kPi), last = std::floor((hi - phase) / kPi);
  const auto middle = [&](double k) { return sa + (k + 0.5) * step; };
  double height = 0;
  if (last - first + 1 >= n) {
    for (int32_t k = 0; k < n; ++k) height = std::max(height, curve.Height(middle(k)));
  } else {
    height = std::max(curve.Height(middle(0)), curve.Height(middle(n - 1)));
    for (double j = first; j <= last; ++j) {
      const double k = std::round((phase + j * kPi - sa) / step - 0.5);
      for (double q = k - 1; q <= k + 1; ++q) {
        if (q >= 0 && q < n) height = std::max(height, curve.Height(middle(q)));
      }
    }
  }
  return bulge * height;
}

}  // namespace

double ChordSagitta(double r, double he, double sa, double da, int32_t n) {
  if (!Finite(r) || !Finite(he) || !Finite(sa) || !Finite(da)) {
    return std::numeric_limits<double>::infinity();
  }
  return Sagitta(ChordCurve(r, he), sa, da, std::max(n, 1));
}

int32_t FewestChordDivisions(double tolerance, double sa, double da, double r1, double he1,
                             double r2, double he2, int32_t most, bool& reached) {
  constexpr int32_t kFewest = 3;
  most = std::max(most, kFewest);
  reached = false;
  if (!(tolerance > 0) || !Finite(sa) || !Finite(da) || !Finite(r1) || !Finite(he1) ||
      !Finite(r2) || !Finite(he2)) {
    return most;
  }
  const ChordCurve c1(r1, he1), c2(r2, he2);
  const auto fits = [&](int32_t n) {
    return Sagitta(c1, sa, da, n) <= tolerance && Sagitta(c2, sa, da, n) <= tolerance;
  };
  const double span = std::fabs(da);
  // Steps over half a turn give twice the larger semi-axis whatever their
  // number; below that, a lower bound of the sagitta that falls with n tells
  // where to start: the bulge of a step times the least height on the arc.
  int32_t start = kFewest;
  if (!fits(kFewest)) {
    const double halfTurns = std::ceil(span / kPi);
    if (halfTurns > most) return most;
    start = std::max(start, static_cast<int32_t>(halfTurns));
    while (start <= most && span / start > kPi) ++start;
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
