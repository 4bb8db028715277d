// TJGdata: the drawing model of one run. It holds the host drawing's
// settings, the attributes in force, every entity read from the exchange file
// (one array per kind, plus the order list EntNo), the command writer's
// attribute state and the output buffer. The exchange-file format it reads and
// writes is described in docs/exchange-format.md.
//
// Split by concern: model.cpp (defaults, order list, colour tables),
// reader.cpp (OpenTempFile), reader_fields.cpp, reader_lines.cpp (ReadTempLine),
// reader_entities.cpp, writer.cpp (the buffer and its sink),
// attribute_commands.cpp, primitive_commands.cpp, reemission.cpp, appenders.cpp;
// EntityArray.h holds the arrays whose records may be made as they are read.
//
// Nothing here throws on bad input: unreadable numbers read as 0, lines no
// rule accepts are ignored. Not thread-safe; one thread owns an instance.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/AnswerSink.h"
#include "drawing/EntityArray.h"
#include "drawing/NumberTexts.h"
#include "drawing/Records.h"
#include "drawing/SolidPieces.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/text_codec.h"

class TJGdata {
 public:
  TJGdata();  ///< runs DataInit
  ~TJGdata();
  TJGdata(const TJGdata&) = delete;
  TJGdata& operator=(const TJGdata&) = delete;

  // ----- Model operations ----------------------------------------------------
  void DataInit();      ///< every field to its default
  void DataFree();      ///< releases every array's storage (counts drop to 0 with it)
  void StopJwwGaibu();  ///< empties the output buffer
  void SetEntNo(int32_t a_yn, int32_t a_no);  ///< appends (a_yn, a_no) to EntNo
  void SetEntAttr(TJwwEntAttr& at) const;     ///< stamps `at` with the attributes in force
  static void CopyEntAttr(TJwwEntAttr& a1, const TJwwEntAttr& a2);
  int32_t GetColorItems(int32_t col) const;  ///< colour-list position to colour number
  int32_t GetLtypeItems(int32_t ltp) const;  ///< line-type-list position to line type
  static int32_t GetColorDisp(int32_t col);  ///< colour number to display RGB, 0 if none

  // ----- Reader --------------------------------------------------------------
  /// Reads the exchange file `fn` into the model, piece by piece. Returns
  /// false when the file is missing or cannot be opened (the model then keeps
  /// what it held) or when reading fails part-way or memory runs out (the
  /// model is then reset by DataInit, never left holding part of the file);
  /// `error`, when given, receives the reason.
  bool OpenTempFile(const std::filesystem::path& fn, std::string* error = nullptr);
  /// Applies one line of the exchange file to the model.
  void ReadTempLine(std::u16string_view line);
  /// The encoding OpenTempFile found (Ansi when nothing was read).
  TextEncoding LoadedEncoding() const { return loadedEncoding_; }
  /// The file OpenTempFile read (not `known` when nothing was read): an answer
  /// written over it is given up when the file has changed since.
  const FileIdentity& LoadedIdentity() const { return loadedIdentity_; }

  // ----- Output buffer and file writer ---------------------------------------
  void S_Init();                        ///< resets the writer's attribute state
  void SendMem(std::u16string_view s);  ///< appends one line to the buffer
  void S_Comment(std::u16string_view s);
  void S_Area();
  /// While `sink` is set (not null), a line that ends with AnswerPieceBytes
  /// or more in the buffer hands the buffer on to it and empties it, so that
  /// only about that much of the answer is ever in memory; t_MemN still
  /// counts every line of the answer. Null stops the handing on.
  void StreamAnswerTo(AnswerSink* sink);
  /// Hands the rest of the answer to `sink`: what the buffer holds, or "hq"
  /// when the answer has no line (the host then treats the run as not
  /// executed). The buffer keeps its lines. False, with nothing handed on,
  /// when StopJwwGaibu emptied the buffer after lines had gone to a sink:
  /// what the sink took is then no answer and must be thrown away.
  bool FinishAnswer(AnswerSink& sink) const;
  /// The bytes of the answer in memory: FinishAnswer into a MemoryAnswer of
  /// the answer's encoding (UTF-8 with BOM when MojiCode is set, else the
  /// ANSI code page).
  std::string AnswerBytes() const;
  /// The buffered lines as UTF-16, for tests and tools (the buffer keeps them
  /// joined, in UTF-8).
  std::vector<std::u16string> OutputLines() const;

