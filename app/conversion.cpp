// The circle-solid conversion: fans of triangle solids for circle solids,
// bands of quadrilateral solids for ring solids, then the answer in the
// model's output buffer.
#include "app/Conversion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "drawing/JwwGaibu.h"
#include "util/MyFunc.h"
#include "util/trigonometry.h"

namespace {

constexpr int64_t kMaxEntries = std::numeric_limits<int32_t>::max();
int64_t entityLimit = kMaxEntries;  // lowered by tests only
// Progress is reported once per this many source solids, so that the loops
// pay for a callback only rarely.
constexpr int64_t kProgressEvery = 4096;

struct Point {
  double x = 0;
  double y = 0;
};

Point RimPoint(double cx, double cy, double r, double he, double ka, double t) {
  Point p;
  EllipsePoint(p.x, p.y, cx, cy, r, he, ka, t);
  return p;
}

// The sine and cosine of an angle (PortableSinCos).
struct SineCosine {
  double sine = 0;
  double cosine = 1;
};
SineCosine SineCosineOf(double angle) {
  SineCosine s;
  PortableSinCos(angle, s.sine, s.cosine);
  return s;
}

// RimPoint from the sine and cosine of the tilt and of the parameter, the
// same bits: a fan works out its tilt's once, a band its parameter's once
// for both curves.
Point RimPointFrom(double cx, double cy, double r, double he, const SineCosine& tilt,
                   const SineCosine& at) {
  Point p;
  EllipsePointFrom(p.x, p.y, cx, cy, r, he, tilt.sine, tilt.cosine, at.sine, at.cosine);
  return p;
}

// Reports progress every kProgressEvery solids and at the end of a loop.
class ProgressReporter {
 public:
  ProgressReporter(const ProgressCallback& callback, int64_t total)
      : callback_(callback), total_(total) {}
  void Step(int64_t done) {
    if (callback_ && done % kProgressEvery == 0) callback_(done, total_);
  }
  void Finish(int64_t done) {
    if (callback_) callback_(done, total_);
  }

 private:
  const ProgressCallback& callback_;
  int64_t total_;
};

// How many pieces each fan or band gets, and where each one's pieces start
// in the run of new solids. Two kinds, so that the fixed count keeps its
// arithmetic and pays nothing per solid for the other.
//
// Every solid the same number of pieces.
struct EqualDivisions {
  int32_t divisions = 0;
  size_t Total(size_t solids) const { return solids * static_cast<size_t>(divisions); }
  int32_t Of(size_t /*solid*/) const { return divisions; }
  size_t Start(size_t solid) const { return solid * static_cast<size_t>(divisions); }
  /// The solid piece i belongs to, and its place among that solid's pieces.
  std::pair<size_t, int32_t> Locate(size_t i, size_t /*last*/) const {
    return {i / static_cast<size_t>(divisions),
            static_cast<int32_t>(i % static_cast<size_t>(divisions))};
  }
};

// Each solid its own number: starts[s] is where the pieces of solid s start,
// and the last element the total (4 bytes a solid; the run never exceeds the
// 32-bit indexes).
struct ListedDivisions {
  std::shared_ptr<const std::vector<uint32_t>> starts;
  size_t Total(size_t /*solids*/) const { return starts->back(); }
  int32_t Of(size_t solid) const {
    return static_cast<int32_t>((*starts)[solid + 1] - (*starts)[solid]);
  }
  size_t Start(size_t solid) const { return (*starts)[solid]; }
  /// As EqualDivisions::Locate; `last`, the solid located before, answers a
  /// reading in rising order without a search.
  std::pair<size_t, int32_t> Locate(size_t i, size_t last) const {
    const std::vector<uint32_t>& v = *starts;
    for (size_t s = last; s < last + 2 && s + 1 < v.size(); ++s) {
      if (v[s] <= i && i < v[s + 1]) return {s, static_cast<int32_t>(i - v[s])};
    }
    const auto s = static_cast<size_t>(std::upper_bound(v.begin(), v.end(), i) - v.begin()) - 1;
    return {s, static_cast<int32_t>(i - v[s])};
  }
};

// Where a fan's triangles meet: the centre of a full circle or a sector, the
// midpoint of a segment's chord (from the rim point at the start, `start`, to
// the end point at sa + da exactly), the corner of the tangents at both ends
// of an outside-of-circle solid.
Point FanApex(const TJwwEntSldC& c, const Point& start) {
  if (c.fl == 5) {
    const Point e = RimPoint(c.cx, c.cy, c.cr, c.he, c.ka, c.sa + c.da);
    return Point{(start.x + e.x) / 2, (start.y + e.y) / 2};
  }
  Point apex{c.cx, c.cy};
  if (c.fl == -1) TangentCorner(apex.x, apex.y, c.cx, c.cy, c.cr, c.he, c.ka, c.sa, c.da);
  return apex;
}

// One fan's triangles, made in order. Triangle k runs from rim point k to rim
// point k + 1 and on to the apex; the rim's parameter is accumulated by
// repeated addition from the start angle, and every rim point is computed
// once. The fans of the answer are read from one, and so are those whose
// pieces are counted one by one: the same bits.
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
    const Point q = Rim();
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
  Point Rim() const {
    return RimPointFrom(c_->cx, c_->cy, c_->cr, c_->he, tilt_, SineCosineOf(t_));
  }

