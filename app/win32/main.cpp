// tamsu.exe: program start of the conversion dialog for Windows. Takes no
// arguments: the exchange file and the settings file sit beside the program.
#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include "app/win32/Form1Dialog.h"
#include "platform/escape_key.h"
#include "platform/paths.h"

namespace {

bool EscapeHeld() { return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0; }

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  SetEscapeProbe(EscapeHeld);

  // The dialog is the main window with its own taskbar button; its caption is
  // the application title.
  Form1Dialog form1(instance, ProgramPath());
  if (!form1.Open()) return 1;

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    HWND dialog = form1.Handle();
    if (dialog && form1.TranslateAccessKey(msg)) continue;
    if (dialog && IsDialogMessageW(dialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return form1.Failed() ? 1 : 0;
}
