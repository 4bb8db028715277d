// Fuzz target of the division planning of the tolerance mode: one circle or
// ring solid, a scale and a tolerance, read as text
//   kind bz r he ka sa da ri scale tolerance most
// (kind 0..3 a circle solid of shape 100, 0, 5, -1, 4 an "so" ring, 5 an "sg"
// ring; bz 1 when the drawing holds paper sizes; missing numbers read as 0,
// "nan" and "inf" as such). Whatever the numbers, the planning must end, give
// 3..most divisions the same way through every route, and keep its promise:
// when the tolerance is reached, the measure of both curves is within it and
// one division fewer is not; when it is not, the most miss it. The measure in
// turn must never be less than a distance of the curve from a chord found by
// sampling, nor differ between an arc and its mirror image.
#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "app/Conversion.h"
#include "drawing/JwwGaibu.h"
#include "util/MyFunc.h"

namespace {

constexpr double kPi = 3.141592653589793;

void Check(bool condition) {
  if (!condition) std::abort();
}

// The numbers of the text in order; a field that is not a number reads as 0.
class Fields {
 public:
  explicit Fields(std::string text) : text_(std::move(text)), at_(text_.c_str()) {}
  double Next() {
    char* end = nullptr;
    const double v = std::strtod(at_, &end);
    if (end == at_) {  // not a number: skip the word
      while (*at_ != '\0' && *at_ != ' ' && *at_ != '\n') ++at_;
      while (*at_ == ' ' || *at_ == '\n') ++at_;
      return 0;
    }
    at_ = end;
    return v;
  }

