// Fuzz target of the piecewise file reader: the bytes (after the first) are
// written to a file and read back with ReadTextFileLines in pieces of 1 to
// 64 bytes (chosen by the first byte), so that byte-order marks, CP932 and
// UTF-8 sequences, UTF-16 units and CR LF pairs fall across piece borders.
// The lines and the encoding must be exactly those of decoding the whole
// file at once.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/text_codec.h"
#include "platform/text_file.h"

namespace {

namespace fs = std::filesystem;

void Check(bool condition) {
  if (!condition) std::abort();
}

// The file of one run, in memory where the system has such a folder.
class ScratchFile {
 public:
  explicit ScratchFile(std::string_view bytes) {
    std::error_code ec;
    const fs::path base =
        fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "tamsu-fuzz-pieces-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    std::ofstream out(path(), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Check(out.good());
  }
  ~ScratchFile() {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  fs::path path() const { return folder_ / "JWC_TEMP.TXT"; }

 private:
  fs::path folder_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t pieceBytes = 1 + data[0] % 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  LoadedText whole;
  DecodeTextBytes(bytes, whole);

  const ScratchFile file(bytes);
  std::vector<std::u16string> lines;
  TextEncoding encoding = TextEncoding::Ansi;
  std::string error;
  const bool read = ReadTextFileLines(
      file.path(),
      [&lines](const std::vector<std::u16string_view>& piece) {
        for (const std::u16string_view line : piece) lines.emplace_back(line);
      },
      &encoding, &error, pieceBytes);
  Check(read);
  Check(encoding == whole.encoding);
  Check(lines.size() == whole.lines.size());
  for (size_t i = 0; i < lines.size(); ++i) Check(lines[i] == whole.lines[i]);
  return 0;
}
