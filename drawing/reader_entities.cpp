// The lines that make entities: circles, arcs and texts (with the character
// lines "cn" and "cc" that share their letter), points and marks (with "pn"
// and "pl"), solids, dimensions and plain lines. Each entity is stored
// through the storing protocol of ReaderSupport.h.
#include <cmath>
#include <cstdint>
#include <string>

#include "drawing/JwwGaibu.h"
#include "drawing/ReaderSupport.h"
#include "util/MyFunc.h"

namespace {

/// Two points of an "sl" line count as one when both coordinates differ by at
/// most this much.
constexpr double kSamePoint = 1e-12;

struct Point {
  double x, y;
};

bool Same(const Point& a, const Point& b) {
  return std::fabs(a.x - b.x) <= kSamePoint && std::fabs(a.y - b.y) <= kSamePoint;
}

/// The "cc" value: the decimal digit at `index`; 0 when missing, no digit or above 8.
int32_t TextBaseAt(std::u16string_view s, size_t index) {
  if (index >= s.size()) return 0;
  const char16_t c = s[index];
  return (c >= u'0' && c <= u'8') ? c - u'0' : 0;
}

}  // namespace

using reader::Append;
using reader::StartsWith;
using reader::TextKeywordCode;

bool TJGdata::ReadCharacterLine(std::u16string_view f0) {
  const int n = fieldCount_;
  if (StartsWith(f0, u"cn$")) {
    const std::u16string_view font = f0.substr(3);
    if (CurFont.empty()) CurFont.assign(font);
    w_Font.assign(font);
    w_CrvFl = false;
    return true;
  }
  if (StartsWith(f0, u"cn")) {
    const int32_t kind = TextToInt(f0.substr(2));
    const bool freeSize = kind == 0 && n >= 5;
    if (w_FlgMjs) {
      CurMjs = kind;
      if (freeSize) {
        CurMjsW = FieldFloat(1);
        CurMjsH = FieldFloat(2);
        CurMjsD = FieldFloat(3);
        CurMjsC = FieldInt(4);
      }
      w_FlgMjs = false;
    }
    w_Mjs = kind;
    if (freeSize) {
      w_MjsW = FieldFloat(1);
      w_MjsH = FieldFloat(2);
      w_MjsD = FieldFloat(3);
      w_MjsC = FieldInt(4);
    }
    w_CrvFl = false;
    return true;
  }
  if (StartsWith(f0, u"cc")) {
    w_Mbs = TextBaseAt(f0, 2);
    w_CrvFl = false;
    return true;
  }
  if (f0.size() != 2) return false;
  if (f0[1] == u'i') {  // "ci": a circle of exactly 4 fields or an arc of 8 or more
    if (n == 4) {
      TJwwEntCircle& c = Append(*this, EntCirc, kKindCircle);
      c.cx = FieldFloat(1);
      c.cy = FieldFloat(2);
      c.cr = FieldFloat(3);
      EndEntity();
      return true;
    }
    if (n >= 8) {
      TJwwEntArc& a = Append(*this, EntArc, kKindArc);
      a.cx = FieldFloat(1);
      a.cy = FieldFloat(2);
      a.cr = FieldFloat(3);
      a.sa = FieldFloat(4);
      a.ea = FieldFloat(5);
      a.he = FieldFloat(6);
      a.ka = FieldFloat(7);
      EndEntity();
      return true;
    }
    return false;
  }
  const int32_t code = TextKeywordCode(f0[1]);
  if (code < 0 || n < 6) return false;
  StoreText(code);
  return true;
}

bool TJGdata::ReadPointLine(std::u16string_view f0) {
  if (StartsWith(f0, u"pn")) {
    w_PtCol = TextToInt(f0.substr(2));
    w_CrvFl = false;
    return true;
  }
  if (f0 == u"pl") {
    ++w_CrvNo;
    w_CrvFl = true;
    w_DimFl = false;
    return true;
  }
  if (f0 != u"pt") return false;
  if (fieldCount_ == 3) {
    TJwwEntPnt& p = Append(*this, EntPnt, kKindPoint);
    p.att.Col = w_PtCol;
    p.px = FieldFloat(1);
    p.py = FieldFloat(2);
    EndEntity();
    return true;
  }
  if (fieldCount_ >= 6) {
    TJwwEntMark& m = Append(*this, EntMark, kKindMark);
    m.att.Col = w_PtCol;
    m.px = FieldFloat(1);
    m.py = FieldFloat(2);
    m.bai = FieldFloat(3);
    m.ang = FieldFloat(4);
    m.cod = FieldInt(5);
    EndEntity();
    return true;
  }
  return false;
}

