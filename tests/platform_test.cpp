// Tests of the platform layer: decoding and splitting of text files, encoding
// for writing, atomic replacement, file checks, paths and the Escape probe.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/ascii_runs.h"
#include "platform/atomic_file.h"
#include "platform/escape_key.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text_codec.h"
#include "platform/text_file.h"
#ifndef _WIN32
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::u16string>;

Lines LinesOf(const LoadedText& loaded) { return Lines(loaded.lines.begin(), loaded.lines.end()); }

std::string Bytes(std::initializer_list<unsigned char> list) {
  return std::string(list.begin(), list.end());
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A fresh empty folder for one test, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() /
            ("tamsu-platform-" + std::to_string(getpid()) + "-" + info->name());
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// "円ソリッドｿﾘｯﾄﾞ" in each encoding. In CP932 two trail bytes lie below 0x80
// (円 is 89 7E, ソ is 83 5C) and the half-width katakana are single bytes.
const std::u16string kJapanese = u"円ソリッドｿﾘｯﾄﾞ";
const std::string kJapaneseCp932 = Bytes(
    {0x89, 0x7e, 0x83, 0x5c, 0x83, 0x8a, 0x83, 0x62, 0x83, 0x68, 0xbf, 0xd8, 0xaf, 0xc4, 0xde});
const std::string kJapaneseUtf8 = Bytes(
    {0xe5, 0x86, 0x86, 0xe3, 0x82, 0xbd, 0xe3, 0x83, 0xaa, 0xe3, 0x83, 0x83, 0xe3, 0x83, 0x89,
     0xef, 0xbd, 0xbf, 0xef, 0xbe, 0x98, 0xef, 0xbd, 0xaf, 0xef, 0xbe, 0x84, 0xef, 0xbe, 0x9e});
const std::string kJapaneseUtf16LE =
    Bytes({0x86, 0x51, 0xbd, 0x30, 0xea, 0x30, 0xc3, 0x30, 0xc9, 0x30,
           0x7f, 0xff, 0x98, 0xff, 0x6f, 0xff, 0x84, 0xff, 0x9e, 0xff});
const std::string kJapaneseUtf16BE =
    Bytes({0x51, 0x86, 0x30, 0xbd, 0x30, 0xea, 0x30, 0xc3, 0x30, 0xc9,
           0xff, 0x7f, 0xff, 0x98, 0xff, 0x6f, 0xff, 0x84, 0xff, 0x9e});

const std::string kBomUtf8 = "\xEF\xBB\xBF";
const std::string kBomUtf16LE = "\xFF\xFE";
const std::string kBomUtf16BE = "\xFE\xFF";

}  // namespace

TEST(PlatformText, AsciiPrefixFindsTheFirstHighByteWhereverItIs) {
  // Every length up to a few blocks of sixty-four, with the first high byte
  // at every place (or none), and ASCII after it or more high bytes: the
  // count is that of a plain byte loop.
  for (size_t n = 0; n <= 200; ++n) {
    for (size_t high = 0; high <= n; ++high) {
      for (const char after : {'a', '\x80'}) {
        std::string bytes(n, 'x');
        if (high < n) {
          bytes[high] = static_cast<char>(0xE3);
          for (size_t k = high + 1; k < n; ++k) bytes[k] = after;
        }
        ASSERT_EQ(high, ascii_runs::AsciiPrefix(bytes.data(), n))
            << "length " << n << ", high byte at " << high;
      }
    }
  }
}

TEST(PlatformText, LineBreaksAndNul) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    Lines lines;
    std::u16string text;  // what remains of the text after the NUL rule
  };
  const Case kCases[] = {
      {"", {}, u""},
      {"hq", {u"hq"}, u"hq"},
      {"hq\r\n", {u"hq"}, u"hq\r\n"},
      {"hq\r\nhk 0", {u"hq", u"hk 0"}, u"hq\r\nhk 0"},
      {"a\nb\rc\r\nd\n", {u"a", u"b", u"c", u"d"}, u"a\nb\rc\r\nd\n"},
      {"a\r\r\nb", {u"a", u"", u"b"}, u"a\r\r\nb"},
      {"a\n\rb", {u"a", u"", u"b"}, u"a\n\rb"},
      {"a\r\n\r\n", {u"a", u""}, u"a\r\n\r\n"},
      {"\r\n", {u""}, u"\r\n"},
      {"\n\n\n", {u"", u"", u""}, u"\n\n\n"},
      {" x \t\x01\n", {u" x \t\x01"}, u" x \t\x01\n"},
      {"a\0b\nc"s, {u"a"}, u"a"},
      {"a\n\0\nb"s, {u"a"}, u"a\n"},
      {"\0hq\r\n"s, {}, u""},
      // The NUL rule counts code units in UTF-16, not bytes.
      {kBomUtf16LE + "a\0\n\0b\0"s, {u"a", u"b"}, u"a\nb"},
      {kBomUtf16LE + "a\0\0\0b\0"s, {u"a"}, u"a"},
      {kBomUtf16BE + "\0a\0\r\0\n"s, {u"a"}, u"a\r\n"},
      {kBomUtf8 + "a\r\nb\0c"s, {u"a", u"b"}, u"a\r\nb"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    LoadedText loaded;
    DecodeTextBytes(c.bytes, loaded);
    EXPECT_EQ(c.lines, LinesOf(loaded));
    EXPECT_EQ(c.text, loaded.text);
  }
}

TEST(PlatformText, SplitTextLinesReplacesOldLinesAndStopsAtNul) {
  const std::u16string text(u"one\r\ntwo\0three", 14);
  std::vector<std::u16string_view> lines = {u"stale"};
  SplitTextLines(text, lines);
  EXPECT_EQ((Lines{u"one", u"two"}), Lines(lines.begin(), lines.end()));
  for (auto line : lines) {
    EXPECT_GE(line.data(), text.data());
    EXPECT_LE(line.data() + line.size(), text.data() + text.size());
  }
}

