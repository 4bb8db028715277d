// Benchmarks of whole jobs: the conversion in memory, reading a large
// exchange file, the end-to-end run (read, convert, write) and, for
// comparison, the floor of the writing: the same answer's numbers formatted
// with std::to_chars from doubles already in memory and written to a file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "app/AnswerFile.h"
#include "app/Conversion.h"
#include "bench/bench_support.h"
#include "drawing/JwwGaibu.h"
#include "platform/text_file.h"

namespace {

using bench::ExchangeOptions;
using bench::ExchangeStats;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Processor time of the whole process so far, in seconds: on a shared
// machine the phases' processor times say more than their wall times.
double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// The process's peak resident set so far, in bytes; 0 where unknown.
double PeakResidentBytes() {
#if defined(__unix__)
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) == 0) return static_cast<double>(usage.ru_maxrss) * 1024;
#endif
  return 0;
}

int64_t FileSize(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? -1 : static_cast<int64_t>(size);
}

// ----- The conversion in memory ----------------------------------------------------

// A model of `solids` circle solids of the four kinds (nothing else), read
// fresh for every iteration; ConvertSolids under `choices` is timed, the
// answer in the output buffer included.
void TimeConvertSolids(benchmark::State& state, int64_t solids, const ConversionChoices& choices) {
  ExchangeOptions options;
  options.entities = solids;
  options.circleSolids = solids;
  options.ringSolids = 0;
  const auto& g = bench::Generated("circle-solids-" + std::to_string(solids), options);
  int64_t triangles = 0, chars = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto jg = std::make_unique<TJGdata>();
    bench::ReadLines(*jg, g.decoded.lines);
    state.ResumeTiming();
    const ConversionResult result = ConvertSolids(*jg, choices);
    state.PauseTiming();
    if (!result.ok) state.SkipWithError(result.error.c_str());
    triangles = result.triangles;
    chars = static_cast<int64_t>(jg->t_Mem.size());
    jg.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * solids);
  state.counters["triangles"] = benchmark::Counter(static_cast<double>(triangles));
  state.counters["answer_chars"] = benchmark::Counter(static_cast<double>(chars));
}

// `sep` divisions for every solid.
void BM_ConvertSolids(benchmark::State& state) {
  ConversionChoices choices;
  choices.divisions = static_cast<int32_t>(state.range(1));
  TimeConvertSolids(state, state.range(0), choices);
}
BENCHMARK(BM_ConvertSolids)
    ->ArgNames({"solids", "sep"})
    ->Args({1000, 24})
    ->Args({10000, 24})
    ->Args({100000, 24})
    ->Args({1000, 3})
    ->Args({1000, 999})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same by a tolerance on paper (in micrometres, 50: 0.05 mm) at the
// generated drawing's 1:100: each solid's divisions worked out, then the fans
// and the answer.
void BM_ConvertSolidsByTolerance(benchmark::State& state) {
  ConversionChoices choices;
  choices.byTolerance = true;
  choices.divisions = 999;
  choices.tolerance = static_cast<double>(state.range(1)) / 1000;
  TimeConvertSolids(state, state.range(0), choices);
}
BENCHMARK(BM_ConvertSolidsByTolerance)
    ->ArgNames({"solids", "tolerance_um"})
    ->Args({10000, 50})
    ->Args({10000, 5})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// What the dialog counts before OK as the choices change: CountNewSolids
// alone, by tolerance (0.05 mm) and at a fixed 24.
void BM_CountNewSolids(benchmark::State& state) {
  const int64_t solids = state.range(0);
  ConversionChoices choices;
  choices.byTolerance = state.range(1) != 0;
  choices.divisions = choices.byTolerance ? 999 : 24;
  ExchangeOptions options;
  options.entities = solids;
  options.circleSolids = solids;
  options.ringSolids = 0;
  const auto& g = bench::Generated("circle-solids-" + std::to_string(solids), options);
  TJGdata jg;
  bench::ReadLines(jg, g.decoded.lines);
  int64_t triangles = 0;
  for (auto _ : state) triangles = CountNewSolids(jg, choices).triangles;
  state.SetItemsProcessed(state.iterations() * solids);
  state.counters["triangles"] = benchmark::Counter(static_cast<double>(triangles));
}
BENCHMARK(BM_CountNewSolids)
    ->ArgNames({"solids", "by_tolerance"})
    ->Args({100000, 1})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ----- Reading a large file --------------------------------------------------------

