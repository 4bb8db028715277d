// The exchange-file generator: splitmix64 random numbers, Jw_cad's number
// format, and the entity and attribute lines of a plausible drawing.
#include "bench/exchange_generator.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace bench {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

// CP932 bytes of the Japanese words the texts are made of. Each word is its
// own literal so that no hex escape runs into a following letter.
constexpr std::string_view kRoomWords[] = {
    "\x8b\x8f\x8a\xd4",  // 居間
    "\x91\xe4\x8f\x8a",  // 台所
    "\x8c\xba\x8a\xd6",  // 玄関
    "\x97\x6d\x8e\xba",  // 洋室
    "\x98\x61\x8e\xba",  // 和室
    "\x97\x81\x8e\xba",  // 浴室
    "\x89\x9f\x93\xfc",  // 押入
    "\x98\x4c\x89\xba",  // 廊下
    "\x8a\x4b\x92\x69",  // 階段
    "\x8e\xfb\x94\x5b",  // 収納
};
constexpr std::string_view kDining = "\x90\x48\x93\xb0";           // 食堂
constexpr std::string_view kMiddleDot = "\x81\x45";                // ・
constexpr std::string_view kIdeographicSpace = "\x81\x40";         // the full-width blank
constexpr std::string_view kMats = "\x92\x9f";                     // 帖
constexpr std::string_view kSquareMetre = "\x87\x75";              // ㎡
constexpr std::string_view kToilet = "\xc4\xb2\xda";               // ﾄｲﾚ, half-width
constexpr std::string_view kTest = "\xc3\xbd\xc4";                 // ﾃｽﾄ, half-width
constexpr std::string_view kDimension = "\x90\xa1\x96\x40";        // 寸法
constexpr std::string_view kOutline = "\x8a\x4f\x8c\x60\x90\xfc";  // 外形線
constexpr std::string_view kBoundary = "\x95\x7e\x92\x6e\x8b\xab\x8a\x45\x90\xfc";  // 敷地境界線
// 円ソリッド: the trail byte of ソ is 0x5C, a backslash in ASCII.
constexpr std::string_view kCircleSolid = "\x89\x7e\x83\x5c\x83\x8a\x83\x62\x83\x68";
constexpr std::string_view kTrial = "\x8e\x8e\x8c\xb1";  // 試験
constexpr std::string_view kFontLine =
    "cn\"$<\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e>";  // cn"$<ＭＳ ゴシック>

// Character widths of the kinds 1..10, as the header's "hcw" states them.
constexpr std::array<double, 11> kCharWidth = {0, 2, 2.5, 3, 4, 5, 6, 7, 8, 9, 10};

// Solid colours as Jw_cad writes them after "lc10": R + G * 256 + B * 65536.
constexpr int32_t kSolidPalette[] = {255,     4227327,  16744448, 8421631, 65280,   16711680,
                                     8454143, 12632256, 33023,    4210816, 8388863, 16777088};

constexpr size_t kFlushSize = size_t{1} << 20;

class Generator {
 public:
  Generator(const ExchangeOptions& options, const ByteSink& sink)
      : options_(options), sink_(sink), random_(options.seed) {
    out_.reserve(kFlushSize + 4096);
  }

  bool Run(ExchangeStats& stats, std::string& error) {
    Header();
    if (options_.bytes > 0) {
      while (ok_ && Written() < options_.bytes) {
        const int64_t pick = Below(200);
        if (pick < 25) {
          CircleSolid();
        } else if (pick < 30) {
          RingSolid();
        } else {
          Other(1 << 30);
        }
      }
    } else {
      int64_t circles = options_.circleSolids >= 0 ? options_.circleSolids : options_.entities / 8;
      int64_t rings = options_.ringSolids >= 0 ? options_.ringSolids : options_.entities / 40;
      int64_t others = options_.entities - circles - rings;
      while (ok_ && circles + rings + others > 0) {
        const int64_t pick = Below(circles + rings + others);
        if (pick < circles) {
          CircleSolid();
          --circles;
        } else if (pick < circles + rings) {
          RingSolid();
          --rings;
        } else {
          others -= Other(others);
        }
      }
    }
    CloseGroup(false);
    Flush();
    stats_.bytes = flushed_;
    stats = stats_;
    if (!ok_) error = "the output could not be written";
    return ok_;
  }

