// TJGdata's defaults, the entity order list and the colour and line-type tables.
#include <algorithm>

#include "drawing/JwwGaibu.h"
#include "util/MyFunc.h"

// The constructor leaves every default and the empty entity arrays to DataInit.
TJGdata::TJGdata() { DataInit(); }

// Destruction releases the entity arrays and the text buffers through DataFree.
TJGdata::~TJGdata() { DataFree(); }

void TJGdata::DataInit() {
  MojiCode = false;
  loadedEncoding_ = TextEncoding::Ansi;
  Jikukaku = 0.0;
  ZumenFile.clear();
  LGrpScale.fill(1.0);
  ZumenXsize = 1189.0;
  ZumenYsize = 841.0;
  // Kinds 1..10 all start at width 3, height 3, spacing 0 and colour 2. Index 0 of Mojisyu is left
  // unset here.
  for (int k = 1; k <= 10; ++k) Mojisyu[k] = TJwwMjsSize{3.0, 3.0, 0.0, 2};
  Zusun = false;
  AreaX1 = AreaY1 = AreaX2 = AreaY2 = 0.0;
  CurLGrp = 0;
  CurLay = 0;
  CurCol = 1;
  CurLtp = 1;
  CurWid = 0;
  CurMjs = 1;
  CurMjsW = 2.0;
  CurMjsH = 2.0;
  CurMjsD = 0.0;
  CurMjsC = 1;
  CurFont.clear();
  // The model has 16 groups and 256 layers, each with a zero status and an empty name, plus 100
  // default index points of which none are in use.
  LGrpStat.assign(16, 0);
  LGrpName.assign(16, std::u16string());
  LayStat.assign(256, 0);
  LayName.assign(256, std::u16string());
  IPoints.assign(100, TJwwIndPoint{});
  IPointN = 0;
  WidF = false;
  S_Init();
  w_IPNo = 0;
  w_Attr = 0;
  w_CrvNo = 0;
  w_CrvFl = false;
  w_DimFl = false;
  EntSunLine = TJwwEntLine{};
  EntSunLine.att.Col = 1;
  EntSunLine.att.Ltp = 1;
  EntSunLine.x2 = 1.0;
  // DataInit also empties every entity array and the output buffer, so calling DataInit alone
  // resets a model that already holds entities.
  DataFree();
  aCol = 0;
  aSCol = 0;
}

void TJGdata::DataFree() {
  // Swapping with empty vectors releases the storage, not just the elements.
  decltype(EntNo)().swap(EntNo);
  decltype(EntLine)().swap(EntLine);
  decltype(EntCirc)().swap(EntCirc);
  decltype(EntArc)().swap(EntArc);
  decltype(EntText)().swap(EntText);
  decltype(EntPnt)().swap(EntPnt);
  decltype(EntMark)().swap(EntMark);
  decltype(EntDim)().swap(EntDim);
  decltype(EntBlk)().swap(EntBlk);
  decltype(EntSld2)().swap(EntSld2);
  decltype(EntSld3)().swap(EntSld3);
  decltype(EntSld4)().swap(EntSld4);
  decltype(EntSldC)().swap(EntSldC);
  decltype(EntSldE)().swap(EntSldE);
  decltype(EntSldO)().swap(EntSldO);
  decltype(EntSldG)().swap(EntSldG);
  std::string().swap(t_Mem);
  t_MemN = 0;
  std::vector<TJwwPLine>().swap(t_PLine);
}

void TJGdata::StopJwwGaibu() {
  std::string().swap(t_Mem);
  t_MemN = 0;
  // Lines already handed on to the answer's sink cannot be taken back: the
  // answer is given up, and FinishAnswer says so.
  if (handedOn_) answerDropped_ = true;
}

// Each entry pairs a kind with an index into that kind's array. The list therefore keeps the order
// of appends across all the per-kind arrays.
void TJGdata::SetEntNo(int32_t a_yn, int32_t a_no) { EntNo.push_back(TJwwEntNo{a_yn, a_no}); }

void TJGdata::SetEntAttr(TJwwEntAttr& at) const {
  at.IPNo = w_IPNo;
  at.LGrp = w_LGrp;
  at.Lay = w_Lay;
  at.Col = w_Col;
  at.Ltp = w_Ltp;
  at.Wid = w_Wid;
  at.Attr = w_Attr;
}

void TJGdata::CopyEntAttr(TJwwEntAttr& a1, const TJwwEntAttr& a2) { a1 = a2; }

// 0 or below means CurCol. Numbers of 10 and up move into the range from 101, so 15 gives 106,
// which GetColorDisp shows as (255, 0, 255).
int32_t TJGdata::GetColorItems(int32_t col) const {
  if (col <= 0) return CurCol;
  if (col <= 9) return col;
  return col + 91;
}

// For example, 12 gives 13 and 25 gives 37.
int32_t TJGdata::GetLtypeItems(int32_t ltp) const {
  if (ltp <= 0) return CurLtp;
  if (ltp <= 9) return ltp;
  if (ltp <= 18) return ltp + 1;
  return ltp + 12;
}

// The lookup is a linear search of a fixed table. A number not listed, such as 0 or anything from
// 10 to 100, gives 0.
int32_t TJGdata::GetColorDisp(int32_t col) {
  struct Rgb {
    int32_t col, r, g, b;
  };
  static constexpr Rgb kTable[] = {
      {1, 0, 192, 192},     {2, 0, 0, 0},       {3, 0, 192, 0},      {4, 192, 192, 0},
      {5, 192, 0, 192},     {6, 0, 0, 255},     {7, 0, 128, 128},    {8, 255, 0, 128},
      {9, 255, 128, 255},   {101, 0, 0, 0},     {102, 255, 0, 0},    {103, 0, 255, 0},
      {104, 0, 0, 255},     {105, 255, 255, 0}, {106, 255, 0, 255},  {107, 0, 255, 255},
      {108, 0, 0, 0},       {109, 192, 0, 128}, {110, 192, 128, 64}, {111, 255, 128, 0},
      {112, 128, 192, 128}, {113, 0, 128, 255}, {114, 128, 64, 255}, {115, 192, 192, 192},
      {116, 128, 128, 128},
  };
  const auto* hit = std::find_if(std::begin(kTable), std::end(kTable),
                                 [col](const Rgb& e) { return e.col == col; });
  return hit == std::end(kTable) ? 0 : MakeRGB(hit->r, hit->g, hit->b);
}