// OpenTempFile of a generated file of about 100 MB in the default mix
// (some 1.36 million entities): loading, decoding, splitting and storing.
// On a shared machine other work only ever adds time: with repetitions, the fastest run
// shows what the code costs, the median what a user may expect.
double Fastest(const std::vector<double>& runs) {
  return runs.empty() ? 0.0 : *std::min_element(runs.begin(), runs.end());
}

void BM_ReadFile(benchmark::State& state) {
  ExchangeOptions options;
  options.bytes = 100 * 1000 * 1000;
  options.seed = 1;
  const auto path = bench::GeneratedFile("read-100MB.txt", options);
  const int64_t size = FileSize(path);
  int64_t entities = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto jg = std::make_unique<TJGdata>();
    state.ResumeTiming();
    std::string error;
    if (!jg->OpenTempFile(path, &error)) state.SkipWithError(error.c_str());
    state.PauseTiming();
    entities = jg->EntN();
    jg.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["file_bytes"] = benchmark::Counter(static_cast<double>(size));
  state.counters["entities"] = benchmark::Counter(static_cast<double>(entities));
}
BENCHMARK(BM_ReadFile)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", Fastest);

// The floor of reading: the same file read in the same pieces, split into lines
// and fields at blanks, every field that is a number converted with
// std::from_chars, nothing stored. BM_ReadFile's time over this one is the
// cost of everything the reader does beyond that: decoding, the rules, the
// model.
void BM_ReadFileFloor(benchmark::State& state) {
  ExchangeOptions options;
  options.bytes = 100 * 1000 * 1000;
  options.seed = 1;
  const auto path = bench::GeneratedFile("read-100MB.txt", options);
  const int64_t size = FileSize(path);
  std::vector<char> buffer(kTextPieceBytes);
  std::string carry;  // the partial line at the end of a piece
  int64_t numbers = 0;
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.string().c_str(), "rb");
    if (f == nullptr) {
      state.SkipWithError("cannot open the file");
      break;
    }
    double sum = 0;
    numbers = 0;
    carry.clear();
    auto line = [&](std::string_view text) {
      size_t from = 0;
      while (from < text.size()) {
        size_t end = text.find(' ', from);
        if (end == std::string_view::npos) end = text.size();
        if (end > from) {
          double v = 0;
          const auto r = std::from_chars(text.data() + from, text.data() + end, v);
          if (r.ec == std::errc()) {
            sum += v;
            ++numbers;
          }
        }
        from = end + 1;
      }
    };
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) {
      std::string_view piece(buffer.data(), n);
      size_t start = 0;
      for (size_t nl; (nl = piece.find('\n', start)) != std::string_view::npos; start = nl + 1) {
        std::string_view text = piece.substr(start, nl - start);
        if (!carry.empty()) {
          carry.append(text);
          text = carry;
        }
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        line(text);
        carry.clear();
      }
      carry.append(piece.substr(start));
    }
    if (!carry.empty()) line(carry);
    std::fclose(f);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["numbers"] = benchmark::Counter(static_cast<double>(numbers));
}
BENCHMARK(BM_ReadFileFloor)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", Fastest);

// ----- End to end --------------------------------------------------------------------

// The job tamsu-convert does: 50 000 circle solids, 10 000 ring solids and
// 100 000 other entities, 24 divisions.
ExchangeOptions EndToEndOptions() {
  ExchangeOptions options;
  options.entities = 160000;
  options.circleSolids = 50000;
  options.ringSolids = 10000;
  options.seed = 1;
  return options;
}

struct JobTimes {
  double read = 0, convert = 0, save = 0, free = 0;  ///< wall seconds
  double readCpu = 0, convertCpu = 0, saveCpu = 0;   ///< processor seconds
  ConversionResult result;
  bool ok = false;
  std::string error;
};