 private:
  // ----- Random numbers: splitmix64 ------------------------------------------
  uint64_t Next() {
    uint64_t z = (random_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  double Uniform(double lo, double hi) { return lo + Uniform() * (hi - lo); }
  int64_t Below(int64_t n) { return static_cast<int64_t>(Next() % static_cast<uint64_t>(n)); }
  bool Chance(double p) { return Uniform() < p; }

  // ----- Output ---------------------------------------------------------------
  int64_t Written() const { return flushed_ + static_cast<int64_t>(out_.size()); }

  void Raw(std::string_view s) { out_.append(s); }

  void Num(double v) {
    char buffer[40];
    const int n = FormatJwNumber(buffer, v);
    out_.push_back(' ');
    out_.append(buffer, static_cast<size_t>(n));
  }

  void Int(int64_t v) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    out_.push_back(' ');
    out_.append(buffer, result.ptr);
  }

  void EndLine() {
    out_.append("\r\n");
    ++stats_.fileLines;
    if (out_.size() >= kFlushSize) Flush();
  }

  void Line(std::string_view s) {
    Raw(s);
    EndLine();
  }

  void Flush() {
    if (out_.empty()) return;
    if (ok_ && !sink_(out_)) ok_ = false;
    flushed_ += static_cast<int64_t>(out_.size());
    out_.clear();
  }

  // ----- Numbers that look like a drawing's ----------------------------------
  // Most coordinates carry every digit (a drawing scaled and moved about);
  // some sit on a grid, some repeat a recent value, as walls share corners.
  double Coord(double lo, double hi, std::array<double, 64>& pool) {
    const int64_t style = Below(100);
    double v;
    if (style < 15 && poolSize_ > 0) {
      v = pool[static_cast<size_t>(Below(std::min<int64_t>(poolSize_, 64)))];
    } else if (style < 40) {
      v = std::floor(Uniform(lo, hi) * 2 + 0.5) / 2;
    } else {
      v = Uniform(lo, hi);
    }
    return v;
  }
  double X() { return Coord(-20000, 20000, poolX_); }
  double Y() { return Coord(-14000, 14000, poolY_); }
  void Remember(double x, double y) {
    const size_t slot = static_cast<size_t>(poolNext_++ % 64);
    poolX_[slot] = x;
    poolY_[slot] = y;
    if (poolSize_ < 64) ++poolSize_;
  }

  // A positive length: every digit, or a multiple of 5.
  double Length(double lo, double hi) {
    const double v = Uniform(lo, hi);
    if (Chance(0.4)) return std::max(5.0, std::floor(v / 5) * 5);
    return v;
  }
  double Signed(double v) { return Chance(0.5) ? v : -v; }

  double Flattening() { return Chance(0.7) ? 1.0 : Uniform(0.2, 1.0); }
  double Tilt() { return Chance(0.8) ? 0.0 : Uniform(0, kPi); }

  // ----- Header -----------------------------------------------------------------
  void Header() {
    Line("hq");
    Raw("file=C:\\jww\\");
    Raw(kCircleSolid);
    Raw(kTrial);
    Line(".jww");
    Line("hk 0");
    Raw("hs");
    for (int k = 0; k < 16; ++k) Num(k == 1 ? 50 : 100);
    EndLine();
    Line("hcw 2 2.5 3 4 5 6 7 8 9 10");
    Line("hch 2 2.5 3 4 5 6 7 8 9 10");
    Line("hcd 0 0 0.5 0.5 0.5 0.5 1 1 1 1");
    Line("hcc      1      1      2      2      3      3      4      4      5      5");
    Raw("hn");
    Num(Uniform(-21000, -20000));
    Num(Uniform(-15000, -14000));
    Num(Uniform(20000, 21000));
    Num(Uniform(14000, 15000));
    EndLine();
    Line("lg0");
    Line("ly0");
    Line("lc2");
    Line("lt1");
    Line("cn3");
    Line(kFontLine);
    Line("#");
  }

  // ----- Attribute lines ---------------------------------------------------------
  // A polyline group ends at "#"; real files often leave the "#" out when an
  // attribute line or the next "pl" follows, since those end the group too.
  void CloseGroup(bool optional) {
    if (!groupOpen_) return;
    groupOpen_ = false;
    if (!optional || Chance(0.3)) Line("#");
  }

  static char HexDigit(int64_t v) { return "0123456789abcdef"[v & 15]; }

  void Layer() {
    if (Chance(0.015)) {
      const int64_t g = Below(16);
      if (g != lg_) {
        CloseGroup(true);
        Raw("lg");
        out_.push_back(HexDigit(g));
        EndLine();
        lg_ = g;
      }
    }
    if (Chance(0.08)) {
      const int64_t l = Below(16);
      if (l != ly_) {
        CloseGroup(true);
        Raw("ly");
        out_.push_back(HexDigit(l));
        EndLine();
        ly_ = l;
      }
    }
  }

  void PenColour(int64_t c) {
    if (c == lc_) return;
    CloseGroup(true);
    Raw("lc");
    Raw(std::to_string(c));
    EndLine();
    lc_ = c;
  }

  // Lines, circles, arcs, texts: a pen colour and a line type.
  void LineAttributes(bool lineType) {
    Layer();
    if (lc_ == 10 || Chance(0.15)) PenColour(1 + Below(9));
    if (lineType && Chance(0.05)) {
      const int64_t t = 1 + Below(9);
      if (t != lt_) {
        CloseGroup(true);
        Raw("lt");
        Raw(std::to_string(t));
        EndLine();
        lt_ = t;
      }
    }
  }

  // Solids: the current colour, or an RGB colour after "lc10".
  void SolidAttributes() {
    Layer();
    if (!Chance(0.3)) return;
    if (Chance(0.65)) {
      const int32_t rgb = Chance(0.8) ? kSolidPalette[Below(std::size(kSolidPalette))]
                                      : static_cast<int32_t>(Below(1 << 24));
      if (lc_ == 10 && rgb == rgb_) return;
      CloseGroup(true);
      Raw("lc10");
      Int(rgb);
      EndLine();
      lc_ = 10;
      rgb_ = rgb;
    } else {
      PenColour(1 + Below(9));
    }
  }

  // Texts: a character kind 1..10, sometimes a free size "cn0 w h d c".
  void CharacterKind() {
    if (!Chance(0.2)) return;
    if (Chance(0.1)) {
      CloseGroup(true);
      const double h = 1.5 + 0.5 * static_cast<double>(Below(12));
      Raw("cn0");
      Num(h);
      Num(h);
      Num(0.5 * static_cast<double>(Below(3)));
      Int(1 + Below(9));
      EndLine();
      cn_ = 0;
      charWidth_ = h;
      return;
    }
    const int64_t k = 1 + Below(10);
    if (k == cn_) return;
    CloseGroup(true);
    Raw("cn");
    Raw(std::to_string(k));
    EndLine();
    cn_ = k;
    charWidth_ = kCharWidth[static_cast<size_t>(k)];
  }

  // ----- Entities -------------------------------------------------------------------
  // One entity of the "other" kinds, or a polyline of several lines. Returns
  // the number of entities written, at most `budget`.
  int64_t Other(int64_t budget) {
    // Weighted by entities: plain lines 38 %, lines of polylines 24 % (four
    // to a polyline on average), texts 9 %, dimensions and points 5 % each,
    // circles, arcs and solids of points 3 to 4 % each, "se" and marks less.
    const int64_t pick = Below(81);
    if (pick < 38) return PlainLine();
    if (pick < 44) return Polyline(budget);
    if (pick < 47) return Circle();
    if (pick < 51) return Arc();
    if (pick < 60) return Text();
    if (pick < 65) return Dimension();
    if (pick < 70) return Point();
    if (pick < 71) return Mark();
    if (pick < 75) return Triangle();
    if (pick < 79) return Quadrilateral();
    return SolidE();
  }

  // The far end of a wall-like segment from (x, y).
  void Segment(double x, double y, double& x2, double& y2) {
    const int64_t direction = Below(10);
    const double dx = direction < 4 || direction >= 8 ? Toward(x, 20000) : 0;
    const double dy = direction >= 4 ? Toward(y, 14000) : 0;
    x2 = x + dx;
    y2 = y + dy;
  }

  // A step from `v` that stays within -limit..limit when `v` does.
  double Toward(double v, double limit) {
    const double length = Signed(Length(50, 6000));
    return std::abs(v + length) > limit ? -length : length;
  }

  int64_t PlainLine() {
    LineAttributes(true);
    CloseGroup(false);
    const double x1 = X(), y1 = Y();
    double x2, y2;
    Segment(x1, y1, x2, y2);
    Num(x1);
    Num(y1);
    Num(x2);
    Num(y2);
    EndLine();
    Remember(x1, y1);
    ++stats_.lines;
    return 1;
  }

  int64_t Polyline(int64_t budget) {
    const int64_t count = std::min<int64_t>(2 + Below(5), budget);
    if (count < 2) return PlainLine();
    LineAttributes(true);
    CloseGroup(true);
    Line("pl");
    double x = X(), y = Y();
    for (int64_t i = 0; i < count; ++i) {
      double x2, y2;
      Segment(x, y, x2, y2);
      Num(x);
      Num(y);
      Num(x2);
      Num(y2);
      EndLine();
      x = x2;
      y = y2;
    }
    Remember(x, y);
    groupOpen_ = true;
    ++stats_.polylines;
    stats_.lines += count;
    return count;
  }

  int64_t Circle() {
    LineAttributes(true);
    CloseGroup(false);
    Raw("ci");
    Num(X());
    Num(Y());
    Num(Length(10, 3000));
    EndLine();
    ++stats_.circles;
    return 1;
  }

  // Arcs carry their angles in degrees.
  int64_t Arc() {
    LineAttributes(true);
    CloseGroup(false);
    const double start = Chance(0.3) ? 15.0 * static_cast<double>(Below(24)) : Uniform(0, 360);
    double end = start + Uniform(5, 355);
    if (end >= 360) end -= 360;
    Raw("ci");
    Num(X());
    Num(Y());
    Num(Length(10, 3000));
    Num(start);
    Num(end);
    Num(Flattening());
    Num(Chance(0.85) ? 0.0 : Uniform(0, 180));
    EndLine();
    ++stats_.arcs;
    return 1;
  }

  // The text of a text entity, in CP932.
  void TextContent(std::string& s) {
    s.clear();
    switch (Below(8)) {
      case 0:
      case 1:
        s += kRoomWords[Below(std::size(kRoomWords))];
        if (Chance(0.5)) {
          s += ' ';
          s += std::to_string(3 + Below(18));
          s += kMats;
        }
        break;
      case 2:
        s += kRoomWords[0];
        s += kMiddleDot;
        s += kDining;
        break;
      case 3: {
        char buffer[40];
        const int n = FormatJwNumber(buffer, std::floor(Uniform(1, 200) * 100) / 100);
        s.append(buffer, static_cast<size_t>(n));
        s += kSquareMetre;
        break;
      }
      case 4:  // circled digits (1) to (10): 0x87 0x40 .. 0x87 0x49
        s += '\x87';
        s += static_cast<char>(0x40 + Below(10));
        break;
      case 5:
        s += Chance(0.5) ? 'X' : 'Y';
        s += std::to_string(1 + Below(9));
        break;
      case 6:
        s += Chance(0.5) ? kTest : kToilet;
        s += kIdeographicSpace;
        s += kCircleSolid;
        break;
      default: {
        constexpr std::string_view kWords[] = {kDimension, kOutline, kBoundary};
        s += kWords[Below(3)];
        if (Chance(0.3)) s += " A-1";
      }
    }
  }

  // The direction vector of a text: its length along the baseline.
  void TextDirection(double length, double& dx, double& dy) {
    const int64_t kind = Below(100);
    if (kind < 80) {
      dx = length;
      dy = 0;
    } else if (kind < 92) {
      // Vertical: Jw_cad writes the cosine's rounding error as it is.
      dx = -Uniform(1e-6, 4e-5);
      dy = length * 0.999999999999999;
    } else {
      // Any angle, from a point of the unit circle with rational coordinates.
      const double t = Uniform(-1, 1);
      dx = length * (1 - t * t) / (1 + t * t);
      dy = length * 2 * t / (1 + t * t);
    }
  }

  void WriteText(std::string_view keyword, double x, double y, std::string_view content) {
    const double width = charWidth_ * 100;  // 1:100 drawing
    double dx, dy;
    TextDirection(width * static_cast<double>(content.size()) / 2, dx, dy);
    Raw(keyword);
    Num(x);
    Num(y);
    Num(dx);
    Num(dy);
    Raw(" \"");
    Raw(content);
    EndLine();
  }

  int64_t Text() {
    LineAttributes(false);
    CharacterKind();
    CloseGroup(false);
    TextContent(text_);
    WriteText(Chance(0.25) ? "cs" : "ch", X(), Y(), text_);
    ++stats_.texts;
    return 1;
  }

  // "msg", the dimension line, its "cs" text with the length, "#".
  int64_t Dimension() {
    LineAttributes(false);
    CharacterKind();
    CloseGroup(false);
    const double x1 = X(), y1 = Y();
    const double length = Length(100, 9000);
    const bool horizontal = Chance(0.6);
    const double x2 = horizontal ? x1 + length : x1;
    const double y2 = horizontal ? y1 : y1 + length;
    Line("msg");
    Num(x1);
    Num(y1);
    Num(x2);
    Num(y2);
    EndLine();
    // The length with thousands separators: "1,820".
    const std::string digits = std::to_string(static_cast<int64_t>(std::floor(length + 0.5)));
    text_.clear();
    for (size_t i = 0; i < digits.size(); ++i) {
      if (i > 0 && (digits.size() - i) % 3 == 0) text_ += ',';
      text_ += digits[i];
    }
    const double tx = horizontal ? (x1 + x2) / 2 : x1 - 20;
    const double ty = horizontal ? y1 + 20 : (y1 + y2) / 2;
    WriteText("cs", tx, ty, text_);
    Line("#");
    ++stats_.dimensions;
    return 1;
  }

  void PointColour() {
    Layer();
    if (!Chance(0.2)) return;
    const int64_t c = 1 + Below(9);
    if (c == pn_) return;
    CloseGroup(true);
    Raw("pn");
    Raw(std::to_string(c));
    EndLine();
    pn_ = c;
  }

  int64_t Point() {
    PointColour();
    CloseGroup(false);
    Raw("pt");
    Num(X());
    Num(Y());
    EndLine();
    ++stats_.points;
    return 1;
  }

  int64_t Mark() {
    PointColour();
    CloseGroup(false);
    Raw("pt");
    Num(X());
    Num(Y());
    Num(static_cast<double>(1 + Below(2)));
    Num(Chance(0.8) ? 0.0 : 90.0);
    Int(1 + Below(11));
    EndLine();
    ++stats_.marks;
    return 1;
  }

  // A non-zero offset, so that no two corners of a solid coincide.
  double Offset(double reach) {
    const double v = Uniform(20, reach);
    return Signed(v);
  }

  int64_t Triangle() {
    SolidAttributes();
    CloseGroup(false);
    const double x = X(), y = Y();
    // Corners on three sides of the start point: never equal to each other.
    Raw("sl");
    Num(x);
    Num(y);
    Num(x + Uniform(20, 800));
    Num(y + Offset(800));
    Num(x - Uniform(20, 800));
    Num(y + Uniform(20, 800));
    EndLine();
    ++stats_.triangles;
    return 1;
  }

  int64_t Quadrilateral() {
    SolidAttributes();
    CloseGroup(false);
    const double x = X(), y = Y();
    const double w = Length(20, 1500), h = Length(20, 1500);
    Raw("sl");
    Num(x);
    Num(y);
    Num(x + w);
    Num(y + Uniform(-10, 10));
    Num(x + w + Uniform(-10, 10));
    Num(y + h);
    Num(x + Uniform(-10, 10));
    Num(y + h + Uniform(-10, 10));
    EndLine();
    ++stats_.quadrilaterals;
    return 1;
  }

  // Centre, radius, flattening, tilt, start and span (radians): the fields
  // every circle and ring solid starts with.
  void SolidGeometry(std::string_view keyword, double r, double start, double span) {
    Raw(keyword);
    Num(X());
    Num(Y());
    Num(r);
    Num(Flattening());
    Num(Tilt());
    Num(start);
    Num(span);
  }

  int64_t CircleSolid() {
    SolidAttributes();
    CloseGroup(false);
    const double r = Length(10, 2500);
    const int64_t kind = Below(100);
    if (kind < 40) {
      SolidGeometry("sc", r, Chance(0.85) ? 0.0 : Uniform(0, kTwoPi), kTwoPi);
      Int(100);
      ++stats_.circleFull;
    } else if (kind < 65) {
      SolidGeometry("sc", r, Uniform(0, kTwoPi), Uniform(0.05, kTwoPi - 0.05));
      Int(0);
      ++stats_.circleSector;
    } else if (kind < 85) {
      SolidGeometry("sc", r, Uniform(0, kTwoPi), Uniform(0.05, kTwoPi - 0.05));
      Int(5);
      ++stats_.circleSegment;
    } else {
      SolidGeometry("sc", r, Uniform(0, kTwoPi), Uniform(0.05, 3.0));
      Int(-1);
      ++stats_.circleOutside;
    }
    EndLine();
    return 1;
  }

  int64_t SolidE() {
    SolidAttributes();
    CloseGroup(false);
    if (Chance(0.6)) {
      SolidGeometry("se", Length(10, 2500), 0, kTwoPi);
      Int(100);
    } else {
      SolidGeometry("se", Length(10, 2500), Uniform(0, kTwoPi), Uniform(0.05, kTwoPi - 0.05));
      Int(0);
    }
    EndLine();
    ++stats_.solidsE;
    return 1;
  }

  int64_t RingSolid() {
    SolidAttributes();
    CloseGroup(false);
    const bool o = Chance(0.5);
    const double r = Length(20, 2500);
    if (Chance(0.6)) {
      SolidGeometry(o ? "so" : "sg", r, 0, kTwoPi);
    } else {
      SolidGeometry(o ? "so" : "sg", r, Uniform(0, kTwoPi), Uniform(0.05, kTwoPi - 0.05));
    }
    Num(r * Uniform(0.2, 0.9));
    EndLine();
    ++(o ? stats_.ringsO : stats_.ringsG);
    return 1;
  }

  const ExchangeOptions& options_;
  const ByteSink& sink_;
  uint64_t random_;
  std::string out_;
  int64_t flushed_ = 0;
  bool ok_ = true;
  ExchangeStats stats_;

  // Attributes in force, as the header leaves them.
  int64_t lg_ = 0, ly_ = 0, lc_ = 2, lt_ = 1, cn_ = 3, pn_ = 1;
  int32_t rgb_ = -1;
  double charWidth_ = kCharWidth[3];
  bool groupOpen_ = false;

  std::array<double, 64> poolX_{}, poolY_{};
  int64_t poolSize_ = 0;
  uint64_t poolNext_ = 0;
  std::string text_;
};

}  // namespace

