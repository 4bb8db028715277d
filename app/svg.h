// A picture of a drawing model as SVG: the entities that the entity order
// list still holds, solids filled in their colours and everything else as
// thin strokes in its pen colour, fitted to the drawing's bounding box with
// y pointing up. Used by tamsu-convert --svg to show an answer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

class TJGdata;

/// The colour "#rrggbb" of a packed Windows colour value r + g*256 + b*65536.
/// Example: SvgColor(255) == "#ff0000", SvgColor(16711680) == "#0000ff".
std::string SvgColor(int32_t packedRgb);

/// The whole SVG document (UTF-8) for the live entries of `jg.EntNo`.
/// Withdrawn entries (kind 0) and block references are not drawn.
std::string DrawSvg(const TJGdata& jg);

/// Writes DrawSvg(jg) to `path`, replacing any file there atomically.
/// Returns false with the reason in `error` (when given) on failure.
bool SaveSvgFile(const TJGdata& jg, const std::filesystem::path& path,
                 std::string* error = nullptr);