  const TJwwEntSldC* c_ = nullptr;
  int32_t k_ = 0;
  double t_ = 0;
  double step_ = 0;
  SineCosine tilt_;
  Point p_;  // where the next triangle starts
  Point apex_;
};

// One band's quadrilaterals, made in order, as FanCursor makes a fan's.
// Quadrilateral k runs from the outer rim point k to the inner one, on to
// inner and outer rim point k + 1; both curves share each parameter.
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
    const Point qo = Outer(turn);
    const Point qi = Inner(turn);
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
  Point Outer(const SineCosine& turn) const {
    return RimPointFrom(r_->cx, r_->cy, r_->cr, r_->he, tilt_, turn);
  }
  Point Inner(const SineCosine& turn) const {
    return RimPointFrom(r_->cx, r_->cy, r_->ri, hi_, tilt_, turn);
  }

  const TJwwEntSldD* r_ = nullptr;
  int32_t k_ = 0;
  double hi_ = 0;
  double t_ = 0;
  double step_ = 0;
  SineCosine tilt_;
  Point po_;  // where the next quadrilateral starts, outside
  Point pi_;  // and inside
};

// The fans of circle solids, as many triangles each as `Divisions` gives it,
// made from the solids as they are read.
template <class Divisions>
class FanMaker final : public RecordMaker<TJwwEntSld3> {
 public:
  using Solids = Records<TJwwEntSldC>;
  /// `chosen` names the solids that make fans, in rising order; empty when all do.
  FanMaker(std::shared_ptr<const Solids> solids, std::shared_ptr<const std::vector<int32_t>> chosen,
           Divisions divisions)
      : solids_(std::move(solids)), chosen_(std::move(chosen)), div_(std::move(divisions)) {}
  size_t Count() const override {
    return div_.Total(chosen_->empty() ? solids_->size() : chosen_->size());
  }

  TJwwEntSld3 Make(size_t i) const override {
    const auto [fan, k] = div_.Locate(i, fan_);
    if (fan != fan_ || k < at_.Done()) {
      fan_ = fan;
      at_.Begin(Solid(fan), div_.Of(fan));
    }
    // Read out of order: the points before are needed for the bits.
    while (at_.Done() < k) at_.Skip();
    return at_.Next();
  }

 private:
  const TJwwEntSldC& Solid(size_t fan) const {
    return (*solids_)[chosen_->empty() ? fan : static_cast<size_t>((*chosen_)[fan])];
  }

  std::shared_ptr<const Solids> solids_;                // the circle solids as converted
  std::shared_ptr<const std::vector<int32_t>> chosen_;  // which of them make fans; empty: all
  Divisions div_;
  mutable size_t fan_ = static_cast<size_t>(-1);  // the fan `at_` reads
  mutable FanCursor at_;
};

// The bands of ring solids ("so" rings, then "sg" rings), as many
// quadrilaterals each as `Divisions` gives it, made from the rings as they
// are read.
template <class Divisions>
class BandMaker final : public RecordMaker<TJwwEntSld4> {
 public:
  BandMaker(Records<TJwwEntSldD> ringsO, Records<TJwwEntSldD> ringsG, Divisions divisions)
      : ringsO_(std::move(ringsO)), ringsG_(std::move(ringsG)), div_(std::move(divisions)) {}
  size_t Count() const override { return div_.Total(ringsO_.size() + ringsG_.size()); }

