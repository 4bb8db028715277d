// Microbenchmarks of the hot paths: reading exchange-file lines, the number
// conversions, writing one solid line, decoding the input and encoding the
// answer. Inputs are generated (bench/exchange_generator.h), so every run
// measures the same lines.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "app/AnswerFile.h"
#include "app/Conversion.h"
#include "bench/bench_support.h"
#include "drawing/JwwGaibu.h"
#include "util/MyFunc.h"
#include "util/trigonometry.h"

namespace {

using bench::ExchangeOptions;
using bench::GeneratedExchange;

// The drawing most microbenchmarks draw their lines and numbers from:
// 20 000 entities in the default mix.
const GeneratedExchange& Drawing() {
  ExchangeOptions options;
  options.entities = 20000;
  options.seed = 1;
  return bench::Generated("drawing-20k", options);
}

// ----- Reading lines -----------------------------------------------------------

// Which lines of the drawing a ReadTempLine benchmark feeds.
enum LineGroup : int {
  kAllLines = 0,      // every line in file order: the real mix, polylines and dimensions whole
  kPlainLines = 1,    // four numbers without a keyword
  kTexts = 2,         // "ch" and "cs"
  kPointSolids = 3,   // "sl"
  kCircleSolids = 4,  // "sc", "se", "so", "sg"
  kAttributes = 5,    // "lg", "ly", "lc", "lt", "cn", "pn"
};

bool InGroup(std::u16string_view line, int group) {
  const size_t first = line.find_first_not_of(u' ');
  if (first == std::u16string_view::npos) return false;
  const std::u16string_view s = line.substr(first);
  const auto starts = [&](std::u16string_view p) { return s.starts_with(p); };
  switch (group) {
    case kAllLines:
      return true;
    case kPlainLines:
      return first > 0 && (s[0] == u'-' || (s[0] >= u'0' && s[0] <= u'9'));
    case kTexts:
      return starts(u"ch ") || starts(u"cs ");
    case kPointSolids:
      return starts(u"sl ");
    case kCircleSolids:
      return starts(u"sc ") || starts(u"se ") || starts(u"so ") || starts(u"sg ");
    case kAttributes:
      return starts(u"lg") || starts(u"ly") || starts(u"lc") || starts(u"lt") || starts(u"cn") ||
             starts(u"pn");
    default:
      return false;
  }
}

const char* GroupName(int group) {
  constexpr const char* kNames[] = {"all",       "plain lines",   "texts",
                                    "sl solids", "circle solids", "attributes"};
  return kNames[group];
}

// Each iteration applies the group's lines to a fresh model; making and
// freeing the model is not timed.
void BM_ReadTempLine(benchmark::State& state) {
  const GeneratedExchange& g = Drawing();
  const int group = static_cast<int>(state.range(0));
  std::vector<std::u16string_view> lines;
  int64_t bytes = 0;
  for (size_t i = 0; i < g.decoded.lines.size(); ++i) {
    if (!InGroup(g.decoded.lines[i], group)) continue;
    lines.push_back(g.decoded.lines[i]);
    bytes += g.lineBytes[i];
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto jg = std::make_unique<TJGdata>();
    state.ResumeTiming();
    for (const auto line : lines) jg->ReadTempLine(line);
    benchmark::DoNotOptimize(jg->EntN());
    state.PauseTiming();
    jg.reset();
    state.ResumeTiming();
  }
  state.SetLabel(GroupName(group));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_ReadTempLine)
    ->DenseRange(kAllLines, kAttributes)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// Field count of a line as the reader splits it: a new field after every
// run of blanks that follows a non-empty field, until a quote or equals sign.
int CountFields(std::u16string_view line) {
  int index = 0;
  bool filled = false;
  for (const char16_t c : line) {
    if (c == u'"' || c == u'=') break;
    if (c == u' ' || c == u'\t') {
      if (filled) {
        ++index;
        filled = false;
      }
    } else if (c >= 0x20) {
      filled = true;
    }
  }
  return index + 1;
}

// The cost of splitting alone: the drawing's lines behind two fields "zz"
// that no rule takes, so each line is split into fields and then dropped.
// Lines that would end up with exactly four fields (a line entity whatever
// field 0 says) are left out.
void BM_SplitFields(benchmark::State& state) {
  const GeneratedExchange& g = Drawing();
  std::vector<std::u16string> lines;
  int64_t bytes = 0;
  for (size_t i = 0; i < g.decoded.lines.size(); ++i) {
    const auto line = g.decoded.lines[i];
    if (CountFields(line) == 2) continue;
    lines.push_back(u"zz zz " + std::u16string(line));
    bytes += g.lineBytes[i] + 6;
  }
  TJGdata jg;
  for (auto _ : state) {
    for (const auto& line : lines) jg.ReadTempLine(line);
  }
  if (jg.EntN() != 0) state.SkipWithError("a prefixed line was taken as an entity");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_SplitFields)->Unit(benchmark::kMicrosecond);

// ----- Numbers -------------------------------------------------------------------

// The numbers of the drawing's entity lines, as text and as values.
struct Numbers {
  std::vector<std::u16string> texts;
  std::vector<double> values;
};

const Numbers& DrawingNumbers() {
  static const Numbers numbers = [] {
    Numbers n;
    const std::string& bytes = Drawing().bytes;
    size_t start = 0;
    while (start < bytes.size() && n.values.size() < 65536) {
      size_t end = bytes.find_first_of(" \r\n\"", start);
      if (end == std::string::npos) end = bytes.size();
      const std::string_view token(bytes.data() + start, end - start);
      double v = 0;
      const auto r = std::from_chars(token.data(), token.data() + token.size(), v);
      if (!token.empty() && r.ec == std::errc() && r.ptr == token.data() + token.size()) {
        n.texts.emplace_back(token.begin(), token.end());
        n.values.push_back(v);
      }
      start = end + 1;
    }
    return n;
  }();
  return numbers;
}

void BM_TextToFloat(benchmark::State& state) {
  const auto& texts = DrawingNumbers().texts;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TextToFloat(texts[i]));
    if (++i == texts.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextToFloat);

// Integers as the exchange file holds them: colours, flags, RGB values and
// the "$"-prefixed hexadecimal digit of layers.
void BM_TextToInt(benchmark::State& state) {
  static const std::u16string kTexts[] = {u"100", u"0",  u"5",        u"-1", u"4227327",
                                          u"10",  u"$a", u"16744448", u"3",  u"$F"};
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TextToInt(kTexts[i]));
    if (++i == std::size(kTexts)) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextToInt);

