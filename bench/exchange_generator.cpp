// The exchange-file generator: Jw_cad's number format, the generation of a
// whole file into a sink, a string or a file, and the generator's header and
// attribute lines. The entities are in exchange_generator_entities.cpp, the
// generator's state and numbers in exchange_generator_detail.h.
#include "bench/exchange_generator.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "bench/exchange_generator_detail.h"

namespace bench {
namespace generation {

bool Generator::Run(ExchangeStats& stats, std::string& error) {
  Header();
  if (options_.bytes > 0) {
    // Each pick out of 200 gives a circle solid for 0–24 (12.5%), a ring for 25–29 (2.5%), and
    // otherwise other entities. The size is checked only before each entity, so the output can run
    // past options_.bytes by the last one.
    while (ok_ && Written() < options_.bytes) {
      const int64_t pick = Below(200);
      if (pick < 25) {
        CircleSolid();
      } else if (pick < 30) {
        RingSolid();
      } else {
        Other(1 << 30);
      }
    }
  } else {
    // A negative count means the default share. For example, 20000 entities give 2500 circle
    // solids, 500 rings and 17000 others.
    int64_t circles = options_.circleSolids >= 0 ? options_.circleSolids : options_.entities / 8;
    int64_t rings = options_.ringSolids >= 0 ? options_.ringSolids : options_.entities / 40;
    int64_t others = options_.entities - circles - rings;
    while (ok_ && circles + rings + others > 0) {
      // Picks by the counts still left, so the kinds stay mixed all through the file. Whatever
      // Other returns is taken off the remaining others.
      const int64_t pick = Below(circles + rings + others);
      if (pick < circles) {
        CircleSolid();
        --circles;
      } else if (pick < circles + rings) {
        RingSolid();
        --rings;
      } else {
        others -= Other(others);
      }
    }
  }
  // A forced close, so an open group always ends with "#" before the final flush.
  CloseGroup(false);
  Flush();
  stats_.bytes = flushed_;
  stats = stats_;
  if (!ok_) error = "the output could not be written";
  return ok_;
}

void Generator::Header() {
  Line("hq");
  Raw("file=C:\\jww\\");
  Raw(kCircleSolid);
  Raw(kTrial);
  Line(".jww");
  Line("hk 0");
  Raw("hs");
  // Sixteen numbers, the second 50 and the rest 100.
  for (int k = 0; k < 16; ++k) Num(k == 1 ? 50 : 100);
  EndLine();
  Line("hcw 2 2.5 3 4 5 6 7 8 9 10");
  Line("hch 2 2.5 3 4 5 6 7 8 9 10");
  Line("hcd 0 0 0.5 0.5 0.5 0.5 1 1 1 1");
  Line("hcc      1      1      2      2      3      3      4      4      5      5");
  Raw("hn");
  Num(Uniform(-21000, -20000));
  Num(Uniform(-15000, -14000));
  Num(Uniform(20000, 21000));
  Num(Uniform(14000, 15000));
  EndLine();
  Line("lg0");
  Line("ly0");
  Line("lc2");
  Line("lt1");
  Line("cn3");
  Line(kFontLine);
  Line("#");
}

// A forced close always writes "#". An optional one writes it only 30% of the time, yet both mark
// the group closed, and nothing happens when no group is open.
void Generator::CloseGroup(bool optional) {
  if (!groupOpen_) return;
  groupOpen_ = false;
  if (!optional || Chance(0.3)) Line("#");
}

// The layer group changes with 1.5% chance and the layer with 8%, each to one hexadecimal digit
// for 0–15. A line is written only when the value differs from the last one written.
void Generator::Layer() {
  if (Chance(0.015)) {
    const int64_t g = Below(16);
    if (g != lg_) {
      CloseGroup(true);
      Raw("lg");
      out_.push_back(HexDigit(g));
      EndLine();
      lg_ = g;
    }
  }
  if (Chance(0.08)) {
    const int64_t l = Below(16);
    if (l != ly_) {
      CloseGroup(true);
      Raw("ly");
      out_.push_back(HexDigit(l));
      EndLine();
      ly_ = l;
    }
  }
}

void Generator::PenColour(int64_t c) {
  if (c == lc_) return;
  CloseGroup(true);
  Raw("lc");
  Raw(std::to_string(c));
  EndLine();
  lc_ = c;
}

void Generator::LineAttributes(bool lineType) {
  Layer();
  // lc_ of 10 means the last colour line was a solid's RGB, so a line entity always switches back
  // to a pen colour from 1 to 9.
  if (lc_ == 10 || Chance(0.15)) PenColour(1 + Below(9));
  if (lineType && Chance(0.05)) {
    const int64_t t = 1 + Below(9);
    if (t != lt_) {
      CloseGroup(true);
      Raw("lt");
      Raw(std::to_string(t));
      EndLine();
      lt_ = t;
    }
  }
}

void Generator::SolidAttributes() {
  Layer();
  // Only 30% of solids change colour. Of those, 65% get an "lc10" RGB line, which is 80% from the
  // palette and otherwise any 24-bit value, and the rest get a pen colour.
  if (!Chance(0.3)) return;
  if (Chance(0.65)) {
    const int32_t rgb = Chance(0.8) ? kSolidPalette[Below(std::size(kSolidPalette))]
                                    : static_cast<int32_t>(Below(1 << 24));
    if (lc_ == 10 && rgb == rgb_) return;
    CloseGroup(true);
    Raw("lc10");
    Int(rgb);
    EndLine();
    lc_ = 10;
    rgb_ = rgb;
  } else {
    PenColour(1 + Below(9));
  }
}

void Generator::CharacterKind() {
  if (!Chance(0.2)) return;
  if (Chance(0.1)) {
    CloseGroup(true);
    // Below(12) gives 0–11, so the height runs from 1.5 to 7.0 in steps of 0.5, and it is written
    // as both width and height.
    const double h = 1.5 + 0.5 * static_cast<double>(Below(12));
    Raw("cn0");
    Num(h);
    Num(h);
    Num(0.5 * static_cast<double>(Below(3)));
    Int(1 + Below(9));
    EndLine();
    cn_ = 0;
    charWidth_ = h;
    return;
  }
  const int64_t k = 1 + Below(10);
  if (k == cn_) return;
  CloseGroup(true);
  Raw("cn");
  Raw(std::to_string(k));
  EndLine();
  cn_ = k;
  // k runs from 1 to 10, so kCharWidth needs entries up to index 10.
  charWidth_ = kCharWidth[static_cast<size_t>(k)];
}

void Generator::PointColour() {
  Layer();
  if (!Chance(0.2)) return;
  const int64_t c = 1 + Below(9);
  if (c == pn_) return;
  CloseGroup(true);
  Raw("pn");
  Raw(std::to_string(c));
  EndLine();
  pn_ = c;
}

}  // namespace generation

using generation::Generator;

int FormatJwNumber(char* buffer, double v) {
  // -0.0 compares equal to 0, and assigning 0 turns it into +0.
  if (v == 0) v = 0;  // no "-0"
  char digits[40];
  const auto result =
      std::to_chars(digits, digits + sizeof digits, v, std::chars_format::general, 15);
  const int n = static_cast<int>(result.ptr - digits);
  const char* e = static_cast<const char*>(std::memchr(digits, 'e', static_cast<size_t>(n)));
  if (e == nullptr) {
    std::memcpy(buffer, digits, static_cast<size_t>(n));
    return n;
  }
  // Mantissa, "e", sign, then the exponent's digits padded to three.
  const int mantissa = static_cast<int>(e - digits) + 2;
  const int expDigits = n - mantissa;
  std::memcpy(buffer, digits, static_cast<size_t>(mantissa));
  int out = mantissa;
  for (int k = expDigits; k < 3; ++k) buffer[out++] = '0';
  std::memcpy(buffer + out, digits + mantissa, static_cast<size_t>(expDigits));
  return out + expDigits;
}

bool GenerateExchange(const ExchangeOptions& options, const ByteSink& sink, ExchangeStats* stats,
                      std::string* error) {
  std::string reason;
  // Counts are checked only when no byte target is set, and a bad mix is rejected before anything
  // reaches the sink.
  if (options.bytes <= 0) {
    const int64_t circles = options.circleSolids >= 0 ? options.circleSolids : options.entities / 8;
    const int64_t rings = options.ringSolids >= 0 ? options.ringSolids : options.entities / 40;
    if (options.entities < 0) {
      reason = "the number of entities is negative";
    } else if (circles + rings > options.entities) {
      reason = "more circle and ring solids than entities";
    }
  }
  if (!reason.empty()) {
    if (error != nullptr) *error = reason;
    return false;
  }
  ExchangeStats local;
  Generator generator(options, sink);
  const bool ok = generator.Run(local, reason);
  // Stats are handed back even when the run failed.
  if (stats != nullptr) *stats = local;
  if (!ok && error != nullptr) *error = reason;
  return ok;
}

std::string GenerateExchangeText(const ExchangeOptions& options, ExchangeStats* stats) {
  std::string text;
  const bool ok = GenerateExchange(
      options,
      [&text](std::string_view bytes) {
        text.append(bytes);
        return true;
      },
      stats);
  // An empty string is the failure signal that Generated turns into Fail.
  if (!ok) text.clear();
  return text;
}

bool GenerateExchangeFile(const ExchangeOptions& options, const std::filesystem::path& path,
                          ExchangeStats* stats, std::string* error) {
  // Binary mode, so the generator's CR LF bytes reach the file untranslated.
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  if (file == nullptr) {
    if (error != nullptr) *error = "cannot create " + path.string();
    return false;
  }
  bool ok = GenerateExchange(
      options,
      [file](std::string_view bytes) {
        return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
      },
      stats, error);
  // A failed close, such as buffered data that could not be written, also counts as a failure.
  if (std::fclose(file) != 0) ok = false;
  if (!ok) {
    // An error already set by GenerateExchange is kept, and the partial file is removed.
    if (error != nullptr && error->empty()) *error = "cannot write " + path.string();
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  return ok;
}

}  // namespace bench
