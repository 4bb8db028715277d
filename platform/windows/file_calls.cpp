// What the Windows file services share: the system's messages, paths for
// messages, file identities from handles and the reserved device names.
#include "platform/windows/file_calls.h"

#include <cwctype>
#include <utility>

#include "platform/paths.h"
#include "platform/text_codec.h"

namespace platform_internal {

void SetError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

// The system's message for a Win32 error code, in UTF-8.
std::string SystemMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::u16string text;
  if (length > 0 && buffer != nullptr) {
    text.assign(reinterpret_cast<const char16_t*>(buffer), length);
    while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' '))
      text.pop_back();
  }
  if (buffer != nullptr) LocalFree(buffer);
  if (text.empty()) return "error " + std::to_string(code);
  return Utf8FromText(text);
}

std::string PathUtf8(const std::filesystem::path& path) { return Utf8FromText(TextFromPath(path)); }

FileIdentity IdentityFromHandle(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return {};
  FileIdentity id;
  id.known = true;
  id.volume = info.dwVolumeSerialNumber;
  id.file = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  id.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  id.modified =
      static_cast<int64_t>((static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                           info.ftLastWriteTime.dwLowDateTime);
  // The change time, which a program putting the write time back cannot;
  // 0 where the file system does not keep it.
  FILE_BASIC_INFO basic{};
  if (GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) {
    id.changed = basic.ChangeTime.QuadPart;
  }
  return id;
}

bool IsReservedDeviceName(const std::filesystem::path& path) {
  const std::wstring& whole = path.native();
  if (whole.rfind(L"\\\\.\\", 0) == 0) return true;
  std::wstring name = path.filename().native();
  const size_t dot = name.find(L'.');
  if (dot != std::wstring::npos) name.resize(dot);
  while (!name.empty() && (name.back() == L' ' || name.back() == L':')) name.pop_back();
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
  if (name == L"NUL" || name == L"CON" || name == L"PRN" || name == L"AUX" || name == L"CONIN$" ||
      name == L"CONOUT$") {
    return true;
  }
  return name.size() == 4 && (name.rfind(L"COM", 0) == 0 || name.rfind(L"LPT", 0) == 0) &&
         name[3] >= L'1' && name[3] <= L'9';
}

}  // namespace platform_internal
