// Tests of the drawing model TJGdata: defaults, re-initialisation, the order
// list, attribute stamping and the colour and line-type tables.
#include <gtest/gtest.h>

#include <string>

#include "drawing/JwwGaibu.h"

namespace {

TEST(Model, FreshInstanceHasTheDefaults) {
  TJGdata m;
  EXPECT_EQ(0, m.EntN());
  // Every per-kind count, the polyline count and t_MemN go through one loop, so a kind added here
  // gets the same zero check.
  for (const int count :
       {m.EntLineN(), m.EntCircN(), m.EntArcN(), m.EntTextN(), m.EntPntN(), m.EntMarkN(),
        m.EntDimN(), m.EntBlkN(), m.EntSld2N(), m.EntSld3N(), m.EntSld4N(), m.EntSldCN(),
        m.EntSldEN(), m.EntSldON(), m.EntSldGN(), m.t_PLineN(), m.t_MemN}) {
    EXPECT_EQ(0, count);
  }
  EXPECT_TRUE(m.t_Mem.empty());

  // Drawing settings.
  EXPECT_FALSE(m.MojiCode);
  EXPECT_EQ(TextEncoding::Ansi, m.LoadedEncoding());
  EXPECT_EQ(0.0, m.Jikukaku);
  EXPECT_TRUE(m.ZumenFile.empty());
  for (const double s : m.LGrpScale) EXPECT_EQ(1.0, s);
  EXPECT_EQ(1189.0, m.ZumenXsize);
  EXPECT_EQ(841.0, m.ZumenYsize);
  // Character kinds are read at indices 1 to 10; index 0 is not among them.
  for (int k = 1; k <= 10; ++k) {
    EXPECT_EQ(3.0, m.Mojisyu[k].MjsW) << k;
    EXPECT_EQ(3.0, m.Mojisyu[k].MjsH) << k;
    EXPECT_EQ(0.0, m.Mojisyu[k].MjsD) << k;
    EXPECT_EQ(2, m.Mojisyu[k].MjsC) << k;
  }
  for (const int32_t v : m.RGB) EXPECT_EQ(0, v);
  EXPECT_FALSE(m.Zusun);
  EXPECT_EQ(0.0, m.AreaX1);
  EXPECT_EQ(0.0, m.AreaY2);

  // Current attributes.
  EXPECT_EQ(0, m.CurLGrp);
  EXPECT_EQ(0, m.CurLay);
  // Colour and line type start at 1, while the layer group, layer and width start at 0.
  EXPECT_EQ(1, m.CurCol);
  EXPECT_EQ(1, m.CurLtp);
  EXPECT_EQ(0, m.CurWid);
  EXPECT_EQ(1, m.CurMjs);
  EXPECT_EQ(2.0, m.CurMjsW);
  EXPECT_EQ(2.0, m.CurMjsH);
  EXPECT_EQ(0.0, m.CurMjsD);
  EXPECT_EQ(1, m.CurMjsC);
  EXPECT_TRUE(m.CurFont.empty());

  // Indicated points and layers.
  ASSERT_EQ(100u, m.IPoints.size());
  for (const TJwwIndPoint& p : m.IPoints) EXPECT_FALSE(p.flg);
  EXPECT_EQ(0, m.IPointN);
  EXPECT_FALSE(m.WidF);
  // LayStat and LayName are indexed group*16+layer, so 16 groups give 256 layers.
  EXPECT_EQ(16u, m.LGrpStat.size());
  EXPECT_EQ(16u, m.LGrpName.size());
  EXPECT_EQ(256u, m.LayStat.size());
  EXPECT_EQ(256u, m.LayName.size());

  // Writer state.
  for (const bool flag : {m.w_FlgLGrp, m.w_FlgLay, m.w_FlgCol, m.w_FlgLtp, m.w_FlgWid, m.w_FlgMjs,
                          m.w_FlgMbs, m.w_FlgFont, m.w_FlgPCol, m.w_FlgSCol}) {
    // Every writer flag starts raised, unlike the marker flags w_CrvFl and w_DimFl below.
    EXPECT_TRUE(flag);
  }
  EXPECT_EQ(0, m.w_IPNo);
  EXPECT_EQ(0, m.w_LGrp);
  EXPECT_EQ(0, m.w_Lay);
  EXPECT_EQ(1, m.w_Col);
  EXPECT_EQ(1, m.w_Ltp);
  EXPECT_EQ(0, m.w_Wid);
  EXPECT_EQ(1, m.w_Mjs);
  EXPECT_EQ(2.0, m.w_MjsW);
  EXPECT_EQ(2.0, m.w_MjsH);
  EXPECT_EQ(0.0, m.w_MjsD);
  EXPECT_EQ(1, m.w_MjsC);
  EXPECT_EQ(0, m.w_Mbs);
  // Full-width Ｍ and Ｓ, an ASCII blank, four katakana: nine code units.
  EXPECT_EQ(u"<\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF>", m.w_Font);
  EXPECT_EQ(0, m.w_Attr);
  EXPECT_EQ(0, m.w_CrvNo);
  EXPECT_FALSE(m.w_CrvFl);
  EXPECT_FALSE(m.w_DimFl);
  EXPECT_EQ(1, m.w_PtCol);
  EXPECT_EQ(0, m.w_SlCol);

  // The dimension line used when a dimension comes without one.
  const TJwwEntLine& sun = m.EntSunLine;
  EXPECT_EQ(0, sun.att.IPNo);
  EXPECT_EQ(0, sun.att.LGrp);
  EXPECT_EQ(0, sun.att.Lay);
  EXPECT_EQ(1, sun.att.Col);
  EXPECT_EQ(1, sun.att.Ltp);
  EXPECT_EQ(0, sun.att.Wid);
  EXPECT_EQ(0, sun.att.Attr);
  EXPECT_EQ(0, sun.CrvNo);
  EXPECT_EQ(0.0, sun.x1);
  EXPECT_EQ(0.0, sun.y1);
  // The default dimension line runs from (0,0) to (1,0), which is the "dim 0 0 1 0" a lone "cs"
  // gets in the reader tests.
  EXPECT_EQ(1.0, sun.x2);
  EXPECT_EQ(0.0, sun.y2);

  EXPECT_EQ(0, m.aCol);
  EXPECT_EQ(0, m.aSCol);
}

TEST(Model, DataInitRestoresDefaultsButNotTheColourTable) {
  TJGdata m;
  // Worked trace: "lgA 2" sets group 10's state, "lgn x" names group 10 and "lyn y" names layer
  // 10*16+0=160. "hp3 1 2" flags point 3, and "lc10 255" sets a solid colour. The "pl" line "0 0 1
  // 1" and the "sc" solid are stored, while "0 0 5 5" after "msg" waits for a "cs" line that never
  // comes, so EntN is 2 and w_DimFl is left set.
  for (const std::u16string_view line :
       {u"hk 3", u"hrgb 1 2 3 4 5 6 7 8", u"hzs 1 2", u"lgA 2", u"lgn x", u"lyn y", u"lc10 255",
        u"lw4", u"cn\"$Arial", u"hp3 1 2", u"z1", u"pl", u"0 0 1 1", u"msg", u"0 0 5 5",
        u"sc 0 0 1 1 0 0 1 100"}) {
    m.ReadTempLine(line);
  }
  // The temp text, its line count, a polyline entry and aCol are set directly rather than by a
  // line, so that DataInit is seen to clear them as well.
  m.t_Mem = "hd\r\n";
  m.t_MemN = 1;
  m.t_PLine.push_back(TJwwPLine{0, 0, 1, 1});
  m.aCol = 5;
  ASSERT_EQ(2, m.EntN());

  m.DataInit();
  EXPECT_EQ(0, m.EntN());
  EXPECT_EQ(0, m.EntLineN());
  EXPECT_EQ(0, m.EntSldCN());
  EXPECT_EQ(0, m.t_MemN);
  EXPECT_TRUE(m.t_Mem.empty());
  EXPECT_EQ(0, m.t_PLineN());
  EXPECT_EQ(0, m.aCol);
  EXPECT_EQ(0.0, m.Jikukaku);
  EXPECT_EQ(1189.0, m.ZumenXsize);
  // Each check here undoes one of the input lines above: group 10's state and name, layer 160's
  // name and point 3's flag.
  EXPECT_EQ(0, m.LGrpStat[10]);
  EXPECT_TRUE(m.LGrpName[10].empty());
  EXPECT_TRUE(m.LayName[160].empty());
  EXPECT_FALSE(m.IPoints[3].flg);
  EXPECT_EQ(0, m.IPointN);
  EXPECT_FALSE(m.WidF);
  EXPECT_EQ(0, m.CurLGrp);
  EXPECT_EQ(1, m.CurCol);
  EXPECT_TRUE(m.CurFont.empty());
  EXPECT_TRUE(m.w_FlgLGrp);
  EXPECT_TRUE(m.w_FlgCol);
  EXPECT_EQ(0, m.w_LGrp);
  EXPECT_EQ(1, m.w_Col);
  EXPECT_EQ(0, m.w_SlCol);
  EXPECT_EQ(0, m.w_Attr);
  EXPECT_EQ(0, m.w_CrvNo);
  EXPECT_FALSE(m.w_DimFl);
  EXPECT_EQ(1.0, m.EntSunLine.x2);
  EXPECT_EQ(0.0, m.EntSunLine.y2);
  EXPECT_EQ(u"<ＭＳ ゴシック>", m.w_Font);
  // The colour table is left as the input set it.
  EXPECT_EQ(1, m.RGB[0]);
  EXPECT_EQ(8, m.RGB[7]);
}

// No entity records are stored, so only the order list is checked: entries keep call order, and
// each keeps the kind and index it was given.
TEST(Model, SetEntNoAppendsInOrder) {
  TJGdata m;
  m.SetEntNo(kKindSolidC, 0);
  m.SetEntNo(kKindLine, 7);
  m.SetEntNo(kKindRemoved, 2);
  ASSERT_EQ(3, m.EntN());
  EXPECT_EQ(kKindSolidC, m.EntNo[0].yn);
  EXPECT_EQ(0, m.EntNo[0].no);
  EXPECT_EQ(kKindLine, m.EntNo[1].yn);
  EXPECT_EQ(7, m.EntNo[1].no);
  EXPECT_EQ(kKindRemoved, m.EntNo[2].yn);
}

TEST(Model, SetEntAttrStampsTheAttributesInForce) {
  TJGdata m;
  m.w_IPNo = 4;
  m.w_LGrp = 10;
  m.w_Lay = 15;
  m.w_Col = 103;
  m.w_Ltp = 31;
  m.w_Wid = 7;
  m.w_Attr = 5;
  m.w_MjsC = 8;  // character and point colours are no entity attributes
  m.w_PtCol = 9;
  m.w_SlCol = 255;
  // Each w_* value above is distinct, so a field copied into the wrong slot of the record would
  // show.
  TJwwEntAttr a;
  m.SetEntAttr(a);
  EXPECT_EQ(4, a.IPNo);
  EXPECT_EQ(10, a.LGrp);
  EXPECT_EQ(15, a.Lay);
  EXPECT_EQ(103, a.Col);
  EXPECT_EQ(31, a.Ltp);
  EXPECT_EQ(7, a.Wid);
  EXPECT_EQ(5, a.Attr);

  TJwwEntAttr copy;
  // The destination comes first and the source second.
  TJGdata::CopyEntAttr(copy, a);
  EXPECT_EQ(4, copy.IPNo);
  EXPECT_EQ(103, copy.Col);
  EXPECT_EQ(5, copy.Attr);
}

// Worked mapping: items 1 to 9 map to themselves; from 10 the colour is item+91 (10→101, 25→116).
// The line type is item+1 up to 18 (18→19) and item+12 from 19 (19→31, 25→37). Items of 0 or below
// fall back to CurCol 6 and CurLtp 3.
TEST(Model, ColourAndLineTypeItems) {
  TJGdata m;
  m.CurCol = 6;
  m.CurLtp = 3;
  struct Case {
    int32_t item, colour, lineType;
  } kCases[] = {
      {-5, 6, 3},    {0, 6, 3},     {1, 1, 1},     {9, 9, 9},     {10, 101, 11},
      {11, 102, 12}, {18, 109, 19}, {19, 110, 31}, {20, 111, 32}, {25, 116, 37},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.colour, m.GetColorItems(c.item)) << c.item;
    EXPECT_EQ(c.lineType, m.GetLtypeItems(c.item)) << c.item;
  }
}

