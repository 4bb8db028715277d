// MyFunc: the utility unit. Conversions between text and numbers, the
// character-level helpers of the exchange-file reader, and plane geometry.
// Pure functions: no I/O, no global state, nothing here ever throws.
//
// Text is UTF-16; a "character" is one UTF-16 code unit and every index is
// 0-based.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// ---------------------------------------------------------------------------
// Text and numbers

/// True when `s`, upper-cased, is exactly one of the true words: "T", "TR",
/// "TRU", "TRUE", "1", "１", "○", "ON", "真", "正". No trimming.
/// Upper-casing covers the ASCII and the full-width Latin letters; no other letter
/// upper-cases to a letter of a true word, so the result is the one of any locale.
/// Example: TextToBool(u"On") is true, TextToBool(u" 1") is false.
bool TextToBool(std::u16string_view s);

/// "1" for true, "0" for false.
std::u16string BoolToText(bool b);

/// Reads the whole of `s` as a 32-bit integer: leading blanks (U+0020), an
/// optional sign, then decimal digits or a hexadecimal number after "$", "x",
/// "X", "0x" or "0X". Anything else, or a value out of range, gives 0; the
/// range is that of int32 for hexadecimal too ("$FFFFFFFF" gives 0, "-$80000000"
/// gives -2147483648).
/// Example: TextToInt(u" 42") == 42, TextToInt(u"$F") == 15, TextToInt(u"4.0") == 0.
int32_t TextToInt(std::u16string_view s);

/// Decimal digits of `v`, "-" for negative values.
std::u16string IntToText(int32_t v);

/// Appends IntToText(v) to `out` without allocating a temporary.
void AppendIntText(std::u16string& out, int32_t v);

/// Reads the whole of `s` as a double: leading blanks, an optional sign,
/// digits with an optional "." fraction (".5" and "5." both read), an optional
/// exponent ("E" or "e", optional sign, digits). Anything else gives 0.0, and so
/// does a value beyond the range of a double ("1e400"). The result is the
/// correctly rounded double. The separator is always ".", whatever the locale.
double TextToFloat(std::u16string_view s);

/// The quick case of TextToFloat, for readers that find the end of a number as
/// they convert it: reads the number that begins at `p` (an optional sign, no
/// blanks), of at most 15 significant digits and a scale of at most 10^22 either
/// way (almost every number in an exchange file), and returns where it ends, the first code unit
/// after it. When it returns q, TextToFloat of [p, q) is `value`. Null, with `value` untouched,
/// when [p, end) does not begin with such a number.
const char16_t* ScanQuickNumber(const char16_t* p, const char16_t* end, double& value);

/// General format with 15 significant digits: no trailing zeros, no
/// separator for whole numbers, fixed notation for 1e-5 <= |x| < 1e15 and
/// "E" notation otherwise ("1E20", "1.5E-7"), both decided after rounding. The
/// separator is always ".", whatever the locale. Negative zero, infinities and
/// NaN are written "0".
/// Example: FloatToText(1.0 / 3) == u"0.333333333333333", FloatToText(1e15) == u"1E15".
std::u16string FloatToText(double x);

/// Appends FloatToText(x) to `out` without allocating a temporary.
void AppendFloatText(std::u16string& out, double x);

/// Writes FloatToText(x) as ASCII into `buffer` (at least 32 chars; no more
/// than 24 are written) and returns the number of chars written. The core of
/// the two functions above; allocates nothing.
int FormatFloat(char* buffer, double x);

/// Number of UTF-16 code units.
int TextLength(std::u16string_view s);

/// The code unit at `index` as a one-character text. Requires 0 <= index < length;
/// an index outside gives the empty text.
std::u16string CharAt(std::u16string_view s, int index);

/// 0-based position of the first `sub` in `s`; -1 when absent or either is empty.
int TextPos(std::u16string_view sub, std::u16string_view s);

/// `s` from `index` to the end; empty when index >= length. A negative index
/// counts as 0.
std::u16string TextFrom(std::u16string_view s, int index);

/// At most `count` code units of `s` from `index`; empty when count <= 0 or
/// index >= length. A negative index counts as 0 (the count is kept).
std::u16string TextCopy(std::u16string_view s, int index, int count);

/// `s` without ideographic spaces (U+3000), blanks and control characters.
std::u16string StripBlanks(std::u16string_view s);

/// True when StripBlanks(s) would be empty, without building it.
bool IsBlankText(std::u16string_view s);

/// True when `s` as a whole lies in " ".."~" or "｡".."ﾟ" (compared by code units).
bool IsHalfWidth(std::u16string_view s);