  // ----- Attribute commands --------------------------------------------------
  void S_LGrp(int32_t lgrp);
  void S_Lay(int32_t lay);
  void S_Col(int32_t col, int32_t mode);
  void S_Ltp(int32_t ltp, int32_t mode);
  void S_Wid(int32_t wid);
  void S_Mjs(int32_t mjs, double mw, double mh, double md, int32_t col, int32_t mode);
  void S_Mbs(int32_t mbs);
  void S_Font(std::u16string_view fnt);
  void S_PCol(int32_t col, int32_t mode);
  void S_SCol(int32_t col);
  void S_SColRGB(int32_t r, int32_t g, int32_t b);
  void S_Attr(int32_t att);
  void S_Attr(bool at1, bool at2, bool at3, bool at4, bool at5);
  void S_Attr(int32_t at1, int32_t at2, int32_t at3, int32_t at4, int32_t at5);

  // ----- Primitive commands --------------------------------------------------
  void S_Line(double x1, double y1, double x2, double y2);
  void S_PLineStart();
  void S_PLineEnd();
  void S_PLine();
  void S_PLineReset();
  void S_PLineSet(double px1, double py1, double px2, double py2);
  void S_Ten(double x, double y);
  void S_Mark(double x, double y, double bai, double ang, int32_t cod);
  void S_Circle(double x, double y, double r);
  void S_Arc(double x, double y, double r, double sa, double ea, double h, double ka);
  void S_Text(int32_t no, double x1, double y1, double x2, double y2, std::u16string_view m);
  void S_Dim(double lx1, double ly1, double lx2, double ly2, double tx1, double ty1, double tx2,
             double ty2, std::u16string_view m);
  void S_Solid2(double x1, double y1, double x2, double y2);
  void S_Solid3(double x1, double y1, double x2, double y2, double x3, double y3);
  void S_Solid4(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                double y4);
  void S_SolidC(double x, double y, double r, double h, double ka, double sa, double da,
                int32_t cod);
  void S_SolidD(double x, double y, double r, double h, double ka, double sa, double da,
                int32_t cod);
  void S_SolidO(double x, double y, double r, double h, double ka, double sa, double da, double ri);
  void S_SolidG(double x, double y, double r, double h, double ka, double sa, double da, double ri);

  // ----- Re-emission ---------------------------------------------------------
  // Override arguments: a1 layer group, a2 layer (kept when outside 0..15),
  // a3 colour / point colour / solid colour selector, a4 line type, a5 width,
  // a6 text colour, a7 "cc" value (kept when exactly -1), a8 solid RGB value
  // (used when a3 is 10).
  void S_EntAll(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6, int32_t a7,
                int32_t a8);
  void S_EntAllp(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6, int32_t a7,
                 int32_t a8);
  void S_EntLine(int32_t i, int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5);
  void S_EntLine(int32_t i, int32_t j, int32_t& cn, int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                 int32_t a5);
  void S_EntCircle(int32_t i, int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5);
  void S_EntArc(int32_t i, int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5);
  void S_EntText(int32_t i, int32_t a1, int32_t a2, int32_t a3, int32_t a4);
  void S_EntTen(int32_t i, int32_t a1, int32_t a2, int32_t a3, int32_t a5);
  void S_EntMark(int32_t i, int32_t a1, int32_t a2, int32_t a3, int32_t a5);
  void S_EntDim(int32_t i, int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6,
                int32_t a7);
  void S_EntSolid2(int32_t i, int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5);
  void S_EntSolid3(int32_t i, int32_t a1, int32_t a2, int32_t a3, int32_t a4);
  void S_EntSolid4(int32_t i, int32_t a1, int32_t a2, int32_t a3, int32_t a4);
  void S_EntSolidC(int32_t i, int32_t a1, int32_t a2, int32_t a3, int32_t a4);
  void S_EntSolidD(int32_t i, int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5);
  void S_EntSolidO(int32_t i, int32_t a1, int32_t a2, int32_t a3, int32_t a4);
  void S_EntSolidG(int32_t i, int32_t a1, int32_t a2, int32_t a3, int32_t a4);

