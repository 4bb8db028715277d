// Re-emission: writes the stored entities back as commands, each preceded by
// the attribute commands it needs, in the order of the entity order list.
#include <algorithm>
#include <utility>
#include <vector>

#include "drawing/JwwGaibu.h"
#include "platform/escape_key.h"

namespace {

/// Layer group and layer overrides apply only when they name a real one.
bool InLayerRange(int32_t v) { return v >= 0 && v <= 15; }

/// Every other override keeps the stored value only when it is exactly -1.
int32_t Pick(int32_t override_value, int32_t stored) {
  return override_value == -1 ? stored : override_value;
}

/// Whether `i` indexes a stored record. The order list only ever holds valid
/// indices; a bad one from a direct call writes nothing instead of reading
/// outside the array.
template <typename Records>
bool Has(const Records& records, int32_t i) {
  return i >= 0 && static_cast<size_t>(i) < records.size();
}

/// The key state is read every this many entries, not per entry.
constexpr int32_t kStopPollInterval = 100;

}  // namespace

bool TJGdata::StopAsked(int32_t k, int32_t n) const {
  if (AnswerProgress) AnswerProgress(k, n);
  return StopRequested && StopRequested();
}

// ----- Shared attribute rules --------------------------------------------------

void TJGdata::SolidColour(int32_t selector, int32_t value, const TJwwEntAttr& att, int32_t stored) {
  // Colour number 10 marks a solid drawn in its own RGB colour.
  if (selector == -1) {
    if (att.Col == 10) {
      S_SCol(stored);
    } else {
      S_Col(att.Col, 0);
    }
  } else if (selector == 10) {
    S_SCol(value);
  } else {
    S_Col(selector, 0);
  }
}

void TJGdata::TextStyle(int32_t override_colour, const TJwwEntText& t) {
  // A forced colour can only be said with a free size: the kind is dropped.
  if (override_colour == -1) {
    S_Mjs(t.cn, t.mw, t.mh, t.md, t.att.Col, 0);
  } else {
    S_Mjs(0, t.mw, t.mh, t.md, override_colour, 0);
  }
}

// ----- The per-kind members ------------------------------------------------------

void TJGdata::S_EntLine(int32_t i, int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5) {
  if (!Has(EntLine, i)) return;
  const TJwwEntLine& r = EntLine[i];
  S_LGrp(InLayerRange(a1) ? a1 : r.att.LGrp);
  S_Lay(InLayerRange(a2) ? a2 : r.att.Lay);
  S_Col(Pick(a3, r.att.Col), 0);
  S_Ltp(Pick(a4, r.att.Ltp), 0);
  S_Wid(Pick(a5, r.att.Wid));
  S_Attr(r.att.Attr);
  S_Line(r.x1, r.y1, r.x2, r.y2);
}

void TJGdata::S_EntLine(int32_t i, int32_t j, int32_t& cn, int32_t a1, int32_t a2, int32_t a3,
                        int32_t a4, int32_t a5) {
  if (!Has(EntLine, i)) return;
  const TJwwEntLine& r = EntLine[i];
  S_LGrp(InLayerRange(a1) ? a1 : r.att.LGrp);
  S_Lay(InLayerRange(a2) ? a2 : r.att.Lay);
  S_Col(Pick(a3, r.att.Col), 0);
  S_Ltp(Pick(a4, r.att.Ltp), 0);
  S_Wid(Pick(a5, r.att.Wid));
  // The first line of a polyline opens its block after its attribute lines;
  // the flag lines of every line fall inside the block.
  if (r.CrvNo > 0 && r.CrvNo != cn) {
    S_PLineStart();
    cn = r.CrvNo;
  }
  S_Attr(r.att.Attr);
  S_Line(r.x1, r.y1, r.x2, r.y2);
  const int32_t next = j + 1;
  const bool continues = next >= 0 && next <= EntN() - 1 && EntNo[next].yn == kKindLine && cn > 0 &&
                         Has(EntLine, EntNo[next].no) && EntLine[EntNo[next].no].CrvNo == cn;
  if (continues) return;
  if (cn > 0) S_PLineEnd();
  cn = 0;
}

