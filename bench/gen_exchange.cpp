// tamsu-gen-exchange: writes a large, reproducible exchange file for the
// benchmarks and for timing tamsu-convert.
//
//   tamsu-gen-exchange --entities 160000 --circle-solids 50000 --ring-solids 10000 -o JWC_TEMP.TXT
//   tamsu-gen-exchange --bytes 100M --seed 7 -o big.txt
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "bench/exchange_generator.h"

namespace {

// Printed to stdout on -h and --help, and to stderr after every usage error.
constexpr char kUsage[] =
    "usage: tamsu-gen-exchange [options] [-o FILE]\n"
    "Writes a Jw_cad exchange file (CP932, CR LF) to FILE, or to standard output.\n"
    "  --entities N       total entities (default 10000); a polyline's lines and\n"
    "                     a dimension count one each\n"
    "  --circle-solids N  circle solids among them (default 1/8 of the entities)\n"
    "  --ring-solids N    ring solids among them (default 1/40)\n"
    "  --bytes B          instead: the default mix until about B bytes; the\n"
    "                     suffixes k, M and G multiply by 1000, 10^6 and 10^9\n"
    "  --seed S           random seed (default 1); the same seed gives the same file\n"
    "  --stats            print the number of entities of each kind to standard error\n"
    "  -o FILE            output file\n";

// A non-negative integer with an optional decimal suffix.
bool ParseCount(std::string_view text, bool suffixes, int64_t& value) {
  // Only a final k, K, M or G counts as a suffix; a lowercase m does not, so "5m" fails in
  // from_chars. For example, "100M" is stripped to "100" with a scale of 10^6, giving 100000000.
  int64_t scale = 1;
  if (suffixes && !text.empty()) {
    switch (text.back()) {
      case 'k':
      case 'K':
        scale = 1000;
        break;
      case 'M':
        scale = 1000 * 1000;
        break;
      case 'G':
        scale = 1000 * 1000 * 1000;
        break;
      default:
        break;
    }
    if (scale != 1) text.remove_suffix(1);
  }
  int64_t v = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), v);
  // This rejects a sign, a bare suffix such as "k" (empty after stripping), trailing characters
  // and negative numbers.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || v < 0) return false;
  // The check comes before the multiplication, so "10000000000G" fails instead of overflowing
  // int64_t.
  if (v > INT64_MAX / scale) return false;
  value = v * scale;
  return true;
}

void PrintStats(const bench::ExchangeStats& s) {
  // Each value is cast to long long to match %lld, since int64_t may be a different type.
  std::fprintf(stderr,
               "entities %lld: lines %lld (in %lld polylines), circles %lld, arcs %lld, "
               "texts %lld, dimensions %lld, points %lld, marks %lld, triangles %lld, "
               "quadrilaterals %lld, circle solids %lld (full %lld, sector %lld, segment %lld, "
               "outside %lld), se %lld, ring solids %lld (so %lld, sg %lld); "
               "%lld lines of text, %lld bytes\n",
               static_cast<long long>(s.Entities()), static_cast<long long>(s.lines),
               static_cast<long long>(s.polylines), static_cast<long long>(s.circles),
               static_cast<long long>(s.arcs), static_cast<long long>(s.texts),
               static_cast<long long>(s.dimensions), static_cast<long long>(s.points),
               static_cast<long long>(s.marks), static_cast<long long>(s.triangles),
               static_cast<long long>(s.quadrilaterals), static_cast<long long>(s.CircleSolids()),
               static_cast<long long>(s.circleFull), static_cast<long long>(s.circleSector),
               static_cast<long long>(s.circleSegment), static_cast<long long>(s.circleOutside),
               static_cast<long long>(s.solidsE), static_cast<long long>(s.RingSolids()),
               static_cast<long long>(s.ringsO), static_cast<long long>(s.ringsG),
               static_cast<long long>(s.fileLines), static_cast<long long>(s.bytes));
}

}  // namespace

int main(int argc, char** argv) {
  bench::ExchangeOptions options;
  std::string output;
  bool stats = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string_view value;
    bool hasValue = false;
    // Both "--opt value" and "--opt=value".
    if (const size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      hasValue = true;
    }
    // Returns the inline value if there was one. Otherwise it consumes the next argument by
    // advancing i, and returns false when none is left.
    const auto next = [&](std::string_view& v) {
      if (hasValue) {
        v = value;
        return true;
      }
      if (i + 1 >= argc) return false;
      v = argv[++i];
      return true;
    };
    std::string_view v;
    int64_t number = 0;
    bool good = true;
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--stats") {
      stats = true;
    } else if (arg == "-o") {
      good = next(v);
      output = std::string(v);
    } else if (arg == "--entities") {
      // --entities also accepts the k, M and G suffixes, and a count of zero passes.
      good = next(v) && ParseCount(v, true, number);
      options.entities = number;
    } else if (arg == "--circle-solids") {
      good = next(v) && ParseCount(v, true, number);
      options.circleSolids = number;
    } else if (arg == "--ring-solids") {
      good = next(v) && ParseCount(v, true, number);
      options.ringSolids = number;
    } else if (arg == "--bytes") {
      // A byte target must be positive, because zero in options.bytes means a fixed count of
      // entities.
      good = next(v) && ParseCount(v, true, number) && number > 0;
      options.bytes = number;
    } else if (arg == "--seed") {
      uint64_t seed = 0;
      good = next(v);
      if (good) {
        // The seed takes no suffix and can use the whole unsigned 64-bit range.
        const auto r = std::from_chars(v.data(), v.data() + v.size(), seed);
        good = r.ec == std::errc() && r.ptr == v.data() + v.size();
      }
      options.seed = seed;
    } else {
      std::fprintf(stderr, "tamsu-gen-exchange: unknown option %s\n%s", argv[i], kUsage);
      return 2;
    }
    if (!good) {
      std::fprintf(stderr, "tamsu-gen-exchange: %s needs a valid value\n%s", argv[i], kUsage);
      return 2;
    }
  }
  // --bytes uses the default mix, so explicit solid counts are refused. A value of -1 in either
  // field means no count was given.
  if (options.bytes > 0 && (options.circleSolids >= 0 || options.ringSolids >= 0)) {
    std::fputs("tamsu-gen-exchange: --bytes uses the default mix; give counts with --entities\n",
               stderr);
    return 2;
  }

  bench::ExchangeStats result;
  std::string error;
  bool ok;
  // Without -o the file goes to stdout. The sink returns false on a short write, which stops the
  // generation.
  if (output.empty()) {
    ok = bench::GenerateExchange(
        options,
        [](std::string_view bytes) {
          return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
        },
        &result, &error);
    // Bytes that still fail to reach stdout when it is flushed also count as a failure.
    if (std::fflush(stdout) != 0) ok = false;
  } else {
    ok = bench::GenerateExchangeFile(options, output, &result, &error);
  }
  if (!ok) {
    // When no reason came back, a generic message is printed. Usage errors exit with 2, and a
    // failed generation exits with 1.
    std::fprintf(stderr, "tamsu-gen-exchange: %s\n",
                 error.empty() ? "the output could not be written" : error.c_str());
    return 1;
  }
  // Stats go to stderr and only after success, so they never mix into a file written to stdout.
  if (stats) PrintStats(result);
  return 0;
}
