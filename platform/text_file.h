// Reading text files: whole (LoadTextFile) or piece by piece without holding
// the whole file (ReadTextFileLines), decoded and split into lines by the text
// codecs. Portable: built on SequentialFile.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/text_codec.h"

/// Loads `path` whole. The byte-order mark selects UTF-8, UTF-16 LE or
/// UTF-16 BE; otherwise the ANSI code page. Undecodable bytes become U+FFFD.
/// Lines break at CR LF, lone LF and lone CR; a NUL ends the text; a break at
/// the very end adds no empty line. Returns false (and a reason in `error`,
/// when given) if the file cannot be opened or read; `out` is then empty.
bool LoadTextFile(const std::filesystem::path& path, LoadedText& out, std::string* error = nullptr);

/// The size of the pieces ReadTextFileLines reads.
inline constexpr size_t kTextPieceBytes = 256 * 1024;

/// Reads `path` piece by piece and hands the lines to `onLines`, decoded and
/// split exactly as LoadTextFile does, without ever holding the whole file:
/// `onLines` is called with the lines each piece completes (the views are
/// valid during the call only). Reading stops at a NUL. `encoding`, when
/// given, receives the encoding found. Returns false (and a reason in
/// `error`) when the file cannot be opened or a read fails; lines handed over
/// before a failed read stay handed over, so a caller that must not keep half
/// a file discards them.
/// `identity`, when given, receives the identity of the file that was opened.
bool ReadTextFileLines(const std::filesystem::path& path,
                       const std::function<void(const std::vector<std::u16string_view>&)>& onLines,
                       TextEncoding* encoding = nullptr, std::string* error = nullptr,
                       size_t pieceBytes = kTextPieceBytes, FileIdentity* identity = nullptr);

/// Test seam: when `reason` is not empty, ReadTextFileLines reads the first
/// `afterBytes` bytes of a file and then fails with this reason. Empty to
/// switch it off.
void SetReadFailureForTesting(std::string reason, size_t afterBytes = 0);
