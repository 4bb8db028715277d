// The Escape key on POSIX systems: whatever the front end's probe says; none
// is installed at start.
#include "platform/escape_key.h"

#include <atomic>

namespace {

std::atomic<EscapeProbe> escapeProbe{nullptr};

}  // namespace

bool EscapePressed() {
  const EscapeProbe probe = escapeProbe.load(std::memory_order_relaxed);
  return probe != nullptr && probe();
}

void SetEscapeProbe(EscapeProbe probe) { escapeProbe.store(probe, std::memory_order_relaxed); }
