// Console services on POSIX: argv as it is, messages as they are, isatty.
#include <unistd.h>

#include "cli/console.h"

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::string MessagePath(const std::filesystem::path& path) { return path.string(); }

void WriteMessage(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }
