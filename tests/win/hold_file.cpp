// hold_file.exe: stands in for another program (a virus scanner, a sync
// client) that holds a file open, so that the Wine tests can see what Tamsu
// does meanwhile.
//
//   hold_file SHARING FILE READY STOP
//
// Opens FILE for reading with SHARING (none, read-write or read-write-delete:
// what other programs may do with it meanwhile), creates the file READY once
// FILE is open, and holds FILE until the file STOP appears (at most five
// minutes). Exit status: 0 held and let go, 1 FILE could not be opened or
// READY not created, 2 bad usage, 3 STOP never appeared.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

struct Sharing {
  const wchar_t* name;
  DWORD mode;
};

constexpr Sharing kSharings[] = {
    {L"none", 0},
    {L"read-write", FILE_SHARE_READ | FILE_SHARE_WRITE},
    {L"read-write-delete", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
};

constexpr DWORD kPollMilliseconds = 20;
constexpr DWORD kLongestHoldMilliseconds = 5 * 60 * 1000;

bool Exists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const Sharing* sharing = nullptr;
  if (argc == 5) {
    for (const Sharing& s : kSharings) {
      if (std::wcscmp(argv[1], s.name) == 0) sharing = &s;
    }
  }
  if (sharing == nullptr) {
    std::fputs("usage: hold_file none|read-write|read-write-delete FILE READY STOP\n", stderr);
    return 2;
  }
  const wchar_t* const file = argv[2];
  const wchar_t* const ready = argv[3];
  const wchar_t* const stop = argv[4];

  HANDLE held = CreateFileW(file, GENERIC_READ, sharing->mode, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold_file: cannot open %ls: error %lu\n", file, GetLastError());
    return 1;
  }
  HANDLE signal =
      CreateFileW(ready, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (signal == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold_file: cannot create %ls: error %lu\n", ready, GetLastError());
    CloseHandle(held);
    return 1;
  }
  CloseHandle(signal);

  int status = 3;
  for (DWORD waited = 0; waited < kLongestHoldMilliseconds; waited += kPollMilliseconds) {
    if (Exists(stop)) {
      status = 0;
      break;
    }
    Sleep(kPollMilliseconds);
  }
  CloseHandle(held);
  if (status != 0) std::fprintf(stderr, "hold_file: %ls never appeared\n", stop);
  return status;
}
