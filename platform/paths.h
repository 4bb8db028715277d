// The program's own path, and paths to and from UTF-16 text. One
// implementation per platform (posix/paths.cpp, windows/paths.cpp).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

/// Full path of the running program; empty when the platform cannot tell.
std::filesystem::path ProgramPath();

/// A path built from UTF-16 text, and back (UTF-8 bytes on Linux, wide
/// characters on Windows).
std::filesystem::path PathFromText(std::u16string_view text);
std::u16string TextFromPath(const std::filesystem::path& path);
