// Platform services on Windows: the ANSI code page is the active code page
// (MultiByteToWideChar / WideCharToMultiByte; code page 932 is encoded by the
// table every build shares), files are read and replaced with the
// wide-character file API, and the Escape key is read from the keyboard
// state unless a front end installs its own probe.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <optional>
#include <utility>

#include "platform/Platform.h"
#include "platform/ascii_runs.h"
#include "platform/cp932_encoding.h"
#include "platform/cp932_single_bytes.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool KeyboardEscape() { return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0; }

std::atomic<EscapeProbe> escapeProbe{&KeyboardEscape};

// Only touched by tests, from one thread.
std::string& ReplaceFailureForTesting() {
  static std::string reason;
  return reason;
}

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

// Byte classes of the active code page: which bytes start a two-byte character,
// and which can follow such a byte as its second: from 0x40 on, never 0x7F or
// 0xFF, and in code page 932 never beyond 0xFC (the Linux build's rule).
struct LeadBytes {
  bool lead[256] = {};
  bool trail[256] = {};
  LeadBytes() {
    const UINT codePage = GetACP();
    for (int b = 0x80; b < 256; ++b) lead[b] = IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(b));
    for (int b = 0x40; b < 0xFF; ++b) trail[b] = b != 0x7F && (codePage != 932 || b <= 0xFC);
  }
};

const LeadBytes& AnsiLeadBytes() {
  static const LeadBytes table;
  return table;
}

// In code page 932 (whose five single bytes some systems' tables lack), the character of a byte the
// table maps; else 0.
char16_t WindowsSingleByteUnit(unsigned char b) {
  return GetACP() == 932 ? cp932::WindowsSingleByteUnit(b) : 0;
}

// Decodes a piece of a run without the table's single bytes; on undecodable
// input it goes character by character and writes U+FFFD for each one that
// fails. A lead byte followed by a byte that cannot trail fails alone.
void DecodeSegment(const char* run, int length, const LeadBytes& leads, std::u16string& out,
                   size_t& w) {
  auto* dst = reinterpret_cast<wchar_t*>(out.data() + w);
  int made = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, run, length, dst,
                                 static_cast<int>(out.size() - w));
  if (made > 0) {
    w += static_cast<size_t>(made);
    return;
  }
  int i = 0;
  while (i < length) {
    const auto b = static_cast<unsigned char>(run[i]);
    int size = 1;
    if (leads.lead[b] && i + 1 < length && leads.trail[static_cast<unsigned char>(run[i + 1])]) {
      size = 2;
    }
    wchar_t pair[2];
    made = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, run + i, size, pair, 2);
    if (made > 0) {
      for (int k = 0; k < made; ++k) out[w++] = static_cast<char16_t>(pair[k]);
    } else {
      out[w++] = kReplacement;
    }
    i += size;
  }
}

// Decodes one run of non-ASCII characters. Where a character starts, the
// table's single bytes are decoded by its rule (a system may map them to "?"
// or refuse them); the system decodes what lies between them.
void DecodeRun(const char* run, int length, const LeadBytes& leads, std::u16string& out,
               size_t& w) {
  const auto* b = reinterpret_cast<const unsigned char*>(run);
  int start = 0;
  int i = 0;
  while (i < length) {
    const char16_t single = WindowsSingleByteUnit(b[i]);
    if (single == 0) {
      i += leads.lead[b[i]] && i + 1 < length && leads.trail[b[i + 1]] ? 2 : 1;
      continue;
    }
    if (i > start) DecodeSegment(run + start, i - start, leads, out, w);
    out[w++] = single;
    start = ++i;
  }
  if (length > start) DecodeSegment(run + start, length - start, leads, out, w);
}

