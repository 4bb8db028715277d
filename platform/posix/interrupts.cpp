// Holding back interruptions on POSIX systems: the termination signals are
// blocked for the calling thread while a shield lives.
#include "platform/interrupts.h"

#include <pthread.h>
#include <signal.h>

#include <cstring>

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

static_assert(sizeof(sigset_t) <= 16 * sizeof(unsigned long long), "sigset_t must fit");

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
