// Console services on Windows: the UTF-16 command line, WriteConsoleW, _isatty.
#include <io.h>
#include <windows.h>
// CommandLineToArgvW
#include <shellapi.h>

#include <cstdio>

#include "cli/console.h"
#include "platform/paths.h"
#include "platform/text_codec.h"

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // If the wide command line cannot be split, argv's bytes are returned as they are.
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    // wchar_t is 16 bits on Windows, so each argument is read as UTF-16 and converted to UTF-8.
    arguments.push_back(Utf8FromText(reinterpret_cast<const char16_t*>(wide[i])));
  }
  // The array that CommandLineToArgvW allocated is freed with LocalFree.
  LocalFree(wide);
  return arguments;
}

std::string MessagePath(const std::filesystem::path& path) {
  return Utf8FromText(TextFromPath(path));
}

void WriteMessage(std::FILE* stream, std::string_view text) {
  // Any stream other than stderr is treated as stdout.
  const DWORD which = stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
  HANDLE handle = GetStdHandle(which);
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console handle, which separates a console from a pipe or a
  // file.
  if (handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode)) {
    // A console shows UTF-16 whatever its code page; what the stream holds goes first.
    std::fflush(stream);
    const std::u16string wide = TextFromUtf8(text);
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  std::string bytes;
  AppendAnsiEncodedFromUtf8(text, bytes);
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