// Encodes `length` UTF-16 units into the code page (not 932, which has its
// own table) and appends them to `out`. A character the code page cannot
// represent becomes "?", never a look-alike ("é" is not "e"): what the
// system gives is decoded back, and a character that does not come back as
// itself is written as "?" (Wine's 32-bit conversion best-fits even when
// asked not to).
void EncodeSegment(const wchar_t* src, int length, std::string& out) {
  const int needed =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, src, length, nullptr, 0, "?", nullptr);
  if (needed > 0) {
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(needed));
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, src, length, out.data() + at, needed, "?",
                        nullptr);
    std::wstring back(static_cast<size_t>(length) + 1, L'\0');
    const int made = MultiByteToWideChar(CP_ACP, 0, out.data() + at, needed, back.data(),
                                         static_cast<int>(back.size()));
    if (made == length &&
        back.compare(0, static_cast<size_t>(length), src, static_cast<size_t>(length)) == 0) {
      return;
    }
    out.resize(at);
  }
  // Character by character (a surrogate pair is one), each checked alone.
  int i = 0;
  while (i < length) {
    int size = 1;
    if (src[i] >= 0xD800 && src[i] <= 0xDBFF && i + 1 < length && src[i + 1] >= 0xDC00 &&
        src[i + 1] <= 0xDFFF) {
      size = 2;
    }
    char bytes[8];
    const int got = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, src + i, size, bytes,
                                        sizeof bytes, "?", nullptr);
    wchar_t back[4];
    const int made = got > 0 ? MultiByteToWideChar(CP_ACP, 0, bytes, got, back, 4) : 0;
    if (made == size && std::equal(back, back + size, src + i)) {
      out.append(bytes, static_cast<size_t>(got));
    } else {
      out.push_back('?');
    }
    i += size;
  }
}

// A name for the temporary file beside `target`: short whatever the target's
// name, so that it fits wherever the target's own name does.
std::wstring TemporaryName(const std::filesystem::path& target, unsigned attempt) {
  static std::atomic<uint64_t> counter{0};
  uint64_t x = GetTickCount64() ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 32) ^
               ((counter.fetch_add(1) + attempt) * 0x9E3779B97F4A7C15ull);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  static constexpr wchar_t kChars[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  std::wstring suffix(10, L'x');
  for (wchar_t& c : suffix) {
    c = kChars[x % 36];
    x /= 36;
  }
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = L".";
  return (folder / (L".tamsu-" + suffix)).wstring();
}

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

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
    if (written == 0) {
      // Nothing taken and no error: it would loop for ever.
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

void AppendAnsiDecoded(std::string_view bytes, std::u16string& out) {
  if (GetACP() == CP_UTF8) {
    out += TextFromUtf8(bytes);
    return;
  }
  const LeadBytes& leads = AnsiLeadBytes();
  const auto* const b = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  // A double-byte code page never yields more code units than bytes.
  size_t w = out.size();
  out.resize(w + n);
  size_t i = 0;
  while (i < n) {
    const size_t ascii = ascii_runs::WidenAscii(b + i, n - i, out.data() + w);
    i += ascii;
    w += ascii;
    if (i == n) break;
    size_t runEnd = i;
    while (runEnd < n && b[runEnd] >= 0x80) runEnd += leads.lead[b[runEnd]] ? 2 : 1;
    if (runEnd > n) runEnd = n;
    // Runs are split well below INT_MAX bytes for the API.
    while (i < runEnd) {
      size_t piece = std::min<size_t>(runEnd - i, 1u << 28);
      if (i + piece < runEnd) {
        // Do not cut a two-byte character in half.
        size_t k = i;
        while (k + (leads.lead[b[k]] ? 2 : 1) <= i + piece) k += leads.lead[b[k]] ? 2 : 1;
        piece = k - i;
      }
      DecodeRun(bytes.data() + i, static_cast<int>(piece), leads, out, w);
      i += piece;
    }
  }
  out.resize(w);
}

void AppendAnsiEncoded(std::u16string_view text, std::string& out) {
  const UINT codePage = GetACP();
  if (codePage == CP_UTF8) {
    out += Utf8FromText(text);
    return;
  }
  // Code page 932 goes by the table every build shares: the system's own
  // writes "?" for characters (WAVE DASH, MINUS SIGN, ...) that the Linux
  // build writes as their look-alikes; one drawing, one answer.
  if (codePage == 932) {
    cp932::AppendEncoded(text, out);
    return;
  }
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    while (i < n && text[i] < 0x80) out.push_back(static_cast<char>(text[i++]));
    if (i == n) break;
    size_t runEnd = i;
    while (runEnd < n && text[runEnd] >= 0x80) ++runEnd;
    // Other code pages: the system converts, in pieces well below INT_MAX.
    while (i < runEnd) {
      size_t piece = std::min<size_t>(runEnd - i, 1u << 26);
      // Keep a surrogate pair together.
      if (i + piece < runEnd && text[i + piece - 1] >= 0xD800 && text[i + piece - 1] <= 0xDBFF)
        --piece;
      EncodeSegment(reinterpret_cast<const wchar_t*>(text.data() + i), static_cast<int>(piece),
                    out);
      i += piece;
    }
  }
}

