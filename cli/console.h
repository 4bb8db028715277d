// Console services of tamsu-convert that differ by platform: whether stderr
// is a terminal, and holding back Ctrl+C while a file is being replaced.
// One implementation per platform (console_posix.cpp, console_windows.cpp).
#pragma once

/// True when stderr is an interactive terminal (progress lines make sense).
bool StderrIsTerminal();

/// While one lives, Ctrl+C and termination requests are held back; when the
/// last one ends, a held request ends the program as it would have at once.
/// Wrapping each file replacement in one means an interrupted run leaves the
/// old file or the complete new one, and no temporary file. Single-threaded
/// programs only: the request is held back for the calling thread.
class InterruptShield {
 public:
  InterruptShield();
  ~InterruptShield();
  InterruptShield(const InterruptShield&) = delete;
  InterruptShield& operator=(const InterruptShield&) = delete;

 private:
  unsigned long long saved_[16];  // the platform's saved state (a POSIX sigset_t fits)
};