 private:
  std::string text_;
  const char* at_;
};

bool AllFinite(std::initializer_list<double> values) {
  for (double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// The largest distance, found by sampling with the C library's sine and
// cosine, of a point of the arc from the chord of its own piece: never more
// than the measure. Worked out on the ellipse scaled to a larger semi-axis
// of 1, so that no square underflows.
double SampledDeviation(double r, double he, double sa, double da, int32_t n) {
  const double unit = std::max(std::fabs(r), std::fabs(r * he));
  if (unit == 0) return 0;
  const double a = std::fabs(r) / unit, b = std::fabs(r * he) / unit;
  const double step = da / n;
  double worst = 0;
  for (int32_t k = 0; k < n; ++k) {
    const double t0 = sa + k * step, t1 = t0 + step;
    const double x0 = a * std::cos(t0), y0 = b * std::sin(t0);
    const double dx = a * std::cos(t1) - x0, dy = b * std::sin(t1) - y0;
    const double length2 = dx * dx + dy * dy;
    constexpr int kSamples = 8;
    for (int s = 1; s < kSamples; ++s) {
      const double t = t0 + step * s / kSamples;
      const double px = a * std::cos(t) - x0, py = b * std::sin(t) - y0;
      double f = length2 > 0 ? (px * dx + py * dy) / length2 : 0;
      f = f < 0 ? 0 : f > 1 ? 1 : f;
      worst = std::max(worst, std::hypot(px - f * dx, py - f * dy));
    }
  }
  return worst * unit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool cLocale = std::setlocale(LC_ALL, "C") != nullptr;
  Check(cLocale);
  if (size > 512) return 0;
  Fields fields(std::string(reinterpret_cast<const char*>(data), size));
  const double kindNumber = fields.Next();
  const int kind =
      std::isfinite(kindNumber) ? static_cast<int>(std::fabs(std::fmod(kindNumber, 6))) : 0;
  const bool bz = fields.Next() != 0;
  const double r = fields.Next(), he = fields.Next(), ka = fields.Next();
  const double sa = fields.Next(), da = fields.Next(), ri = fields.Next();
  const double scale = fields.Next(), tolerance = fields.Next();
  const double mostNumber = fields.Next();
  const int32_t most = std::isfinite(mostNumber) && std::fabs(mostNumber) < 1e9
                           ? static_cast<int32_t>(mostNumber)
                           : 999;

  TJGdata jg;
  jg.Zusun = bz;
  jg.LGrpScale[0] = scale;
  ConversionChoices choices;
  choices.byTolerance = true;
  choices.tolerance = tolerance;
  choices.divisions = most;
  const int32_t mostDivisions = std::clamp(most, 3, 999);

  const bool ring = kind >= 4;
  const bool sgKind = kind == 5;
  TJwwEntSldD ringSolid;
  ringSolid.cr = r, ringSolid.he = he, ringSolid.ka = ka, ringSolid.sa = sa, ringSolid.da = da;
  ringSolid.ri = ri;
  const double r2 = ring ? ri : 0;
  const double he2 = ring ? RingInnerFlattening(ringSolid, sgKind) : 1;
  SolidDivisions divisions;
  if (ring) {
    divisions = RingSolidDivisions(jg, ringSolid, sgKind, choices);
  } else {
    constexpr int32_t kShapes[] = {100, 0, 5, -1};
    TJwwEntSldC solid;
    solid.cr = r, solid.he = he, solid.ka = ka, solid.sa = sa, solid.da = da;
    solid.fl = kShapes[kind];
    divisions = CircleSolidDivisions(jg, solid, choices);
  }
  const int32_t n = divisions.divisions;
  Check(n >= 3 && n <= mostDivisions);

  // The same answer from the planning itself, with the tolerance in drawing
  // units: the scale of the layer group, none with bz.
  const double inDrawing = ToleranceInDrawing(jg, 0, tolerance);
  const bool scaled = !bz && scale > 0 && std::isfinite(scale);
  Check(inDrawing == (scaled ? tolerance * scale : tolerance) ||
        (std::isnan(inDrawing) && std::isnan(tolerance)));
  bool reached = false;
  Check(n == FewestChordDivisions(inDrawing, sa, da, r, he, r2, he2, most, reached));
  Check(reached == !divisions.missesTolerance);

  const bool sized = AllFinite({r, he, sa, da, r2, he2, r * he, r2 * he2});
  const auto measure = [&](int32_t pieces) {
    return std::max(ChordDeviation(r, he, sa, da, pieces), ChordDeviation(r2, he2, sa, da, pieces));
  };
  if (reached) {
    Check(sized && inDrawing > 0);
    Check(std::fabs(da) / n < kPi);
    Check(measure(n) <= inDrawing);
    if (n > 3) Check(std::fabs(da) / (n - 1) >= kPi || measure(n - 1) > inDrawing);
  } else {
    Check(n == mostDivisions);
    if (sized && inDrawing > 0) Check(std::fabs(da) / n >= kPi || measure(n) > inDrawing);
  }

  if (!sized) {
    Check(std::isinf(measure(n)));
    return 0;
  }
  // The measure of the arc against its mirror image and its reverse, and
  // against points of the curve; with the C library's sines only for angles
  // whose reduction the measure's own matches to far below the rounding.
  const double unit = std::max(std::fabs(r), std::fabs(r * he));
  const double deviation = ChordDeviation(r, he, sa, da, n);
  if (std::isinf(deviation)) {
    Check(std::fabs(da) / n >= kPi);
    return 0;
  }
  Check(deviation >= 0 && deviation <= 2 * unit);
  const double slack = 1e-9 * deviation + 1e-12 * unit;
  if (std::fabs(sa) <= 1000 && std::fabs(da) <= 1000) {
    Check(std::fabs(ChordDeviation(r, he, -sa, -da, n) - deviation) <= 2 * slack);
    Check(std::fabs(ChordDeviation(r, he, sa + da, -da, n) - deviation) <= 2 * slack);
    Check(SampledDeviation(r, he, sa, da, n) <= deviation + slack);
    if (std::fabs(he) == 1) {
      const double half = std::sin(da / n / 4);
      Check(std::fabs(deviation - 2 * half * half * std::fabs(r)) <= slack);
    }
  }
  return 0;
}