void AppendAnsiEncodedFromUtf8(std::string_view text, std::string& out) {
  if (GetACP() == CP_UTF8) {
    out.append(text);
    return;
  }
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const size_t asciiEnd = i + ascii_runs::AsciiPrefix(text.data() + i, n - i);
    out.append(text.data() + i, asciiEnd - i);
    if (asciiEnd == n) break;
    // Every byte of a multi-byte sequence is non-ASCII: the run holds whole characters.
    size_t runEnd = asciiEnd;
    while (runEnd < n && static_cast<unsigned char>(text[runEnd]) >= 0x80) ++runEnd;
    AppendAnsiEncoded(TextFromUtf8(text.substr(asciiEnd, runEnd - asciiEnd)), out);
    i = runEnd;
  }
}

std::string AnsiCodePageName() { return "cp" + std::to_string(GetACP()); }

struct AtomicFileWriter::State {
  HANDLE file = INVALID_HANDLE_VALUE;
  bool replaces = true;    ///< a temporary is renamed over the target
  bool ownsHandle = true;  ///< false for the standard output
  std::wstring tempName;   ///< when replacing
  std::filesystem::path target;
  std::string failure;  ///< the first failure of a write
  /// Held while a temporary exists: an interrupted run leaves no temporary.
  std::optional<InterruptShield> shield;
};

namespace {

// Whether `path` names one of Windows' reserved devices (NUL, CON, PRN, AUX,
// COM1 to COM9, LPT1 to LPT9, CONIN$, CONOUT$), in any folder and with any
// extension or trailing blanks and colons (Windows before 11 takes "nul.txt"
// for the null device too), or is a device path such as \\.\COM1.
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

}  // namespace

AtomicFileWriter::AtomicFileWriter() = default;

AtomicFileWriter::~AtomicFileWriter() {
  if (!state_) return;
  if (state_->file != INVALID_HANDLE_VALUE && state_->ownsHandle) CloseHandle(state_->file);
  if (state_->replaces) DeleteFileW(state_->tempName.c_str());
}

bool AtomicFileWriter::Replaces() const { return state_ && state_->replaces; }

bool AtomicFileWriter::Open(const std::filesystem::path& path, std::string* error,
                            NonRegularTarget others) {
  if (state_) {
    SetError(error, "the file is already open");
    return false;
  }
  if (!ReplaceFailureForTesting().empty()) {
    SetError(error, ReplaceFailureForTesting());
    return false;
  }
  if (!path.has_filename()) {
    SetError(error, "not a file name: " + PathUtf8(path));
    return false;
  }
  if (IsReservedDeviceName(path) && others == NonRegularTarget::Refuse) {
    SetError(error, PathUtf8(path) + " is " + NameOfFileKind(FileKind::Device));
    return false;
  }
  if (IsReservedDeviceName(path)) {
    // A device, not a file to replace: the answer goes into it, as cmd's >
    // would (a temporary could never be renamed over it).
    HANDLE device = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (device == INVALID_HANDLE_VALUE) {
      SetError(error, "cannot open " + PathUtf8(path) + ": " + SystemMessage(GetLastError()));
      return false;
    }
    state_ = std::make_unique<State>();
    state_->file = device;
    state_->replaces = false;
    state_->target = path;
    return true;
  }
  const FileKind kind = KindOfFile(path);
  if (kind != FileKind::Missing && kind != FileKind::Regular) {
    SetError(error, PathUtf8(path) + " is " + NameOfFileKind(kind));
    return false;
  }
  if (kind == FileKind::Regular && IsReadOnlyFile(path)) {
    SetError(error, PathUtf8(path) + " is read-only");
    return false;
  }
  // From before the temporary exists until it is renamed or removed.
  auto state = std::make_unique<State>();
  state->shield.emplace();
  std::wstring tempName;
  HANDLE file = INVALID_HANDLE_VALUE;
  DWORD code = 0;
  for (unsigned attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    tempName = TemporaryName(path, attempt);
    file = CreateFileW(tempName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      code = GetLastError();
      if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) break;
    }
  }
  if (file == INVALID_HANDLE_VALUE) {
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = L".";
    SetError(error,
             "cannot create a temporary file in " + PathUtf8(folder) + ": " + SystemMessage(code));
    return false;
  }
  state->file = file;
  state->tempName = std::move(tempName);
  state->target = path;
  state_ = std::move(state);
  return true;
}