TEST(PlatformText, ByteOrderMarkSelectsEncoding) {
  struct Case {
    std::string bytes;
    TextEncoding encoding;
    Lines lines;
  };
  const Case kCases[] = {
      {kJapaneseCp932 + "\r\nhq\r\n", TextEncoding::Ansi, {kJapanese, u"hq"}},
      {kBomUtf8 + kJapaneseUtf8 + "\r\nhq\r\n", TextEncoding::Utf8, {kJapanese, u"hq"}},
      {kBomUtf16LE + kJapaneseUtf16LE + Bytes({'\r', 0, '\n', 0, 'h', 0, 'q', 0}),
       TextEncoding::Utf16LE,
       {kJapanese, u"hq"}},
      {kBomUtf16BE + kJapaneseUtf16BE + Bytes({0, '\r', 0, '\n', 0, 'h', 0, 'q'}),
       TextEncoding::Utf16BE,
       {kJapanese, u"hq"}},
      // The mark alone: the encoding is known, the text is empty.
      {kBomUtf8, TextEncoding::Utf8, {}},
      {kBomUtf16BE, TextEncoding::Utf16BE, {}},
      // Two of the three mark bytes are no mark: CP932, where EF BB is unmapped.
      {"\xEF\xBBhq", TextEncoding::Ansi, {u"\uFFFDhq"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    LoadedText loaded;
    DecodeTextBytes(c.bytes, loaded);
    EXPECT_EQ(c.encoding, loaded.encoding);
    EXPECT_EQ(c.lines, LinesOf(loaded));
  }
}

TEST(PlatformText, UtfEightWithoutMarkIsReadInTheCodePage) {
  LoadedText loaded;
  DecodeTextBytes(kJapaneseUtf8, loaded);
  EXPECT_EQ(TextEncoding::Ansi, loaded.encoding);
  EXPECT_NE(kJapanese, loaded.text);
  EXPECT_EQ(1u, loaded.lines.size());
}

TEST(PlatformText, UndecodableBytesBecomeReplacementCharacters) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    std::u16string text;
  };
  const Case kCases[] = {
      // UTF-8: one U+FFFD for each maximal ill-formed subpart.
      {kBomUtf8 + "a\xC3", u"a\uFFFD"},
      {kBomUtf8 + "\xC3(", u"\uFFFD("},
      {kBomUtf8 + "\xE3\x81z\xE3\x81\x82", u"\uFFFDzあ"},
      {kBomUtf8 + "\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong "/"
      {kBomUtf8 + "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},            // overlong "/"
      {kBomUtf8 + "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
      {kBomUtf8 + "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {kBomUtf8 + "\xFF\xBF", u"\uFFFD\uFFFD"},
      {kBomUtf8 + "\xF0\x9F\x98\x80!", u"\U0001F600!"},
      {kBomUtf8 + "\xF0\x9F\x98\r\n", u"\uFFFD\r\n"},
      // CP932: a lead byte with a byte that cannot trail fails alone; an unmapped
      // pair (EF BF) is one character; BD is the half-width katakana ｽ.
      {"\x81\nb", u"\uFFFD\nb"},
      {"a\x82", u"a\uFFFD"},
      {"<\xEF\xBF\xBDl>", u"<\uFFFDｽl>"},
      // FD cannot trail: the lead byte fails alone and FD is Windows' own byte.
      {"\x81\xFD", u"\uFFFD\uF8F1"},
      {"\x9F\xFD"
       "a",
       u"\uFFFD\uF8F1a"},
      // UTF-16: a lone last byte, and unpaired surrogates kept as they are.
      {kBomUtf16LE + "a\0b"s, u"a\uFFFD"},
      {kBomUtf16BE + "\0a\0"s, u"a\uFFFD"},
      {kBomUtf16LE + "\x3D\xD8" + "a\0"s, std::u16string{char16_t{0xD83D}, u'a'}},
      {kBomUtf16BE + "\xDE\x00"s, std::u16string{char16_t{0xDE00}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    LoadedText loaded;
    DecodeTextBytes(c.bytes, loaded);
    EXPECT_EQ(c.text, loaded.text);
  }
}

TEST(PlatformText, DamagedFileLoadsEveryLine) {
  // Re-saved by an editor: the font name's CP932 bytes became EF BF BD, and
  // there is no byte-order mark. 19 LF-terminated lines, the font line is 18th.
  const fs::path path = fs::path(TAMSU_FIXTURES_DIR) / "damaged-resaved-as-utf8.txt";
  const std::string raw = ReadBytes(path);
  ASSERT_FALSE(raw.empty());

  LoadedText loaded;
  std::string error;
  ASSERT_TRUE(LoadTextFile(path, loaded, &error)) << error;
  EXPECT_EQ(TextEncoding::Ansi, loaded.encoding);
  ASSERT_EQ(19u, loaded.lines.size());

  // Every ASCII line comes through unchanged.
  size_t index = 0;
  size_t start = 0;
  for (size_t end = raw.find('\n'); end != std::string::npos; end = raw.find('\n', start)) {
    const std::string line = raw.substr(start, end - start);
    if (std::all_of(line.begin(), line.end(), [](char ch) { return ch > 0; })) {
      EXPECT_EQ(std::u16string(line.begin(), line.end()), loaded.lines[index]) << index;
    }
    ++index;
    start = end + 1;
  }
  EXPECT_EQ(19u, index);
  EXPECT_EQ(u"hq", loaded.lines[0]);
  EXPECT_EQ(u"#", loaded.lines[18]);

  const std::u16string_view font = loaded.lines[17];
  EXPECT_TRUE(font.starts_with(u"cn\"$<\uFFFD")) << testing::PrintToString(std::u16string(font));
  EXPECT_TRUE(font.ends_with(u"N>"));
}

TEST(PlatformText, EncodeText) {
  struct Case {
    std::u16string text;
    TextEncoding encoding;
    std::string bytes;
  };
  const std::u16string loneHigh{char16_t{0xD83D}, u'x'};
  const std::u16string loneLow{u'x', char16_t{0xDE00}};
  const Case kCases[] = {
      {u"", TextEncoding::Ansi, ""},
      {u"hd\r\n", TextEncoding::Ansi, "hd\r\n"},
      {kJapanese + u"\r\n", TextEncoding::Ansi, kJapaneseCp932 + "\r\n"},
      // Characters CP932 lacks: one "?" each, a surrogate pair included.
      {u"a\U0001F600b", TextEncoding::Ansi, "a?b"},
      {u"한円", TextEncoding::Ansi, Bytes({'?', 0x89, 0x7e})},
      {loneHigh, TextEncoding::Ansi, "?x"},
      {std::u16string{char16_t{0xD83D}, char16_t{0x5186}}, TextEncoding::Ansi,
       Bytes({'?', 0x89, 0x7e})},
      {loneLow, TextEncoding::Ansi, "x?"},
      {u"", TextEncoding::Utf8, kBomUtf8},
      {kJapanese + u"\r\n", TextEncoding::Utf8, kBomUtf8 + kJapaneseUtf8 + "\r\n"},
      {u"\U0001F600", TextEncoding::Utf8, kBomUtf8 + "\xF0\x9F\x98\x80"},
      {loneHigh, TextEncoding::Utf8, kBomUtf8 + "\xEF\xBF\xBDx"},
      {loneLow, TextEncoding::Utf8, kBomUtf8 + "x\xEF\xBF\xBD"},
      {kJapanese, TextEncoding::Utf16LE, kBomUtf16LE + kJapaneseUtf16LE},
      {kJapanese, TextEncoding::Utf16BE, kBomUtf16BE + kJapaneseUtf16BE},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(c.bytes, EncodeText(c.text, c.encoding));
  }
}

TEST(PlatformText, SingleBytesOfWindowsCodePage932) {
  // Windows' table for code page 932 maps 0x80 to U+0080 and 0xA0, 0xFD, 0xFE,
  // 0xFF to U+F8F0..U+F8F3, both ways; a file holding them comes back as it was.
  struct Case {
    std::string bytes;
    std::u16string text;
  };
  const Case kCases[] = {
      {"\x80", u"\u0080"},
      {"\xA0", u"\uF8F0"},
      {"\xFD", u"\uF8F1"},
      {"\xFE", u"\uF8F2"},
      {"\xFF", u"\uF8F3"},
      // Among two-byte characters whose trail byte is 5C (ソ, 表), half-width
      // katakana (ｱ is B1) and ASCII.
      {"\x83\x5c\x80\x95\x5c\xFF\xA0\xB1\xFE\\\xFDz", u"ソ\u0080表\uF8F3\uF8F0ｱ\uF8F2\\\uF8F1z"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    LoadedText loaded;
    DecodeTextBytes(c.bytes, loaded);
    EXPECT_EQ(c.text, loaded.text);
    EXPECT_EQ(c.bytes, EncodeText(c.text, TextEncoding::Ansi));
    std::string fromUtf8;
    AppendAnsiEncodedFromUtf8(Utf8FromText(c.text), fromUtf8);
    EXPECT_EQ(c.bytes, fromUtf8);
  }
}

TEST(PlatformText, CodePage932LookAlikesKanjiAndCharactersItLacks) {
  // Nine characters that Windows' own table lacks are written as the one
  // they look like, which Jw_cad shows; a character of two code units, an
  // unpaired surrogate and a character of no Japanese code page are "?".
  struct Case {
    std::u16string text;
    std::string bytes;
  };
  const Case kCases[] = {
      {u"\u301C", "\x81\x60"},  // WAVE DASH as FULLWIDTH TILDE
      {u"\u2016", "\x81\x61"},  // DOUBLE VERTICAL LINE as PARALLEL TO
      {u"\u2212", "\x81\x7C"},  // MINUS SIGN as FULLWIDTH HYPHEN-MINUS
      {u"\u00A2", "\x81\x91"},  // CENT SIGN
      {u"\u00A3", "\x81\x92"},  // POUND SIGN
      {u"\u00AC", "\x81\xCA"},  // NOT SIGN
      {u"\u2014", "\x81\x5C"},  // EM DASH as HORIZONTAL BAR
      {u"\u00A5", "\x5C"},      // YEN SIGN: the byte Japanese fonts draw as one
      {u"\u203E", "\x7E"},      // OVERLINE
      // The characters of Windows' table they stand for.
      {u"～∥－￠￡￢―", "\x81\x60\x81\x61\x81\x7C\x81\x91\x81\x92\x81\xCA\x81\x5C"},
      // Kana, kanji (also with a trail byte 5C), half-width katakana, symbols.
      {u"あア漢字ソ表ｱﾟ①㎡",
       "\x82\xA0\x83\x41\x8A\xBF\x8E\x9A\x83\x5C\x95\x5C\xB1\xDF\x87\x40\x87\x75"},
      // A character with two places is written at Windows' choice: ≒ in the
      // JIS rows, not NEC's row 13; Ⅰ in NEC's row 13, not IBM's; ⅰ and 髙 in
      // IBM's extensions, not NEC's selection of them.
      {u"≒Ⅰⅰ髙", "\x81\xE0\x87\x54\xFA\x40\xFB\xFC"},
      // The user-defined area.
      {u"\uE000\uE757", "\xF0\x40\xF9\xFC"},
      {u"a\u00E9b\u00DFc\uD55C", "a?b?c?"},
      {u"x\U0001F600y\U00020B9Fz", "x?y?z"},
      {std::u16string{char16_t{0xD800}, u'a', char16_t{0xDC00}, char16_t{0xDBFF}}, "?a??"},
      {u"表\u301C\u00A5\\", "\x95\x5C\x81\x60\x5C\\"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(Utf8FromText(c.text)));
    EXPECT_EQ(c.bytes, EncodeText(c.text, TextEncoding::Ansi));
    // Well-formed UTF-8 only: unpaired surrogates are left to EncodeText.
    if (TextFromUtf8(Utf8FromText(c.text)) == c.text) {
      std::string fromUtf8 = "kept ";
      AppendAnsiEncodedFromUtf8(Utf8FromText(c.text), fromUtf8);
      EXPECT_EQ("kept " + c.bytes, fromUtf8);
    }
  }
}

#ifndef _WIN32
TEST(PlatformText, CodePage932WritesEveryCharacterAsGlibcDoes) {
  // The table every build shares writes each character of the basic plane as
  // glibc's CP932 does, with Windows' five single bytes where glibc has none,
  // and "?" where neither has a byte.
  const iconv_t cd =
      iconv_open("CP932", std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE");
  ASSERT_NE(reinterpret_cast<iconv_t>(-1), cd);
  const std::pair<char16_t, char> kSingleBytes[] = {
      {0x0080, '\x80'}, {0xF8F0, '\xA0'}, {0xF8F1, '\xFD'}, {0xF8F2, '\xFE'}, {0xF8F3, '\xFF'}};
  std::u16string all;
  std::string allExpected;
  int differing = 0;
  for (char32_t u = 1; u <= 0xFFFF; ++u) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    const char16_t unit = static_cast<char16_t>(u);
    char in[2];
    std::memcpy(in, &unit, 2);
    char outBytes[8];
    char* inPointer = in;
    char* outPointer = outBytes;
    size_t inLeft = 2, outLeft = sizeof outBytes;
    std::string expected;
    if (iconv(cd, &inPointer, &inLeft, &outPointer, &outLeft) != static_cast<size_t>(-1)) {
      expected.assign(outBytes, outPointer);
    } else {
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      expected = "?";
      for (const auto& [single, byte] : kSingleBytes) {
        if (single == unit) expected = std::string(1, byte);
      }
    }
    const std::u16string text(1, unit);
    const std::string got = EncodeText(text, TextEncoding::Ansi);
    std::string fromUtf8;
    AppendAnsiEncodedFromUtf8(Utf8FromText(text), fromUtf8);
    if ((got != expected || fromUtf8 != expected) && ++differing <= 10) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(u) << ": expected "
                    << testing::PrintToString(expected) << ", got " << testing::PrintToString(got)
                    << " and from UTF-8 " << testing::PrintToString(fromUtf8);
    }
    all += unit;
    allExpected += expected;
  }
  iconv_close(cd);
  EXPECT_EQ(0, differing);
  // All at once, in runs of every length: the same bytes.
  EXPECT_EQ(allExpected, EncodeText(all, TextEncoding::Ansi));
  std::string fromUtf8;
  AppendAnsiEncodedFromUtf8(Utf8FromText(all), fromUtf8);
  EXPECT_EQ(allExpected, fromUtf8);
}
#endif

TEST(PlatformText, EncodedTextDecodesToTheSameLines) {
  const std::u16string text = u"hd\r\nch 0 0 1 0 \"" + kJapanese + u" ㎡①\r\n\r\n";
  const Lines expected = {u"hd", u"ch 0 0 1 0 \"" + kJapanese + u" ㎡①", u""};
  for (auto encoding :
       {TextEncoding::Ansi, TextEncoding::Utf8, TextEncoding::Utf16LE, TextEncoding::Utf16BE}) {
    SCOPED_TRACE(static_cast<int>(encoding));
    LoadedText loaded;
    DecodeTextBytes(EncodeText(text, encoding), loaded);
    EXPECT_EQ(encoding, loaded.encoding);
    EXPECT_EQ(expected, LinesOf(loaded));
  }
}

TEST(PlatformText, CopiesAndMovesKeepTheirOwnViews) {
  // Short texts live inside the string object, so a naive copy or move would
  // leave the views pointing into the source.
  for (const std::string& bytes : {std::string("a\nb"), std::string(200, 'x') + "\nyz"}) {
    LoadedText source;
    DecodeTextBytes(bytes, source);
    const Lines expected = LinesOf(source);

    auto check = [&](const LoadedText& t) {
      EXPECT_EQ(expected, LinesOf(t));
      for (auto line : t.lines) {
        EXPECT_GE(line.data(), t.text.data());
        EXPECT_LE(line.data() + line.size(), t.text.data() + t.text.size());
      }
    };
    LoadedText copied(source);
    check(copied);
    LoadedText assigned;
    assigned = copied;
    check(assigned);
    LoadedText moved(std::move(copied));
    check(moved);
    LoadedText moveAssigned;
    moveAssigned = std::move(assigned);
    check(moveAssigned);
  }
}

TEST(PlatformText, Utf8Conversions) {
  EXPECT_EQ(kJapaneseUtf8, Utf8FromText(kJapanese));
  EXPECT_EQ(kJapanese, TextFromUtf8(kJapaneseUtf8));
  EXPECT_EQ(u"a\uFFFD", TextFromUtf8("a\x80"));
  EXPECT_EQ("cp932", AnsiCodePageName());
}

// UTF-8 without a mark is what a file in UTF-8 holds after its mark, for every
// text: a character a surrogate pair makes, a lone surrogate (U+FFFD), a NUL.
TEST(PlatformText, Utf8WithoutMarkIsTheFilesUtf8AfterItsMark) {
  struct Case {
    std::u16string text;
    std::string utf8;
  };
  const Case kCases[] = {
      {u"", ""},
      {u"Tamsu 1.0", "Tamsu 1.0"},
      {u"\u00E9", "\xC3\xA9"},
      {u"\u771F\u5186", "\xE7\x9C\x9F\xE5\x86\x86"},
      {u"\uFFFF", "\xEF\xBF\xBF"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
      {std::u16string(1, char16_t{0xD800}), "\xEF\xBF\xBD"},
      {std::u16string{char16_t{0xDC00}, u'a'},
       "\xEF\xBF\xBD"
       "a"},
      {std::u16string{u'x', char16_t{0xDBFF}}, "x\xEF\xBF\xBD"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.utf8));
    EXPECT_EQ(c.utf8, Utf8FromText(c.text));
    EXPECT_EQ("\xEF\xBB\xBF" + c.utf8, EncodeText(c.text, TextEncoding::Utf8));
    std::string appended = "head:";
    AppendUtf8FromText(c.text, appended);
    EXPECT_EQ("head:" + c.utf8, appended);
  }
}

TEST(PlatformFile, LoadTextFileFailures) {
  ScratchFolder scratch;
  const fs::path missing = scratch.path() / "JWC_TEMP.TXT";
  std::vector<fs::path> paths = {missing, scratch.path()};
#ifndef _WIN32
  // A FIFO is no file: not an empty text.
  ASSERT_EQ(0, mkfifo((scratch.path() / "fifo").c_str(), 0600));
  paths.push_back(scratch.path() / "fifo");
#endif
  for (const fs::path& path : paths) {
    SCOPED_TRACE(path.string());
    LoadedText loaded;
    DecodeTextBytes("stale\r\nlines", loaded);
    loaded.encoding = TextEncoding::Utf8;
    std::string error;
    EXPECT_FALSE(LoadTextFile(path, loaded, &error));
    EXPECT_NE(std::string::npos, error.find(path.string())) << error;
    EXPECT_TRUE(loaded.text.empty());
    EXPECT_TRUE(loaded.lines.empty());
    EXPECT_EQ(TextEncoding::Ansi, loaded.encoding);
  }
}

TEST(PlatformFile, LoadTextFileReadsBytesAsDecodeTextBytes) {
  ScratchFolder scratch;
  const fs::path path = scratch.path() / "JWC_TEMP.TXT";
  const std::string bytes = kBomUtf8 + "hq\r\n" + kJapaneseUtf8 + "\r\n";
  WriteBytes(path, bytes);
  LoadedText loaded;
  ASSERT_TRUE(LoadTextFile(path, loaded));
  EXPECT_EQ(TextEncoding::Utf8, loaded.encoding);
  EXPECT_EQ((Lines{u"hq", kJapanese}), LinesOf(loaded));
}

TEST(PlatformFile, ReplaceFileAtomically) {
  ScratchFolder scratch;
  const fs::path target = scratch.path() / "JWC_TEMP.TXT";
  const std::string answer = "hd\r\n" + kJapaneseCp932 + "\r\n";

  // No file yet: created.
  std::string error;
  ASSERT_TRUE(ReplaceFileAtomically(target, "hq\r\n", &error)) << error;
  EXPECT_EQ("hq\r\n", ReadBytes(target));

  // An existing file is replaced whole (the new content is shorter than the old
  // would leave a tail if it were overwritten in place), permissions kept.
  WriteBytes(target, std::string(1000, 'x'));
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(ReplaceFileAtomically(target, answer, &error)) << error;
  EXPECT_EQ(answer, ReadBytes(target));
  EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
            fs::status(target).permissions() & fs::perms::all);
  EXPECT_EQ((std::vector<std::string>{"JWC_TEMP.TXT"}), Listing(scratch.path()));

  // An empty answer is a file of no bytes, not a missing file.
  ASSERT_TRUE(ReplaceFileAtomically(target, "", &error)) << error;
  EXPECT_TRUE(fs::exists(target));
  EXPECT_EQ(0u, fs::file_size(target));
}

TEST(PlatformFile, ReplaceFileAtomicallyWritesThroughASymbolicLink) {
  ScratchFolder scratch;
  const fs::path real = scratch.path() / "real.txt";
  const fs::path link = scratch.path() / "JWC_TEMP.TXT";
  WriteBytes(real, "hq\r\n");
  fs::create_symlink(real, link);
  std::string error;
  ASSERT_TRUE(ReplaceFileAtomically(link, "hd\r\n", &error)) << error;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ("hd\r\n", ReadBytes(real));
}

TEST(PlatformFile, ReplaceFileAtomicallyFailuresLeaveEverythingAsItWas) {
  ScratchFolder scratch;
  const std::string old = "hq\r\nhk 0\r\n" + kJapaneseCp932 + "\r\n";
  const fs::path target = scratch.path() / "JWC_TEMP.TXT";
  WriteBytes(target, old);
  // A folder where the answer should go: the rename fails after the temporary
  // file has been written.
  const fs::path folderInTheWay = scratch.path() / "IN_THE_WAY";
  fs::create_directories(folderInTheWay / "child");

  struct Case {
    const char* name;
    fs::path path;
    std::string seam;      // failure injected before anything is touched
    std::string expected;  // part of the reason
  };
  const Case kCases[] = {
      {"missing folder", scratch.path() / "missing" / "JWC_TEMP.TXT", "",
       (scratch.path() / "missing").string()},
      {"injected", target, "disk full", "disk full"},
      {"folder in the way", folderInTheWay, "", folderInTheWay.string()},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SetReplaceFileFailureForTesting(c.seam);
    std::string error;
    EXPECT_FALSE(ReplaceFileAtomically(c.path, "hd\r\n", &error));
    SetReplaceFileFailureForTesting("");
    EXPECT_NE(std::string::npos, error.find(c.expected)) << error;
    EXPECT_EQ(old, ReadBytes(target));
    EXPECT_TRUE(fs::is_directory(folderInTheWay / "child"));
    EXPECT_EQ((std::vector<std::string>{"IN_THE_WAY", "JWC_TEMP.TXT"}), Listing(scratch.path()));
  }
  // With the seam switched off the same call succeeds.
  std::string error;
  EXPECT_TRUE(ReplaceFileAtomically(target, "hd\r\n", &error)) << error;
  EXPECT_EQ("hd\r\n", ReadBytes(target));
}

TEST(PlatformFile, TemporaryNameFitsWhereverTheNameDoes) {
  // Names of up to 255 bytes are legal; the temporary's must fit beside them.
  for (const size_t length : {size_t{1}, size_t{12}, size_t{242}, size_t{250}, size_t{255}}) {
    SCOPED_TRACE(length);
    ScratchFolder scratch;
    const fs::path target = scratch.path() / std::string(length, 'J');
    WriteBytes(target, "hq\r\n");
    std::string error;
    EXPECT_TRUE(ReplaceFileAtomically(target, "hd\r\n", &error)) << error;
    EXPECT_EQ("hd\r\n", ReadBytes(target));
    EXPECT_EQ(std::vector<std::string>{target.filename().string()}, Listing(scratch.path()));
  }
}

TEST(PlatformFile, CommitGivesUpWhenTheFileChangedSinceItWasRead) {
  ScratchFolder scratch;
  const fs::path target = scratch.path() / "JWC_TEMP.TXT";
  struct Case {
    const char* name;
    std::function<void()> meanwhile;
    bool replaced;
  };
  const Case kCases[] = {
      {"unchanged", [] {}, true},
      {"appended to", [&] { std::ofstream(target, std::ios::app) << "x\r\n"; }, false},
      {"replaced by another file",
       [&] {
         WriteBytes(scratch.path() / "other", "hq\r\n");
         fs::rename(scratch.path() / "other", target);
       },
       false},
      {"deleted", [&] { fs::remove(target); }, false},
#ifndef _WIN32
      // The same size, and the modification time put back: only the change
      // time, which no program can set, tells.
      {"rewritten, its time put back",
       [&] {
         struct stat st {};
         ASSERT_EQ(0, stat(target.c_str(), &st));
         std::this_thread::sleep_for(std::chrono::milliseconds(20));
         WriteBytes(target, "hQ\r\n");
         const timespec times[2] = {st.st_atim, st.st_mtim};
         ASSERT_EQ(0, utimensat(AT_FDCWD, target.c_str(), times, 0));
       },
       false},
#endif
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteBytes(target, "hq\r\n");
    SequentialFile read;
    ASSERT_TRUE(read.Open(target));
    const FileIdentity identity = read.Identity();
    ASSERT_TRUE(identity.known);
    EXPECT_TRUE(IdentityOfFile(target) == identity);
    c.meanwhile();
    const bool present = fs::exists(target);
    const std::string before = present ? ReadBytes(target) : "";
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(target));
    writer.Write("hd\r\n");
    std::string error;
    EXPECT_EQ(c.replaced, writer.Commit(&error, &identity)) << error;
    if (c.replaced) {
      EXPECT_EQ("hd\r\n", ReadBytes(target));
    } else {
      EXPECT_NE(std::string::npos, error.find("changed by another program")) << error;
      EXPECT_EQ(present, fs::exists(target));
      if (present) {
        EXPECT_EQ(before, ReadBytes(target));
      }
    }
    const std::vector<std::string> left = Listing(scratch.path());
    EXPECT_TRUE(left.empty() || left == std::vector<std::string>{"JWC_TEMP.TXT"});
  }
}

#ifndef _WIN32
TEST(PlatformFile, IdentityKeepsNanosecondsAndTheChangeTime) {
  ScratchFolder scratch;
  const fs::path target = scratch.path() / "JWC_TEMP.TXT";
  WriteBytes(target, "hq\r\n");
  const auto setModified = [&](long nanoseconds) {
    const timespec times[2] = {{1000000000, 0}, {1000000000, nanoseconds}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, target.c_str(), times, 0));
  };
  setModified(100);
  const FileIdentity first = IdentityOfFile(target);
  setModified(200);
  const FileIdentity second = IdentityOfFile(target);
  // Two writes within one second differ in their nanoseconds.
  EXPECT_EQ(int64_t{1000000000} * 1000000000 + 100, first.modified);
  EXPECT_EQ(100, second.modified - first.modified);
  EXPECT_FALSE(first == second);
  // The change time is the file's, not the one that was set.
  struct stat st {};
  ASSERT_EQ(0, stat(target.c_str(), &st));
  EXPECT_EQ(int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec, second.changed);
  EXPECT_NE(0, second.changed);
}
#endif

TEST(PlatformFile, WhatMayNotBeReplacedIsRefused) {
  ScratchFolder scratch;
  const fs::path readOnly = scratch.path() / "read-only.txt";
  WriteBytes(readOnly, "hq\r\n");
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_directory(scratch.path() / "folder");
  struct Case {
    fs::path path;
    const char* says;
  };
  const Case kCases[] = {
      {readOnly, "is read-only"},
      {scratch.path() / "folder", "is a folder"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path.string());
    std::string error;
    EXPECT_FALSE(ReplaceFileAtomically(c.path, "hd\r\n", &error));
    EXPECT_NE(std::string::npos, error.find(c.says)) << error;
  }
  EXPECT_EQ("hq\r\n", ReadBytes(readOnly));
  EXPECT_TRUE(fs::is_directory(scratch.path() / "folder"));
  EXPECT_EQ((std::vector<std::string>{"folder", "read-only.txt"}), Listing(scratch.path()));
  EXPECT_TRUE(IsReadOnlyFile(readOnly));
  EXPECT_FALSE(IsReadOnlyFile(scratch.path() / "folder"));
  EXPECT_FALSE(IsReadOnlyFile(scratch.path() / "missing"));
}

TEST(PlatformFile, FileExistsAndDelete) {
  ScratchFolder scratch;
  const fs::path file = scratch.path() / "JWC_TEMP.TXT";
  const fs::path folder = scratch.path() / "folder";
  const fs::path link = scratch.path() / "link";
  const fs::path dangling = scratch.path() / "dangling";
  WriteBytes(file, "hq\r\n");
  fs::create_directory(folder);
  fs::create_symlink(file, link);
  fs::create_symlink(scratch.path() / "nowhere", dangling);

  struct Case {
    fs::path name;
    bool exists;
  };
  const Case kExistsCases[] = {
      {"", false},  {scratch.path() / "missing", false},
      {file, true}, {folder, false},
      {link, true}, {dangling, false},
  };
  for (const auto& c : kExistsCases) {
    EXPECT_EQ(c.exists, FileExistsSafe(c.name)) << c.name;
  }

  const Case kDeleteCases[] = {
      {"", false},   {scratch.path() / "missing", false}, {folder, false}, {file, true},
      {file, false},  // already gone
  };
  for (const auto& c : kDeleteCases) {
    EXPECT_EQ(c.exists, DeleteFileSafe(c.name)) << c.name;
  }
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST(PlatformPath, ProgramPathAndTextPaths) {
  const fs::path self = ProgramPath();
  EXPECT_TRUE(self.is_absolute()) << self;
  EXPECT_TRUE(fs::is_regular_file(self)) << self;
  EXPECT_EQ("tamsu_tests", self.filename().string());

  const std::u16string text = u"/作業/図面 1/JWC_TEMP.TXT";
  const fs::path path = PathFromText(text);
  EXPECT_EQ(Utf8FromText(text), path.native());
  EXPECT_EQ(u"JWC_TEMP.TXT", TextFromPath(path.filename()));
  EXPECT_EQ(text, TextFromPath(path));
}

namespace {
bool EscapeHeld() { return true; }
bool EscapeReleased() { return false; }
}  // namespace

TEST(PlatformEscape, AnswersFromTheInstalledProbe) {
  SetEscapeProbe(nullptr);
  EXPECT_FALSE(EscapePressed());
  SetEscapeProbe(&EscapeHeld);
  EXPECT_TRUE(EscapePressed());
  SetEscapeProbe(&EscapeReleased);
  EXPECT_FALSE(EscapePressed());
  SetEscapeProbe(nullptr);
  EXPECT_FALSE(EscapePressed());
}

// ---------------------------------------------------------------------------
// Decoding and reading piece by piece

namespace {

struct DecodedLines {
  Lines lines;
  TextEncoding encoding = TextEncoding::Ansi;
  bool operator==(const DecodedLines&) const = default;
};

void PrintTo(const DecodedLines& d, std::ostream* os) {
  *os << "encoding " << static_cast<int>(d.encoding) << ", " << d.lines.size() << " lines:";
  for (const auto& line : d.lines) *os << " [" << Utf8FromText(line) << "]";
}

DecodedLines WholeDecoding(std::string_view bytes) {
  LoadedText loaded;
  DecodeTextBytes(bytes, loaded);
  return {LinesOf(loaded), loaded.encoding};
}

DecodedLines PiecewiseDecoding(std::string_view bytes, size_t piece) {
  TextLineDecoder decoder;
  DecodedLines out;
  std::vector<std::u16string_view> lines;
  for (size_t at = 0; at < bytes.size(); at += piece) {
    decoder.Feed(bytes.substr(at, piece), lines);
    out.lines.insert(out.lines.end(), lines.begin(), lines.end());
  }
  decoder.Finish(lines);
  out.lines.insert(out.lines.end(), lines.begin(), lines.end());
  out.encoding = decoder.Encoding();
  return out;
}

// Inputs where a piece's end can fall inside a line break, a double-byte
// character, a UTF-8 sequence, a UTF-16 code unit or the byte-order mark.
std::vector<std::string> TrickyTexts() {
  using namespace std::string_literals;
  const std::string longLine(3000, 'x');
  std::string doubleBytesOnly;  // no two bytes below 0x80 in a row anywhere
  for (int k = 0; k < 300; ++k) doubleBytesOnly += "\x83\x5c\x89\x7e\x82\xa0";
  return {
      "",
      "hq",
      "hq\r\nhk 0\r\n ci 0 0 1",
      "a\nb\rc\r\nd\n",
      "a\r\r\nb\r",
      "a\n\rb\n\r",
      "\r\n\r\n\n\r\r",
      "a\0b\nc"s,
      "a\n\0\nb"s,
      "\0hq\r\n"s,
      "ch 0 0 1 0 \"" + kJapaneseCp932 + "\r\n" + kJapaneseCp932 + "\r" + kJapaneseCp932,
      "\x83\x5c\x5c\x5c\r\n\x89\x7e\x7e\n",  // trail bytes below 0x80 followed by ASCII
      "abc\x81",                             // a lead byte at the very end
      "\x81\nb\x81\r\nc\x81\rd",             // a lead byte before a line break
      "\x81\0x"s,                            // a lead byte before the NUL
      "\x85\x40\xa0\xfd\xfe\xff\x80 z\r\n",  // unmapped and undecodable bytes
      doubleBytesOnly + "\r\n" + doubleBytesOnly,
      longLine + "\r\n" + longLine,
      "\xEF\xBB",
      "\xEF",
      "\xFF",
      kBomUtf8,
      kBomUtf8 + "a\r\n" + kJapaneseUtf8 + "\r\n\xF0\x9F\x98\x80\xE3\x82\r\n\xC3",
      kBomUtf8 + "x\xE3\x82\0y"s,
      kBomUtf16LE + kJapaneseUtf16LE + "\r\0\n\0\r\0"s + kJapaneseUtf16LE + "z",
      kBomUtf16LE + "a\0\0\0b\0"s,
      kBomUtf16LE + "=\xD8\0\xDE\r\0"s,  // a surrogate pair, a CR, nothing after
      kBomUtf16BE + kJapaneseUtf16BE + "\0\n\0\r"s + kJapaneseUtf16BE + "\0\0\0a"s,
  };
}

}  // namespace

TEST(PlatformText, PiecewiseDecodingGivesTheLinesOfWholeDecoding) {
  std::vector<std::string> texts = TrickyTexts();
  for (const auto& entry : fs::directory_iterator(TAMSU_FIXTURES_DIR)) {
    if (entry.path().extension() == ".txt") texts.push_back(ReadBytes(entry.path()));
  }
  for (const std::string& bytes : texts) {
    SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 80)));
    const DecodedLines whole = WholeDecoding(bytes);
    for (const size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64},
                               std::max<size_t>(bytes.size(), 1)}) {
      EXPECT_EQ(whole, PiecewiseDecoding(bytes, piece)) << "pieces of " << piece;
    }
  }
}

