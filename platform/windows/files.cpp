// Files on Windows: identities from handles, places of paths and of the
// standard output, and reading a file from start to end.

#include "platform/files.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/windows/file_calls.h"

using platform_internal::IdentityFromHandle;
using platform_internal::IsReservedDeviceName;
using platform_internal::PathUtf8;
using platform_internal::SetError;
using platform_internal::SystemMessage;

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

// Returns a default place for an empty path. Reserved device names are tested first, before
// anything tries to open them. A file that exists is described by its own identity. A file not
// made yet is described by its folder's identity together with its name.
FilePlace PlaceOfPath(const std::filesystem::path& path) {
  if (path.empty()) return {};
  // A device place gets no volume or file number, so SamePlace can only match it through equal
  // descriptors.
  if (IsReservedDeviceName(path)) {
    // NUL, CON, ...: written into, each opening on its own.
    FilePlace place;
    place.known = true;
    place.exists = true;
    place.kind = FileKind::Device;
    return place;
  }
  const FileIdentity id = IdentityOfFile(path);
  // A file reached by path has no descriptor (-1), so it can match the standard output only
  // through equal volume and file numbers.
  if (id.known) return PlaceFromIdentity(id, KindOfFile(path), -1);
  // Nothing there yet: the file would be made under its name in the folder.
  // The full path is the one Windows opens (trailing dots and blanks gone).
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  // Either a failed `absolute` or a path with no final name (one ending in a separator) gives a
  // default place.
  if (ec || !full.has_filename()) return {};
  const FileIdentity folder = IdentityOfFile(full.parent_path());
  // The parent must exist and be a folder. A missing folder, or a file standing where the folder
  // should be, makes the place unknown.
  if (!folder.known || KindOfFile(full.parent_path()) != FileKind::Folder) return {};
  FilePlace place;
  place.known = true;
  place.volume = folder.volume;
  place.file = folder.file;
  // `exists` is left as built here. SamePlace then treats this as a place not made yet and
  // compares the names.
  place.name = full.filename();
  place.ignoresCase = true;
  return place;
}

FilePlace PlaceOfStandardOutput() {
  // A failed GetStdHandle gives INVALID_HANDLE_VALUE, and a process without a standard output
  // gives null. Both return a default place.
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == INVALID_HANDLE_VALUE || out == nullptr) return {};
  const DWORD type = GetFileType(out);
  // A disk file takes its identity, so that naming the same file by its path compares equal. A
  // disk handle whose identity cannot be read falls through to the device branch.
  if (type == FILE_TYPE_DISK) {
    const FileIdentity id = IdentityFromHandle(out);
    if (id.known) return PlaceFromIdentity(id, FileKind::Regular, 1);
  }
  FilePlace place;
  place.known = true;
  place.exists = true;
  // Console, character devices and unknown types all count as Device. Only pipes become Fifo.
  place.kind = type == FILE_TYPE_PIPE ? FileKind::Fifo : FileKind::Device;
  place.descriptor = 1;
  return place;
}

// Compares ordinally with the system's case folding and no locale, so "Answer.TXT" equals
// "answer.txt".
bool NamesEqualIgnoringCase(const std::filesystem::path& a, const std::filesystem::path& b) {
  const std::wstring& wa = a.native();
  const std::wstring& wb = b.native();
  return CompareStringOrdinal(wa.c_str(), static_cast<int>(wa.size()), wb.c_str(),
                              static_cast<int>(wb.size()), TRUE) == CSTR_EQUAL;
}

// Example: the standard output on a disk file (descriptor 1) against a path to that file
// (descriptor -1). The descriptors differ and neither side is a device, so the result rests on
// equal volume and file numbers.
bool SamePlace(const FilePlace& a, const FilePlace& b) {
  if (!a.known || !b.known || a.exists != b.exists) return false;
  // The standard output is one stream however it is reached; a pipe or a
  // device has no identity of its own to compare.
  if (a.descriptor >= 0 && a.descriptor == b.descriptor) return true;
  if (a.exists && (a.kind == FileKind::Device || b.kind == FileKind::Device)) return false;
  // Zero volume and zero file number mean no identity was read, so such places never match by
  // number.
  if (a.exists && (a.volume == 0 && a.file == 0)) return false;
  if (a.volume != b.volume || a.file != b.file) return false;
  // For places not made yet, equal folder numbers have already matched, so the names decide.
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
  // A missing path gives false. A folder also gives false, even when its read-only attribute is
  // set.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool DeleteFileSafe(const std::filesystem::path& name) {
  // An empty name is refused before the system call. Otherwise the result is whether DeleteFileW
  // succeeded.
  if (name.empty()) return false;
  return DeleteFileW(name.c_str()) != 0;
}

SequentialFile::~SequentialFile() {
  // `handle_` holds the HANDLE as an integer, with -1 meaning none. INVALID_HANDLE_VALUE has that
  // same value.
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool SequentialFile::Open(const std::filesystem::path& path, std::string* error) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  // The previous handle is closed only once the new file has opened as a disk file. A failed Open
  // leaves the earlier file and its state in place.
  if (file == INVALID_HANDLE_VALUE) {
    SetError(error, "cannot open " + PathUtf8(path) + ": " + SystemMessage(GetLastError()));
    return false;
  }
  // Consoles, NUL and pipes opened by name are refused as devices, and their handle is closed
  // first.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    SetError(error, PathUtf8(path) + " is " + NameOfFileKind(FileKind::Device));
    return false;
  }
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = reinterpret_cast<std::intptr_t>(file);
  path_ = path;
  // The identity comes from the open handle, so it names the file actually read even if the path
  // is later replaced. `bytesRead_` restarts at zero.
  identity_ = IdentityFromHandle(file);
  bytesRead_ = 0;
  return true;
}

std::ptrdiff_t SequentialFile::Read(char* buffer, size_t size, std::string* error) {
  if (handle_ == -1) {
    SetError(error, "cannot read a file that is not open");
    return -1;
  }
  // ReadFile takes a DWORD count, so each call asks for at most 1 << 30 bytes. A 3 GiB request
  // therefore reads at most 1 GiB, and callers loop.
  const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
  DWORD got = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(handle_), buffer, chunk, &got, nullptr)) {
    SetError(error, "cannot read " + PathUtf8(path_) + ": " + SystemMessage(GetLastError()));
    return -1;
  }
  // At end of file ReadFile succeeds with `got` at 0, and that count is passed on like any other.
  return Counted(static_cast<std::ptrdiff_t>(got), error);
}