void BM_FloatToText(benchmark::State& state) {
  const auto& values = DrawingNumbers().values;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FloatToText(values[i]));
    if (++i == values.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloatToText);

void BM_FormatFloat(benchmark::State& state) {
  const auto& values = DrawingNumbers().values;
  char buffer[64];
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatFloat(buffer, values[i]));
    benchmark::ClobberMemory();
    if (++i == values.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatFloat);

// The floor for FormatFloat: the standard library's shortest-round-trip
// machinery with 15 significant digits, general format.
void BM_ToChars15(benchmark::State& state) {
  const auto& values = DrawingNumbers().values;
  char buffer[64];
  size_t i = 0;
  for (auto _ : state) {
    const auto r =
        std::to_chars(buffer, buffer + sizeof buffer, values[i], std::chars_format::general, 15);
    benchmark::DoNotOptimize(r.ptr);
    benchmark::ClobberMemory();
    if (++i == values.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ToChars15);

// ----- Writing ---------------------------------------------------------------------

// One triangle line "sl x1 y1 x2 y2 x3 y3" into the output buffer, with the
// corners of 24-step fans around the drawing's circle solids.
void BM_S_Solid3(benchmark::State& state) {
  struct Triangle {
    double x1, y1, x2, y2, x3, y3;
  };
  std::vector<Triangle> triangles;
  const auto& values = DrawingNumbers().values;
  for (size_t k = 0; k + 2 < values.size() && triangles.size() < 4096; k += 3) {
    const double cx = values[k], cy = values[k + 1], r = std::abs(values[k + 2]) + 1;
    const double step = 2 * std::numbers::pi / 24;
    const double a = static_cast<double>(k % 24) * step;
    const double b = a + step;
    triangles.push_back({cx + r * std::cos(a), cy + r * std::sin(a), cx + r * std::cos(b),
                         cy + r * std::sin(b), cx, cy});
  }
  TJGdata jg;
  jg.S_Init();
  size_t i = 0;
  int64_t chars = 0;
  for (auto _ : state) {
    const Triangle& t = triangles[i];
    jg.S_Solid3(t.x1, t.y1, t.x2, t.y2, t.x3, t.y3);
    if (++i == triangles.size()) {
      i = 0;
      // Keep the buffer's memory, drop its lines.
      chars += static_cast<int64_t>(jg.t_Mem.size());
      jg.t_Mem.clear();
      jg.t_MemN = 0;
    }
  }
  chars += static_cast<int64_t>(jg.t_Mem.size());
  state.SetItemsProcessed(state.iterations());
  state.counters["chars_per_line"] =
      benchmark::Counter(static_cast<double>(chars) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_S_Solid3);

// ----- Sine and cosine ----------------------------------------------------------------

// PortableSinCos over 4096 angles: Arg(0) the fans' parameters (a start in
// [0, 2π) plus up to 999 steps of a span below 2π), Arg(1) angles up to 1e6,
// Arg(2) angles of every magnitude up to 1e300 (the reduction with the digits of 2/π).
void BM_PortableSinCos(benchmark::State& state) {
  std::vector<double> angles;
  uint64_t x = 88172645463325252u;  // xorshift64, the same angles on every run
  auto unit = [&x] {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return static_cast<double>(x >> 11) * 0x1p-53;
  };
  for (int k = 0; k < 4096; ++k) {
    const double u = unit();
    switch (state.range(0)) {
      case 0:
        angles.push_back(2 * std::numbers::pi * u +
                         (2 * std::numbers::pi * unit()) * (k % 1000) / 999);
        break;
      case 1:
        angles.push_back(1e6 * u);
        break;
      default:
        angles.push_back(std::ldexp(1 + u, static_cast<int>(unit() * 997)));
        break;
    }
  }
  size_t i = 0;
  for (auto _ : state) {
    double sine = 0, cosine = 0;
    PortableSinCos(angles[i], sine, cosine);
    benchmark::DoNotOptimize(sine);
    benchmark::DoNotOptimize(cosine);
    if (++i == angles.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PortableSinCos)->Arg(0)->Arg(1)->Arg(2);

// PortableSin and PortableCos on their own, on the fans' parameters as above.
void BM_PortableSinThenCos(benchmark::State& state) {
  std::vector<double> angles;
  for (int k = 0; k < 4096; ++k)
    angles.push_back(2 * std::numbers::pi *
                         (k * 0.618033988749895 - static_cast<int>(k * 0.618033988749895)) +
                     k % 7);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(PortableSin(angles[i]));
    benchmark::DoNotOptimize(PortableCos(angles[i]));
    if (++i == angles.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PortableSinThenCos);

// ----- Decoding the input, encoding the answer ------------------------------------

void BM_DecodeTextBytes(benchmark::State& state) {
  const std::string& bytes = Drawing().bytes;
  LoadedText text;
  for (auto _ : state) {
    DecodeTextBytes(bytes, text);
    benchmark::DoNotOptimize(text.lines.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeTextBytes)->Unit(benchmark::kMicrosecond);

// The drawing read and converted with 24 divisions: its output buffer is
// the answer the encoders work on.
TJGdata& ConvertedDrawing() {
  static const std::unique_ptr<TJGdata> jg = [] {
    auto model = std::make_unique<TJGdata>();
    bench::ReadLines(*model, Drawing().decoded.lines);
    if (!ConvertSolids(*model, ConversionChoices{}).ok) bench::Fail("the conversion failed");
    return model;
  }();
  return *jg;
}

// Arg 0: the answer in CP932, as for input without a byte-order mark;
// Arg 1: UTF-8 with its mark.
void BM_AnswerBytes(benchmark::State& state) {
  TJGdata& jg = ConvertedDrawing();
  jg.MojiCode = state.range(0) != 0;
  int64_t bytes = 0;
  for (auto _ : state) {
    const std::string answer = jg.AnswerBytes();
    bytes = static_cast<int64_t>(answer.size());
    benchmark::DoNotOptimize(answer.data());
  }
  jg.MojiCode = false;
  state.SetLabel(state.range(0) != 0 ? "UTF-8" : "CP932");
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["answer_bytes"] = benchmark::Counter(static_cast<double>(bytes));
}
BENCHMARK(BM_AnswerBytes)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Saving: the converted drawing's answer written by SaveAnswerFile to a file in
// the scratch folder (temporary file, write, flush, rename), CP932 (Arg 0) or
// UTF-8 (Arg 1).
void BM_SaveTempFile(benchmark::State& state) {
  TJGdata& jg = ConvertedDrawing();
  jg.MojiCode = state.range(0) != 0;
  const std::filesystem::path path = bench::ScratchFolder() / "saved.txt";
  for (auto _ : state) {
    std::string error;
    if (!SaveAnswerFile(jg, path, &error)) state.SkipWithError(error.c_str());
  }
  const auto bytes = static_cast<int64_t>(std::filesystem::file_size(path));
  jg.MojiCode = false;
  state.SetLabel(state.range(0) != 0 ? "UTF-8" : "CP932");
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["answer_bytes"] = benchmark::Counter(static_cast<double>(bytes));
}
BENCHMARK(BM_SaveTempFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Texts only, where the CP932 encoder does real work: the drawing's text
// lines joined with CR LF.
void BM_EncodeTextJapanese(benchmark::State& state) {
  const GeneratedExchange& g = Drawing();
  std::u16string text;
  for (const auto line : g.decoded.lines) {
    if (!InGroup(line, kTexts)) continue;
    text.append(line);
    text.append(u"\r\n");
  }
  const auto encoding = state.range(0) != 0 ? TextEncoding::Utf8 : TextEncoding::Ansi;
  int64_t bytes = 0;
  for (auto _ : state) {
    const std::string encoded = EncodeText(text, encoding);
    bytes = static_cast<int64_t>(encoded.size());
    benchmark::DoNotOptimize(encoded.data());
  }
  state.SetLabel(state.range(0) != 0 ? "UTF-8" : "CP932");
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_EncodeTextJapanese)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