  TJwwEntSld4 Make(size_t i) const override {
    const auto [band, k] = div_.Locate(i, band_);
    if (band != band_ || k < at_.Done()) {
      band_ = band;
      at_.Begin(Ring(band), band >= ringsO_.size(), div_.Of(band));
    }
    while (at_.Done() < k) at_.Skip();
    return at_.Next();
  }

 private:
  const TJwwEntSldD& Ring(size_t band) const {
    return band < ringsO_.size() ? ringsO_[band] : ringsG_[band - ringsO_.size()];
  }

  Records<TJwwEntSldD> ringsO_;
  Records<TJwwEntSldD> ringsG_;
  Divisions div_;
  mutable size_t band_ = static_cast<size_t>(-1);  // the band `at_` reads
  mutable BandCursor at_;
};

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
  const Point apex = FanApex(c, RimPointFrom(c.cx, c.cy, c.cr, c.he, tilt, SineCosineOf(c.sa)));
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

// The solids of one fan or band as the answer holds them.
struct WrittenPieces {
  int64_t triangles = 0;
  int64_t quadrilaterals = 0;
  bool None() const { return triangles == 0 && quadrilaterals == 0; }
};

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

// A chosen solid's divisions, and what the answer holds of its fan or band:
// when nothing, the solid is kept as it was.
struct WeighedSolid {
  SolidDivisions divisions;
  WrittenPieces written;
  bool Kept() const { return written.None(); }
};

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

// What the circle-solid step made: the fans of the chosen solids, in the
// order of EntSldC, from triangle `base3` of EntSld3 on.
template <class Divisions>
struct Fans {
  std::shared_ptr<const Records<TJwwEntSldC>> solids;  // as they were converted
  std::shared_ptr<const std::vector<int32_t>> chosen;  // those that make fans, rising; empty: all
  Divisions divisions;                                 // of the fans, by fan number
  int64_t base3 = 0;
  int64_t made = 0;  // triangles in the model; the answer drops those with no area
};

// What the ring-solid step made: the bands of the "so" rings, then those of
// the "sg" rings, from quadrilateral `base4` of EntSld4 on.
template <class Divisions>
struct Bands {
  Divisions divisions;  // of the bands, by band number
  int64_t base4 = 0;
  int64_t ringsO = 0;  // "so" rings that make bands, whose bands come first
  int64_t ringsG = 0;
  int64_t made = 0;  // quadrilaterals in the model; the answer may write some as triangles
};

// The chosen solids that are left as they were, because not one piece of
// their fan or band would be written: their entries stay, and the answer
// gives them back unchanged. Places as read, each list rising; all empty as
// a rule.
struct KeptSolids {
  std::vector<int32_t> circles;  // in EntSldC
  std::vector<int32_t> ringsO;   // in EntSldO
  std::vector<int32_t> ringsG;   // in EntSldG
  static bool Holds(const std::vector<int32_t>& kept, int64_t no) {
    return !kept.empty() && std::binary_search(kept.begin(), kept.end(), no);
  }
};

// The fan number of circle solid `no`: its place among the chosen solids
// (`chosen` empty: all are chosen).
int64_t FanOf(const std::vector<int32_t>& chosen, int32_t no) {
  return chosen.empty() ? no : std::lower_bound(chosen.begin(), chosen.end(), no) - chosen.begin();
}

// The order list after the conversion: every entry as it was sent, in its
// place; the entry of a converted solid is withdrawn (kind 0) and followed at
// once by the entries of its fan or band, so that each new solid is written
// where its solid was and the host paints everything in the order it had.
// Made as it is read, from the entries as they were and the positions of the
// converted ones: one number per converted solid, whatever the divisions, and
// with divisions of their own one more (`places`: the new entries before each
// converted solid's, by its place among the converted ones).
template <class Divisions>
class SelectionOrder final : public RecordMaker<TJwwEntNo> {
 public:
  SelectionOrder(Records<TJwwEntNo> entries, std::vector<int32_t> converted, Divisions places,
                 Fans<Divisions> fans, Bands<Divisions> bands)
      : entries_(std::move(entries)),
        converted_(std::move(converted)),
        places_(std::move(places)),
        fans_(std::move(fans)),
        bands_(std::move(bands)) {}
  size_t Count() const override { return entries_.size() + places_.Total(converted_.size()); }