  /// Asked every 100 entries by the loops that write the entities (S_EntAll,
  /// S_EntAllp): true gives the writing up and empties the buffer. Empty:
  /// never. The programs' run (ConvertAndWrite) points it at the Escape key
  /// (EscapePressed); the model itself knows no keys.
  std::function<bool()> StopRequested;
  /// Set when the writing was given up on request (and the buffer emptied):
  /// what was written is no answer, and the exchange file is left alone.
  bool StoppedOnRequest = false;
  /// Told how far those loops have come: `done` of `total` entries, each time
  /// StopRequested is asked. May be empty.
  std::function<void(int64_t done, int64_t total)> AnswerProgress;

  // ----- Appenders -------------------------------------------------------------
  void A_LGrp(int32_t lgrp);
  void A_Lay(int32_t lay);
  void A_Col(int32_t col, int32_t mode);
  void A_Ltp(int32_t ltp, int32_t mode);
  void A_Wid(int32_t wid);
  void A_Mjs(int32_t mjs, double mw, double mh, double md, int32_t col, int32_t mode);
  void A_Mbs(int32_t mbs);
  void A_Font(std::u16string_view fnt);
  void A_PCol(int32_t col, int32_t mode);
  void A_SCol(int32_t col);
  void A_SColRGB(int32_t r, int32_t g, int32_t b);
  void A_Attr(int32_t att);

  void A_Line(double ax1, double ay1, double ax2, double ay2);
  void A_Line(const TJwwEntAttr& at, double ax1, double ay1, double ax2, double ay2);
  void A_Circle(double ax, double ay, double ar);
  void A_Circle(const TJwwEntAttr& at, double ax, double ay, double ar);
  void A_Arc(double ax, double ay, double ar, double asa, double aea, double ah, double aka);
  void A_Arc(const TJwwEntAttr& at, double ax, double ay, double ar, double asa, double aea,
             double ah, double aka);
  void A_Text(int32_t ano, double ax1, double ay1, double ax2, double ay2, std::u16string_view am);
  void A_Text(const TJwwEntAttr& at, int32_t ano, double ax1, double ay1, double ax2, double ay2,
              std::u16string_view am);
  void A_Ten(double ax, double ay);
  void A_Ten(const TJwwEntAttr& at, double ax, double ay);
  void A_Mark(double ax, double ay, double abai, double aang, int32_t acod);
  void A_Mark(const TJwwEntAttr& at, double ax, double ay, double abai, double aang, int32_t acod);
  void A_Dim(double lx1, double ly1, double lx2, double ly2, double tx1, double ty1, double tx2,
             double ty2, std::u16string_view m);
  void A_Dim(const TJwwEntAttr& at, double lx1, double ly1, double lx2, double ly2, double tx1,
             double ty1, double tx2, double ty2, std::u16string_view m);
  void A_Solid2(double ax1, double ay1, double ax2, double ay2);
  void A_Solid2(const TJwwEntAttr& at, double ax1, double ay1, double ax2, double ay2);
  void A_Solid3(double ax1, double ay1, double ax2, double ay2, double ax3, double ay3);
  void A_Solid3(const TJwwEntAttr& at, double ax1, double ay1, double ax2, double ay2, double ax3,
                double ay3);
  void A_Solid4(double ax1, double ay1, double ax2, double ay2, double ax3, double ay3, double ax4,
                double ay4);
  void A_Solid4(const TJwwEntAttr& at, double ax1, double ay1, double ax2, double ay2, double ax3,
                double ay3, double ax4, double ay4);
  void A_SolidC(double ax, double ay, double ar, double ah, double aka, double asa, double ada,
                int32_t acod);
  void A_SolidC(const TJwwEntAttr& at, double ax, double ay, double ar, double ah, double aka,
                double asa, double ada, int32_t acod);
  void A_SolidD(double ax, double ay, double ar, double ah, double aka, double asa, double ada,
                int32_t acod);
  void A_SolidD(const TJwwEntAttr& at, double ax, double ay, double ar, double ah, double aka,
                double asa, double ada, int32_t acod);
  void A_SolidO(double ax, double ay, double ar, double ah, double aka, double asa, double ada,
                double ari);
  void A_SolidO(const TJwwEntAttr& at, double ax, double ay, double ar, double ah, double aka,
                double asa, double ada, double ari);
  void A_SolidG(double ax, double ay, double ar, double ah, double aka, double asa, double ada,
                double ari);
  void A_SolidG(const TJwwEntAttr& at, double ax, double ay, double ar, double ah, double aka,
                double asa, double ada, double ari);

