// Console services on POSIX: argv as it is, isatty and the signal mask.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "cli/console.h"

static_assert(sizeof(sigset_t) <= 16 * sizeof(unsigned long long), "sigset_t must fit");

namespace {

sigset_t InterruptSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGQUIT);
  return set;
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::string MessagePath(const std::filesystem::path& path) { return path.string(); }

void WriteMessage(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

InterruptShield::InterruptShield() {
  const sigset_t block = InterruptSignals();
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &block, &old);
  std::memcpy(saved_, &old, sizeof old);
}

InterruptShield::~InterruptShield() {
  // Restoring the mask delivers a signal that arrived meanwhile; its default
  // action then ends the program, after the file is complete.
  sigset_t old;
  std::memcpy(&old, saved_, sizeof old);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}