  TJwwEntNo Make(size_t i) const override {
    const size_t m = ConvertedUpTo(i);
    if (m > 0) {
      const size_t offset = i - Start(m - 1);
      const TJwwEntNo& entry = entries_[static_cast<size_t>(converted_[m - 1])];
      if (offset == 0) return TJwwEntNo{kKindRemoved, entry.no};
      if (offset <= static_cast<size_t>(places_.Of(m - 1))) {
        return NewSolid(m - 1, entry, offset - 1);
      }
    }
    return entries_[i - places_.Start(m)];
  }

 private:
  // Where the withdrawn entry of converted solid m stands in the new list.
  size_t Start(size_t m) const { return static_cast<size_t>(converted_[m]) + places_.Start(m); }
  // How many converted solids have their withdrawn entry at or before i. The
  // writer reads in rising order, which the cursor answers without a search.
  size_t ConvertedUpTo(size_t i) const {
    const size_t n = converted_.size();
    size_t m = at_.converted;
    const auto fits = [&](size_t c) {
      return (c == 0 || Start(c - 1) <= i) && (c == n || Start(c) > i);
    };
    if (!fits(m)) {
      if (m < n && fits(m + 1)) {
        ++m;
      } else {
        size_t low = 0, high = n;  // the first c with Start(c) > i
        while (low < high) {
          const size_t mid = low + (high - low) / 2;
          if (Start(mid) <= i) {
            low = mid + 1;
          } else {
            high = mid;
          }
        }
        m = low;
      }
      at_.converted = m;
    }
    return m;
  }
  // Entry k of the fan or band that replaces converted solid m.
  TJwwEntNo NewSolid(size_t m, const TJwwEntNo& entry, size_t k) const {
    if (at_.solid != m) {
      at_.solid = m;
      if (entry.yn == kKindSolidC) {
        const auto fan = static_cast<size_t>(FanOf(*fans_.chosen, entry.no));
        at_.first = TJwwEntNo{
            kKindSolid3,
            static_cast<int32_t>(fans_.base3 + static_cast<int64_t>(fans_.divisions.Start(fan)))};
      } else {
        const auto band =
            static_cast<size_t>(entry.yn == kKindSolidO ? entry.no : bands_.ringsO + entry.no);
        at_.first = TJwwEntNo{
            kKindSolid4, static_cast<int32_t>(bands_.base4 +
                                              static_cast<int64_t>(bands_.divisions.Start(band)))};
      }
    }
    return TJwwEntNo{at_.first.yn, at_.first.no + static_cast<int32_t>(k)};
  }

  struct Cursor {
    size_t converted = 0;                    // ConvertedUpTo of the last read
    size_t solid = static_cast<size_t>(-1);  // the converted solid `first` belongs to
    TJwwEntNo first;                         // the entry of its first new solid
  };
  Records<TJwwEntNo> entries_;      // as they were sent, converted ones included
  std::vector<int32_t> converted_;  // positions of the converted solids' entries
  Divisions places_;
  Fans<Divisions> fans_;
  Bands<Divisions> bands_;
  mutable Cursor at_;
};

// Appends the fans of the chosen circle solids to EntSld3, but for the
// `kept` ones (their entries are placed by PlaceNewSolids). `divisions` gives
// each fan its pieces, by fan number.
template <class Divisions>
Fans<Divisions> ConvertCircleSolids(TJGdata& jg, const ConversionChoices& choices,
                                    Divisions divisions, const std::vector<int32_t>& kept,
                                    ProgressReporter& progress, int64_t& solidsDone) {
  Fans<Divisions> fans;
  fans.base3 = jg.EntSld3N();
  const int64_t circleCount = jg.EntSldCN();

  // The fans are made from the solids themselves, which EntSldC goes on
  // showing unchanged.
  fans.solids = jg.EntSldC.Share();
  const auto& solids = *fans.solids;
  int64_t chosenCount = 0;
  for (int64_t i = 0; i < circleCount; ++i) {
    progress.Step(solidsDone++);
    chosenCount += IsCircleSolidChosen(solids[static_cast<size_t>(i)], choices) ? 1 : 0;
  }
  chosenCount -= static_cast<int64_t>(kept.size());  // every kept solid is a chosen one
  // Which solids make fans needs saying only when not all of them do.
  auto chosen = std::make_shared<std::vector<int32_t>>();
  if (chosenCount < circleCount) {
    chosen->reserve(static_cast<size_t>(chosenCount));
    auto nextKept = kept.begin();
    for (int64_t i = 0; i < circleCount; ++i) {
      if (nextKept != kept.end() && *nextKept == i) {
        ++nextKept;
      } else if (IsCircleSolidChosen(solids[static_cast<size_t>(i)], choices)) {
        chosen->push_back(static_cast<int32_t>(i));
      }
    }
  }
  fans.chosen = std::move(chosen);
  fans.divisions = std::move(divisions);
  fans.made = static_cast<int64_t>(fans.divisions.Total(static_cast<size_t>(chosenCount)));
  if (fans.made > 0) {
    jg.EntSld3.Append(
        std::make_unique<FanMaker<Divisions>>(fans.solids, fans.chosen, fans.divisions));
  }
  progress.Finish(solidsDone);
  return fans;
}