bool TJGdata::ReadSolidLine(std::u16string_view f0) {
  if (f0.size() != 2) return false;
  switch (f0[1]) {
    case u'l':
      if (fieldCount_ != 5 && fieldCount_ != 7 && fieldCount_ < 9) return false;
      StorePointSolid();
      return true;
    case u'c':
    case u'e':
    case u'o':
    case u'g':
      if (fieldCount_ < 9) return false;
      StoreCircleSolid(f0[1]);
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// Entities

void TJGdata::EndEntity() {
  w_Attr = 0;
  w_IPNo = 0;
  w_CrvFl = false;
  w_DimFl = false;
}

void TJGdata::FillText(TJwwEntText& t) const {
  StampTextStyle(t);
  t.x1 = FieldFloat(1);
  t.y1 = FieldFloat(2);
  t.x2 = FieldFloat(3);
  t.y2 = FieldFloat(4);
  t.st.assign(Field(5));
}

void TJGdata::StoreText(int32_t code) {
  if (w_DimFl && code == 2) {  // "cs" in dimension mode completes a dimension
    TJwwEntDim& d = Append(*this, EntDim, kKindDim);
    d.lin.att = EntSunLine.att;
    d.lin.CrvNo = 0;
    d.lin.x1 = EntSunLine.x1;
    d.lin.y1 = EntSunLine.y1;
    d.lin.x2 = EntSunLine.x2;
    d.lin.y2 = EntSunLine.y2;
    SetEntAttr(d.txt.att);
    d.txt.no = 2;
    FillText(d.txt);
  } else {
    TJwwEntText& t = Append(*this, EntText, kKindText);
    t.no = code;
    FillText(t);
  }
  EndEntity();
}

void TJGdata::StorePointSolid() {
  const int n = fieldCount_;
  const Point p1{FieldFloat(1), FieldFloat(2)};
  const Point p2{FieldFloat(3), FieldFloat(4)};
  const Point p3{FieldFloat(5), FieldFloat(6)};
  const Point p4{FieldFloat(7), FieldFloat(8)};

  const auto two = [this](const Point& a, const Point& b) {
    TJwwEntSld2& s = Append(*this, EntSld2, kKindSolid2);
    s.Color = w_SlCol;
    s.x1 = a.x;
    s.y1 = a.y;
    s.x2 = b.x;
    s.y2 = b.y;
  };
  const auto three = [this](const Point& a, const Point& b, const Point& c) {
    TJwwEntSld3& s = Append(*this, EntSld3.Settled(), kKindSolid3);
    s.Color = w_SlCol;
    s.x1 = a.x;
    s.y1 = a.y;
    s.x2 = b.x;
    s.y2 = b.y;
    s.x3 = c.x;
    s.y3 = c.y;
  };

  // Degenerate solids are stored with fewer points; the first case that holds decides.
  if (n == 5) {
    two(p1, p2);
  } else if (n == 7) {
    if (Same(p1, p2)) {
      two(p1, p3);
    } else if (Same(p2, p3)) {
      two(p1, p2);
    } else {
      three(p1, p2, p3);
    }
  } else if (Same(p1, p2) && Same(p1, p3)) {
    two(p1, p4);
  } else if (Same(p2, p3) && Same(p2, p4)) {
    two(p1, p2);
  } else if (Same(p1, p2) && Same(p3, p4)) {
    two(p1, p3);
  } else if (Same(p4, p1) || Same(p4, p2) || Same(p4, p3)) {
    three(p1, p2, p3);
  } else if (Same(p3, p1) || Same(p3, p2)) {
    three(p1, p2, p4);
  } else if (Same(p2, p1)) {
    three(p1, p3, p4);
  } else {
    TJwwEntSld4& s = Append(*this, EntSld4.Settled(), kKindSolid4);
    s.Color = w_SlCol;
    s.x1 = p1.x;
    s.y1 = p1.y;
    s.x2 = p2.x;
    s.y2 = p2.y;
    s.x3 = p3.x;
    s.y3 = p3.y;
    s.x4 = p4.x;
    s.y4 = p4.y;
  }
  EndEntity();
}

void TJGdata::StoreCircleSolid(char16_t kind) {
  // "sc" and "se" end in the shape code, "so" and "sg" in the inner radius.
  const auto fill = [this](auto& s) {
    s.Color = w_SlCol;
    s.cx = FieldFloat(1);
    s.cy = FieldFloat(2);
    s.cr = FieldFloat(3);
    s.he = FieldFloat(4);
    s.ka = FieldFloat(5);
    s.sa = FieldFloat(6);
    s.da = FieldFloat(7);
  };
  if (kind == u'c' || kind == u'e') {
    TJwwEntSldC& s = kind == u'c' ? Append(*this, EntSldC.Settled(), kKindSolidC)
                                  : Append(*this, EntSldE, kKindSolidE);
    fill(s);
    s.fl = FieldInt(8);
  } else {
    TJwwEntSldD& s =
        kind == u'o' ? Append(*this, EntSldO, kKindSolidO) : Append(*this, EntSldG, kKindSolidG);
    fill(s);
    s.ri = FieldFloat(8);
  }
  EndEntity();
}

void TJGdata::StorePlainLine() {
  // Four fields read as numbers, field 0 included; both modes stay as they are.
  TJwwEntLine* line;
  if (w_DimFl) {  // the dimension line, held until the "cs" text completes the dimension
    line = &EntSunLine;
    SetEntAttr(line->att);
    line->CrvNo = 0;
  } else {
    line = &Append(*this, EntLine, kKindLine);
    line->CrvNo = w_CrvFl ? w_CrvNo : 0;
  }
  line->x1 = FieldFloat(0);
  line->y1 = FieldFloat(1);
  line->x2 = FieldFloat(2);
  line->y2 = FieldFloat(3);
  w_Attr = 0;
  w_IPNo = 0;
}
