// SVG picture of a drawing model. The body is written in drawing units
// inside a group flipped by scale(1,-1), so y points up as in the drawing;
// texts are flipped back so that they read normally.
#include "app/svg.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "app/Conversion.h"
#include "drawing/JwwGaibu.h"
#include "platform/atomic_file.h"
#include "util/MyFunc.h"

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kDegree = std::numbers::pi / 180;
// Curves are drawn as polygons with this many corners per full turn.
constexpr int kCornersPerTurn = 72;

class SvgWriter {
 public:
  explicit SvgWriter(const TJGdata& jg) : jg_(jg) {}

  std::string Document() {
    for (const TJwwEntNo& entry : jg_.EntNo) DrawEntry(entry);
    return Header() + body_ + "</g>\n</svg>\n";
  }

 private:
  // ----- numbers, colours and the bounding box ------------------------------
  static void AppendNumber(std::string& out, double v) {
    char buffer[32];
    if (!std::isfinite(v)) v = 0;
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 12);
    out.append(buffer, end.ptr);
  }
  void Number(double v) { AppendNumber(body_, v); }

  void Include(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    minX_ = std::min(minX_, x);
    maxX_ = std::max(maxX_, x);
    minY_ = std::min(minY_, y);
    maxY_ = std::max(maxY_, y);
  }

  static std::string PenColor(int32_t col) { return SvgColor(TJGdata::GetColorDisp(col)); }

  template <typename Solid>
  static std::string SolidColor(const Solid& s) {
    return s.att.Col == 10 ? SvgColor(s.Color) : PenColor(s.att.Col);
  }

  // ----- path building --------------------------------------------------------
  void MoveTo(double x, double y) {
    body_ += 'M';
    LineTo(x, y, false);
  }
  void LineTo(double x, double y, bool withCommand = true) {
    if (withCommand) body_ += 'L';
    Number(x);
    body_ += ' ';
    Number(y);
    Include(x, y);
  }

  static int Corners(double span) {
    const double turns = std::abs(span) / kTwoPi;
    if (!std::isfinite(turns)) return 8;
    return std::clamp(static_cast<int>(std::ceil(turns * kCornersPerTurn)), 8, 720);
  }

  // Rim points of the ellipse (cx, cy, r, he, ka) from parameter sa over span.
  void Rim(double cx, double cy, double r, double he, double ka, double sa, double span,
           bool startWithMove) {
    const int corners = Corners(span);
    for (int k = 0; k <= corners; ++k) {
      double x = 0, y = 0;
      EllipsePoint(x, y, cx, cy, r, he, ka, sa + span * k / corners);
      if (k == 0 && startWithMove) {
        MoveTo(x, y);
      } else {
        LineTo(x, y);
      }
    }
  }

  // Strokes keep their width in pixels however the picture is scaled.
  void BeginStroke(const std::string& colour, const char* widthInPixels) {
    body_ += "<path stroke=\"" + colour + "\" fill=\"none\" stroke-width=\"";
    body_ += widthInPixels;
    body_ += "\" vector-effect=\"non-scaling-stroke\" d=\"";
  }
  void BeginStrokePath(int32_t col) { BeginStroke(PenColor(col), "1"); }
  // A light hairline on every solid's edge shows the triangles of a fan and
  // the quadrilaterals of a band, which is what the picture is for.
  void BeginFillPath(const std::string& colour, bool evenOdd = false) {
    body_ += "<path fill=\"" + colour +
             "\" stroke=\"#ffffff\" stroke-opacity=\"0.7\" stroke-width=\"0.5\" "
             "vector-effect=\"non-scaling-stroke\"";
    if (evenOdd) body_ += " fill-rule=\"evenodd\"";
    body_ += " d=\"";
  }
  void EndPath() { body_ += "\"/>\n"; }

  // ----- entities -------------------------------------------------------------
  void DrawEntry(const TJwwEntNo& entry) {
    const auto at = [](const auto& array, int32_t no) -> decltype(&array[0]) {
      return no >= 0 && static_cast<size_t>(no) < array.size() ? &array[static_cast<size_t>(no)]
                                                               : nullptr;
    };
    // The circle solids, triangles and quadrilaterals may be made as they are
    // read: copies, each array read through a Reading of this writer's own.
    const auto copy =
        [](const auto& array, auto& reading,
           int32_t no) -> std::optional<typename std::decay_t<decltype(array)>::value_type> {
      if (no < 0 || static_cast<size_t>(no) >= array.size()) return std::nullopt;
      return reading.Read(array, static_cast<size_t>(no));
    };
    switch (entry.yn) {
      case kKindLine:
        if (auto* e = at(jg_.EntLine, entry.no)) DrawLine(e->att.Col, e->x1, e->y1, e->x2, e->y2);
        break;
      case kKindCircle:
        if (auto* e = at(jg_.EntCirc, entry.no)) {
          BeginStrokePath(e->att.Col);
          Rim(e->cx, e->cy, e->cr, 1, 0, 0, kTwoPi, true);
          EndPath();
        }
        break;
      case kKindArc:
        if (auto* e = at(jg_.EntArc, entry.no)) DrawArc(*e);
        break;
      case kKindText:
        if (auto* e = at(jg_.EntText, entry.no)) DrawText(*e);
        break;
      case kKindPoint:
        if (auto* e = at(jg_.EntPnt, entry.no)) DrawDot(e->att.Col, e->px, e->py);
        break;
      case kKindMark:
        if (auto* e = at(jg_.EntMark, entry.no)) DrawDot(e->att.Col, e->px, e->py);
        break;
      case kKindDim:
        if (auto* e = at(jg_.EntDim, entry.no)) {
          DrawLine(e->lin.att.Col, e->lin.x1, e->lin.y1, e->lin.x2, e->lin.y2);
          DrawText(e->txt);
        }
        break;
      case kKindSolid2:
        if (auto* e = at(jg_.EntSld2, entry.no)) {
          BeginStroke(SolidColor(*e), "3");
          MoveTo(e->x1, e->y1);
          LineTo(e->x2, e->y2);
          EndPath();
        }
        break;
      case kKindSolid3:
        if (const auto e = copy(jg_.EntSld3, sld3Reading_, entry.no)) {
          BeginFillPath(SolidColor(*e));
          MoveTo(e->x1, e->y1);
          LineTo(e->x2, e->y2);
          LineTo(e->x3, e->y3);
          body_ += 'Z';
          EndPath();
        }
        break;
      case kKindSolid4:
        if (const auto e = copy(jg_.EntSld4, sld4Reading_, entry.no)) {
          BeginFillPath(SolidColor(*e));
          MoveTo(e->x1, e->y1);
          LineTo(e->x2, e->y2);
          LineTo(e->x3, e->y3);
          LineTo(e->x4, e->y4);
          body_ += 'Z';
          EndPath();
        }
        break;
      case kKindSolidC:
        if (const auto e = copy(jg_.EntSldC, sldCReading_, entry.no)) DrawCircleSolid(*e);
        break;
      case kKindSolidE:
        if (auto* e = at(jg_.EntSldE, entry.no)) DrawCircleSolid(*e);
        break;
      case kKindSolidO:
        if (auto* e = at(jg_.EntSldO, entry.no)) DrawRingSolid(*e, false);
        break;
      case kKindSolidG:
        if (auto* e = at(jg_.EntSldG, entry.no)) DrawRingSolid(*e, true);
        break;
      default:  // withdrawn entries and block references
        break;
    }
  }

  void DrawLine(int32_t col, double x1, double y1, double x2, double y2) {
    BeginStrokePath(col);
    MoveTo(x1, y1);
    LineTo(x2, y2);
    EndPath();
  }

  void DrawDot(int32_t col, double x, double y) {
    BeginStroke(PenColor(col), "4\" stroke-linecap=\"round");
    MoveTo(x, y);
    body_ += "h0";
    EndPath();
  }

  // Arcs come in degrees, counter-clockwise from sa to ea; equal angles make
  // a whole turn.
  void DrawArc(const TJwwEntArc& a) {
    double span = std::fmod(a.ea - a.sa, 360.0);
    if (span <= 0) span += 360;
    BeginStrokePath(a.att.Col);
    Rim(a.cx, a.cy, a.cr, a.he, a.ka * kDegree, a.sa * kDegree, span * kDegree, true);
    EndPath();
  }

  void DrawCircleSolid(const TJwwEntSldC& c) {
    BeginFillPath(SolidColor(c));
    switch (c.fl) {
      case 0:  // sector: from the centre over the arc
        MoveTo(c.cx, c.cy);
        Rim(c.cx, c.cy, c.cr, c.he, c.ka, c.sa, c.da, false);
        break;
      case -1: {  // outside of the circle: the arc and its tangent corner
        Rim(c.cx, c.cy, c.cr, c.he, c.ka, c.sa, c.da, true);
        double x = 0, y = 0;
        TangentCorner(x, y, c.cx, c.cy, c.cr, c.he, c.ka, c.sa, c.da);
        LineTo(x, y);
        break;
      }
      default:  // full circle, segment: the arc closed by its chord
        Rim(c.cx, c.cy, c.cr, c.he, c.ka, c.sa, c.da, true);
        break;
    }
    body_ += 'Z';
    EndPath();
  }

  void DrawRingSolid(const TJwwEntSldD& r, bool sgKind) {
    const double hi = RingInnerFlattening(r, sgKind);
    const bool whole = std::abs(r.da) >= kTwoPi - 1e-9;
    BeginFillPath(SolidColor(r), whole);
    Rim(r.cx, r.cy, r.cr, r.he, r.ka, r.sa, r.da, true);
    if (whole) {
      body_ += 'Z';
      Rim(r.cx, r.cy, r.ri, hi, r.ka, r.sa, r.da, true);
    } else {
      // The band: along the outer curve, back along the inner one.
      Rim(r.cx, r.cy, r.ri, hi, r.ka, r.sa + r.da, -r.da, false);
    }
    body_ += 'Z';
    EndPath();
  }

  // (x1, y1) is where the text starts and (x2, y2) its direction. Character
  // sizes are in paper millimetres; the layer group's scale turns them into
  // drawing units.
  void DrawText(const TJwwEntText& t) {
    if (IsBlankText(t.st)) return;
    const double scale =
        t.att.LGrp >= 0 && t.att.LGrp < 16 ? jg_.LGrpScale[static_cast<size_t>(t.att.LGrp)] : 1.0;
    const double size = t.mh * (scale > 0 ? scale : 1.0);
    if (!(size > 0) || !std::isfinite(size)) return;
    const double angle = std::atan2(t.y2, t.x2) / kDegree;

    body_ += "<text fill=\"" + PenColor(t.att.Col) + "\" font-size=\"";
    Number(size);
    body_ += "\" transform=\"translate(";
    Number(t.x1);
    body_ += ' ';
    Number(t.y1);
    body_ += ") rotate(";
    Number(angle);
    body_ += ") scale(1,-1)\">";
    AppendEscaped(t.st);
    body_ += "</text>\n";
    Include(t.x1, t.y1);
  }

  // UTF-16 to UTF-8 with the XML specials escaped; characters XML cannot
  // hold are dropped, lone surrogates become U+FFFD.
  void AppendEscaped(std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
      char32_t c = text[i];
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
          text[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        ++i;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        c = 0xFFFD;
      }
      if ((c < 0x20 && c != 0x09) || c == 0xFFFE || c == 0xFFFF) continue;
      switch (c) {
        case '&':
          body_ += "&amp;";
          continue;
        case '<':
          body_ += "&lt;";
          continue;
        case '>':
          body_ += "&gt;";
          continue;
        default:
          break;
      }
      if (c < 0x80) {
        body_ += static_cast<char>(c);
      } else if (c < 0x800) {
        body_ += static_cast<char>(0xC0 | (c >> 6));
        body_ += static_cast<char>(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        body_ += static_cast<char>(0xE0 | (c >> 12));
        body_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        body_ += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        body_ += static_cast<char>(0xF0 | (c >> 18));
        body_ += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        body_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        body_ += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
  }

  // ----- the frame ------------------------------------------------------------
  std::string Header() {
    if (minX_ > maxX_) minX_ = maxX_ = minY_ = maxY_ = 0;  // nothing drawn
    double width = maxX_ - minX_;
    double height = maxY_ - minY_;
    const double margin = std::max({width, height, 1e-6}) * 0.02;
    const double left = minX_ - margin;
    const double top = -(maxY_ + margin);  // the flip turns y into -y
    width += 2 * margin;
    height += 2 * margin;
    // The picture's larger side is 1000 pixels.
    const double pixels = 1000 / std::max(width, height);

    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    AppendNumber(out, width * pixels);
    out += "\" height=\"";
    AppendNumber(out, height * pixels);
    out += "\" viewBox=\"";
    AppendNumber(out, left);
    out += ' ';
    AppendNumber(out, top);
    out += ' ';
    AppendNumber(out, width);
    out += ' ';
    AppendNumber(out, height);
    out +=
        "\">\n"
        "<g transform=\"scale(1,-1)\">\n";
    return out;
  }

  const TJGdata& jg_;
  // Where the reading of each array of made records has come to: the
  // entries name a fan's triangles in order, which costs least.
  decltype(TJGdata::EntSld3)::Reading sld3Reading_;
  decltype(TJGdata::EntSld4)::Reading sld4Reading_;
  decltype(TJGdata::EntSldC)::Reading sldCReading_;
  std::string body_;
  double minX_ = std::numeric_limits<double>::infinity();
  double minY_ = std::numeric_limits<double>::infinity();
  double maxX_ = -std::numeric_limits<double>::infinity();
  double maxY_ = -std::numeric_limits<double>::infinity();
};

}  // namespace

std::string SvgColor(int32_t packedRgb) {
  static constexpr char kHex[] = "0123456789abcdef";
  const uint32_t v = static_cast<uint32_t>(packedRgb);
  const uint32_t channels[3] = {v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF};
  std::string out = "#";
  for (uint32_t c : channels) {
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  }
  return out;
}

std::string DrawSvg(const TJGdata& jg) { return SvgWriter(jg).Document(); }

bool SaveSvgFile(const TJGdata& jg, const std::filesystem::path& path, std::string* error) {
  return ReplaceFileAtomically(path, DrawSvg(jg), error);
}
