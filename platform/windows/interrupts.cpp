// Holding back interruptions on Windows: a console control handler holds a
// Ctrl+C or close event while a shield lives.

#include "platform/interrupts.h"

#include <windows.h>

#include <atomic>

namespace {

std::atomic<int> shields{0};
std::atomic<bool> interruptHeld{false};

BOOL WINAPI HoldInterrupts(DWORD event) {
  if (shields.load() == 0) return FALSE;  // the default handler ends the program
  interruptHeld = true;
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

}  // namespace

InterruptShield::InterruptShield() : saved_{} {
  if (shields.fetch_add(1) == 0) SetConsoleCtrlHandler(HoldInterrupts, TRUE);
}

InterruptShield::~InterruptShield() {
  if (shields.fetch_sub(1) == 1) {
    SetConsoleCtrlHandler(HoldInterrupts, FALSE);
    if (interruptHeld) ExitProcess(0xC000013A);  // the exit code of a Ctrl+C ending
  }
}