// Takes the rings out of `rings` but for the `kept` ones, which stay there
// in their order.
Records<TJwwEntSldD> TakeRings(Records<TJwwEntSldD>& rings, const std::vector<int32_t>& kept) {
  Records<TJwwEntSldD> taken;
  if (kept.empty()) {
    taken.swap(rings);
    return taken;
  }
  Records<TJwwEntSldD> left;
  taken.reserve(rings.size() - kept.size());
  left.reserve(kept.size());
  auto nextKept = kept.begin();
  for (size_t i = 0; i < rings.size(); ++i) {
    if (nextKept != kept.end() && *nextKept == static_cast<int64_t>(i)) {
      left.push_back(rings[i]);
      ++nextKept;
    } else {
      taken.push_back(rings[i]);
    }
  }
  rings.swap(left);
  return taken;
}

// Appends the bands of the ring solids to EntSld4 and leaves in the ring
// arrays only the `kept` ones (the entries of the others are withdrawn and
// replaced by PlaceNewSolids).
template <class Divisions>
Bands<Divisions> ConvertRingSolids(TJGdata& jg, Divisions divisions, const KeptSolids& kept,
                                   ProgressReporter& progress, int64_t& solidsDone) {
  Bands<Divisions> bands;
  bands.base4 = jg.EntSld4N();
  const int64_t solids = int64_t{jg.EntSldON()} + jg.EntSldGN();
  Records<TJwwEntSldD> ringsO = TakeRings(jg.EntSldO, kept.ringsO);
  Records<TJwwEntSldD> ringsG = TakeRings(jg.EntSldG, kept.ringsG);
  bands.ringsO = static_cast<int64_t>(ringsO.size());
  bands.ringsG = static_cast<int64_t>(ringsG.size());
  bands.divisions = std::move(divisions);
  bands.made =
      static_cast<int64_t>(bands.divisions.Total(static_cast<size_t>(bands.ringsO + bands.ringsG)));
  auto maker =
      std::make_unique<BandMaker<Divisions>>(std::move(ringsO), std::move(ringsG), bands.divisions);
  if (bands.made > 0) jg.EntSld4.Append(std::move(maker));
  solidsDone += solids;
  progress.Finish(solidsDone);
  return bands;
}

