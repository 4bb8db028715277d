// What the file services do the same way on every platform: what stands at a
// path and its name in messages, whether a regular file is there, and the count
// of a sequential read that ends before the file's size at opening.
#include "platform/files.h"

#include <system_error>

#include "platform/paths.h"
#include "platform/text_codec.h"

FileKind KindOfFile(const std::filesystem::path& path) {
  if (path.empty()) return FileKind::Missing;
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  switch (status.type()) {
    case std::filesystem::file_type::regular:
      return FileKind::Regular;
    case std::filesystem::file_type::directory:
      return FileKind::Folder;
    case std::filesystem::file_type::fifo:
      return FileKind::Fifo;
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block:
      return FileKind::Device;
    case std::filesystem::file_type::socket:
      return FileKind::Socket;
    case std::filesystem::file_type::not_found:
      return FileKind::Missing;
    case std::filesystem::file_type::none:
      // status() could not look: the path may exist behind a folder we may not
      // enter; only a definite "not found" counts as missing.
      return ec == std::errc::no_such_file_or_directory ? FileKind::Missing : FileKind::Other;
    default:
      return FileKind::Other;
  }
}

const char* NameOfFileKind(FileKind kind) {
  switch (kind) {
    case FileKind::Folder:
      return "a folder";
    case FileKind::Fifo:
      return "a FIFO (named pipe), not a file";
    case FileKind::Device:
      return "a device, not a file";
    case FileKind::Socket:
      return "a socket, not a file";
    case FileKind::Missing:
      return "missing";
    case FileKind::Regular:
      return "a file";
    case FileKind::Other:
      break;
  }
  return "not a regular file";
}

bool FileExistsSafe(const std::filesystem::path& name) {
  if (name.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(name, ec);
}

std::ptrdiff_t SequentialFile::Counted(std::ptrdiff_t got, std::string* error) {
  if (got > 0) {
    bytesRead_ += static_cast<uint64_t>(got);
  } else if (got == 0 && bytesRead_ < identity_.size) {
    if (error != nullptr) {
      *error = "cannot read " + Utf8FromText(TextFromPath(path_)) + ": it ended after " +
               std::to_string(bytesRead_) + " of its " + std::to_string(identity_.size) + " bytes";
    }
    return -1;
  }
  return got;
}