void TJGdata::S_EntCircle(int32_t i, int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5) {
  if (!Has(EntCirc, i)) return;
  const TJwwEntCircle& r = EntCirc[i];
  S_LGrp(InLayerRange(a1) ? a1 : r.att.LGrp);
  S_Lay(InLayerRange(a2) ? a2 : r.att.Lay);
  S_Col(Pick(a3, r.att.Col), 0);
  S_Ltp(Pick(a4, r.att.Ltp), 0);
  S_Wid(Pick(a5, r.att.Wid));
  S_Attr(r.att.Attr);
  S_Circle(r.cx, r.cy, r.cr);
}

void TJGdata::S_EntArc(int32_t i, int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5) {
  if (!Has(EntArc, i)) return;
  const TJwwEntArc& r = EntArc[i];
  S_LGrp(InLayerRange(a1) ? a1 : r.att.LGrp);
  S_Lay(InLayerRange(a2) ? a2 : r.att.Lay);
  S_Col(Pick(a3, r.att.Col), 0);
  S_Ltp(Pick(a4, r.att.Ltp), 0);
  S_Wid(Pick(a5, r.att.Wid));
  S_Attr(r.att.Attr);
  S_Arc(r.cx, r.cy, r.cr, r.sa, r.ea, r.he, r.ka);
}

void TJGdata::S_EntText(int32_t i, int32_t a1, int32_t a2, int32_t a3, int32_t a4) {
  if (!Has(EntText, i)) return;
  const TJwwEntText& r = EntText[i];
  S_LGrp(InLayerRange(a1) ? a1 : r.att.LGrp);
  S_Lay(InLayerRange(a2) ? a2 : r.att.Lay);
  TextStyle(a3, r);
  S_Mbs(Pick(a4, r.cc));
  S_Font(r.fo);
  S_Attr(r.att.Attr);
  S_Text(r.no, r.x1, r.y1, r.x2, r.y2, r.st);
}

void TJGdata::S_EntTen(int32_t i, int32_t a1, int32_t a2, int32_t a3, int32_t a5) {
  if (!Has(EntPnt, i)) return;
  const TJwwEntPnt& r = EntPnt[i];
  S_LGrp(InLayerRange(a1) ? a1 : r.att.LGrp);
  S_Lay(InLayerRange(a2) ? a2 : r.att.Lay);
  S_PCol(Pick(a3, r.att.Col), 0);
  S_Wid(Pick(a5, r.att.Wid));
  S_Attr(r.att.Attr);
  S_Ten(r.px, r.py);
}

void TJGdata::S_EntMark(int32_t i, int32_t a1, int32_t a2, int32_t a3, int32_t a5) {
  if (!Has(EntMark, i)) return;
  const TJwwEntMark& r = EntMark[i];
  S_LGrp(InLayerRange(a1) ? a1 : r.att.LGrp);
  S_Lay(InLayerRange(a2) ? a2 : r.att.Lay);
  S_PCol(Pick(a3, r.att.Col), 0);
  S_Wid(Pick(a5, r.att.Wid));
  S_Attr(r.att.Attr);
  S_Mark(r.px, r.py, r.bai, r.ang, r.cod);
}

void TJGdata::S_EntDim(int32_t i, int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5,
                       int32_t a6, int32_t a7) {
  // Layer and flags from the dimension itself, pen attributes from its line,
  // text style from its text.
  if (!Has(EntDim, i)) return;
  const TJwwEntDim& r = EntDim[i];
  S_LGrp(InLayerRange(a1) ? a1 : r.att.LGrp);
  S_Lay(InLayerRange(a2) ? a2 : r.att.Lay);
  S_Col(Pick(a3, r.lin.att.Col), 0);
  S_Ltp(Pick(a4, r.lin.att.Ltp), 0);
  S_Wid(Pick(a5, r.lin.att.Wid));
  TextStyle(a6, r.txt);
  S_Mbs(Pick(a7, r.txt.cc));
  S_Font(r.txt.fo);
  S_Attr(r.att.Attr);
  S_Dim(r.lin.x1, r.lin.y1, r.lin.x2, r.lin.y2, r.txt.x1, r.txt.y1, r.txt.x2, r.txt.y2, r.txt.st);
}