/// First code unit of `s`: 1 high surrogate, 2 low surrogate, 0 otherwise.
/// Requires a non-empty `s`; the empty text gives 0.
int SurrogateKind(std::u16string_view s);

/// r + g * 256 + b * 65536, a Windows colour value. Not masked: components
/// beyond 0..255 spill into the next byte, and the sum wraps in 32 bits.
int32_t MakeRGB(int32_t r, int32_t g, int32_t b);

// ---------------------------------------------------------------------------
// Geometry. Angles in radians, counter-clockwise. Points come back through
// the leading output parameters.

/// x of (x, y) turned by `ang` about (cx, cy).
double RotateX(double x, double y, double cx, double cy, double ang);
/// y of (x, y) turned by `ang` about (cx, cy).
double RotateY(double x, double y, double cx, double cy, double ang);
/// Both coordinates of (x, y) turned by `ang` about (cx, cy).
void RotatePoint(double& rx, double& ry, double x, double y, double cx, double cy, double ang);

/// Distance of two points.
double PointDistance(double x1, double y1, double x2, double y2);

/// The point at parameter `t` of the ellipse with centre (cx, cy), radius `r`,
/// flattening `he` (y semi-axis = r * he) and tilt `ka`.
void EllipsePoint(double& px, double& py, double cx, double cy, double r, double he, double ka,
                  double t);
/// EllipsePoint from the sine and cosine of `t` and of `ka` (PortableSinCos):
/// the same bits, for callers that need many points of one ellipse, or
/// points of two ellipses at one parameter.
void EllipsePointFrom(double& px, double& py, double cx, double cy, double r, double he,
                      double sineKa, double cosineKa, double sineT, double cosineT);

/// Intersection of the lines through segment (x1,y1)-(x2,y2) and segment
/// (x3,y3)-(x4,y4), tolerance eps = 1e-8. Returns 0 (parallel, two vertical
/// segments included; outputs untouched), 1 (within both segments, each widened
/// by eps) or 2 (outside at least one; outputs set). A difference v counts as
/// zero when trunc(v / eps + 0.5) is 0, that is for -1.5e-8 < v < 0.5e-8.
int SegmentIntersection(double& px, double& py, double x1, double y1, double x2, double y2,
                        double x3, double y3, double x4, double y4);

/// Where the tangents at both ends of the arc from parameter `sa` over `da`
/// of the ellipse (cx, cy, r, he, ka) meet; the centre when they are parallel.
/// The tangents are intersected with SegmentIntersection as segments 10 drawing
/// units long, so its tolerance decides what counts as parallel.
void TangentCorner(double& px, double& py, double cx, double cy, double r, double he, double ka,
                   double sa, double da);

/// How far the straight pieces of an arc stray from it: the largest distance,
/// both ways, between a piece of the arc and its chord (from any point of
/// either to the nearest point of the other), when the arc from parameter `sa`
/// over `da` of the ellipse with semi-axes |r| (along x) and |r * he| (along y)
/// is cut into `n` equal steps of the parameter. Every point of the outline of
/// chords lies at most this far from the curve, and every point of the curve
/// at most this far from the outline. Centre and tilt move no distance, so they
/// are not asked for. A step of half a turn or more gives infinity (it counts
/// as within no tolerance), as does a size that is not finite; a zero radius or
/// a zero span gives 0. Takes at most some 3 n pieces' work whatever the
/// size of the angles. Example: r 1, he 1, da 2 pi, n 4 gives 1 - cos(pi / 4);
/// r 1, he 0, da 2 pi, n 3 gives 0.5 (the chords lie on the flattened curve,
/// but miss its end at (-1, 0) by that).
double ChordDeviation(double r, double he, double sa, double da, int32_t n);

/// The fewest divisions n, from 3 to `most`, for which ChordDeviation of both
/// ellipses (r1, he1) and (r2, he2), over the same parameters, is at most
/// `tolerance`; pass r2 = 0 for a single curve. When even `most` misses the
/// tolerance (or a size is not finite, or the tolerance is not positive), the
/// result is `most` and `reached` is false. `most` counts as 3 below 3 and as
/// 999 above 999. The work is bounded by a count of pieces that depends on
/// `most` only, never on the size of an angle, radius or span.
/// Example: a circle of radius 2000 and a tolerance of 5 gives 45 for a full
/// turn (ChordDeviation 4.87 at 45 pieces, 5.10 at 44).
int32_t FewestChordDivisions(double tolerance, double sa, double da, double r1, double he1,
                             double r2, double he2, int32_t most, bool& reached);
