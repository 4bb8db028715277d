// Reading text files whole or piece by piece: the bytes from SequentialFile,
// decoded and split by the text codecs.
#include "platform/text_file.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <system_error>
#include <utility>

namespace {

// The test seam of ReadTextFileLines: a reason and how many bytes may be read.
struct ReadFailure {
  // Empty switches the seam off; any other text is the reason ReadTextFileLines fails with.
  std::string reason;
  // How many bytes ReadTextFileLines reads before failing; 0 fails before the first read.
  size_t afterBytes = 0;
};

// One instance for the whole program, created on first use; SetReadFailureForTesting overwrites it
// and ReadTextFileLines copies it.
ReadFailure& ReadFailureForTesting() {
  static ReadFailure failure;
  return failure;
}

}  // namespace

bool LoadTextFile(const std::filesystem::path& path, LoadedText& out, std::string* error) {
  out.text.clear();
  out.lines.clear();
  out.encoding = TextEncoding::Ansi;
  SequentialFile file;
  if (!file.Open(path, error)) return false;
  // The size, when known, plus one sees the end without regrowing.
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  // Below the maximum so that the +1 below cannot wrap; on error the size is treated as unknown.
  const bool known = !ec && size < std::numeric_limits<size_t>::max();
  // For a 100-byte file the buffer holds 101 bytes: the reads fill 100, the next gets 1 byte of
  // room and returns 0, so it never doubles. An unknown size starts at 64 KiB.
  std::string bytes(known ? static_cast<size_t>(size) + 1 : size_t{64} * 1024, '\0');
  size_t used = 0;
  for (;;) {
    // Doubling only when full: a file that grew since its size was taken still reads whole.
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    const std::ptrdiff_t got = file.Read(bytes.data() + used, bytes.size() - used, error);
    if (got < 0) return false;
    if (got == 0) break;
    used += static_cast<size_t>(got);
  }
  bytes.resize(used);
  try {
    DecodeTextBytes(bytes, out);
  } catch (const ConverterUnavailable& e) {
    // DecodeTextBytes may have filled part of `out` before throwing; clearing keeps the rule that
    // `out` is empty on failure.
    out.text.clear();
    out.lines.clear();
    if (error != nullptr) *error = e.what();
    return false;
  }
  return true;
}

bool ReadTextFileLines(const std::filesystem::path& path,
                       const std::function<void(const std::vector<std::u16string_view>&)>& onLines,
                       TextEncoding* encoding, std::string* error, size_t pieceBytes,
                       FileIdentity* identity) {
  if (encoding != nullptr) *encoding = TextEncoding::Ansi;
  if (identity != nullptr) *identity = FileIdentity{};
  SequentialFile file;
  if (!file.Open(path, error)) return false;
  if (identity != nullptr) *identity = file.Identity();
  // Copied once, so the seam cannot change in the middle of a read.
  const ReadFailure failure = ReadFailureForTesting();
  // At least one byte, so a pieceBytes of 0 still makes progress.
  std::string buffer(std::max<size_t>(pieceBytes, 1), '\0');
  std::vector<std::u16string_view> lines;
  TextLineDecoder decoder;
  size_t total = 0;
  while (!decoder.Ended()) {
    size_t size = buffer.size();
    if (!failure.reason.empty()) {
      if (total >= failure.afterBytes) {
        if (error != nullptr) *error = failure.reason;
        return false;
      }
      // With afterBytes 10 and pieces of 4, the reads take 4, 4 and 2; the next pass finds total
      // 10 and fails. A file shorter than afterBytes ends normally at a zero read.
      size = std::min(size, failure.afterBytes - total);
    }
    const std::ptrdiff_t got = file.Read(buffer.data(), size, error);
    if (got < 0) return false;
    if (got == 0) break;
    total += static_cast<size_t>(got);
    decoder.Feed(std::string_view(buffer.data(), static_cast<size_t>(got)), lines);
    // Called only when this piece completed at least one line.
    if (!lines.empty()) onLines(lines);
  }
  // Finish hands over what is left after the last piece, such as a final line with no break after
  // it.
  decoder.Finish(lines);
  if (!lines.empty()) onLines(lines);
  // Set only on success; after a failure it stays Ansi, as set at the start.
  if (encoding != nullptr) *encoding = decoder.Encoding();
  return true;
}

void SetReadFailureForTesting(std::string reason, size_t afterBytes) {
  ReadFailureForTesting() = ReadFailure{std::move(reason), afterBytes};
}