void TJGdata::S_EntSolid2(int32_t i, int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5) {
  if (!Has(EntSld2, i)) return;
  const TJwwEntSld2& r = EntSld2[i];
  S_LGrp(InLayerRange(a1) ? a1 : r.att.LGrp);
  S_Lay(InLayerRange(a2) ? a2 : r.att.Lay);
  SolidColour(a3, a4, r.att, r.Color);
  S_Wid(Pick(a5, r.att.Wid));
  S_Attr(r.att.Attr);
  S_Solid2(r.x1, r.y1, r.x2, r.y2);
}

void TJGdata::S_EntSolid3(int32_t i, int32_t a1, int32_t a2, int32_t a3, int32_t a4) {
  if (!Has(EntSld3, i)) return;
  const TJwwEntSld3& r = EntSld3[i];
  S_LGrp(InLayerRange(a1) ? a1 : r.att.LGrp);
  S_Lay(InLayerRange(a2) ? a2 : r.att.Lay);
  SolidColour(a3, a4, r.att, r.Color);
  S_Attr(r.att.Attr);
  S_Solid3(r.x1, r.y1, r.x2, r.y2, r.x3, r.y3);
}

void TJGdata::S_EntSolid4(int32_t i, int32_t a1, int32_t a2, int32_t a3, int32_t a4) {
  if (!Has(EntSld4, i)) return;
  const TJwwEntSld4& r = EntSld4[i];
  S_LGrp(InLayerRange(a1) ? a1 : r.att.LGrp);
  S_Lay(InLayerRange(a2) ? a2 : r.att.Lay);
  SolidColour(a3, a4, r.att, r.Color);
  S_Attr(r.att.Attr);
  S_Solid4(r.x1, r.y1, r.x2, r.y2, r.x3, r.y3, r.x4, r.y4);
}

void TJGdata::S_EntSolidC(int32_t i, int32_t a1, int32_t a2, int32_t a3, int32_t a4) {
  if (!Has(EntSldC, i)) return;
  const TJwwEntSldC& r = EntSldC[i];
  S_LGrp(InLayerRange(a1) ? a1 : r.att.LGrp);
  S_Lay(InLayerRange(a2) ? a2 : r.att.Lay);
  SolidColour(a3, a4, r.att, r.Color);
  S_Attr(r.att.Attr);
  S_SolidC(r.cx, r.cy, r.cr, r.he, r.ka, r.sa, r.da, r.fl);
}

void TJGdata::S_EntSolidD(int32_t i, int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5) {
  if (!Has(EntSldE, i)) return;
  const TJwwEntSldC& r = EntSldE[i];
  S_LGrp(InLayerRange(a1) ? a1 : r.att.LGrp);
  S_Lay(InLayerRange(a2) ? a2 : r.att.Lay);
  SolidColour(a3, a4, r.att, r.Color);
  S_Wid(Pick(a5, r.att.Wid));
  S_Attr(r.att.Attr);
  S_SolidD(r.cx, r.cy, r.cr, r.he, r.ka, r.sa, r.da, r.fl);
}

void TJGdata::S_EntSolidO(int32_t i, int32_t a1, int32_t a2, int32_t a3, int32_t a4) {
  if (!Has(EntSldO, i)) return;
  const TJwwEntSldD& r = EntSldO[i];
  S_LGrp(InLayerRange(a1) ? a1 : r.att.LGrp);
  S_Lay(InLayerRange(a2) ? a2 : r.att.Lay);
  SolidColour(a3, a4, r.att, r.Color);
  S_Attr(r.att.Attr);
  S_SolidO(r.cx, r.cy, r.cr, r.he, r.ka, r.sa, r.da, r.ri);
}

void TJGdata::S_EntSolidG(int32_t i, int32_t a1, int32_t a2, int32_t a3, int32_t a4) {
  if (!Has(EntSldG, i)) return;
  const TJwwEntSldD& r = EntSldG[i];
  S_LGrp(InLayerRange(a1) ? a1 : r.att.LGrp);
  S_Lay(InLayerRange(a2) ? a2 : r.att.Lay);
  SolidColour(a3, a4, r.att, r.Color);
  S_Attr(r.att.Attr);
  S_SolidG(r.cx, r.cy, r.cr, r.he, r.ka, r.sa, r.da, r.ri);
}

// ----- The drivers -----------------------------------------------------------------