// Read, S_Init, convert, save, free: one run of the program's work.
JobTimes RunJob(const std::filesystem::path& in, const std::filesystem::path& out) {
  JobTimes t;
  const auto t0 = Clock::now();
  const double c0 = CpuSeconds();
  auto jg = std::make_unique<TJGdata>();
  if (!jg->OpenTempFile(in, &t.error)) return t;
  const auto t1 = Clock::now();
  const double c1 = CpuSeconds();
  jg->S_Init();
  t.result = ConvertSolidsInModel(*jg, ConversionChoices{});
  const auto t2 = Clock::now();
  const double c2 = CpuSeconds();
  if (!t.result.ok) {
    t.error = t.result.error;
    return t;
  }
  // As the programs do it: the answer goes to the file as it is made.
  const bool saved = WriteAnswerFile(
      *jg, out, [&jg, &t] { return BuildAnswer(*jg, t.result); }, &t.error);
  if (!t.result.ok) t.error = t.result.error;
  if (!saved) return t;
  const auto t3 = Clock::now();
  const double c3 = CpuSeconds();
  jg.reset();
  const auto t4 = Clock::now();
  t.read = Seconds(t1 - t0);
  t.convert = Seconds(t2 - t1);
  t.save = Seconds(t3 - t2);
  t.free = Seconds(t4 - t3);
  t.readCpu = c1 - c0;
  t.convertCpu = c2 - c1;
  t.saveCpu = c3 - c2;
  t.ok = true;
  return t;
}

void BM_EndToEnd(benchmark::State& state) {
  ExchangeStats stats;
  const auto in = bench::GeneratedFile("e2e.txt", EndToEndOptions(), &stats);
  const auto out = bench::ScratchFolder() / "e2e-answer.txt";
  JobTimes sum, last;
  for (auto _ : state) {
    last = RunJob(in, out);
    if (!last.ok) {
      state.SkipWithError(last.error.c_str());
      break;
    }
    sum.read += last.read;
    sum.convert += last.convert;
    sum.save += last.save;
    sum.free += last.free;
    sum.readCpu += last.readCpu;
    sum.convertCpu += last.convertCpu;
    sum.saveCpu += last.saveCpu;
  }
  const auto avg = benchmark::Counter::kAvgIterations;
  state.counters["read_s"] = benchmark::Counter(sum.read, avg);
  state.counters["convert_s"] = benchmark::Counter(sum.convert, avg);
  state.counters["save_s"] = benchmark::Counter(sum.save, avg);
  state.counters["free_s"] = benchmark::Counter(sum.free, avg);
  state.counters["read_cpu_s"] = benchmark::Counter(sum.readCpu, avg);
  state.counters["convert_cpu_s"] = benchmark::Counter(sum.convertCpu, avg);
  state.counters["save_cpu_s"] = benchmark::Counter(sum.saveCpu, avg);
  // The whole process's peak: meaningful when this benchmark runs alone.
  state.counters["peak_rss_bytes"] = benchmark::Counter(PeakResidentBytes());
  state.counters["input_bytes"] = benchmark::Counter(static_cast<double>(FileSize(in)));
  state.counters["answer_bytes"] = benchmark::Counter(static_cast<double>(FileSize(out)));
  state.counters["triangles"] = benchmark::Counter(static_cast<double>(last.result.triangles));
  state.counters["quadrilaterals"] =
      benchmark::Counter(static_cast<double>(last.result.quadrilaterals));
  state.SetBytesProcessed(state.iterations() * FileSize(in));
}
BENCHMARK(BM_EndToEnd)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", Fastest);

// The answer of the end-to-end job as a template: literal bytes (keywords,
// blanks, texts, line ends) between number slots, and the numbers as
// doubles. Formatting it back gives the answer's bytes, numbers in the
// standard library's rendering.
struct AnswerTemplate {
  std::string literal;
  struct Piece {
    size_t literalEnd;  ///< literal bytes up to here come before the number
    int64_t number;     ///< index into values, -1 for none
  };
  std::vector<Piece> pieces;
  std::vector<double> values;
  int64_t bytes = 0;
};

