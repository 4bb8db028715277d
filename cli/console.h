// Console services of tamsu-convert that differ by platform: the command
// line, messages the console can show, and whether stderr is a terminal
// (holding back Ctrl+C is a platform service: InterruptShield).
// One implementation per platform (console_posix.cpp, console_windows.cpp).
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

/// The program's arguments, argv[0] first. On Windows they are read from the
/// UTF-16 command line and given in UTF-8, so a name such as
/// "C:\図面　フォルダ\JWC_TEMP.TXT" survives whatever the ANSI code page; on
/// POSIX they are argv's bytes.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

/// A path as message text: UTF-8 on Windows, the path's own bytes on POSIX.
std::string MessagePath(const std::filesystem::path& path);

/// Writes UTF-8 `text` to `stream` (stdout or stderr) so that it can be read:
/// on Windows with WriteConsoleW when the stream is a console, otherwise in
/// the ANSI code page (what a Japanese Windows' programs read from a pipe or
/// file); on POSIX as it is.
void WriteMessage(std::FILE* stream, std::string_view text);

/// True when stderr is an interactive terminal (progress lines make sense).
bool StderrIsTerminal();
