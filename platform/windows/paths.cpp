// Paths on Windows: the program's path from the module, and path names as
// wide characters.

#include "platform/paths.h"

#include <windows.h>

#include <string>

std::filesystem::path ProgramPath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    // GetModuleFileNameW returns the buffer's size when it truncates, so that case grows the
    // buffer instead. It doubles from MAX_PATH (260) until it reaches at least 32768 (33280 after
    // seven doublings), then gives up.
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::filesystem::path PathFromText(std::u16string_view text) {
  // On Windows wchar_t is 16 bits, so each code unit, surrogates included, is copied unchanged.
  // TextFromPath does the reverse.
  return std::filesystem::path(std::wstring(text.begin(), text.end()));
}

std::u16string TextFromPath(const std::filesystem::path& path) {
  const std::wstring& native = path.native();
  return std::u16string(native.begin(), native.end());
}
