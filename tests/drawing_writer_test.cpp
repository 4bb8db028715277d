// The output buffer, S_Init and the answer file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/AnswerFile.h"
#include "drawing/JwwGaibu.h"
#include "platform/atomic_file.h"
#include "platform/text_codec.h"
#include "util/MyFunc.h"

namespace {

namespace fs = std::filesystem;

/// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() /
            (std::string("tamsu-writer-") + info->name() + "-" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

/// Switches the replacement failure on for one scope.
class ReplaceFailure {
 public:
  explicit ReplaceFailure(std::string reason) {
    SetReplaceFileFailureForTesting(std::move(reason));
  }
  ~ReplaceFailure() { SetReplaceFileFailureForTesting(""); }
};

TEST(Writer, SendMemKeepsEveryLineUnchangedWithCrLf) {
  TJGdata jg;
  jg.SendMem(u"hd");
  jg.SendMem(u"lg0");
  jg.SendMem(u"ch 0 0 1 0 \"a \"quoted\"  ");
  jg.SendMem(u"");
  jg.SendMem(u"#");
  EXPECT_EQ(u"hd\r\nlg0\r\nch 0 0 1 0 \"a \"quoted\"  \r\n\r\n#\r\n", TextFromUtf8(jg.t_Mem));
  EXPECT_EQ(5, jg.t_MemN);
  const std::vector<std::u16string> want = {u"hd", u"lg0", u"ch 0 0 1 0 \"a \"quoted\"  ", u"",
                                            u"#"};
  EXPECT_EQ(want, jg.OutputLines());
}

TEST(Writer, CommentAndAreaLines) {
  struct Case {
    const char* name;
    void (*write)(TJGdata&);
    std::u16string_view want;
  };
  const Case kCases[] = {
      {"comment", [](TJGdata& jg) { jg.S_Comment(u"abc"); }, u"h#abc\r\n"},
      {"empty comment", [](TJGdata& jg) { jg.S_Comment(u""); }, u"h#\r\n"},
      {"paper area",
       [](TJGdata& jg) {
         jg.AreaX2 = 1189;
         jg.AreaY2 = 841;
         jg.S_Area();
       },
       u"hn 0 0 1189 841\r\n"},
      {"fractional area",
       [](TJGdata& jg) {
         jg.AreaX1 = 0.5;
         jg.AreaY1 = -2.25;
         jg.AreaX2 = 3;
         jg.AreaY2 = 4;
         jg.S_Area();
       },
       u"hn 0.5 -2.25 3 4\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TJGdata jg;
    c.write(jg);
    EXPECT_EQ(c.want, TextFromUtf8(jg.t_Mem));
    EXPECT_EQ(1, jg.t_MemN);
  }
}

TEST(Writer, NumbersSeenBeforeAreWrittenAsIfFormattedAnew) {
  // A pool small enough that numbers come back often, within a line and from
  // line to line, and that several share a slot of the recent texts: each
  // line must still say every number as FloatToText does.
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const std::vector<double> pool = {0.0,
                                    -0.0,
                                    1.0,
                                    -1.0,
                                    0.1,
                                    2.5,
                                    -2.5,
                                    1e300,
                                    -1e-300,
                                    5e-324,
                                    123456.789012345,
                                    0.30000000000000004,
                                    999999999999999.5,
                                    1e15,
                                    1e-5,
                                    9.99999999999999e-6,
                                    std::numeric_limits<double>::quiet_NaN(),
                                    kInf,
                                    -kInf,
                                    3.0 / 7,
                                    -7.0 / 3,
                                    1234.5,
                                    1e21,
                                    0.001,
                                    42,
                                    4096.125,
                                    -65536.5,
                                    1.0 / 1024,
                                    1e-7,
                                    77777.7777,
                                    2e-308,
                                    6.02214076e23};
  std::mt19937_64 random(20261217);
  std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
  const auto any = [&] { return pool[pick(random)]; };
  TJGdata jg;
  std::u16string want;
  int32_t lines = 0;
  for (int k = 0; k < 3000; ++k) {
    std::vector<double> v;
    std::u16string keyword;
    switch (k % 3) {
      case 0:  // a point: two numbers
        v = {any(), any()};
        keyword = u"pt";
        jg.S_Ten(v[0], v[1]);
        break;
      case 1:  // an arc: seven, radius and flattening not dropped
        v = {any(), any(), 1 + std::fabs(pool[pick(random) % 8]), any(), any(), 0.5, any()};
        keyword = u"ci";
        jg.S_Arc(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
        break;
      default:  // a ring: eight
        v = {any(), any(), 10, 1, any(), any(), any(), 5};
        keyword = u"sg";
        jg.S_SolidG(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
        break;
    }
    want += keyword;
    for (double x : v) {
      want += u' ';
      want += FloatToText(x);
    }
    want += u"\r\n";
    ++lines;
  }
  EXPECT_EQ(lines, jg.t_MemN);
  EXPECT_EQ(want, TextFromUtf8(jg.t_Mem));
}

TEST(Writer, FirstLinesOfTheLongestNumbersAreWrittenWhole) {
  // The longest texts FormatFloat writes (22 chars: a sign, fifteen digits
  // and a three-digit exponent, or "-0.0000" and fifteen digits) as the first
  // line of an empty buffer, whose room is then no more than the line asks
  // for: every number is copied in a block longer than its text, which the
  // room must leave space for (the sanitizer build sees a copy past it).
  constexpr double kA = -1.23456789012345e-100, kB = -0.0000123456789012345;
  constexpr double kC = -9.87654321098765e-200, kD = -0.0000987654321098765;
  struct Case {
    const char* name;
    void (*write)(TJGdata&);
    std::u16string_view want;
  };
  const Case kCases[] = {
      {"point", [](TJGdata& jg) { jg.S_Ten(kA, kB); },
       u"pt -1.23456789012345E-100 -0.0000123456789012345\r\n"},
      {"circle", [](TJGdata& jg) { jg.S_Circle(kC, kD, 9.87654321098765e300); },
       u"ci -9.87654321098765E-200 -0.0000987654321098765 9.87654321098765E300\r\n"},
      {"line", [](TJGdata& jg) { jg.S_Line(kA, kB, kC, kD); },
       u"-1.23456789012345E-100 -0.0000123456789012345 -9.87654321098765E-200 "
       u"-0.0000987654321098765\r\n"},
      {"quadrilateral", [](TJGdata& jg) { jg.S_Solid4(kA, kB, kC, kD, kB, kC, kD, kA); },
       u"sl -1.23456789012345E-100 -0.0000123456789012345 -9.87654321098765E-200 "
       u"-0.0000987654321098765 -0.0000123456789012345 -9.87654321098765E-200 "
       u"-0.0000987654321098765 -1.23456789012345E-100\r\n"},
      {"ring", [](TJGdata& jg) { jg.S_SolidG(kA, kB, 9.87654321098765e300, kB, kC, kD, kA, 1e-5); },
       u"sg -1.23456789012345E-100 -0.0000123456789012345 9.87654321098765E300 "
       u"-0.0000123456789012345 -9.87654321098765E-200 -0.0000987654321098765 "
       u"-1.23456789012345E-100 0.00001\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TJGdata jg;
    c.write(jg);
    EXPECT_EQ(c.want, TextFromUtf8(jg.t_Mem));
    EXPECT_EQ(1, jg.t_MemN);
  }
}

TEST(Writer, WholeNumbersAtTheEndsOfTheirRange) {
  // The lowest 32-bit number takes eleven chars, the sign included.
  struct Case {
    const char* name;
    void (*write)(TJGdata&);
    std::u16string_view want;
  };
  const Case kCases[] = {
      {"lowest colour", [](TJGdata& jg) { jg.S_Col(INT32_MIN, 0); }, u"lc-2147483648\r\n"},
      {"highest colour", [](TJGdata& jg) { jg.S_Col(INT32_MAX, 0); }, u"lc2147483647\r\n"},
      {"lowest line type", [](TJGdata& jg) { jg.S_Ltp(INT32_MIN, 0); }, u"lt-2147483648\r\n"},
      {"after a colour",
       [](TJGdata& jg) {
         jg.S_Col(-1, 0);
         jg.S_Ltp(INT32_MIN + 1, 0);
         jg.S_Col(INT32_MIN, 0);
       },
       u"lc-1\r\nlt-2147483647\r\nlc-2147483648\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TJGdata jg;
    c.write(jg);
    EXPECT_EQ(c.want, TextFromUtf8(jg.t_Mem));
  }
}

TEST(Writer, S_InitResetsWriterStateOnly) {
  TJGdata jg;
  // What a read file may leave behind.
  jg.w_FlgLGrp = jg.w_FlgLay = jg.w_FlgCol = jg.w_FlgLtp = jg.w_FlgWid = false;
  jg.w_FlgMjs = jg.w_FlgMbs = jg.w_FlgFont = jg.w_FlgPCol = jg.w_FlgSCol = false;
  jg.w_LGrp = 3;
  jg.w_Lay = 4;
  jg.w_Col = 5;
  jg.w_Ltp = 6;
  jg.w_Wid = 7;
  jg.w_Mjs = 0;
  jg.w_MjsW = 3.5;
  jg.w_MjsH = 4.5;
  jg.w_MjsD = 0.5;
  jg.w_MjsC = 8;
  jg.w_Mbs = 2;
  jg.w_Font = u"<ＭＳ 明朝>";
  jg.w_PtCol = 9;
  jg.w_SlCol = 255;
  jg.w_IPNo = 12;
  jg.w_Attr = 5;
  jg.w_CrvNo = 4;
  jg.w_CrvFl = true;
  jg.w_DimFl = true;
  jg.SendMem(u"hd");
  jg.S_PLineSet(0, 0, 1, 1);

  jg.S_Init();

  EXPECT_TRUE(jg.w_FlgLGrp && jg.w_FlgLay && jg.w_FlgCol && jg.w_FlgLtp && jg.w_FlgWid);
  EXPECT_TRUE(jg.w_FlgMjs && jg.w_FlgMbs && jg.w_FlgFont && jg.w_FlgPCol && jg.w_FlgSCol);
  EXPECT_EQ(0, jg.w_LGrp);
  EXPECT_EQ(0, jg.w_Lay);
  EXPECT_EQ(1, jg.w_Col);
  EXPECT_EQ(1, jg.w_Ltp);
  EXPECT_EQ(0, jg.w_Wid);
  EXPECT_EQ(1, jg.w_Mjs);
  EXPECT_EQ(2.0, jg.w_MjsW);
  EXPECT_EQ(2.0, jg.w_MjsH);
  EXPECT_EQ(0.0, jg.w_MjsD);
  EXPECT_EQ(1, jg.w_MjsC);
  EXPECT_EQ(0, jg.w_Mbs);
  EXPECT_EQ(u"<\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF>", jg.w_Font);
  EXPECT_EQ(9u, jg.w_Font.size());
  EXPECT_EQ(1, jg.w_PtCol);
  EXPECT_EQ(0, jg.w_SlCol);
  // The reader's per-entity markers, the buffer and the polyline list stay.
  EXPECT_EQ(12, jg.w_IPNo);
  EXPECT_EQ(5, jg.w_Attr);
  EXPECT_EQ(4, jg.w_CrvNo);
  EXPECT_TRUE(jg.w_CrvFl);
  EXPECT_TRUE(jg.w_DimFl);
  EXPECT_EQ(u"hd\r\n", TextFromUtf8(jg.t_Mem));
  EXPECT_EQ(1, jg.t_PLineN());

  // The colour the file stated is written again.
  jg.S_Col(5, 0);
  EXPECT_EQ(u"hd\r\nlc5\r\n", TextFromUtf8(jg.t_Mem));
}

TEST(Writer, AnswerBytesByEncoding) {
  struct Case {
    const char* name;
    bool utf8;
    std::vector<std::u16string> lines;
    std::string want;
  };
  const Case kCases[] = {
      {"empty buffer, ANSI", false, {}, "hq\r\n"},
      {"empty buffer, UTF-8", true, {}, "\xEF\xBB\xBFhq\r\n"},
      {"two lines, ANSI", false, {u"hd", u"lg0"}, "hd\r\nlg0\r\n"},
      {"two lines, UTF-8", true, {u"hd", u"lg0"}, "\xEF\xBB\xBFhd\r\nlg0\r\n"},
      // CP932 bytes as `iconv -f UTF-8 -t CP932` gives them; the second byte
      // of ソ is 0x5C.
      {"Japanese, ANSI",
       false,
       {u"ch 0 0 1 0 \"円ソリッド　ａ", u"cn\"$<ＭＳ ゴシック>"},
       "ch 0 0 1 0 \"\x89\x7E\x83\x5C\x83\x8A\x83\x62\x83\x68\x81\x40\x82\x81\r\n"
       "cn\"$<\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E>\r\n"},
      {"Japanese, UTF-8",
       true,
       {u"ch 0 0 1 0 \"円"},
       "\xEF\xBB\xBF"
       "ch 0 0 1 0 \"\xE5\x86\x86\r\n"},
      {"not in the code page", false, {u"ch 0 0 1 0 \"caf\u00E9"}, "ch 0 0 1 0 \"caf?\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TJGdata jg;
    jg.MojiCode = c.utf8;
    for (const auto& line : c.lines) jg.SendMem(line);
    EXPECT_EQ(c.want, jg.AnswerBytes());
  }
}

TEST(Writer, SavedAnswerReplacesTheFileAndKeepsTheBuffer) {
  TempFolder folder;
  const fs::path fn = folder.path() / "JWC_TEMP.TXT";
  WriteBytes(fn, "hq\r\nhk0\r\nthe host's much longer input\r\n");
  TJGdata jg;
  jg.SendMem(u"hd");
  jg.SendMem(u"0 0 1 0");

  std::string error;
  EXPECT_TRUE(SaveAnswerFile(jg, fn, &error)) << error;
  EXPECT_EQ("hd\r\n0 0 1 0\r\n", ReadBytes(fn));
  EXPECT_EQ(2, jg.t_MemN);
  EXPECT_EQ(u"hd\r\n0 0 1 0\r\n", TextFromUtf8(jg.t_Mem));

  EXPECT_TRUE(SaveAnswerFile(jg, fn, &error)) << error;
  EXPECT_EQ("hd\r\n0 0 1 0\r\n", ReadBytes(fn));
  // Nothing but the answer is left in the folder.
  EXPECT_EQ(1, std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()));
}

TEST(Writer, SavedAnswerOfAnEmptyBufferIsHq) {
  TempFolder folder;
  const fs::path fn = folder.path() / "JWC_TEMP.TXT";
  TJGdata jg;
  jg.MojiCode = true;
  EXPECT_TRUE(SaveAnswerFile(jg, fn));
  EXPECT_EQ("\xEF\xBB\xBFhq\r\n", ReadBytes(fn));
}

TEST(Writer, SavedAnswerIntoAMissingFolderCreatesNothing) {
  TempFolder folder;
  const fs::path missing = folder.path() / "missing";
  TJGdata jg;
  jg.SendMem(u"hd");
  std::string error;
  EXPECT_FALSE(SaveAnswerFile(jg, missing / "JWC_TEMP.TXT", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(Writer, FailedSaveLeavesTheFileOfThatNameAsItWas) {
  TempFolder folder;
  const fs::path fn = folder.path() / "JWC_TEMP.TXT";
  const std::string input = "hq\r\nsc 0 0 10 1 0 0 1 100\r\n";
  WriteBytes(fn, input);
  TJGdata jg;
  jg.SendMem(u"hd");
  std::string error;
  {
    ReplaceFailure failure("disk full");
    EXPECT_FALSE(SaveAnswerFile(jg, fn, &error));
  }
  EXPECT_EQ("disk full (JWC_TEMP.TXT is unchanged)", error);
  EXPECT_EQ(input, ReadBytes(fn));
  EXPECT_EQ(std::vector<fs::path>{fn},
            std::vector<fs::path>(fs::directory_iterator(folder.path()), fs::directory_iterator()));
  EXPECT_EQ(u"hd\r\n", TextFromUtf8(jg.t_Mem));
}

TEST(Writer, LongAnswersAreWrittenWholeInEitherEncoding) {
  // Far more than the writer converts at a time, with a text whose non-ASCII
  // run spans several of its pieces, and characters CP932 lacks.
  std::vector<std::u16string> lines = {u"hd", u"ch 0 0 1 0 \"" + std::u16string(700000, u'円')};
  for (int k = 0; k < 3000; ++k) {
    lines.push_back(u"ch " + std::u16string(static_cast<size_t>(k % 97), u'1') +
                    u" 0 1 0 \"ソリッド\u00E9\U0001F600" + std::u16string(k % 13, u'ｱ'));
  }
  lines.push_back(u"cn\"$<ＭＳ ゴシック>");
  std::u16string whole;
  for (const auto& line : lines) whole += line + u"\r\n";

  TempFolder folder;
  const fs::path fn = folder.path() / "JWC_TEMP.TXT";
  for (const bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "ANSI");
    TJGdata jg;
    jg.MojiCode = utf8;
    for (const auto& line : lines) jg.SendMem(line);
    const std::string want = EncodeText(whole, utf8 ? TextEncoding::Utf8 : TextEncoding::Ansi);
    EXPECT_TRUE(jg.AnswerBytes() == want);
    std::string error;
    ASSERT_TRUE(SaveAnswerFile(jg, fn, &error)) << error;
    EXPECT_TRUE(ReadBytes(fn) == want);
    EXPECT_EQ(lines, jg.OutputLines());
  }
}

// Lines of every shape the answer has: long and short, Japanese texts,
// characters CP932 lacks, a text longer than a piece.
std::vector<std::u16string> AnswerLines() {
  std::vector<std::u16string> lines = {u"hd", u"lg0",
                                       u"ch 0 0 1 0 \"" + std::u16string(5000, u'円')};
  for (int k = 0; k < 2000; ++k) {
    lines.push_back(u"sl " + std::u16string(static_cast<size_t>(k % 97), u'1') + u" 0 1 0 2 2");
    if (k % 7 == 0) lines.push_back(u"ch 0 0 1 0 \"ソリッド\u00E9\U0001F600ｱ");
  }
  lines.push_back(u"cn\"$<ＭＳ ゴシック>");
  return lines;
}

TEST(Writer, AnswerWrittenAsBuiltIsTheBufferedAnswerInBoundedMemory) {
  const std::vector<std::u16string> lines = AnswerLines();
  size_t longest = 0;
  for (const auto& line : lines) longest = std::max(longest, Utf8FromText(line).size() + 2);
  TempFolder folder;
  const fs::path fn = folder.path() / "JWC_TEMP.TXT";
  for (const bool utf8 : {false, true}) {
    TJGdata buffered;
    buffered.MojiCode = utf8;
    for (const auto& line : lines) buffered.SendMem(line);
    const std::string want = buffered.AnswerBytes();
    for (const size_t piece : {size_t{1}, size_t{64}, size_t{4096}, size_t{1} << 20}) {
      SCOPED_TRACE(std::string(utf8 ? "UTF-8" : "ANSI") + ", pieces of " + std::to_string(piece));
      WriteBytes(fn, "hq\r\nthe input\r\n");
      TJGdata jg;
      jg.MojiCode = utf8;
      jg.AnswerPieceBytes = piece;
      size_t held = 0;
      std::string error;
      ASSERT_TRUE(WriteAnswerFile(
          jg, fn,
          [&] {
            for (const auto& line : lines) {
              jg.SendMem(line);
              held = std::max(held, jg.t_Mem.size());
            }
            return true;
          },
          &error))
          << error;
      EXPECT_TRUE(ReadBytes(fn) == want);
      EXPECT_EQ(static_cast<int32_t>(lines.size()), jg.t_MemN);
      // Never more than a piece and the line that ends it is kept.
      EXPECT_LT(held, piece + longest);
      EXPECT_EQ(1, std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()));
    }
  }
}

TEST(Writer, EmptyingTheBufferGivesUpAnAnswerPartlyHandedOn) {
  // StopJwwGaibu (Escape, memory running out) after lines have gone to the
  // sink: they cannot be taken back, so the answer is given up whatever is
  // built after it, and the file keeps its bytes. Before any line has gone
  // out, the answer is what is built afterwards, as in the buffer.
  struct Case {
    const char* name;
    size_t piece;                       // AnswerPieceBytes
    std::vector<std::u16string> after;  // built after StopJwwGaibu
    bool written;
    std::string want;  // the file afterwards; ANSI, the UTF-8 answer has the mark before it
  };
  const std::string input = "hq\r\nthe input\r\n";
  const Case kCases[] = {
      {"handed on, the closing layer lines after", 100, {u"lg0", u"ly0"}, false, input},
      {"handed on, nothing after", 100, {}, false, input},
      {"still buffered, the closing layer lines after",
       size_t{1} << 24,
       {u"lg0", u"ly0"},
       true,
       "lg0\r\nly0\r\n"},
      {"still buffered, nothing after", size_t{1} << 24, {}, true, "hq\r\n"},
  };
  TempFolder folder;
  const fs::path fn = folder.path() / "JWC_TEMP.TXT";
  for (const Case& c : kCases) {
    for (const bool utf8 : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (utf8 ? ", UTF-8" : ", ANSI"));
      WriteBytes(fn, input);
      TJGdata jg;
      jg.MojiCode = utf8;
      jg.AnswerPieceBytes = c.piece;
      std::string error;
      EXPECT_EQ(c.written, WriteAnswerFile(
                               jg, fn,
                               [&] {
                                 for (const auto& line : AnswerLines()) jg.SendMem(line);
                                 jg.StopJwwGaibu();
                                 for (const auto& line : c.after) jg.SendMem(line);
                                 return true;
                               },
                               &error));
      EXPECT_EQ("", error) << "giving up is the builder's, not a fault of the file";
      EXPECT_EQ((utf8 && c.written ? "\xEF\xBB\xBF" : "") + c.want, ReadBytes(fn));
      EXPECT_EQ(static_cast<int32_t>(c.after.size()), jg.t_MemN);
      EXPECT_EQ(1, std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()));
    }
  }
}

TEST(Writer, EscapeWhileTheAnswerIsHandedOnGivesItUp) {
  // The re-emission polls every 100 entries; the fourth poll aborts, when
  // several pieces have gone to the file. The buffered answer then holds
  // only the layer line written after the abort; the file, to which more
  // had gone, is left as it was.
  auto run = [](TJGdata& jg) {
    jg.S_Init();
    jg.StopRequested = [polls = 0]() mutable { return ++polls == 4; };
    jg.A_Lay(5);  // the drawing's own layer is 0: the answer ends by going back to it
    for (int k = 0; k < 1000; ++k) jg.A_Line(k, 0, k, 1);
  };
  TJGdata buffered;
  run(buffered);
  buffered.SendMem(u"hd");
  buffered.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
  EXPECT_EQ("ly0\r\n", buffered.AnswerBytes());
  EXPECT_TRUE(buffered.StoppedOnRequest);

  TempFolder folder;
  const fs::path fn = folder.path() / "JWC_TEMP.TXT";
  const std::string input = "hq\r\nthe input\r\n";
  WriteBytes(fn, input);
  TJGdata jg;
  run(jg);
  jg.AnswerPieceBytes = 256;
  std::string error;
  EXPECT_FALSE(WriteAnswerFile(jg, fn, [&jg] {
    jg.SendMem(u"hd");
    jg.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
    return true;
  }));
  EXPECT_TRUE(jg.StoppedOnRequest);
  EXPECT_EQ(input, ReadBytes(fn));
  EXPECT_EQ(1, std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()));
}

TEST(Writer, AnswerGivenUpWhileWrittenLeavesTheFile) {
  const std::string input = "hq\r\nsc 0 0 10 1 0 0 1 100\r\n";
  TempFolder folder;
  const fs::path fn = folder.path() / "JWC_TEMP.TXT";
  struct Case {
    const char* name;
    const char* replaceFailure;  // empty: the file opens
    std::string error;           // the reason given
    bool built;                  // whether the answer was made at all
  };
  const Case kCases[] = {
      // Given up after pieces have gone to the file: no reason of the writer's.
      {"the answer could not be made", "", "", true},
      {"the file cannot be opened", "disk full", "disk full (JWC_TEMP.TXT is unchanged)", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteBytes(fn, input);
    TJGdata jg;
    jg.AnswerPieceBytes = 16;
    bool built = false;
    std::string error;
    {
      ReplaceFailure failure(c.replaceFailure);
      EXPECT_FALSE(WriteAnswerFile(
          jg, fn,
          [&] {
            built = true;
            for (const auto& line : AnswerLines()) jg.SendMem(line);
            return false;
          },
          &error));
    }
    EXPECT_EQ(c.error, error);
    EXPECT_EQ(c.built, built);
    EXPECT_EQ(input, ReadBytes(fn));
    EXPECT_EQ(
        std::vector<fs::path>{fn},
        std::vector<fs::path>(fs::directory_iterator(folder.path()), fs::directory_iterator()));
  }
}

TEST(Writer, OutputLinesGiveBackTheTextsAsUtf16) {
  struct Case {
    const char* name;
    std::u16string sent;
    std::u16string back;
  };
  const Case kCases[] = {
      {"ASCII", u"0 0 1 0", u"0 0 1 0"},
      {"Japanese", u"ch 0 0 1 0 \"円ソリッド　ａ", u"ch 0 0 1 0 \"円ソリッド　ａ"},
      {"a character beyond U+FFFF", u"h#\U0001F600!", u"h#\U0001F600!"},
      // The buffer holds UTF-8: a lone surrogate is kept as U+FFFD, which is
      // also what either encoding of the answer makes of it.
      {"a lone surrogate", u"h#a" + std::u16string(1, char16_t{0xD800}) + u"b", u"h#a\uFFFDb"},
      {"an empty line", u"", u""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TJGdata jg;
    jg.SendMem(u"hd");
    jg.SendMem(c.sent);
    const std::vector<std::u16string> want = {u"hd", c.back};
    EXPECT_EQ(want, jg.OutputLines());
    EXPECT_EQ(EncodeText(u"hd\r\n" + c.sent + u"\r\n", TextEncoding::Ansi), jg.AnswerBytes());
  }
}

TEST(AnswerFile, OnlyACommittedWriterReplacesTheFile) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    bool commit;
    std::string want;  ///< the file afterwards
  };
  const Case kCases[] = {
      {"pieces in order", {"hd\r\n", "", "0 0 1 0\r\n"}, true, "hd\r\n0 0 1 0\r\n"},
      {"nothing written", {}, true, ""},
      {"abandoned after writing", {"hd\r\n"}, false, "the host's input\r\n"},
      {"abandoned before writing", {}, false, "the host's input\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path fn = folder.path() / "JWC_TEMP.TXT";
    WriteBytes(fn, "the host's input\r\n");
    {
      AtomicFileWriter writer;
      std::string error;
      ASSERT_TRUE(writer.Open(fn, &error)) << error;
      // The temporary stands beside the file until the end.
      EXPECT_EQ(2, std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()));
      for (const auto& piece : c.pieces) EXPECT_TRUE(writer.Write(piece));
      if (c.commit) {
        EXPECT_TRUE(writer.Commit(&error)) << error;
        EXPECT_FALSE(writer.Write("late"));
      }
    }
    EXPECT_EQ(c.want, ReadBytes(fn));
    EXPECT_EQ(1, std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()));
  }
}

TEST(AnswerFile, AWriterThatCannotOpenWritesNothing) {
  TempFolder folder;
  AtomicFileWriter writer;
  std::string error;
  EXPECT_FALSE(writer.Open(folder.path() / "missing" / "JWC_TEMP.TXT", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(writer.Write("hd\r\n"));
  error.clear();
  EXPECT_FALSE(writer.Commit(&error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

}  // namespace