bool AtomicFileWriter::OpenStandardOutput(std::string* error) {
  if (state_) {
    SetError(error, "the file is already open");
    return false;
  }
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == INVALID_HANDLE_VALUE || out == nullptr) {
    SetError(error, "there is no standard output");
    return false;
  }
  state_ = std::make_unique<State>();
  state_->file = out;
  state_->replaces = false;
  state_->ownsHandle = false;
  state_->target = L"standard output";
  return true;
}

bool AtomicFileWriter::Write(std::string_view bytes) {
  if (!state_ || state_->file == INVALID_HANDLE_VALUE) return false;
  if (!state_->failure.empty()) return false;
  if (!WriteAll(state_->file, bytes)) {
    const std::string name =
        state_->replaces ? PathUtf8(state_->tempName) : PathUtf8(state_->target);
    state_->failure = "cannot write " + name + ": " + SystemMessage(GetLastError());
    return false;
  }
  return true;
}

bool AtomicFileWriter::Commit(std::string* error, const FileIdentity* unchangedSince) {
  if (!state_ || state_->file == INVALID_HANDLE_VALUE) {
    SetError(error, "the file is not open");
    return false;
  }
  State& s = *state_;
  std::string failure = std::move(s.failure);
  if (!s.replaces) {
    if (s.ownsHandle) CloseHandle(s.file);
    s.file = INVALID_HANDLE_VALUE;
    state_.reset();
    if (!failure.empty()) {
      SetError(error, std::move(failure));
      return false;
    }
    return true;
  }
  if (failure.empty() && !FlushFileBuffers(s.file)) {
    failure = "cannot flush " + PathUtf8(s.tempName) + ": " + SystemMessage(GetLastError());
  }
  CloseHandle(s.file);
  s.file = INVALID_HANDLE_VALUE;
  if (failure.empty() && unchangedSince != nullptr && unchangedSince->known &&
      !(IdentityOfFile(s.target) == *unchangedSince)) {
    failure = PathUtf8(s.target) + " was changed by another program while it was being converted";
  }
  if (failure.empty()) {
    // A virus scanner or indexer may hold the old file for a moment.
    bool moved = false;
    DWORD code = 0;
    for (int attempt = 0; attempt < 10 && !moved; ++attempt) {
      moved = MoveFileExW(s.tempName.c_str(), s.target.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
      if (!moved) {
        code = GetLastError();
        if (code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) break;
        Sleep(50);
      }
    }
    if (!moved) failure = "cannot replace " + PathUtf8(s.target) + ": " + SystemMessage(code);
  }
  if (!failure.empty()) {
    DeleteFileW(s.tempName.c_str());
    state_.reset();
    SetError(error, std::move(failure));
    return false;
  }
  state_.reset();
  return true;
}

void SetReplaceFileFailureForTesting(std::string reason) {
  ReplaceFailureForTesting() = std::move(reason);
}

namespace {

FilePlace PlaceFromIdentity(const FileIdentity& id, FileKind kind, int descriptor) {
  FilePlace place;
  place.known = true;
  place.exists = true;
  place.volume = id.volume;
  place.file = id.file;
  place.kind = kind;
  place.descriptor = descriptor;
  return place;
}

}  // namespace

FilePlace PlaceOfPath(const std::filesystem::path& path) {
  if (path.empty()) return {};
  if (IsReservedDeviceName(path)) {
    // NUL, CON, ...: written into, each opening on its own.
    FilePlace place;
    place.known = true;
    place.exists = true;
    place.kind = FileKind::Device;
    return place;
  }
  const FileIdentity id = IdentityOfFile(path);
  if (id.known) return PlaceFromIdentity(id, KindOfFile(path), -1);
  // Nothing there yet: the file would be made under its name in the folder.
  // The full path is the one Windows opens (trailing dots and blanks gone).
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  if (ec || !full.has_filename()) return {};
  const FileIdentity folder = IdentityOfFile(full.parent_path());
  if (!folder.known || KindOfFile(full.parent_path()) != FileKind::Folder) return {};
  FilePlace place;
  place.known = true;
  place.volume = folder.volume;
  place.file = folder.file;
  place.name = full.filename();
  place.ignoresCase = true;
  return place;
}

FilePlace PlaceOfStandardOutput() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == INVALID_HANDLE_VALUE || out == nullptr) return {};
  const DWORD type = GetFileType(out);
  if (type == FILE_TYPE_DISK) {
    const FileIdentity id = IdentityFromHandle(out);
    if (id.known) return PlaceFromIdentity(id, FileKind::Regular, 1);
  }
  FilePlace place;
  place.known = true;
  place.exists = true;
  place.kind = type == FILE_TYPE_PIPE ? FileKind::Fifo : FileKind::Device;
  place.descriptor = 1;
  return place;
}

