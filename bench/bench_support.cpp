// The scratch folder, the cache of generated exchange files, and the line
// feeder of the benchmark programs.
#include "bench/bench_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <system_error>

#include "drawing/JwwGaibu.h"

namespace bench {
namespace {

// Makes a uniquely named folder under the system's temporary folder when constructed and removes
// it with everything inside when destroyed.
class Scratch {
 public:
  Scratch() {
    const auto base = std::filesystem::temp_directory_path();
    // The steady-clock count plus the attempt number gives the name. Because create_directory
    // reports false for a name that already exists, a clash simply moves on to the next attempt.
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 100; ++attempt) {
      auto candidate =
          base / ("tamsu-bench-" + std::to_string(stamp) + "-" + std::to_string(attempt));
      std::error_code ec;
      if (std::filesystem::create_directory(candidate, ec)) {
        path_ = std::move(candidate);
        return;
      }
    }
    // After 100 names all failed, the program stops here, and no Scratch is left without a folder.
    Fail("cannot make a scratch folder under " + base.string());
  }
  ~Scratch() {
    // Uses the error_code overload so that a folder that is already gone or locked cannot throw
    // during destruction.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

void Fail(const std::string& message) {
  std::fprintf(stderr, "benchmark input: %s\n", message.c_str());
  std::exit(1);
}

const std::filesystem::path& ScratchFolder() {
  static const Scratch scratch;
  return scratch.path();
}

const GeneratedExchange& Generated(const std::string& name, const ExchangeOptions& options) {
  // Keyed by name alone, so a later call with the same name and different options gets the first
  // result. Each entry is heap-held, so returned references stay valid while the map grows.
  static std::map<std::string, std::unique_ptr<GeneratedExchange>> cache;
  auto& slot = cache[name];
  if (slot) return *slot;
  slot = std::make_unique<GeneratedExchange>();
  GeneratedExchange& g = *slot;
  g.bytes = GenerateExchangeText(options, &g.stats);
  if (g.bytes.empty()) Fail("cannot generate " + name);
  DecodeTextBytes(g.bytes, g.decoded);
  // Cuts the bytes at each CR LF and counts the pair with its line. For example, "hq\r\nhk 0\r\n"
  // gives 4 and 6, and a last line without CR LF runs to the end.
  size_t start = 0;
  while (start < g.bytes.size()) {
    size_t end = g.bytes.find("\r\n", start);
    end = end == std::string::npos ? g.bytes.size() : end + 2;
    g.lineBytes.push_back(static_cast<int64_t>(end - start));
    start = end;
  }
  // lineBytes[i] must describe decoded.lines[i], so the two counts have to agree.
  if (g.lineBytes.size() != g.decoded.lines.size()) {
    Fail(name + ": " + std::to_string(g.lineBytes.size()) + " lines written but " +
         std::to_string(g.decoded.lines.size()) + " decoded");
  }
  return g;
}

std::filesystem::path GeneratedFile(const std::string& name, const ExchangeOptions& options,
                                    ExchangeStats* stats) {
  // Remembers the stats for each name, so each file is written once per process and later calls
  // only hand back the path.
  static std::map<std::string, ExchangeStats> made;
  const auto path = ScratchFolder() / name;
  auto found = made.find(name);
  if (found == made.end()) {
    ExchangeStats generated;
    std::string error;
    if (!GenerateExchangeFile(options, path, &generated, &error)) Fail(error);
    found = made.emplace(name, generated).first;
  }
  if (stats != nullptr) *stats = found->second;
  return path;
}

void ReadLines(TJGdata& jg, const std::vector<std::u16string_view>& lines) {
  for (const auto line : lines) jg.ReadTempLine(line);
  jg.S_Init();
}

}  // namespace bench
