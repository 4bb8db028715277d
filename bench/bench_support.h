// What the benchmark programs share: a scratch folder for generated files,
// generated exchange files decoded as the reader sees them (made once per
// process and kept), and feeding decoded lines to a model.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench/exchange_generator.h"
#include "platform/text_codec.h"

class TJGdata;

namespace bench {

/// A folder under the system's temporary folder, made on first use and
/// removed with everything in it when the program ends.
const std::filesystem::path& ScratchFolder();

/// A generated exchange file: its bytes, the text decoded as OpenTempFile
/// decodes it, and the length in bytes of every line (CR LF included), so
/// that a benchmark over some of the lines can report the bytes they take.
struct GeneratedExchange {
  std::string bytes;
  LoadedText decoded;
  std::vector<int64_t> lineBytes;
  ExchangeStats stats;
};

/// The exchange file generated with `options`, made on first use and kept
/// for the life of the process under `name`.
const GeneratedExchange& Generated(const std::string& name, const ExchangeOptions& options);

/// The file `name` in the scratch folder, generated with `options` on first
/// use. Aborts the program when it cannot be written.
std::filesystem::path GeneratedFile(const std::string& name, const ExchangeOptions& options,
                                    ExchangeStats* stats = nullptr);

/// Applies `lines` to `jg` in order with ReadTempLine, then S_Init, as the
/// program does after reading the exchange file.
void ReadLines(TJGdata& jg, const std::vector<std::u16string_view>& lines);

/// Stops the program with a message: a benchmark's input could not be made.
[[noreturn]] void Fail(const std::string& message);

}  // namespace bench
