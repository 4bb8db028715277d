// The pieces a solid is divided into: the triangles of a circle solid's fan
// and the quadrilaterals of a ring solid's band, one at a time in order
// (FanCursor, BandCursor) or one alone by its place (FanTriangle,
// BandQuadrilateral), with the same bits either way.
#pragma once

#include <cstdint>

#include "drawing/Records.h"
#include "util/MyFunc.h"
#include "util/trigonometry.h"

/// A point of the plane.
struct CurvePoint {
  double x = 0;
  double y = 0;
};

/// The sine and cosine of an angle (PortableSinCos).
struct SineCosine {
  double sine = 0;
  double cosine = 1;
};
inline SineCosine SineCosineOf(double angle) {
  SineCosine s;
  PortableSinCos(angle, s.sine, s.cosine);
  return s;
}

/// The point at parameter `t` of the ellipse of centre (cx, cy), radius `r`,
/// flattening `he` and tilt `ka` (EllipsePoint).
inline CurvePoint RimPoint(double cx, double cy, double r, double he, double ka, double t) {
  CurvePoint p;
  EllipsePoint(p.x, p.y, cx, cy, r, he, ka, t);
  return p;
}

/// RimPoint from the sine and cosine of the tilt and of the parameter, the
/// same bits: a fan works out its tilt's once, a band its parameter's once
/// for both curves.
inline CurvePoint RimPointFrom(double cx, double cy, double r, double he, const SineCosine& tilt,
                               const SineCosine& at) {
  CurvePoint p;
  EllipsePointFrom(p.x, p.y, cx, cy, r, he, tilt.sine, tilt.cosine, at.sine, at.cosine);
  return p;
}

/// Where a fan's triangles meet: the centre of a full circle or a sector, the
/// midpoint of a segment's chord (from the rim point at the start, `start`, to
/// the end point at sa + da exactly), the corner of the tangents at both ends
/// of an outside-of-circle solid.
CurvePoint FanApex(const TJwwEntSldC& c, const CurvePoint& start);

/// The flattening of a ring solid's inner curve. An "so" ring keeps `he`; an
/// "sg" ring makes the band equally wide at the ends of both axes:
/// (cr * he - cr) / ri + 1, or `he` when that is <= 1e-10 or when ri is 0.
/// Example: cr 10, he 0.5, ri 8 gives 0.375.
double RingInnerFlattening(const TJwwEntSldD& ring, bool sgKind);

/// One fan's triangles, made in order. Triangle k runs from rim point k to
/// rim point k + 1 and on to the apex; the rim's parameter is accumulated by
/// repeated addition from the start angle, and every rim point is computed
/// once. The fans of the answer are read from one, and so are those whose
/// pieces are counted one by one: the same bits.
class FanCursor {
 public:
  /// Starts the fan of `c` in `divisions` triangles; `c` must stay in place
  /// while the fan is read.
  void Begin(const TJwwEntSldC& c, int32_t divisions) {
    c_ = &c;
    k_ = 0;
    step_ = c.da / divisions;
    t_ = c.sa;
    tilt_ = SineCosineOf(c.ka);
    p_ = Rim();
    apex_ = FanApex(c, p_);
  }
  /// Triangles made or passed so far.
  int32_t Done() const { return k_; }
  /// Passes the next triangle, computing only where it ends.
  void Skip() {
    t_ += step_;
    p_ = Rim();
    ++k_;
  }
  TJwwEntSld3 Next() {
    t_ += step_;
    const CurvePoint q = Rim();
    TJwwEntSld3 s;
    s.att = c_->att;
    s.Color = c_->Color;
    s.x1 = p_.x;
    s.y1 = p_.y;
    s.x2 = q.x;
    s.y2 = q.y;
    s.x3 = apex_.x;
    s.y3 = apex_.y;
    p_ = q;
    ++k_;
    return s;
  }

 private:
  CurvePoint Rim() const {
    return RimPointFrom(c_->cx, c_->cy, c_->cr, c_->he, tilt_, SineCosineOf(t_));
  }

  const TJwwEntSldC* c_ = nullptr;
  int32_t k_ = 0;
  double t_ = 0;
  double step_ = 0;
  SineCosine tilt_;
  CurvePoint p_;  // where the next triangle starts
  CurvePoint apex_;
};

/// One band's quadrilaterals, made in order, as FanCursor makes a fan's.
/// Quadrilateral k runs from the outer rim point k to the inner one, on to
/// inner and outer rim point k + 1; both curves share each parameter.
class BandCursor {
 public:
  /// Starts the band of `r` (an "sg" ring when `sgKind`) in `divisions`
  /// quadrilaterals; `r` must stay in place while the band is read.
  void Begin(const TJwwEntSldD& r, bool sgKind, int32_t divisions) {
    r_ = &r;
    k_ = 0;
    hi_ = RingInnerFlattening(r, sgKind);
    step_ = r.da / divisions;
    t_ = r.sa;
    tilt_ = SineCosineOf(r.ka);
    const SineCosine turn = SineCosineOf(t_);
    po_ = Outer(turn);
    pi_ = Inner(turn);
  }
  int32_t Done() const { return k_; }
  void Skip() {
    t_ += step_;
    const SineCosine turn = SineCosineOf(t_);
    po_ = Outer(turn);
    pi_ = Inner(turn);
    ++k_;
  }
  TJwwEntSld4 Next() {
    t_ += step_;
    const SineCosine turn = SineCosineOf(t_);
    const CurvePoint qo = Outer(turn);
    const CurvePoint qi = Inner(turn);
    TJwwEntSld4 s;
    s.att = r_->att;
    s.Color = r_->Color;
    s.x1 = po_.x;
    s.y1 = po_.y;
    s.x2 = pi_.x;
    s.y2 = pi_.y;
    s.x3 = qi.x;
    s.y3 = qi.y;
    s.x4 = qo.x;
    s.y4 = qo.y;
    po_ = qo;
    pi_ = qi;
    ++k_;
    return s;
  }

 private:
  CurvePoint Outer(const SineCosine& turn) const {
    return RimPointFrom(r_->cx, r_->cy, r_->cr, r_->he, tilt_, turn);
  }
  CurvePoint Inner(const SineCosine& turn) const {
    return RimPointFrom(r_->cx, r_->cy, r_->ri, hi_, tilt_, turn);
  }

  const TJwwEntSldD* r_ = nullptr;
  int32_t k_ = 0;
  double hi_ = 0;
  double t_ = 0;
  double step_ = 0;
  SineCosine tilt_;
  CurvePoint po_;  // where the next quadrilateral starts, outside
  CurvePoint pi_;  // and inside
};

/// Triangle i (0 <= i < divisions) of the fan of `c` in `divisions`
/// triangles, the bits FanCursor makes it with. Costs i rim points: a whole
/// fan is read with a FanCursor.
/// Example: a full circle of radius 1 at the origin in 4 divisions from
/// sa 0 has triangle 1 at (0, 1), (-1, 0), (0, 0), give or take the rounding.
TJwwEntSld3 FanTriangle(const TJwwEntSldC& c, int32_t divisions, int32_t i);

/// Quadrilateral i of the band of `r` (an "sg" ring when `sgKind`) in
/// `divisions` quadrilaterals, the bits BandCursor makes it with.
TJwwEntSld4 BandQuadrilateral(const TJwwEntSldD& r, bool sgKind, int32_t divisions, int32_t i);