const AnswerTemplate& EndToEndAnswer() {
  static const AnswerTemplate answer = [] {
    const auto in = bench::GeneratedFile("e2e.txt", EndToEndOptions());
    const auto out = bench::ScratchFolder() / "e2e-floor-source.txt";
    const JobTimes job = RunJob(in, out);
    if (!job.ok) bench::Fail("the end-to-end job failed: " + job.error);
    std::string bytes;
    {
      std::FILE* f = std::fopen(out.string().c_str(), "rb");
      if (f == nullptr) bench::Fail("cannot read " + out.string());
      char buffer[1 << 16];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
      std::fclose(f);
    }
    AnswerTemplate t;
    t.bytes = static_cast<int64_t>(bytes.size());
    size_t start = 0;
    while (start < bytes.size()) {
      size_t end = bytes.find("\r\n", start);
      if (end == std::string::npos) end = bytes.size();
      const std::string_view line(bytes.data() + start, end - start);
      const size_t quote = line.find('"');
      const std::string_view head = line.substr(0, quote);
      size_t from = 0;
      for (bool first = true;; first = false) {
        const size_t blank = head.find(' ', from);
        const std::string_view token =
            head.substr(from, blank == std::string_view::npos ? head.size() - from : blank - from);
        if (!first) t.literal.push_back(' ');
        double v = 0;
        const auto r = std::from_chars(token.data(), token.data() + token.size(), v);
        if (!token.empty() && r.ec == std::errc() && r.ptr == token.data() + token.size()) {
          t.pieces.push_back({t.literal.size(), static_cast<int64_t>(t.values.size())});
          t.values.push_back(v);
        } else {
          t.literal.append(token);
        }
        if (blank == std::string_view::npos) break;
        from = blank + 1;
      }
      if (quote != std::string_view::npos) t.literal.append(line.substr(quote));
      t.literal.append("\r\n");
      start = end + 2;
    }
    t.pieces.push_back({t.literal.size(), -1});
    return t;
  }();
  return answer;
}

// The floor: format the answer's numbers with std::to_chars (general, 15
// significant digits) into one buffer with the literal bytes, then write the
// buffer to a file and flush it to the disk as the real save does.
void BM_EndToEndFloor(benchmark::State& state) {
  const AnswerTemplate& t = EndToEndAnswer();
  const auto path = bench::ScratchFolder() / "floor-answer.txt";
  std::string out;
  out.reserve(static_cast<size_t>(t.bytes + t.bytes / 8));
  double format = 0, write = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    out.clear();
    size_t from = 0;
    for (const auto& piece : t.pieces) {
      out.append(t.literal, from, piece.literalEnd - from);
      from = piece.literalEnd;
      if (piece.number < 0) continue;
      char buffer[32];
      const auto r =
          std::to_chars(buffer, buffer + sizeof buffer, t.values[static_cast<size_t>(piece.number)],
                        std::chars_format::general, 15);
      out.append(buffer, r.ptr);
    }
    const auto t1 = Clock::now();
    std::FILE* f = std::fopen(path.string().c_str(), "wb");
    if (f == nullptr) {
      state.SkipWithError("cannot create the floor's answer file");
      break;
    }
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    bool flushed = std::fflush(f) == 0;
#if defined(__unix__) || defined(__APPLE__)
    flushed = flushed && fsync(fileno(f)) == 0;
#endif
    if (std::fclose(f) != 0 || !written || !flushed) {
      state.SkipWithError("cannot write the floor's answer file");
      break;
    }
    format += Seconds(t1 - t0);
    write += Seconds(Clock::now() - t1);
  }
  state.counters["format_s"] = benchmark::Counter(format, benchmark::Counter::kAvgIterations);
  state.counters["write_s"] = benchmark::Counter(write, benchmark::Counter::kAvgIterations);
  state.counters["answer_bytes"] = benchmark::Counter(static_cast<double>(out.size()));
  state.counters["numbers"] = benchmark::Counter(static_cast<double>(t.values.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(out.size()));
}
BENCHMARK(BM_EndToEndFloor)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", Fastest);

}  // namespace
