// What atomic writing does the same way on every platform.
#include "platform/atomic_file.h"

bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                           std::string* error, NonRegularTarget others) {
  AtomicFileWriter writer;
  if (!writer.Open(path, error, others)) return false;
  writer.Write(bytes);
  return writer.Commit(error);
}