  // ----- Counts: the number of stored elements of each array -----------------
  int32_t EntN() const { return static_cast<int32_t>(EntNo.size()); }
  int32_t EntLineN() const { return static_cast<int32_t>(EntLine.size()); }
  int32_t EntCircN() const { return static_cast<int32_t>(EntCirc.size()); }
  int32_t EntArcN() const { return static_cast<int32_t>(EntArc.size()); }
  int32_t EntTextN() const { return static_cast<int32_t>(EntText.size()); }
  int32_t EntPntN() const { return static_cast<int32_t>(EntPnt.size()); }
  int32_t EntMarkN() const { return static_cast<int32_t>(EntMark.size()); }
  int32_t EntDimN() const { return static_cast<int32_t>(EntDim.size()); }
  int32_t EntBlkN() const { return static_cast<int32_t>(EntBlk.size()); }
  int32_t EntSld2N() const { return static_cast<int32_t>(EntSld2.size()); }
  int32_t EntSld3N() const { return static_cast<int32_t>(EntSld3.size()); }
  int32_t EntSld4N() const { return static_cast<int32_t>(EntSld4.size()); }
  int32_t EntSldCN() const { return static_cast<int32_t>(EntSldC.size()); }
  int32_t EntSldEN() const { return static_cast<int32_t>(EntSldE.size()); }
  int32_t EntSldON() const { return static_cast<int32_t>(EntSldO.size()); }
  int32_t EntSldGN() const { return static_cast<int32_t>(EntSldG.size()); }
  int32_t t_PLineN() const { return static_cast<int32_t>(t_PLine.size()); }

  // ----- Writer state (also the reader's carry-over from line to line) --------
  bool w_FlgLGrp = true, w_FlgLay = true, w_FlgCol = true, w_FlgLtp = true, w_FlgWid = true;
  bool w_FlgMjs = true, w_FlgMbs = true, w_FlgFont = true, w_FlgPCol = true, w_FlgSCol = true;
  int32_t w_IPNo = 0;             ///< indicated-point number for the next entity
  int32_t w_LGrp = 0, w_Lay = 0;  ///< layer group and layer in force
  int32_t w_Col = 1, w_Ltp = 1, w_Wid = 0;
  int32_t w_Mjs = 1;                                ///< character kind in force
  double w_MjsW = 2.0, w_MjsH = 2.0, w_MjsD = 0.0;  ///< free character size
  int32_t w_MjsC = 1;                               ///< colour of free-size characters
  int32_t w_Mbs = 0;                                ///< the "cc" setting in force
  std::u16string w_Font;  ///< font in force; "<ＭＳ ゴシック>" by default
  int32_t w_Attr = 0;     ///< flag bits for the next entity
  int32_t w_CrvNo = 0;    ///< running polyline number
  bool w_CrvFl = false;   ///< lines being read belong to polyline w_CrvNo
  bool w_DimFl = false;   ///< dimension mode
  int32_t w_PtCol = 1;    ///< colour of points and marks
  int32_t w_SlCol = 0;    ///< RGB colour of solids

  // ----- Drawing settings (header lines) -------------------------------------
  bool MojiCode = false;               ///< the input was UTF-8; the answer is written as UTF-8
  double Jikukaku = 0.0;               ///< "hk"
  std::u16string ZumenFile;            ///< "file="
  std::array<double, 16> LGrpScale{};  ///< "hs", per layer group
  double ZumenXsize = 1189.0, ZumenYsize = 841.0;  ///< "hzs"
  std::array<TJwwMjsSize, 11> Mojisyu{};           ///< character kinds 1..10 (element 0 unused)
  std::array<int32_t, 356> RGB{};                  ///< "hrgb"
  bool Zusun = false;                              ///< "bz" was read; the answer starts with "bz"
  double AreaX1 = 0, AreaY1 = 0, AreaX2 = 0, AreaY2 = 0;  ///< "hn"

