// Helpers for the tests that run tamsu-convert as a separate program: where
// it is, whole-file reads and writes, and a scratch folder.
#pragma once

#include <stdlib.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace tool_test {

namespace fs = std::filesystem;

/// tamsu-convert sits in the build tree beside the test binary: build/cli and
/// build/tests. TAMSU_CONVERT overrides it.
inline fs::path ToolPath() {
  if (const char* env = std::getenv("TAMSU_CONVERT")) return env;
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "cli" / "tamsu-convert";
}

/// How a run of the program ended, and what it wrote.
struct Outcome {
  int exitCode = -1;  ///< -1 when ended by a signal
  int signal = 0;
  std::string out;
  std::string err;
};

/// The argument vector for execv: the program, then `args`, then null. The
/// pointers stay valid while `tool` and `args` do.
inline std::vector<char*> ExecArguments(const std::string& tool,
                                        const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(tool.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

/// Waits for the program started as `pid`: its exit code or the signal that
/// ended it.
inline Outcome WaitForExit(pid_t pid) {
  Outcome run;
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

inline std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

/// A fresh folder under the system's temporary folder, removed with all it
/// holds when the object goes.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "tamsu-test") {
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    path_ = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

  /// The names in the folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path path_;
};

}  // namespace tool_test
