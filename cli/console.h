// Console services of tamsu-convert that differ by platform: whether stderr
// is a terminal (holding back Ctrl+C is a platform service: InterruptShield).
// One implementation per platform (console_posix.cpp, console_windows.cpp).
#pragma once

/// True when stderr is an interactive terminal (progress lines make sense).
bool StderrIsTerminal();