  // ----- Current attributes: the first of each kind the input stated ---------
  int32_t CurLGrp = 0, CurLay = 0;
  int32_t CurCol = 1, CurLtp = 1, CurWid = 0;
  int32_t CurMjs = 1;
  double CurMjsW = 2.0, CurMjsH = 2.0, CurMjsD = 0.0;
  int32_t CurMjsC = 1;
  std::u16string CurFont;

  // ----- Indicated points and layers -----------------------------------------
  std::vector<TJwwIndPoint> IPoints;     ///< by number 1..99 (length 100, element 0 unused)
  int32_t IPointN = 0;                   ///< number of accepted "hp" lines
  bool WidF = false;                     ///< the input stated a line width
  std::vector<int32_t> LGrpStat;         ///< 16
  std::vector<std::u16string> LGrpName;  ///< 16
  std::vector<int32_t> LayStat;          ///< 256, index group * 16 + layer
  std::vector<std::u16string> LayName;   ///< 256

  // ----- Entities: each vector's size is its kind's count ---------------------
  /// The order list, in arrival order. It and the arrays of triangles and
  /// quadrilaterals may end in records made on demand (the conversion's fans
  /// and bands); read, they are vectors of their records like the others.
  EntityArray<TJwwEntNo> EntNo;
  Records<TJwwEntLine> EntLine;
  TJwwEntLine EntSunLine;  ///< the last dimension line read
  Records<TJwwEntCircle> EntCirc;
  Records<TJwwEntArc> EntArc;
  Records<TJwwEntText> EntText;
  Records<TJwwEntPnt> EntPnt;
  Records<TJwwEntMark> EntMark;
  Records<TJwwEntDim> EntDim;
  Records<TJwwEntBlk> EntBlk;
  Records<TJwwEntSld2> EntSld2;
  EntityArray<TJwwEntSld3> EntSld3;
  EntityArray<TJwwEntSld4> EntSld4;
  EntityArray<TJwwEntSldC> EntSldC;  ///< the fans are made from these, shared
  Records<TJwwEntSldC> EntSldE;
  Records<TJwwEntSldD> EntSldO;
  Records<TJwwEntSldD> EntSldG;

  // ----- Output ---------------------------------------------------------------
  /// The answer's lines in UTF-8, each already followed by CR LF, in output
  /// order. Texts are converted as they are appended (an unpaired surrogate
  /// becomes U+FFFD); the answer's sink encodes them as the answer is written.
  std::string t_Mem;
  int32_t t_MemN = 0;  ///< number of lines in t_Mem (and written out before them)
  /// While the answer is streamed to a sink (StreamAnswerTo), the buffer is
  /// handed on when it holds this many bytes at a line's end.
  size_t AnswerPieceBytes = size_t{1} << 20;
  std::vector<TJwwPLine> t_PLine;  ///< polyline segments for S_PLine
  int32_t aCol = 0;                ///< display colour of the last colour set by an appender
  int32_t aSCol = 0;               ///< the last solid colour set by an appender

