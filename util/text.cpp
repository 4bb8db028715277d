// The character-level text helpers (positions, copies, blanks, half-width, surrogates),
// the true words of TextToBool, and MakeRGB.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/MyFunc.h"

namespace {

constexpr char16_t kBlank = u' ';
constexpr char16_t kIdeographicSpace = u'\u3000';

// A blank, an ideographic space or a control character: what StripBlanks removes.
bool IsStrippedBlank(char16_t c) { return c <= kBlank || c == kIdeographicSpace; }

// Upper-casing for the true words. Of all letters whose upper case is one of the letters
// of "TRUE" or "ON", only the ASCII ones exist, so upper-casing ASCII is enough to decide;
// the full-width letters are upper-cased too (U+FF41..U+FF5A to U+FF21..U+FF3A) so that the
// word compared is the one the user's locale would give.
char16_t UpperCase(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - (u'a' - u'A'));
  if (c >= u'\uFF41' && c <= u'\uFF5A') return static_cast<char16_t>(c - (u'\uFF41' - u'\uFF21'));
  return c;
}

constexpr std::u16string_view kTrueWords[] = {u"T",  u"TR", u"TRU", u"TRUE", u"1",
                                              u"１", u"○",  u"ON",  u"真",   u"正"};
constexpr std::size_t kLongestTrueWord = 4;

// Index clamped the way the reader expects: negative counts as the start.
std::size_t ClampIndex(int index) { return index < 0 ? 0 : static_cast<std::size_t>(index); }

}  // namespace

bool TextToBool(std::u16string_view s) {
  if (s.empty() || s.size() > kLongestTrueWord) return false;
  char16_t upper[kLongestTrueWord];
  for (std::size_t k = 0; k < s.size(); ++k) upper[k] = UpperCase(s[k]);
  const std::u16string_view word(upper, s.size());
  for (const std::u16string_view true_word : kTrueWords) {
    if (word == true_word) return true;
  }
  return false;
}

std::u16string BoolToText(bool b) { return b ? u"1" : u"0"; }

int TextLength(std::u16string_view s) { return static_cast<int>(s.size()); }

std::u16string CharAt(std::u16string_view s, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= s.size()) return std::u16string();
  return std::u16string(1, s[static_cast<std::size_t>(index)]);
}

int TextPos(std::u16string_view sub, std::u16string_view s) {
  if (sub.empty() || s.empty()) return -1;
  const std::size_t position = s.find(sub);
  return position == std::u16string_view::npos ? -1 : static_cast<int>(position);
}

std::u16string TextFrom(std::u16string_view s, int index) {
  const std::size_t start = ClampIndex(index);
  if (start >= s.size()) return std::u16string();
  return std::u16string(s.substr(start));
}

std::u16string TextCopy(std::u16string_view s, int index, int count) {
  const std::size_t start = ClampIndex(index);
  if (count <= 0 || start >= s.size()) return std::u16string();
  return std::u16string(s.substr(start, static_cast<std::size_t>(count)));
}

std::u16string StripBlanks(std::u16string_view s) {
  std::u16string kept;
  for (const char16_t c : s) {
    if (!IsStrippedBlank(c)) kept += c;
  }
  return kept;
}

bool IsBlankText(std::u16string_view s) {
  for (const char16_t c : s) {
    if (!IsStrippedBlank(c)) return false;
  }
  return true;
}

bool IsHalfWidth(std::u16string_view s) {
  return (s >= u" " && s <= u"~") || (s >= u"｡" && s <= u"ﾟ");
}

int SurrogateKind(std::u16string_view s) {
  if (s.empty()) return 0;
  const char16_t c = s.front();
  if (c >= 0xD800 && c <= 0xDBFF) return 1;
  if (c >= 0xDC00 && c <= 0xDFFF) return 2;
  return 0;
}

// Wraps like 32-bit integer arithmetic does: components beyond 0..255 are not masked.
int32_t MakeRGB(int32_t r, int32_t g, int32_t b) {
  const uint32_t sum = static_cast<uint32_t>(r) + static_cast<uint32_t>(g) * 256u +
                       static_cast<uint32_t>(b) * 65536u;
  return static_cast<int32_t>(sum);
}