// Withdraws the entries of the converted solids and puts the entries of
// their fans and bands right after them. The entries of the `kept` solids
// stay; with rings converted, only the kept rings are left in the ring
// arrays, so every other ring entry is withdrawn and a kept ring's is
// numbered by its place among them. With equal divisions the new entries
// before a converted solid's are counted from its place; with divisions of
// their own they are listed here.
template <class Divisions>
void PlaceNewSolids(TJGdata& jg, const ConversionChoices& choices, Divisions places, bool circles,
                    bool rings, const KeptSolids& kept, Fans<Divisions> fans,
                    Bands<Divisions> bands) {
  constexpr bool kListed = std::is_same_v<Divisions, ListedDivisions>;
  Records<TJwwEntNo> entries = jg.EntNo.TakeAll();
  std::vector<int32_t> converted;
  std::vector<uint32_t> before;
  if constexpr (kListed) before.push_back(0);
  const auto circleCount = static_cast<int64_t>(fans.solids ? fans.solids->size() : 0);
  for (size_t j = 0; j < entries.size(); ++j) {
    TJwwEntNo& entry = entries[j];
    bool replaced = false;
    if (entry.yn == kKindSolidC) {
      replaced = circles && entry.no >= 0 && entry.no < circleCount &&
                 IsCircleSolidChosen((*fans.solids)[static_cast<size_t>(entry.no)], choices) &&
                 !KeptSolids::Holds(kept.circles, entry.no);
      if constexpr (kListed) {
        if (replaced) {
          const auto fan = static_cast<size_t>(FanOf(*fans.chosen, entry.no));
          before.push_back(before.back() + static_cast<uint32_t>(fans.divisions.Of(fan)));
        }
      }
    } else if (rings && (entry.yn == kKindSolidO || entry.yn == kKindSolidG)) {
      const std::vector<int32_t>& keptOfKind = entry.yn == kKindSolidO ? kept.ringsO : kept.ringsG;
      const int64_t count = (entry.yn == kKindSolidO ? bands.ringsO : bands.ringsG) +
                            static_cast<int64_t>(keptOfKind.size());
      if (entry.no < 0 || entry.no >= count) {
        entry.yn = kKindRemoved;
      } else if (keptOfKind.empty()) {
        replaced = true;
      } else {
        // Numbered among the rings that make bands, or among the kept ones.
        const auto at = std::lower_bound(keptOfKind.begin(), keptOfKind.end(), entry.no);
        const auto keptBefore = static_cast<int32_t>(at - keptOfKind.begin());
        replaced = at == keptOfKind.end() || *at != entry.no;
        entry.no = replaced ? entry.no - keptBefore : keptBefore;
      }
      if constexpr (kListed) {
        if (replaced) {
          const auto band =
              static_cast<size_t>(entry.yn == kKindSolidO ? entry.no : bands.ringsO + entry.no);
          before.push_back(before.back() + static_cast<uint32_t>(bands.divisions.Of(band)));
        }
      }
    }
    if (replaced) converted.push_back(static_cast<int32_t>(j));
  }
  converted.shrink_to_fit();
  if constexpr (kListed) {
    before.shrink_to_fit();
    places.starts = std::make_shared<const std::vector<uint32_t>>(std::move(before));
  }
  jg.EntNo.Append(std::make_unique<SelectionOrder<Divisions>>(
      std::move(entries), std::move(converted), std::move(places), std::move(fans),
      std::move(bands)));
}

// The pieces of every fan and band when each solid gets its own number:
// where each one starts in its run, and how many new solids that makes (no
// longer listed once that exceeds the 32-bit indexes, which the caller
// refuses).
struct PlannedDivisions {
  std::shared_ptr<std::vector<uint32_t>> starts = std::make_shared<std::vector<uint32_t>>(1, 0);
  int64_t total = 0;
};

// Lists the pieces `divisionsOf` gives each of `solids` after those of
// `plan`; solids given none make no fan or band.
template <class Solids, class DivisionsOf>
void PlanDivisions(PlannedDivisions& plan, const Solids& solids, const DivisionsOf& divisionsOf,
                   ProgressReporter& progress, int64_t& solidsDone, int64_t& missedTolerance) {
  std::vector<uint32_t>& starts = *plan.starts;
  starts.reserve(starts.size() + solids.size());
  for (const auto& solid : solids) {
    progress.Step(solidsDone++);
    const SolidDivisions d = divisionsOf(solid);
    const int32_t pieces = d.divisions;
    missedTolerance += d.missesTolerance ? 1 : 0;
    if (pieces == 0 || plan.total > kMaxEntries) continue;
    plan.total += pieces;
    if (plan.total <= kMaxEntries) starts.push_back(static_cast<uint32_t>(plan.total));
  }
}

// Room for the answer, so that the output buffer is not copied from one
// allocation to the next while it grows: at least what the answer needs in
// all but unusual drawings. Pages never written cost no memory, so a
// generous bound is cheap; a short one costs one more copy, nothing else.
size_t AnswerBytesBound(const TJGdata& jg) {
  // The longest number ("-1.23456789012345E-100") and its blank; the
  // attribute lines one entity may need (layer group, layer, colour, line
  // type, width, flags, character settings).
  constexpr size_t kNumber = 24;
  constexpr size_t kAttributes = 64;
  constexpr size_t kLineEnd = 2;
  auto lines = [&](size_t count, size_t numbers) {
    return count * (kAttributes + 4 + numbers * kNumber + kLineEnd);
  };
  size_t bytes = 4096;  // "hd", "bz", the closing layer lines
  bytes += lines(jg.EntLine.size(), 4) + lines(jg.EntCirc.size(), 3) + lines(jg.EntArc.size(), 7);
  bytes += lines(jg.EntPnt.size(), 2) + lines(jg.EntMark.size(), 5);
  bytes += lines(jg.EntSld2.size(), 4) + lines(jg.EntSld3.size(), 6) + lines(jg.EntSld4.size(), 8);
  bytes += lines(jg.EntSldC.size(), 8) + lines(jg.EntSldE.size(), 8);
  bytes += lines(jg.EntSldO.size(), 8) + lines(jg.EntSldG.size(), 8);
  // A UTF-16 unit of a text or font takes at most three bytes.
  for (const TJwwEntText& t : jg.EntText) {
    bytes += lines(1, 4) + 3 * (t.st.size() + t.fo.size());
  }
  for (const TJwwEntDim& d : jg.EntDim) {
    bytes += 3 * kLineEnd + lines(2, 4) + 3 * (d.txt.st.size() + d.txt.fo.size()) + kNumber;
  }
  return bytes;
}