TEST(Model, DisplayColours) {
  struct Case {
    int32_t col, r, g, b;
  } kCases[] = {
      {1, 0, 192, 192},     {2, 0, 0, 0},       {3, 0, 192, 0},      {4, 192, 192, 0},
      {5, 192, 0, 192},     {6, 0, 0, 255},     {7, 0, 128, 128},    {8, 255, 0, 128},
      {9, 255, 128, 255},   {101, 0, 0, 0},     {102, 255, 0, 0},    {103, 0, 255, 0},
      {104, 0, 0, 255},     {105, 255, 255, 0}, {106, 255, 0, 255},  {107, 0, 255, 255},
      {108, 0, 0, 0},       {109, 192, 0, 128}, {110, 192, 128, 64}, {111, 255, 128, 0},
      {112, 128, 192, 128}, {113, 0, 128, 255}, {114, 128, 64, 255}, {115, 192, 192, 192},
      {116, 128, 128, 128}, {0, 0, 0, 0},       {10, 0, 0, 0},       {100, 0, 0, 0},
      {117, 0, 0, 0},       {-1, 0, 0, 0},
  };
  for (const Case& c : kCases) {
    // Colours 1 to 9 and 101 to 116 have entries; 0, 10, 100, 117 and -1 all give 0.
    EXPECT_EQ(c.r + c.g * 256 + c.b * 65536, TJGdata::GetColorDisp(c.col)) << c.col;
  }
  // Colour 6 is (0,0,255): 255*65536 = 16711680.
  EXPECT_EQ(16711680, TJGdata::GetColorDisp(6));
  // Colour 111 is (255,128,0): 255 + 128*256 = 33023.
  EXPECT_EQ(33023, TJGdata::GetColorDisp(111));
}

TEST(Model, StopAndFreeReleaseStorage) {
  TJGdata m;
  m.t_Mem = "hd\r\nlg0\r\n";
  m.t_MemN = 2;
  m.StopJwwGaibu();
  EXPECT_EQ(0, m.t_MemN);
  EXPECT_TRUE(m.t_Mem.empty());

  // A circle and a line give EntNo, EntCirc and EntLine storage, so zero capacity after DataFree
  // shows the storage was released, not only emptied.
  m.ReadTempLine(u"ci 0 0 1");
  m.ReadTempLine(u"0 0 1 1");
  m.DataFree();
  EXPECT_EQ(0u, m.EntNo.capacity());
  EXPECT_EQ(0u, m.EntCirc.capacity());
  EXPECT_EQ(0u, m.EntLine.capacity());
}

}  // namespace