void TJGdata::EmitNonLine(const TJwwEntNo& e, int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                          int32_t a5, int32_t a6, int32_t a7, int32_t a8) {
  switch (e.yn) {
    case kKindCircle:
      return S_EntCircle(e.no, a1, a2, a3, a4, a5);
    case kKindArc:
      return S_EntArc(e.no, a1, a2, a3, a4, a5);
    case kKindText:
      return S_EntText(e.no, a1, a2, a6, a7);
    case kKindPoint:
      return S_EntTen(e.no, a1, a2, a3, a5);
    case kKindMark:
      return S_EntMark(e.no, a1, a2, a3, a5);
    case kKindDim:
      return S_EntDim(e.no, a1, a2, a3, a4, a5, a6, a7);
    case kKindSolid2:
      return S_EntSolid2(e.no, a1, a2, a3, a8, a5);
    case kKindSolid3:
      return S_EntSolid3(e.no, a1, a2, a3, a8);
    case kKindSolid4:
      return S_EntSolid4(e.no, a1, a2, a3, a8);
    case kKindSolidC:
      return S_EntSolidC(e.no, a1, a2, a3, a8);
    case kKindSolidE:
      return S_EntSolidD(e.no, a1, a2, a3, a8, a5);
    case kKindSolidO:
      return S_EntSolidO(e.no, a1, a2, a3, a8);
    case kKindSolidG:
      return S_EntSolidG(e.no, a1, a2, a3, a8);
    default:
      // Removed entries (0), block references (8, never written back) and
      // unknown codes write nothing.
      return;
  }
}

void TJGdata::S_EntAll(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6,
                       int32_t a7, int32_t a8) {
  if (Zusun) SendMem(u"bz");
  const int32_t n = EntN();
  for (int32_t k = 0; k < n; ++k) {
    if (k % kStopPollInterval == 0 && StopAsked(k, n)) {
      // Abandoned: the host gets no delete command and no entity.
      StopJwwGaibu();
      StoppedOnRequest = true;
      break;
    }
    const TJwwEntNo e = EntNo[k];
    if (e.yn == kKindLine) {
      S_EntLine(e.no, a1, a2, a3, a4, a5);
    } else {
      EmitNonLine(e, a1, a2, a3, a4, a5, a6, a7, a8);
    }
  }
  S_LGrp(CurLGrp);
  S_Lay(CurLay);
}

void TJGdata::S_EntAllp(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6,
                        int32_t a7, int32_t a8) {
  int32_t cn = 0;
  bool aborted = false;
  // Positions of the held-back polyline lines, by polyline number and then
  // list order: the blocks are written from this index instead of scanning
  // the whole list once per polyline number.
  std::vector<std::pair<int32_t, int32_t>> polylineLines;
  int32_t highest = 0;

  if (Zusun) SendMem(u"bz");
  const int32_t n = EntN();
  for (int32_t k = 0; k < n; ++k) {
    if (k % kStopPollInterval == 0 && StopAsked(k, n)) {
      aborted = true;
      break;
    }
    const TJwwEntNo e = EntNo[k];
    if (e.yn != kKindLine) {
      EmitNonLine(e, a1, a2, a3, a4, a5, a6, a7, a8);
      continue;
    }
    const int32_t crv = Has(EntLine, e.no) ? EntLine[e.no].CrvNo : 0;
    if (crv > 0) {
      polylineLines.emplace_back(crv, k);
      highest = std::max(highest, crv);
    } else {
      S_EntLine(e.no, k, cn, a1, a2, a3, a4, a5);
    }
  }

  if (!aborted && highest > 0) {
    std::stable_sort(polylineLines.begin(), polylineLines.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    size_t next = 0;
    // 64 bits: the count must not overflow when highest is the largest int.
    for (int64_t c = 1; c <= highest; ++c) {
      if (StopRequested && StopRequested()) {
        aborted = true;
        break;
      }
      cn = 0;
      while (next < polylineLines.size() && polylineLines[next].first == c) {
        const int32_t k = polylineLines[next].second;
        ++next;
        // j is the position before the polyline's next line, or past the
        // list's end when this is its last line.
        const bool more = next < polylineLines.size() && polylineLines[next].first == c;
        const int32_t j = more ? polylineLines[next].second - 1 : n + 1;
        S_EntLine(EntNo[k].no, j, cn, a1, a2, a3, a4, a5);
      }
    }
  }

  if (aborted) {
    StopJwwGaibu();
    StoppedOnRequest = true;
  }
  S_LGrp(CurLGrp);
  S_Lay(CurLay);
}
