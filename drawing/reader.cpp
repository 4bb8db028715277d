// The exchange-file reader: OpenTempFile loads "JWC_TEMP.TXT" and hands every
// line to ReadTempLine, which splits it into fields and applies it to the
// model. The line format (field splitting, every keyword, the polyline and
// dimension modes, the encodings) is described in docs/exchange-format.md.
//
// Hot path: one pass per line into a reused scratch buffer, dispatch on the
// first code unit of field 0, numbers read straight from views of the fields.
// Nothing is allocated per field or per number.
#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>

#include "drawing/JwwGaibu.h"
#include "platform/text_file.h"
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

bool StartsWith(std::u16string_view s, std::u16string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

/// The hexadecimal digit at `index` of `s` (layer group and layer lines):
/// 0..15, or 0 when the character is missing or no hexadecimal digit.
int32_t HexDigitAt(std::u16string_view s, size_t index) {
  if (index >= s.size()) return 0;
  const char16_t c = s[index];
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return 0;
}

/// The "cc" value: the decimal digit at `index`; 0 when missing, no digit or above 8.
int32_t TextBaseAt(std::u16string_view s, size_t index) {
  if (index >= s.size()) return 0;
  const char16_t c = s[index];
  return (c >= u'0' && c <= u'8') ? c - u'0' : 0;
}

/// Keyword code of a text line ("ch" 0 ... "c2" 9) from the letter after
/// "c", or -1 when the two letters are no text keyword.
int32_t TextKeywordCode(char16_t second) {
  constexpr std::u16string_view kSecondLetters = u"hvsroptkz2";
  const size_t code = kSecondLetters.find(second);
  return code == std::u16string_view::npos ? -1 : static_cast<int32_t>(code);
}

/// Makes room for at least `need` records. The capacity at least doubles, so
/// that a file read piece by piece moves each record only a few times.
template <class Records>
void Grow(Records& records, size_t need) {
  if (need <= records.capacity()) return;
  Records grown;
  grown.reserve(std::max(need, records.capacity() * 2));
  grown.insert(grown.end(), std::make_move_iterator(records.begin()),
               std::make_move_iterator(records.end()));
  records.swap(grown);
}

/// Storing protocol shared by every entity: the order-list entry first (the
/// index is the kind's count before the append), then the record, stamped
/// with the attributes in force. Full arrays grow through Grow.
template <class Record>
Record& Append(TJGdata& model, Records<Record>& records, int32_t kind) {
  auto& entries = model.EntNo.Settled();
  if (entries.size() == entries.capacity()) Grow(entries, entries.size() + 1);
  if (records.size() == records.capacity()) Grow(records, records.size() + 1);
  model.SetEntNo(kind, static_cast<int32_t>(records.size()));
  Record& r = records.emplace_back();
  model.SetEntAttr(r.att);
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// Loading

bool TJGdata::OpenTempFile(const std::filesystem::path& fn, std::string* error) {
  MojiCode = false;
  loadedEncoding_ = TextEncoding::Ansi;
  loadedIdentity_ = FileIdentity{};
  if (!FileExistsSafe(fn)) {
    if (error) {
      const FileKind kind = KindOfFile(fn);
      // The caller names the file; the reason does not name it again.
      *error = kind == FileKind::Missing ? std::string("no such file")
                                         : std::string("it is ") + NameOfFileKind(kind);
    }
    return false;
  }
  // The file is read, decoded and applied piece by piece: it is never held
  // whole, in bytes or in text.
  bool applied = false;
  bool read = false;
  TextEncoding encoding = TextEncoding::Ansi;
  FileIdentity identity;
  std::error_code sizeError;
  uintmax_t fileBytes = std::filesystem::file_size(fn, sizeError);
  if (sizeError) fileBytes = 0;
  try {
    read = ReadTextFileLines(
        fn,
        [this, &applied, fileBytes](const std::vector<std::u16string_view>& lines) {
          if (!applied) ReserveFor(lines, fileBytes, kTextPieceBytes);
          applied = true;
          for (const std::u16string_view line : lines) ReadTempLine(line);
        },
        &encoding, error, kTextPieceBytes, &identity);
  } catch (const std::bad_alloc&) {  // a drawing too large for this machine
    if (error) {
      *error = "not enough memory to read it (" +
               std::to_string((fileBytes + (1u << 20) - 1) >> 20) + " MB)";
    }
    read = false;
  } catch (const std::length_error&) {
    if (error) *error = "it holds more entities than a drawing can";
    read = false;
  } catch (const ConverterUnavailable& e) {  // its texts cannot be decoded
    if (error) *error = e.what();
    read = false;
  }
  if (!read) {
    // Part of a file is no drawing: whatever was applied of it goes. The
    // model's arrays are released first, so that the reset itself needs no
    // memory.
    if (applied) {
      DataFree();
      DataInit();
    }
    return false;
  }
  loadedEncoding_ = encoding;
  loadedIdentity_ = identity;
  MojiCode = encoding == TextEncoding::Utf8;
  return true;
}

void TJGdata::ReserveFor(const std::vector<std::u16string_view>& lines, uintmax_t fileBytes,
                         size_t pieceBytes) {
  // Upper bounds from the first two letters of each line: a "ci" line may be
  // a circle or an arc, an "sl" line a solid of two, three or four points.
  // The first piece's mix is taken for the whole file, a quarter more for the
  // variation between pieces; an array that still fills up grows as it must.
  // Unused capacity is address space that is never touched.
  size_t plain = 0, circles = 0, texts = 0, dimensions = 0, points = 0, blocks = 0, pointSolids = 0;
  size_t solidsC = 0, solidsE = 0, solidsO = 0, solidsG = 0;
  for (const std::u16string_view line : lines) {
    size_t i = 0;
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
    if (i == line.size()) continue;
    const char16_t first = line[i];
    const char16_t second = i + 1 < line.size() ? line[i + 1] : u'\0';
    if ((first >= u'0' && first <= u'9') || first == u'-' || first == u'+' || first == u'.') {
      ++plain;
    } else if (first == u'c') {
      if (second == u'i') ++circles;
      if (TextKeywordCode(second) >= 0) ++texts;
    } else if (first == u'm' && second == u's') {
      ++dimensions;
    } else if (first == u'p' && second == u't') {
      ++points;
    } else if (first == u'B' && second == u'L') {
      ++blocks;
    } else if (first == u's') {
      switch (second) {
        case u'l':
          ++pointSolids;
          break;
        case u'c':
          ++solidsC;
          break;
        case u'e':
          ++solidsE;
          break;
        case u'o':
          ++solidsO;
          break;
        case u'g':
          ++solidsG;
          break;
        default:
          break;
      }
    }
  }
  const double pieces =
      pieceBytes == 0
          ? 1.0
          : std::max(1.0, static_cast<double>(fileBytes) / static_cast<double>(pieceBytes));
  const auto reserve = [pieces](auto& records, size_t inPiece) {
    if (inPiece == 0) return;
    const double estimate = static_cast<double>(inPiece) * pieces * 1.25;
    if (estimate > 1e9) return;  // no plausible drawing: the arrays grow as they must
    try {
      Grow(records, records.size() + static_cast<size_t>(estimate));
    } catch (const std::exception&) {  // only a hint: the array grows as it must
    }
  };
  reserve(EntNo.Settled(), plain + circles + texts + points + blocks + pointSolids + solidsC +
                               solidsE + solidsO + solidsG);
  reserve(EntLine, plain);
  reserve(EntCirc, circles);
  reserve(EntArc, circles);
  reserve(EntText, texts);
  reserve(EntDim, dimensions);
  reserve(EntPnt, points);
  reserve(EntBlk, blocks);
  reserve(EntSld2, pointSolids);
  reserve(EntSld3.Settled(), pointSolids);
  reserve(EntSld4.Settled(), pointSolids);
  reserve(EntSldC.Settled(), solidsC);
  reserve(EntSldE, solidsE);
  reserve(EntSldO, solidsO);
  reserve(EntSldG, solidsG);
}

// ---------------------------------------------------------------------------
// Splitting a line into fields

void TJGdata::SplitFields(std::u16string_view line) {
  // Blanks and tabs separate fields; a field begins only where the previous
  // one is not empty, so a trailing blank begins an empty last field. A line
  // holding anything that edits its text (a control character, which
  // vanishes, or a double quote or equals sign, which ends splitting) is
  // split by copying; any other line is split into views of itself.
  //
  // Most fields are numbers: a field that begins like one is converted as it
  // is scanned, and when the number fills the whole field its value is kept
  // for FieldFloat, so the digits are read once.
  const char16_t* const first = line.data();
  const char16_t* const end = first + line.size();
  const char16_t* p = first;
  const char16_t* fieldBegin = first;
  int i = 0;
  bool known = false;  // fieldValue_[i] holds the value of the field being scanned
  while (p < end) {
    const char16_t c = *p;
    if (p == fieldBegin && ((c >= u'0' && c <= u'9') || c == u'-' || c == u'.' || c == u'+')) {
      if (const char16_t* q = ScanQuickNumber(p, end, fieldValue_[i])) {
        // Everything a number is made of is a plain character of a field.
        known = q == end || *q == u' ' || *q == u'\t';
        p = q;
        if (p == end) break;
        continue;
      }
    }
    if (c > u'"' && c != u'=') {
      ++p;
      continue;
    }
    if (c == u' ' || c == u'\t') {
      if (p != fieldBegin) {
        fields_[i] = std::u16string_view(fieldBegin, static_cast<size_t>(p - fieldBegin));
        valueKnown_[i] = known;
        known = false;
        if (i + 1 == kMaxFields) {  // a 401st field would begin: drop the rest
          fieldCount_ = kMaxFields;
          return;
        }
        ++i;
      }
      fieldBegin = ++p;
    } else if (c == u'!') {
      ++p;
    } else {
      // The fields before this one split the same way when copied, values and all.
      SplitFieldsCopying(line, i);
      return;
    }
  }
  fields_[i] = std::u16string_view(fieldBegin, static_cast<size_t>(end - fieldBegin));
  valueKnown_[i] = known;
  fieldCount_ = i + 1;
}

void TJGdata::SplitFieldsCopying(std::u16string_view line, int keptValues) {
  if (fieldText_.size() < line.size()) fieldText_.resize(line.size());
  char16_t* const base = fieldText_.data();
  char16_t* out = base;
  char16_t* fieldBegin = base;
  const char16_t* p = line.data();
  const char16_t* const end = p + line.size();
  int i = 0;

  // While splitting: blanks and tabs separate fields, the first double quote
  // (dropped) or equals sign (kept) ends splitting, control characters vanish.
  while (p < end) {
    const char16_t c = *p++;
    if (c > u'"' && c != u'=') {
      *out++ = c;
    } else if (c == u' ' || c == u'\t') {
      if (out != fieldBegin) {
        fields_[i] = std::u16string_view(fieldBegin, static_cast<size_t>(out - fieldBegin));
        valueKnown_[i] = valueKnown_[i] && i < keptValues;
        if (i + 1 == kMaxFields) {  // a 401st field would begin: drop the rest
          fieldCount_ = kMaxFields;
          return;
        }
        ++i;
        fieldBegin = out;
      }
    } else if (c == u'"') {
      break;
    } else if (c == u'=') {
      *out++ = c;
      break;
    } else if (c == u'!') {
      *out++ = c;
    }  // any other control character is dropped
  }
  // After splitting has ended everything but control characters (tabs
  // included) belongs to the last field.
  while (p < end) {
    const char16_t c = *p++;
    if (c >= u' ') *out++ = c;
  }
  fields_[i] = std::u16string_view(fieldBegin, static_cast<size_t>(out - fieldBegin));
  valueKnown_[i] = valueKnown_[i] && i < keptValues;
  fieldCount_ = i + 1;
}

std::u16string_view TJGdata::Field(int k) const {
  if (k < 0 || k >= fieldCount_) return {};
  return fields_[k];
}

double TJGdata::FieldFloat(int k) const {
  if (k >= 0 && k < fieldCount_ && valueKnown_[k]) return fieldValue_[k];
  return TextToFloat(Field(k));
}

int32_t TJGdata::FieldInt(int k) const { return TextToInt(Field(k)); }

// ---------------------------------------------------------------------------
// Recognising the line

void TJGdata::ReadTempLine(std::u16string_view line) {
  SplitFields(line);
  const std::u16string_view f0 = Field(0);
  if (f0.empty()) return;  // empty or blank line: a non-empty field 0 precedes any other

  // An equals sign ends splitting, so a field 0 holding "file=" is the only field.
  if (fieldCount_ == 1 && f0.find(u"file=") != std::u16string_view::npos) {
    ZumenFile.assign(f0.substr(5));
    return;
  }

  bool taken = false;
  switch (f0[0]) {
    case u'h':
      taken = ReadHeaderLine(f0);
      break;
    case u'b':
      if (f0 == u"bz") {
        Zusun = true;
        return;
      }
      break;
    case u'l':
      taken = ReadLayerOrPenLine(f0);
      break;
    case u'c':
      taken = ReadCharacterLine(f0);
      break;
    case u'z':
      if (f0.size() == 2 && f0[1] >= u'1' && f0[1] <= u'5') {
        w_Attr |= 1 << (f0[1] - u'1');
        return;
      }
      break;
    case u'p':
      taken = ReadPointLine(f0);
      break;
    case u'm':
      if (f0 == u"msg") {
        w_DimFl = true;
        w_CrvFl = false;
        return;
      }
      break;
    case u'#':
      if (f0.size() == 1) {
        w_CrvFl = false;
        w_DimFl = false;
        return;
      }
      break;
    case u'B':
      if (f0 == u"BL" && fieldCount_ >= 4) {
        TJwwEntBlk& b = Append(*this, EntBlk, kKindBlock);
        b.px = FieldFloat(1);
        b.py = FieldFloat(2);
        b.nam.assign(Field(3));
        EndEntity();
        return;
      }
      break;
    case u's':
      taken = ReadSolidLine(f0);
      break;
    default:
      break;
  }
  if (!taken && fieldCount_ == 4) StorePlainLine();
}

bool TJGdata::ReadHeaderLine(std::u16string_view f0) {
  const int n = fieldCount_;
  if (f0 == u"hk") {
    if (n < 2) return false;
    Jikukaku = FieldFloat(1);
    return true;
  }
  if (f0 == u"hs") {
    if (n < 17) return false;
    for (int k = 0; k < 16; ++k) LGrpScale[k] = FieldFloat(k + 1);
    return true;
  }
  if (f0 == u"hzs") {
    if (n < 3) return false;
    ZumenXsize = FieldFloat(1);
    ZumenYsize = FieldFloat(2);
    return true;
  }
  if (f0.size() == 3 && f0[1] == u'c') {  // "hcw", "hch", "hcd", "hcc": one value per kind
    const char16_t which = f0[2];
    if (which != u'w' && which != u'h' && which != u'd' && which != u'c') return false;
    if (n < 11) return false;
    for (int k = 1; k <= 10; ++k) {
      TJwwMjsSize& m = Mojisyu[k];
      switch (which) {
        case u'w':
          m.MjsW = FieldFloat(k);
          break;
        case u'h':
          m.MjsH = FieldFloat(k);
          break;
        case u'd':
          m.MjsD = FieldFloat(k);
          break;
        default:
          m.MjsC = FieldInt(k);
          break;
      }
    }
    return true;
  }
  if (f0 == u"hn") {
    if (n < 5) return false;
    AreaX1 = FieldFloat(1);
    AreaY1 = FieldFloat(2);
    AreaX2 = FieldFloat(3);
    AreaY2 = FieldFloat(4);
    return true;
  }
  if (f0 == u"hrgb") {
    if (n < 9) return false;
    // Values past the last slot have no place and are dropped.
    const int last = std::min(n - 1, static_cast<int>(RGB.size()));
    for (int k = 1; k <= last; ++k) RGB[k - 1] = FieldInt(k);
    return true;
  }
  if (StartsWith(f0, u"hp")) {
    if (n < 3) return false;
    ReadIndicatedPoint(f0);
    return true;
  }
  if (StartsWith(f0, u"hhp")) {
    ReadIndicatedPointNumber(f0);
    return true;
  }
  return false;
}

void TJGdata::ReadIndicatedPoint(std::u16string_view f0) {
  // "hp" number and an optional suffix; each later suffix found overrides.
  int32_t sta = 0;
  std::u16string_view number = f0.substr(2);
  const auto suffix = [&](std::u16string_view s, int32_t tag) {
    const size_t at = f0.find(s);
    if (at == std::u16string_view::npos) return;
    number = f0.substr(2, at - 2);  // "hp" holds none of the suffixes, so at >= 2
    sta = tag;
  };
  suffix(u"-", 1);
  suffix(u"ln", 2);
  suffix(u"ci", 3);
  suffix(u"ch", 4);
  const int32_t k = TextToInt(number);
  if (k < 1 || k > 99 || static_cast<size_t>(k) >= IPoints.size()) return;
  IPoints[k] = TJwwIndPoint{true, FieldFloat(1), FieldFloat(2), sta};
  ++IPointN;
}

void TJGdata::ReadIndicatedPointNumber(std::u16string_view f0) {
  size_t count = f0.size();
  for (const std::u16string_view s :
       {std::u16string_view(u"ln"), std::u16string_view(u"ci"), std::u16string_view(u"ch")}) {
    const size_t at = f0.find(s);
    if (at != std::u16string_view::npos && at >= 3) count = at - 3;
  }
  w_IPNo = TextToInt(f0.substr(3, count));
}

std::u16string TJGdata::NameFromFields() const {
  std::u16string name(Field(0).substr(3));
  for (int k = 1; k < fieldCount_; ++k) {
    name += u' ';
    name += Field(k);
  }
  return name;
}

bool TJGdata::ReadLayerOrPenLine(std::u16string_view f0) {
  const bool groupInRange = w_LGrp >= 0 && w_LGrp < 16;
  const bool layerInRange = groupInRange && w_Lay >= 0 && w_Lay < 16;
  if (StartsWith(f0, u"lgn")) {
    if (groupInRange) LGrpName[w_LGrp] = NameFromFields();
    return true;
  }
  if (StartsWith(f0, u"lyn")) {
    if (layerInRange) LayName[w_LGrp * 16 + w_Lay] = NameFromFields();
    return true;
  }
  if (f0.size() < 2) return false;
  const int32_t hex = HexDigitAt(f0, 2);
  switch (f0[1]) {
    case u'g':
      if (w_FlgLGrp) {
        CurLGrp = hex;
        w_FlgLGrp = false;
      }
      w_LGrp = hex;
      if (fieldCount_ >= 2) LGrpStat[w_LGrp] = FieldInt(1);
      break;
    case u'y':
      if (w_FlgLay) {
        CurLay = hex;
        w_FlgLay = false;
      }
      w_Lay = hex;
      if (fieldCount_ >= 2 && w_LGrp >= 0 && w_LGrp < 16) {
        LayStat[w_LGrp * 16 + w_Lay] = FieldInt(1);
      }
      break;
    case u'c': {
      const int32_t col = TextToInt(f0.substr(2));
      if (w_FlgCol) {
        CurCol = col;
        w_FlgCol = false;
      }
      w_Col = col;
      if (col == 10 && fieldCount_ >= 2) w_SlCol = FieldInt(1);
      break;
    }
    case u't': {
      const int32_t ltp = TextToInt(f0.substr(2));
      if (w_FlgLtp) {
        CurLtp = ltp;
        w_FlgLtp = false;
      }
      w_Ltp = ltp;
      break;
    }
    case u'w': {
      const int32_t wid = TextToInt(f0.substr(2));
      if (w_FlgWid) {
        CurWid = wid;
        w_FlgWid = false;
      }
      w_Wid = wid;
      WidF = true;
      break;
    }
    default:
      return false;
  }
  w_CrvFl = false;
  return true;
}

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
