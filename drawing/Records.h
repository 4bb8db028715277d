// Plain value records of the drawing model: one struct per entity kind, the
// attributes every entity carries, and the entity order list entry. Every
// field starts zeroed (numbers 0, texts empty), as a freshly grown element.
#pragma once

#include <cstdint>
#include <string>

/// One indicated point ("hp" line).
struct TJwwIndPoint {
  bool flg = false;  ///< the point has been given
  double x = 0;
  double y = 0;
  int32_t sta = 0;  ///< suffix that tagged it: 0 none, 1 "-", 2 "ln", 3 "ci", 4 "ch"
};

/// One entry of the entity order list.
struct TJwwEntNo {
  int32_t yn = 0;  ///< entity kind code (kKind...); 0 marks a withdrawn entry
  int32_t no = 0;  ///< 0-based index into that kind's array
};

/// The attributes every entity carries.
struct TJwwEntAttr {
  int32_t IPNo = 0;  ///< indicated-point number the entity is tied to ("hhp"); 0 none
  int32_t LGrp = 0;  ///< layer group 0..15
  int32_t Lay = 0;   ///< layer 0..15 within the group
  int32_t Col = 0;   ///< colour: 1..9 pens, 10 RGB (solids keep the value in Color), 101.. extended
  int32_t Ltp = 0;   ///< line type number
  int32_t Wid = 0;   ///< line width
  int32_t Attr = 0;  ///< flag bits of "z1".."z5": 1, 2, 4, 8, 16
};

/// A line; lines of one polyline share CrvNo.
struct TJwwEntLine {
  TJwwEntAttr att;
  int32_t CrvNo = 0;  ///< polyline number, 0 for a line of no polyline
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct TJwwEntCircle {
  TJwwEntAttr att;
  double cx = 0, cy = 0, cr = 0;
};

/// An arc of a circle or ellipse, fields in the order the file gives them.
struct TJwwEntArc {
  TJwwEntAttr att;
  double cx = 0, cy = 0, cr = 0;
  double sa = 0, ea = 0;  ///< the two angles
  double he = 0;          ///< flattening ratio
  double ka = 0;          ///< tilt
};

struct TJwwEntText {
  TJwwEntAttr att;  ///< att.Col is the text colour, from the character kind
  int32_t no = 0;   ///< keyword: 0 ch, 1 cv, 2 cs, 3 cr, 4 co, 5 cp, 6 ct, 7 ck, 8 cz, 9 c2
  int32_t cc = 0;   ///< the "cc" setting in force, 0..8
  int32_t cn = 0;   ///< character kind 1..10, or 0 (anything else) for a free size
  double mw = 0, mh = 0, md = 0;  ///< character width, height, spacing
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::u16string fo;  ///< font name in force
  std::u16string st;  ///< the text itself
};

struct TJwwEntPnt {
  TJwwEntAttr att;
  double px = 0, py = 0;
};

struct TJwwEntMark {
  TJwwEntAttr att;
  double px = 0, py = 0;
  double bai = 0;   ///< scale factor
  double ang = 0;   ///< angle
  int32_t cod = 0;  ///< mark code
};

/// A dimension: its own attributes, its line and its text.
struct TJwwEntDim {
  TJwwEntAttr att;
  TJwwEntLine lin;  ///< the dimension line, CrvNo always 0
  TJwwEntText txt;  ///< the dimension text, no always 2
};

/// A block reference; read, never written back.
struct TJwwEntBlk {
  TJwwEntAttr att;
  double px = 0, py = 0;
  std::u16string nam;
};

/// Solids of two, three and four points; Color is the packed RGB value,
/// meaningful when att.Col is 10.
struct TJwwEntSld2 {
  TJwwEntAttr att;
  int32_t Color = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct TJwwEntSld3 {
  TJwwEntAttr att;
  int32_t Color = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
};

struct TJwwEntSld4 {
  TJwwEntAttr att;
  int32_t Color = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0, x4 = 0, y4 = 0;
};

/// A circle-type solid ("sc" and "se"). Angles in radians.
struct TJwwEntSldC {
  TJwwEntAttr att;
  int32_t Color = 0;
  double cx = 0, cy = 0, cr = 0;  ///< centre and radius
  double he = 0;                  ///< flattening ratio
  double ka = 0;                  ///< tilt
  double sa = 0;                  ///< start parameter
  double da = 0;                  ///< span of parameter
  int32_t fl = 0;  ///< shape: 100 full circle, 0 sector, 5 segment, -1 outside; others kept
};

/// A ring-type solid ("so" and "sg").
struct TJwwEntSldD {
  TJwwEntAttr att;
  int32_t Color = 0;
  double cx = 0, cy = 0, cr = 0, he = 0, ka = 0, sa = 0, da = 0;
  double ri = 0;  ///< inner radius
};

/// One polyline segment waiting in the writer.
struct TJwwPLine {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

/// One character kind of the Mojisyu table.
struct TJwwMjsSize {
  double MjsW = 0, MjsH = 0, MjsD = 0;  ///< width, height, spacing
  int32_t MjsC = 0;                     ///< colour number
};

/// Entity kind codes of TJwwEntNo::yn.
enum : int32_t {
  kKindRemoved = 0,
  kKindLine = 1,
  kKindCircle = 2,
  kKindArc = 3,
  kKindText = 4,
  kKindPoint = 5,
  kKindMark = 6,
  kKindDim = 7,
  kKindBlock = 8,
  kKindSolid2 = 9,
  kKindSolid3 = 10,
  kKindSolid4 = 11,
  kKindSolidC = 12,
  kKindSolidE = 13,
  kKindSolidO = 14,
  kKindSolidG = 15,
};