void Report(const StatusCallback& status, std::u16string_view text) {
  if (status) status(text);
}

ConversionResult& OutOfMemory(TJGdata& jg, ConversionResult& result) {
  jg.StopJwwGaibu();
  result.ok = false;
  result.error = "not enough memory for the converted drawing";
  return result;
}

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

void SetEntityLimitForTesting(int64_t limit) {
  entityLimit = limit > 0 && limit < kMaxEntries ? limit : kMaxEntries;
}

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

double RingInnerFlattening(const TJwwEntSldD& ring, bool sgKind) {
  // An inner radius of 0 leaves the band formula without a divisor; the
  // inner curve is then a point anyway, so any finite flattening will do.
  if (!sgKind || ring.ri == 0) return ring.he;
  const double hi = (ring.cr * ring.he - ring.cr) / ring.ri + 1;
  return hi <= 1e-10 ? ring.he : hi;
}

namespace {

bool Refused(const TJGdata& jg, int64_t circleSlots, int64_t ringSlots, ConversionResult& result) {
  if (int64_t{jg.EntN()} + circleSlots + ringSlots > entityLimit ||
      int64_t{jg.EntSld3N()} + circleSlots > entityLimit ||
      int64_t{jg.EntSld4N()} + ringSlots > entityLimit) {
    result.error = "the drawing would hold more than " + std::to_string(entityLimit) +
                   " entities after the conversion";
    return true;
  }
  return false;
}

// Adds what the answer holds of one chosen solid (number `no` of its array)
// to `result`, or lists it among `kept` when it holds nothing of it. Returns
// the divisions the solid's fan or band gets: none when it is kept.
SolidDivisions Tally(const WeighedSolid& solid, int32_t no, std::vector<int32_t>& kept,
                     ConversionResult& result) {
  if (solid.Kept()) {
    kept.push_back(no);
    ++result.kept;
    return SolidDivisions{};
  }
  result.triangles += solid.written.triangles;
  result.quadrilaterals += solid.written.quadrilaterals;
  return solid.divisions;
}

template <class Divisions>
void ConvertAll(TJGdata& jg, const ConversionChoices& choices, bool circles, bool rings,
                const KeptSolids& kept, Divisions fanDivisions, Divisions bandDivisions,
                Divisions places, const StatusCallback& status, ProgressReporter& reporter,
                int64_t& solidsDone) {
  Report(status, kStatusCircleSolids);
  Fans<Divisions> fans;
  if (circles) {
    fans = ConvertCircleSolids(jg, choices, std::move(fanDivisions), kept.circles, reporter,
                               solidsDone);
  }

  Report(status, kStatusRingSolids);
  Bands<Divisions> bands;
  if (rings) bands = ConvertRingSolids(jg, std::move(bandDivisions), kept, reporter, solidsDone);

  if (circles || rings) {
    PlaceNewSolids(jg, choices, std::move(places), circles, rings, kept, std::move(fans),
                   std::move(bands));
  }
}

}  // namespace

