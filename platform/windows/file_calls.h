// What the Windows file services share: the system's messages, paths for
// messages, file identities from handles and the reserved device names.
// Internal to platform/.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/files.h"

namespace platform_internal {

/// Stores `text` in `error` when given.
void SetError(std::string* error, std::string text);

/// The system's message for a Win32 error code, in UTF-8.
std::string SystemMessage(DWORD code);

/// A path as UTF-8, for messages.
std::string PathUtf8(const std::filesystem::path& path);

/// The identity of the open file `file`; not `known` when the system cannot tell.
FileIdentity IdentityFromHandle(HANDLE file);

/// Whether `path` names one of Windows' reserved devices (NUL, CON, PRN, AUX,
/// COM1 to COM9, LPT1 to LPT9, CONIN$, CONOUT$), in any folder and with any
/// extension or trailing blanks and colons (Windows before 11 takes "nul.txt"
/// for the null device too), or is a device path such as \\.\COM1.
bool IsReservedDeviceName(const std::filesystem::path& path);

}  // namespace platform_internal
