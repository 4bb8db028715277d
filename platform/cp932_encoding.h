// Code page 932 as every build writes it: one table, the same bytes on Linux
// and on Windows whatever the system's own conversion would give.
#pragma once

#include <string>
#include <string_view>

namespace cp932 {

/// Appends `text` in code page 932 to `out` by the table of
/// platform/cp932_table.h (Windows' own, with the five single bytes of
/// cp932_single_bytes.h and nine characters that other systems write as the
/// look-alike of Windows' table: "〜" as "～", "¥" as "\", ...). A character
/// the table lacks, a surrogate pair and an unpaired surrogate each become "?".
/// Allocates nothing beyond the growth of `out`.
void AppendEncoded(std::u16string_view text, std::string& out);

}  // namespace cp932
