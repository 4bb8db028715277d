// The exchange-file generator's state: the random numbers, the output buffer,
// the numbers that look like a drawing's, and the attributes in force. Its
// lines are written by exchange_generator.cpp (the header and the attribute
// lines) and exchange_generator_entities.cpp (the entities). Private to the
// generator, whose interface is exchange_generator.h.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bench/exchange_generator.h"

namespace bench::generation {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2 * kPi;

// CP932 bytes of the Japanese words the texts are made of. Each word is its
// own literal so that no hex escape runs into a following letter.
inline constexpr std::string_view kRoomWords[] = {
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
inline constexpr std::string_view kDining = "\x90\x48\x93\xb0";           // 食堂
inline constexpr std::string_view kMiddleDot = "\x81\x45";                // ・
inline constexpr std::string_view kIdeographicSpace = "\x81\x40";         // the full-width blank
inline constexpr std::string_view kMats = "\x92\x9f";                     // 帖
inline constexpr std::string_view kSquareMetre = "\x87\x75";              // ㎡
inline constexpr std::string_view kToilet = "\xc4\xb2\xda";               // ﾄｲﾚ, half-width
inline constexpr std::string_view kTest = "\xc3\xbd\xc4";                 // ﾃｽﾄ, half-width
inline constexpr std::string_view kDimension = "\x90\xa1\x96\x40";        // 寸法
inline constexpr std::string_view kOutline = "\x8a\x4f\x8c\x60\x90\xfc";  // 外形線
inline constexpr std::string_view kBoundary =
    "\x95\x7e\x92\x6e\x8b\xab\x8a\x45\x90\xfc";  // 敷地境界線
// 円ソリッド: the trail byte of ソ is 0x5C, a backslash in ASCII.
inline constexpr std::string_view kCircleSolid = "\x89\x7e\x83\x5c\x83\x8a\x83\x62\x83\x68";
inline constexpr std::string_view kTrial = "\x8e\x8e\x8c\xb1";  // 試験
inline constexpr std::string_view kFontLine =
    "cn\"$<\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e>";  // cn"$<ＭＳ ゴシック>

// Character widths of the kinds 1..10, as the header's "hcw" states them.
inline constexpr std::array<double, 11> kCharWidth = {0, 2, 2.5, 3, 4, 5, 6, 7, 8, 9, 10};

// Solid colours as Jw_cad writes them after "lc10": R + G * 256 + B * 65536.
inline constexpr int32_t kSolidPalette[] = {255,   4227327,  16744448, 8421631,
                                            65280, 16711680, 8454143,  12632256,
                                            33023, 4210816,  8388863,  16777088};

inline constexpr size_t kFlushSize = size_t{1} << 20;

class Generator {
 public:
  Generator(const ExchangeOptions& options, const ByteSink& sink)
      : options_(options), sink_(sink), random_(options.seed) {
    out_.reserve(kFlushSize + 4096);
  }

  bool Run(ExchangeStats& stats, std::string& error);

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
    out_.append(buffer, static_cast<size_t>(result.ptr - buffer));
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
  void Header();

  // ----- Attribute lines ---------------------------------------------------------
  // A polyline group ends at "#"; real files often leave the "#" out when an
  // attribute line or the next "pl" follows, since those end the group too.
  void CloseGroup(bool optional);

  static char HexDigit(int64_t v) { return "0123456789abcdef"[v & 15]; }

  void Layer();
  void PenColour(int64_t c);

  // Lines, circles, arcs, texts: a pen colour and a line type.
  void LineAttributes(bool lineType);

  // Solids: the current colour, or an RGB colour after "lc10".
  void SolidAttributes();

  // Texts: a character kind 1..10, sometimes a free size "cn0 w h d c".
  void CharacterKind();
  // Points and marks: a point colour "pn".
  void PointColour();

  // ----- Entities -------------------------------------------------------------------
  // One entity of the "other" kinds, or a polyline of several lines. Returns
  // the number of entities written, at most `budget`.
  int64_t Other(int64_t budget);

  // The far end of a wall-like segment from (x, y).
  void Segment(double x, double y, double& x2, double& y2);

  // A step from `v` that stays within -limit..limit when `v` does.
  double Toward(double v, double limit);
  int64_t PlainLine();
  int64_t Polyline(int64_t budget);
  int64_t Circle();

  // Arcs carry their angles in degrees.
  int64_t Arc();

  // The text of a text entity, in CP932.
  void TextContent(std::string& s);

  // The direction vector of a text: its length along the baseline.
  void TextDirection(double length, double& dx, double& dy);
  void WriteText(std::string_view keyword, double x, double y, std::string_view content);
  int64_t Text();

  // "msg", the dimension line, its "cs" text with the length, "#".
  int64_t Dimension();
  int64_t Point();
  int64_t Mark();

  // A non-zero offset, so that no two corners of a solid coincide.
  double Offset(double reach);
  int64_t Triangle();
  int64_t Quadrilateral();

  // Centre, radius, flattening, tilt, start and span (radians): the fields
  // every circle and ring solid starts with.
  void SolidGeometry(std::string_view keyword, double r, double start, double span);
  int64_t CircleSolid();
  int64_t SolidE();
  int64_t RingSolid();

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

}  // namespace bench::generation