TEST(PlatformFile, ReadTextFileLinesReadsAsLoadTextFile) {
  ScratchFolder scratch;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(TAMSU_FIXTURES_DIR)) {
    if (entry.path().extension() == ".txt") files.push_back(entry.path());
  }
  const std::vector<std::string> texts = TrickyTexts();
  for (size_t k = 0; k < texts.size(); ++k) {
    files.push_back(scratch.path() / ("tricky" + std::to_string(k) + ".txt"));
    WriteBytes(files.back(), texts[k]);
  }
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    LoadedText loaded;
    ASSERT_TRUE(LoadTextFile(path, loaded));
    const DecodedLines whole{LinesOf(loaded), loaded.encoding};
    for (const size_t piece : {size_t{1}, size_t{3}, size_t{7}, size_t{4096}, kTextPieceBytes}) {
      DecodedLines read;
      int calls = 0;
      std::string error;
      ASSERT_TRUE(ReadTextFileLines(
          path,
          [&](const std::vector<std::u16string_view>& lines) {
            ++calls;
            EXPECT_FALSE(lines.empty());
            read.lines.insert(read.lines.end(), lines.begin(), lines.end());
          },
          &read.encoding, &error, piece))
          << error;
      EXPECT_EQ(whole, read) << "pieces of " << piece;
      EXPECT_LE(calls, static_cast<int>(whole.lines.size()));
    }
  }
}

