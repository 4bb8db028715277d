// Attribute commands: each writes its line only when the value differs from
// the one it last wrote or its force flag is set (S_Attr always writes).
#include "drawing/JwwGaibu.h"
#include "util/MyFunc.h"

namespace {
constexpr int32_t kMaxWidth = 30000;
constexpr int32_t kMaxRgb = 0xFFFFFF;
constexpr int32_t kAttrZ1 = 1, kAttrZ2 = 2, kAttrZ3 = 4, kAttrZ4 = 8, kAttrZ5 = 16;
}  // namespace

void TJGdata::S_LGrp(int32_t lgrp) {
  if (!w_FlgLGrp && lgrp == w_LGrp) return;
  BeginLine();
  t_Mem.append("lg");
  AppendHex(static_cast<uint32_t>(lgrp));
  EndLine();
  w_LGrp = lgrp;
  w_FlgLGrp = false;
  // The host's layer is per group: after a group line the layer is stated again.
  w_FlgLay = true;
}

void TJGdata::S_Lay(int32_t lay) {
  if (!w_FlgLay && lay == w_Lay) return;
  BeginLine();
  t_Mem.append("ly");
  AppendHex(static_cast<uint32_t>(lay));
  EndLine();
  w_Lay = lay;
  w_FlgLay = false;
}

void TJGdata::S_Col(int32_t col, int32_t mode) {
  if (mode == 1) col = GetColorItems(col);
  if (!w_FlgCol && col == w_Col) return;
  BeginLine();
  t_Mem.append("lc");
  AppendDigits(col);
  EndLine();
  w_Col = col;
  w_FlgCol = false;
  w_FlgSCol = false;
}

void TJGdata::S_Ltp(int32_t ltp, int32_t mode) {
  if (mode == 1) ltp = GetLtypeItems(ltp);
  if (!w_FlgLtp && ltp == w_Ltp) return;
  BeginLine();
  t_Mem.append("lt");
  AppendDigits(ltp);
  EndLine();
  w_Ltp = ltp;
  w_FlgLtp = false;
}

void TJGdata::S_Wid(int32_t wid) {
  // Widths are written only to a host that stated one.
  if (!WidF) return;
  if (wid == -1) wid = CurWid;
  if (wid < 0 || wid > kMaxWidth) wid = 0;
  if (!w_FlgWid && wid == w_Wid) return;
  BeginLine();
  t_Mem.append("lw");
  AppendDigits(wid);
  EndLine();
  w_Wid = wid;
  w_FlgWid = false;
}

void TJGdata::S_Mjs(int32_t mjs, double mw, double mh, double md, int32_t col, int32_t mode) {
  if (mode == 1) col = GetColorItems(col);
  if (mjs < 0 || mjs > 10) {
    mjs = CurMjs;
    if (mjs == 0) {
      mw = CurMjsW;
      mh = CurMjsH;
      md = CurMjsD;
      col = CurMjsC;
    }
  }
  const bool freeSizeChanged =
      mjs == 0 && (mw != w_MjsW || mh != w_MjsH || md != w_MjsD || col != w_MjsC);
  if (!w_FlgMjs && mjs == w_Mjs && !freeSizeChanged) return;
  BeginLine();
  if (mjs == 0) {
    t_Mem.append("cn0");
    // The colour goes through the real-number format too: plain digits.
    AppendNumbers({mw, mh, md, static_cast<double>(col)});
    w_MjsW = mw;
    w_MjsH = mh;
    w_MjsD = md;
    w_MjsC = col;
  } else {
    t_Mem.append("cn");
    AppendDigits(mjs);
  }
  EndLine();
  w_Mjs = mjs;
  w_FlgMjs = false;
}

void TJGdata::S_Mbs(int32_t mbs) {
  if (mbs < 0 || mbs > 8) mbs = 0;
  if (!w_FlgMbs && mbs == w_Mbs) return;
  BeginLine();
  t_Mem.append("cc");
  AppendDigits(mbs);
  EndLine();
  w_Mbs = mbs;
  w_FlgMbs = false;
}

void TJGdata::S_Font(std::u16string_view fnt) {
  const std::u16string_view font =
      (fnt.empty() || fnt == u"<>") ? std::u16string_view(CurFont) : fnt;
  if (!w_FlgFont && font == w_Font) return;
  BeginLine();
  // The reader stops splitting fields at the quote and takes all after "$".
  t_Mem.append("cn\"$");
  AppendText(font);
  EndLine();
  w_Font.assign(font);
  w_FlgFont = false;
}

void TJGdata::S_PCol(int32_t col, int32_t mode) {
  if (mode == 1) col = GetColorItems(col);
  if (!w_FlgPCol && col == w_PtCol) return;
  BeginLine();
  t_Mem.append("pn");
  AppendDigits(col);
  EndLine();
  w_PtCol = col;
  w_FlgPCol = false;
}

void TJGdata::S_SCol(int32_t col) {
  if (col < 0 || col > kMaxRgb) col = 0;
  // The value only means something together with pen colour 10.
  if (!w_FlgCol && w_Col == 10 && !w_FlgSCol && col == w_SlCol) return;
  BeginLine();
  t_Mem.append("lc10 ");
  AppendDigits(col);
  EndLine();
  w_SlCol = col;
  w_FlgSCol = false;
  w_Col = 10;
  w_FlgCol = false;
}

void TJGdata::S_SColRGB(int32_t r, int32_t g, int32_t b) {
  auto component = [](int32_t c) { return (c < 0 || c > 255) ? 0 : c; };
  const int32_t value = MakeRGB(component(r), component(g), component(b));
  if (!w_FlgSCol && value == w_SlCol) return;
  BeginLine();
  t_Mem.append("lc10 ");
  AppendDigits(value);
  EndLine();
  w_SlCol = value;
  w_FlgSCol = false;
}

void TJGdata::S_Attr(int32_t att) {
  S_Attr((att & kAttrZ1) != 0, (att & kAttrZ2) != 0, (att & kAttrZ3) != 0, (att & kAttrZ4) != 0,
         (att & kAttrZ5) != 0);
}

void TJGdata::S_Attr(bool at1, bool at2, bool at3, bool at4, bool at5) {
  if (at1) SendMem(u"z1");
  if (at2) SendMem(u"z2");
  if (at3) SendMem(u"z3");
  // "z5" wins over "z4": the two are never written together.
  if (at4 && !at5) SendMem(u"z4");
  if (at5) SendMem(u"z5");
}

void TJGdata::S_Attr(int32_t at1, int32_t at2, int32_t at3, int32_t at4, int32_t at5) {
  S_Attr(at1 != 0, at2 != 0, at3 != 0, at4 != 0, at5 != 0);
}
