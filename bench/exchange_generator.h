// A seeded generator of large exchange files in the form Jw_cad writes them:
// CP932 bytes, CR LF line ends, the usual header lines, then a realistic mix
// of lines, polylines, circles, arcs, texts, dimensions, points and every
// kind of solid, with the attribute lines that go with them. The output
// depends only on the options: the random numbers come from splitmix64 and
// every number is computed with plain IEEE arithmetic (no libm), so the same
// seed gives the same bytes on every machine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace bench {

/// What to generate. Either a count of entities or a size in bytes.
struct ExchangeOptions {
  uint64_t seed = 1;
  /// Total number of entities (each line of a polyline and each dimension
  /// counts as one). Ignored when `bytes` is positive.
  int64_t entities = 10000;
  /// Circle solids ("sc") among `entities`; -1 for the default share (1/8).
  int64_t circleSolids = -1;
  /// Ring solids ("so" and "sg") among `entities`; -1 for the default share (1/40).
  int64_t ringSolids = -1;
  /// When positive: generate entities in the default mix until the output
  /// holds at least this many bytes, instead of a fixed count.
  int64_t bytes = 0;
};

/// What was generated: the entities by kind, as the reader stores them.
struct ExchangeStats {
  int64_t lines = 0;           ///< plain lines, those of polylines included
  int64_t polylines = 0;       ///< "pl" groups
  int64_t circles = 0;         ///< "ci" with three numbers
  int64_t arcs = 0;            ///< "ci" with seven numbers
  int64_t texts = 0;           ///< "ch" and "cs" outside dimensions
  int64_t dimensions = 0;      ///< "msg", the dimension line, "cs", "#"
  int64_t points = 0;          ///< "pt x y"
  int64_t marks = 0;           ///< "pt x y bai ang cod"
  int64_t triangles = 0;       ///< "sl" with three points
  int64_t quadrilaterals = 0;  ///< "sl" with four points
  int64_t circleFull = 0;      ///< "sc" with fl 100
  int64_t circleSector = 0;    ///< "sc" with fl 0
  int64_t circleSegment = 0;   ///< "sc" with fl 5
  int64_t circleOutside = 0;   ///< "sc" with fl -1
  int64_t solidsE = 0;         ///< "se"
  int64_t ringsO = 0;          ///< "so"
  int64_t ringsG = 0;          ///< "sg"
  int64_t fileLines = 0;       ///< lines written, header included
  int64_t bytes = 0;           ///< bytes written

  int64_t CircleSolids() const { return circleFull + circleSector + circleSegment + circleOutside; }
  int64_t RingSolids() const { return ringsO + ringsG; }
  int64_t Entities() const {
    return lines + circles + arcs + texts + dimensions + points + marks + triangles +
           quadrilaterals + CircleSolids() + solidsE + RingSolids();
  }
};

/// Receives the output in chunks; returns false to stop the generation.
using ByteSink = std::function<bool(std::string_view bytes)>;

/// Generates the file into `sink`. Returns false, with the reason in
/// `error`, when the options are inconsistent (more solids than entities,
/// negative counts) or the sink refused a chunk.
bool GenerateExchange(const ExchangeOptions& options, const ByteSink& sink,
                      ExchangeStats* stats = nullptr, std::string* error = nullptr);

/// The whole file in memory. Empty when the options are inconsistent.
std::string GenerateExchangeText(const ExchangeOptions& options, ExchangeStats* stats = nullptr);

/// Writes the file to `path`.
bool GenerateExchangeFile(const ExchangeOptions& options, const std::filesystem::path& path,
                          ExchangeStats* stats = nullptr, std::string* error = nullptr);

/// Formats `v` the way Jw_cad writes numbers: up to 15 significant digits,
/// no trailing zeros, exponents with three digits ("-3.2783543701953e-005").
/// Writes into `buffer` (at least 32 bytes) and returns the length.
int FormatJwNumber(char* buffer, double v);

}  // namespace bench