ConversionResult ConvertSolidsInModel(TJGdata& jg, const ConversionChoices& choices,
                                      const StatusCallback& status,
                                      const ProgressCallback& progress) {
  ConversionResult result;
  const int32_t sep = ClampDivisions(choices.divisions);
  const bool circles =
      choices.fullCircles || choices.sectors || choices.segments || choices.outsideCircles;
  const bool rings = choices.rings;

  // Sizes in 64 bits: the order list and both solid arrays are indexed by
  // 32-bit numbers, so a result beyond that is refused before anything changes.
  if (!choices.byTolerance) {
    const int64_t circleSlots = circles ? int64_t{jg.EntSldCN()} * sep : 0;
    const int64_t ringSlots = rings ? (int64_t{jg.EntSldON()} + jg.EntSldGN()) * sep : 0;
    if (Refused(jg, circleSlots, ringSlots, result)) {
      jg.StopJwwGaibu();
      return result;
    }
  }

  try {
    const int64_t solids =
        (circles ? jg.EntSldCN() : 0) + (rings ? int64_t{jg.EntSldON()} + jg.EntSldGN() : 0);
    int64_t solidsDone = 0;
    // What the answer will hold of each chosen solid, and which ones it
    // keeps as they were, counted solid by solid as CountNewSolids does.
    KeptSolids kept;
    int32_t no = 0;  // of the solid being weighed, in its array
    const auto circleSolid = [&](const TJwwEntSldC& solid) {
      const int32_t i = no++;
      if (!IsCircleSolidChosen(solid, choices)) return SolidDivisions{};
      return Tally(WeighCircleSolid(jg, solid, choices), i, kept.circles, result);
    };
    const auto ringSolid = [&](const TJwwEntSldD& ring, bool sgKind) {
      const int32_t i = no++;
      return Tally(WeighRingSolid(jg, ring, sgKind, choices), i, sgKind ? kept.ringsG : kept.ringsO,
                   result);
    };
    if (!choices.byTolerance) {
      ProgressReporter reporter(progress, solids);
      if (circles) {
        for (const TJwwEntSldC& solid : jg.EntSldC) circleSolid(solid);
      }
      if (rings) {
        for (const bool sgKind : {false, true}) {
          no = 0;
          for (const TJwwEntSldD& ring : sgKind ? jg.EntSldG : jg.EntSldO) ringSolid(ring, sgKind);
        }
      }
      const EqualDivisions equal{sep};
      ConvertAll(jg, choices, circles, rings, kept, equal, equal, equal, status, reporter,
                 solidsDone);
    } else {
      // Each solid's divisions are worked out first, the solids read twice.
      ProgressReporter reporter(progress, 2 * solids);
      PlannedDivisions fanPlan, bandPlan;
      if (circles) {
        PlanDivisions(fanPlan, jg.EntSldC, circleSolid, reporter, solidsDone,
                      result.missedTolerance);
      }
      if (rings) {
        for (const bool sgKind : {false, true}) {
          no = 0;
          PlanDivisions(
              bandPlan, sgKind ? jg.EntSldG : jg.EntSldO,
              [&](const TJwwEntSldD& ring) { return ringSolid(ring, sgKind); }, reporter,
              solidsDone, result.missedTolerance);
        }
      }
      if (Refused(jg, fanPlan.total, bandPlan.total, result)) {
        jg.StopJwwGaibu();
        return result;
      }
      reporter.Finish(solidsDone);
      ConvertAll(jg, choices, circles, rings, kept, ListedDivisions{std::move(fanPlan.starts)},
                 ListedDivisions{std::move(bandPlan.starts)}, ListedDivisions{}, status, reporter,
                 solidsDone);
    }
  } catch (const std::bad_alloc&) {
    return OutOfMemory(jg, result);
  } catch (const std::length_error&) {
    return OutOfMemory(jg, result);
  }
  result.ok = true;
  return result;
}

bool BuildAnswer(TJGdata& jg, ConversionResult& result) {
  try {
    jg.EscapeStopped = false;
    jg.SendMem(u"hd");
    jg.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
  } catch (const std::bad_alloc&) {
    OutOfMemory(jg, result);
  } catch (const std::length_error&) {
    OutOfMemory(jg, result);
  }
  // Given up on Escape, the buffer holds at most the closing layer lines: an
  // answer of those would still replace the host's file, and the user meant
  // to cancel.
  if (result.ok && jg.EscapeStopped) {
    jg.StopJwwGaibu();
    result.ok = false;
    result.interrupted = true;
    result.error = "interrupted: Escape was held while the answer was written";
  }
  return result.ok;
}

ConversionResult ConvertSolids(TJGdata& jg, const ConversionChoices& choices,
                               const StatusCallback& status, const ProgressCallback& progress) {
  ConversionResult result = ConvertSolidsInModel(jg, choices, status, progress);
  if (!result.ok) return result;
  try {
    jg.t_Mem.reserve(jg.t_Mem.size() + AnswerBytesBound(jg));
    AdviseLargeBlock(jg.t_Mem.data(), jg.t_Mem.capacity());
  } catch (const std::bad_alloc&) {
    // Only the room is missing, not the memory for the answer itself.
  }
  if (BuildAnswer(jg, result)) Report(status, kStatusWriting);
  return result;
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
