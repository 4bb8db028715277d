// The exchange-file reader: OpenTempFile loads "JWC_TEMP.TXT" and hands every
// line to ReadTempLine, which splits it into fields and applies it to the
// model. The line format (field splitting, every keyword, the polyline and
// dimension modes, the encodings) is described in docs/exchange-format.md.
// This file loads the file and sizes the arrays for it; reader_fields.cpp
// splits a line into fields, reader_lines.cpp recognises the line and reads the
// settings and attribute lines, reader_entities.cpp stores the entities.
//
// Hot path: one pass per line into a reused scratch buffer, dispatch on the
// first code unit of field 0, numbers read straight from views of the fields.
// Nothing is allocated per field or per number.
#include <algorithm>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "drawing/JwwGaibu.h"
#include "drawing/ReaderSupport.h"
#include "platform/text_file.h"
#include "util/MyFunc.h"

using reader::Grow;
using reader::TextKeywordCode;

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
