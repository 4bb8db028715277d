// Paths on POSIX systems: the program's path from /proc/self/exe, and path
// names as UTF-8 bytes.
#include "platform/paths.h"

#include <system_error>

#include "platform/text_codec.h"

std::filesystem::path ProgramPath() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return self;
}

std::filesystem::path PathFromText(std::u16string_view text) {
  return std::filesystem::path(Utf8FromText(text));
}

std::u16string TextFromPath(const std::filesystem::path& path) {
  return TextFromUtf8(path.native());
}