TEST(PlatformFile, ReadTextFileLinesFailures) {
  ScratchFolder scratch;
  const fs::path path = scratch.path() / "JWC_TEMP.TXT";
  const auto collect = [](Lines& into) {
    return [&into](const std::vector<std::u16string_view>& lines) {
      into.insert(into.end(), lines.begin(), lines.end());
    };
  };

  // Nothing to open: no line, the encoding reset, the reason names the file.
  Lines lines;
  TextEncoding encoding = TextEncoding::Utf8;
  std::string error;
  EXPECT_FALSE(ReadTextFileLines(path, collect(lines), &encoding, &error));
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(TextEncoding::Ansi, encoding);
  EXPECT_NE(std::string::npos, error.find(path.string())) << error;

  // A read failing part-way: the lines of the bytes read before it were
  // handed over, none after, and the call says it failed.
  WriteBytes(path, "hq\r\nhk 0\r\nci 0 0 1\r\n");
  struct Case {
    size_t afterBytes;
    Lines handed;
  };
  const Case kCases[] = {
      {0, {}},
      {3, {u"hq"}},  // a CR ends its line at once; an LF after it would join it
      {10, {u"hq", u"hk 0"}},
      {15, {u"hq", u"hk 0"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.afterBytes);
    SetReadFailureForTesting("the disk went away", c.afterBytes);
    lines.clear();
    error.clear();
    EXPECT_FALSE(ReadTextFileLines(path, collect(lines), nullptr, &error, 4));
    SetReadFailureForTesting("");
    EXPECT_EQ("the disk went away", error);
    EXPECT_EQ(c.handed, lines);
  }
  lines.clear();
  EXPECT_TRUE(ReadTextFileLines(path, collect(lines)));
  EXPECT_EQ((Lines{u"hq", u"hk 0", u"ci 0 0 1"}), lines);
}

namespace {

TEST(PlatformFile, ReadEndingBeforeTheSizeAtOpeningIsAFailure) {
  // The file shrinks between its opening, which takes its size, and its
  // reading (another program truncating it, a network file system cutting a
  // read short): the end it comes to early is a failure, by however few bytes.
  ScratchFolder scratch;
  const fs::path path = scratch.path() / "JWC_TEMP.TXT";
  struct Case {
    const char* name;
    size_t size;  // at opening
    size_t kept;  // after the truncation
  };
  const Case kCases[] = {
      {"unchanged", 1000, 1000},
      {"one byte short", 1000, 999},
      {"its only byte gone", 1, 0},
      {"one byte short of several pieces", 3 * kTextPieceBytes + 5, 3 * kTextPieceBytes + 4},
      {"half of it gone", 600000, 300000},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string bytes(c.size, 'x');
    for (size_t i = 0; i < bytes.size(); i += 80) bytes[i] = '\n';
    WriteBytes(path, bytes);
    SequentialFile file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_EQ(c.size, file.Identity().size);
    fs::resize_file(path, c.kept);
    std::string read, error;
    std::vector<char> buffer(64 * 1024);
    std::ptrdiff_t got = 0;
    while ((got = file.Read(buffer.data(), buffer.size(), &error)) > 0) {
      read.append(buffer.data(), static_cast<size_t>(got));
    }
    EXPECT_EQ(bytes.substr(0, c.kept), read);
    if (c.kept == c.size) {
      EXPECT_EQ(0, got);
      EXPECT_EQ("", error);
    } else {
      EXPECT_EQ(-1, got);
      EXPECT_EQ("cannot read " + path.string() + ": it ended after " + std::to_string(c.kept) +
                    " of its " + std::to_string(c.size) + " bytes",
                error);
    }

    // Reading the lines piece by piece fails as well: the file shrinks once
    // its first line (one byte) has been handed over.
    if (c.kept < c.size && c.kept > 0) {
      WriteBytes(path, bytes);
      bool shrunk = false;
      error.clear();
      const bool ok = ReadTextFileLines(
          path,
          [&](const std::vector<std::u16string_view>&) {
            if (!shrunk) fs::resize_file(path, c.kept);
            shrunk = true;
          },
          nullptr, &error, 1);
      EXPECT_FALSE(ok);
      EXPECT_NE(std::string::npos, error.find("it ended after " + std::to_string(c.kept))) << error;
    }
  }
}

TEST(PlatformPath, NamesEqualIgnoringCase) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case kCases[] = {
      {"JWC_TEMP.TXT", "jwc_temp.txt", true},
      {"JWC_TEMP.TXT", "JWC_TEMP.TXT", true},
      {"Jwc_Temp.Txt", "jWC_tEMP.tXT", true},
      {"JWC_TEMP.TXT", "JWC_TEMP.TX", false},
      {"JWC_TEMP.TXT", "JWC-TEMP.TXT", false},
      // Letters beyond ASCII: Latin-1, Greek, Cyrillic, full-width Latin.
      {"\xC3\x89TAGE.txt", "\xC3\xA9tage.txt", true},  // É é
      {"\xCE\xA3\xCE\xA7\xCE\x95\xCE\x94\xCE\x99\xCE\x9F",
       "\xCF\x83\xCF\x87\xCE\xB5"
       "\xCE\xB4\xCE\xB9\xCE\xBF",
       true},  // ΣΧΕΔΙΟ
      {"\xD0\x9F\xD0\x9B\xD0\x90\xD0\x9D", "\xD0\xBF\xD0\xBB\xD0\xB0\xD0\xBD", true},  // ПЛАН план
      {"\xEF\xBC\xA1.txt", "\xEF\xBD\x81.txt", true},                                  // Ａ ａ
      // Japanese has no case: kana of the two scripts stay apart.
      {"\xE5\x9B\xB3\xE9\x9D\xA2.txt", "\xE5\x9B\xB3\xE9\x9D\xA2.TXT", true},  // 図面
      {"\xE3\x81\x82.txt", "\xE3\x82\xA2.txt", false},                         // あ ア
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(c.equal, NamesEqualIgnoringCase(fs::path(c.a), fs::path(c.b)));
    EXPECT_EQ(c.equal, NamesEqualIgnoringCase(fs::path(c.b), fs::path(c.a)));
  }
}

#ifndef _WIN32
TEST(PlatformPath, PlacesAreComparedAsTheSystemResolvesThem) {
  ScratchFolder scratch;
  const fs::path& root = scratch.path();
  fs::create_directories(root / "x");
  fs::create_directories(root / "y");
  fs::create_directories(root / "out");
  WriteBytes(root / "x" / "a", "a");
  WriteBytes(root / "y" / "c", "c");
  fs::create_symlink("../y/c", root / "out" / "a");            // a link to another file
  fs::create_hard_link(root / "y" / "c", root / "out" / "h");  // a second name of it
  fs::create_symlink("../y/new", root / "out" / "dangling");   // a link to nothing yet
  fs::create_symlink("y", root / "ylink");                     // a link to a folder
  ASSERT_EQ(0, mkfifo((root / "fifo").c_str(), 0600));
  struct Case {
    std::string a, b;
    bool same;
  };
  const std::string r = root.string() + "/";
  const Case kCases[] = {
      {r + "y/c", r + "y/c", true},
      {r + "y/c", r + "x/../y/c", true},
      {r + "y/c", r + "out/a", true},
      {r + "y/c", r + "out/h", true},
      {r + "y/c", r + "ylink/c", true},
      {r + "y/c", r + "x/a", false},
      // Names not made yet: the same folder and name, however reached.
      {r + "y/new", r + "out/dangling", true},
      {r + "y/new", r + "ylink/new", true},
      {r + "y/new", r + "y/NEW", false},  // a folder that tells case apart
      {r + "y/new", r + "x/new", false},
      {r + "y/new", r + "y/c", false},
      // A FIFO is one stream, however named.
      {r + "fifo", r + "./fifo", true},
      // The null device opened twice is two streams.
      {"/dev/null", "/dev/null", false},
      // Nowhere that can be told.
      {r + "no/such", r + "no/such", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(c.same, SamePlace(PlaceOfPath(c.a), PlaceOfPath(c.b)));
    EXPECT_EQ(c.same, SamePlace(PlaceOfPath(c.b), PlaceOfPath(c.a)));
  }
  const FilePlace missing = PlaceOfPath(r + "out/dangling");
  EXPECT_TRUE(missing.known);
  EXPECT_FALSE(missing.exists);
  EXPECT_EQ(fs::path("new"), missing.name);

  // The standard output and the paths of this program's descriptors: one
  // stream, and a duplicate of it (2>&1) the same.
  const int saved = dup(STDOUT_FILENO);
  const int copy = dup(STDOUT_FILENO);
  ASSERT_GE(saved, 0);
  ASSERT_GE(copy, 0);
  const int null = open("/dev/null", O_WRONLY);
  ASSERT_GE(null, 0);
  ASSERT_EQ(STDOUT_FILENO, dup2(null, STDOUT_FILENO));  // stdout a device, as a terminal is
  const FilePlace out = PlaceOfStandardOutput();
  EXPECT_EQ(1, out.descriptor);
  EXPECT_EQ(FileKind::Device, out.kind);
  const std::string copyPath = "/proc/self/fd/" + std::to_string(copy);
  const int nullCopy = dup(STDOUT_FILENO);
  const std::string nullCopyPath = "/dev/fd/" + std::to_string(nullCopy);
  const bool sameAsOut[] = {
      SamePlace(out, PlaceOfPath("/dev/stdout")),
      SamePlace(out, PlaceOfPath("/proc/self/fd/1")),
      SamePlace(out, PlaceOfPath(nullCopyPath)),
  };
  // Whether the system tells open files apart (kcmp; a container's filter may
  // refuse it): without it, two openings of one device count as one stream.
  const bool openFilesTold = syscall(SYS_kcmp, getpid(), getpid(), 0, STDOUT_FILENO, null) >= 0;
  const bool apartFromOut[] = {
      openFilesTold && SamePlace(out, PlaceOfPath("/dev/null")),  // opened apart
      SamePlace(out, PlaceOfPath(copyPath)),                      // the test's own output
  };
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(copy);
  close(null);
  close(nullCopy);
  for (const bool same : sameAsOut) EXPECT_TRUE(same);
  for (const bool same : apartFromOut) EXPECT_FALSE(same);
}
#endif

}  // namespace
