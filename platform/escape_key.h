// Whether the Escape key is held down, as the installed probe tells. One
// implementation per platform (posix/escape_key.cpp, windows/escape_key.cpp).
#pragma once

/// True when the Escape key is held down right now, as told by the installed
/// probe. Front ends that can read the keyboard install one; without one the
/// answer is false. On Windows the keyboard state (GetAsyncKeyState) is the
/// probe installed at start; SetEscapeProbe(nullptr) switches it off.
bool EscapePressed();
using EscapeProbe = bool (*)();
void SetEscapeProbe(EscapeProbe probe);