bool NamesEqualIgnoringCase(const std::filesystem::path& a, const std::filesystem::path& b) {
  const std::wstring& wa = a.native();
  const std::wstring& wb = b.native();
  return CompareStringOrdinal(wa.c_str(), static_cast<int>(wa.size()), wb.c_str(),
                              static_cast<int>(wb.size()), TRUE) == CSTR_EQUAL;
}

bool SamePlace(const FilePlace& a, const FilePlace& b) {
  if (!a.known || !b.known || a.exists != b.exists) return false;
  // The standard output is one stream however it is reached; a pipe or a
  // device has no identity of its own to compare.
  if (a.descriptor >= 0 && a.descriptor == b.descriptor) return true;
  if (a.exists && (a.kind == FileKind::Device || b.kind == FileKind::Device)) return false;
  if (a.exists && (a.volume == 0 && a.file == 0)) return false;
  if (a.volume != b.volume || a.file != b.file) return false;
  return a.exists || NamesEqualIgnoringCase(a.name, b.name);
}

FileIdentity IdentityOfFile(const std::filesystem::path& path) {
  // No access asked: the file may be open in another program without sharing.
  HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  const FileIdentity id = IdentityFromHandle(file);
  CloseHandle(file);
  return id;
}

bool IsReadOnlyFile(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool FileExistsSafe(const std::filesystem::path& name) {
  if (name.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(name, ec);
}

bool DeleteFileSafe(const std::filesystem::path& name) {
  if (name.empty()) return false;
  return DeleteFileW(name.c_str()) != 0;
}

std::filesystem::path ProgramPath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::filesystem::path PathFromText(std::u16string_view text) {
  return std::filesystem::path(std::wstring(text.begin(), text.end()));
}

std::u16string TextFromPath(const std::filesystem::path& path) {
  const std::wstring& native = path.native();
  return std::u16string(native.begin(), native.end());
}

bool EscapePressed() {
  const EscapeProbe probe = escapeProbe.load(std::memory_order_relaxed);
  return probe != nullptr && probe();
}

void SetEscapeProbe(EscapeProbe probe) { escapeProbe.store(probe, std::memory_order_relaxed); }

SequentialFile::~SequentialFile() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool SequentialFile::Open(const std::filesystem::path& path, std::string* error) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    SetError(error, "cannot open " + PathUtf8(path) + ": " + SystemMessage(GetLastError()));
    return false;
  }
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    SetError(error, PathUtf8(path) + " is " + NameOfFileKind(FileKind::Device));
    return false;
  }
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = reinterpret_cast<std::intptr_t>(file);
  path_ = path;
  identity_ = IdentityFromHandle(file);
  bytesRead_ = 0;
  return true;
}

std::ptrdiff_t SequentialFile::Read(char* buffer, size_t size, std::string* error) {
  if (handle_ == -1) {
    SetError(error, "cannot read a file that is not open");
    return -1;
  }
  const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
  DWORD got = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(handle_), buffer, chunk, &got, nullptr)) {
    SetError(error, "cannot read " + PathUtf8(path_) + ": " + SystemMessage(GetLastError()));
    return -1;
  }
  return Counted(static_cast<std::ptrdiff_t>(got), error);
}

// Large pages need a privilege few users hold; the hint is not taken.
void AdviseLargeBlock(void*, size_t) {}

// Committed pages are backed on first touch, like the heap's; a block of its own
// goes back to the system as soon as it is freed.
void* AllocateLargeBlock(size_t bytes) {
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void FreeLargeBlock(void* block, size_t) {
  if (block != nullptr) VirtualFree(block, 0, MEM_RELEASE);
}

// ----- Holding back interruptions ----------------------------------------------

namespace {

std::atomic<int> shields{0};
std::atomic<bool> interruptHeld{false};

BOOL WINAPI HoldInterrupts(DWORD event) {
  if (shields.load() == 0) return FALSE;  // the default handler ends the program
  interruptHeld = true;
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

}  // namespace

InterruptShield::InterruptShield() : saved_{} {
  if (shields.fetch_add(1) == 0) SetConsoleCtrlHandler(HoldInterrupts, TRUE);
}

InterruptShield::~InterruptShield() {
  if (shields.fetch_sub(1) == 1) {
    SetConsoleCtrlHandler(HoldInterrupts, FALSE);
    if (interruptHeld) ExitProcess(0xC000013A);  // the exit code of a Ctrl+C ending
  }
}
