// Holding back Ctrl+C and termination requests while a file is being put in
// place. One implementation per platform (posix/interrupts.cpp,
// windows/interrupts.cpp).
#pragma once

/// While one lives, Ctrl+C and termination requests (SIGINT, SIGTERM, SIGHUP,
/// SIGQUIT on POSIX; the console's control events on Windows) are held back;
/// when the last one ends, a held request ends the program as it would have at
/// once. AtomicFileWriter holds one while its temporary exists, so that an
/// interrupted run leaves the old file or the complete new one, and no
/// temporary file. On POSIX the request is held back for the calling thread
/// and for threads it starts meanwhile (they inherit the held signals).
class InterruptShield {
 public:
  InterruptShield();
  ~InterruptShield();
  InterruptShield(const InterruptShield&) = delete;
  InterruptShield& operator=(const InterruptShield&) = delete;

 private:
  unsigned long long saved_[16];  ///< the platform's saved state (a POSIX sigset_t fits)
};