 private:
  // --- reader (reader*.cpp); members may be added here by the reader only ---
  // Line splitting: field k is fields_[k], k < fieldCount_, a view into the
  // line itself when the line needs no editing (no control character, double
  // quote or equals sign), else into the scratch text fieldText_. The views
  // are valid while the line is read. The scratch text only ever grows, so
  // splitting a line allocates nothing once the longest line has been seen.
  static constexpr int kMaxFields = 400;
  void SplitFields(std::u16string_view line);
  /// Any line, into fieldText_; the values of fields before `keptValues` stay known.
  void SplitFieldsCopying(std::u16string_view line, int keptValues);
  // Inline for the reader's hot path; defined in ReaderSupport.h.
  inline std::u16string_view Field(int k) const;  ///< empty for k >= fieldCount_
  inline double FieldFloat(int k) const;
  inline int32_t FieldInt(int k) const;
  // One method per first letter of field 0; each returns false when no rule
  // of its letter took the line (which may then be a plain four-number line).
  bool ReadHeaderLine(std::u16string_view f0);
  bool ReadLayerOrPenLine(std::u16string_view f0);
  bool ReadCharacterLine(std::u16string_view f0);
  bool ReadPointLine(std::u16string_view f0);
  bool ReadSolidLine(std::u16string_view f0);
  void ReadIndicatedPoint(std::u16string_view f0);
  void ReadIndicatedPointNumber(std::u16string_view f0);
  std::u16string NameFromFields() const;  ///< field 0 after its 3 letters, then " field k"...
  void StoreText(int32_t code);
  void FillText(
      TJwwEntText& t) const;  ///< StampTextStyle, then the corners and the text of the line read
  void StorePointSolid();
  void StoreCircleSolid(char16_t kind);
  void StorePlainLine();
  void EndEntity();  ///< clears the per-entity markers and both modes
  /// Makes room in the entity arrays for a whole file of `fileBytes` bytes,
  /// judged by the first letters of the lines of its first piece (read in
  /// pieces of `pieceBytes`), so that a large file is not copied from one
  /// allocation to the next as it is read. Capacity only; no effect on content.
  void ReserveFor(const std::vector<std::u16string_view>& lines, uintmax_t fileBytes,
                  size_t pieceBytes);
  std::u16string fieldText_;
  std::array<std::u16string_view, kMaxFields> fields_{};
  int fieldCount_ = 0;
  // fieldValue_[k] is FieldFloat(k) when valueKnown_[k], k < fieldCount_.
  std::array<double, kMaxFields> fieldValue_{};
  std::array<bool, kMaxFields> valueKnown_{};
  TextEncoding loadedEncoding_ = TextEncoding::Ansi;
  FileIdentity loadedIdentity_;

  // --- writer (writer.cpp, *_commands.cpp, reemission.cpp) ---
  void BeginLine();                        ///< starts a new line at the end of t_Mem
  void EndLine();                          ///< appends CR LF and counts the line
  void AppendText(std::u16string_view s);  ///< `s` in UTF-8, no blank before it
  void AppendDigits(int32_t v);            ///< IntToText(v), no blank before it
  void AppendNumber(double v);    ///< one blank (none at the line's start), then FloatToText(v)
  void AppendInteger(int32_t v);  ///< one blank (none at the line's start), then IntToText(v)
  void AppendHex(uint32_t v);     ///< upper-case hexadecimal digits, no leading zeros
  void AppendNumbers(std::initializer_list<double> values);  ///< AppendNumber of each
  void WriteTextLine(std::string_view keyword, double x1, double y1, double x2, double y2,
                     std::u16string_view m);
  /// The colour line of a solid: selector -1 keeps the stored colour (the RGB
  /// value `stored` when att.Col is 10), 10 writes the RGB `value`, any other
  /// selector is a pen colour.
  void SolidColour(int32_t selector, int32_t value, const TJwwEntAttr& att, int32_t stored);
  /// The text style line of `t`; an override colour other than -1 makes it a
  /// free size in that colour.
  void TextStyle(int32_t override_colour, const TJwwEntText& t);
  /// Writes one order-list entry of a kind other than a line.
  void EmitNonLine(const TJwwEntNo& e, int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5,
                   int32_t a6, int32_t a7, int32_t a8);
  /// Reports the progress of entry `k` of `n`, then polls StopRequested.
  bool StopAsked(int32_t k, int32_t n) const;
  size_t lineStart_ = 0;              ///< where the line being built starts in t_Mem
  NumberTexts numberTexts_;           ///< formats the numbers of the lines built here
  AnswerSink* answerSink_ = nullptr;  ///< set by StreamAnswerTo
  /// The buffer's size at which a line's end hands it on: AnswerPieceBytes
  /// while a sink is set, never otherwise.
  size_t handOnAt_ = static_cast<size_t>(-1);
  bool handedOn_ = false;       ///< lines have gone to the sink
  bool answerDropped_ = false;  ///< StopJwwGaibu came after lines had gone to the sink
  void HandOnPiece();           ///< the buffer to the sink, then emptied
  void MakeRoomForPiece();      ///< capacity for a piece of the answer and its last line

  // --- appenders (appenders.cpp) ---
  /// cc, character kind, size, text colour and font of a new text from the
  /// writer state (a kind 1..10 takes its size and colour from Mojisyu).
  void StampTextStyle(TJwwEntText& t) const;
};