int FormatJwNumber(char* buffer, double v) {
  if (v == 0) v = 0;  // no "-0"
  char digits[40];
  const auto result =
      std::to_chars(digits, digits + sizeof digits, v, std::chars_format::general, 15);
  const int n = static_cast<int>(result.ptr - digits);
  const char* e = static_cast<const char*>(std::memchr(digits, 'e', static_cast<size_t>(n)));
  if (e == nullptr) {
    std::memcpy(buffer, digits, static_cast<size_t>(n));
    return n;
  }
  // Mantissa, "e", sign, then the exponent's digits padded to three.
  const int mantissa = static_cast<int>(e - digits) + 2;
  const int expDigits = n - mantissa;
  std::memcpy(buffer, digits, static_cast<size_t>(mantissa));
  int out = mantissa;
  for (int k = expDigits; k < 3; ++k) buffer[out++] = '0';
  std::memcpy(buffer + out, digits + mantissa, static_cast<size_t>(expDigits));
  return out + expDigits;
}

bool GenerateExchange(const ExchangeOptions& options, const ByteSink& sink, ExchangeStats* stats,
                      std::string* error) {
  std::string reason;
  if (options.bytes <= 0) {
    const int64_t circles = options.circleSolids >= 0 ? options.circleSolids : options.entities / 8;
    const int64_t rings = options.ringSolids >= 0 ? options.ringSolids : options.entities / 40;
    if (options.entities < 0) {
      reason = "the number of entities is negative";
    } else if (circles + rings > options.entities) {
      reason = "more circle and ring solids than entities";
    }
  }
  if (!reason.empty()) {
    if (error != nullptr) *error = reason;
    return false;
  }
  ExchangeStats local;
  Generator generator(options, sink);
  const bool ok = generator.Run(local, reason);
  if (stats != nullptr) *stats = local;
  if (!ok && error != nullptr) *error = reason;
  return ok;
}

std::string GenerateExchangeText(const ExchangeOptions& options, ExchangeStats* stats) {
  std::string text;
  const bool ok = GenerateExchange(
      options,
      [&text](std::string_view bytes) {
        text.append(bytes);
        return true;
      },
      stats);
  if (!ok) text.clear();
  return text;
}

bool GenerateExchangeFile(const ExchangeOptions& options, const std::filesystem::path& path,
                          ExchangeStats* stats, std::string* error) {
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  if (file == nullptr) {
    if (error != nullptr) *error = "cannot create " + path.string();
    return false;
  }
  bool ok = GenerateExchange(
      options,
      [file](std::string_view bytes) {
        return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
      },
      stats, error);
  if (std::fclose(file) != 0) ok = false;
  if (!ok) {
    if (error != nullptr && error->empty()) *error = "cannot write " + path.string();
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  return ok;
}

}  // namespace bench
