// The Escape key on Windows: the keyboard state, unless a front end installs
// its own probe.

#include "platform/escape_key.h"

#include <windows.h>

#include <atomic>

namespace {

bool KeyboardEscape() { return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0; }

std::atomic<EscapeProbe> escapeProbe{&KeyboardEscape};

}  // namespace

bool EscapePressed() {
  const EscapeProbe probe = escapeProbe.load(std::memory_order_relaxed);
  return probe != nullptr && probe();
}

void SetEscapeProbe(EscapeProbe probe) { escapeProbe.store(probe, std::memory_order_relaxed); }
