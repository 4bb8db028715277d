// Where the answer goes as the model builds it. The model's buffer holds whole
// lines in UTF-8, each ending in CR LF; it hands them on to a sink, which
// encodes them as the answer is written (UTF-8 with a byte-order mark, or the
// ANSI code page) and puts the bytes wherever it puts them: memory here, a
// file (app/AnswerFile.h) elsewhere.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/ascii_runs.h"
#include "platform/text_codec.h"

class AnswerSink {
 public:
  virtual ~AnswerSink() = default;
  /// Takes the next whole lines of the answer, in UTF-8. What is thrown here
  /// (std::bad_alloc, ConverterUnavailable) reaches the builder.
  virtual void Write(std::string_view lines) = 0;
};

/// Encodes the answer's UTF-8 lines as the file takes them: the byte-order
/// mark before the first bytes of a UTF-8 answer, else the ANSI code page,
/// converted at most `pieceBytes` UTF-8 bytes at a time through one reused
/// buffer (never cut inside a character).
class AnswerEncoder {
 public:
  static constexpr size_t kPieceBytes = size_t{1} << 20;
  explicit AnswerEncoder(bool utf8) : utf8_(utf8) {}

  /// Calls `out(bytes)` with the encoded bytes of `lines`, piece by piece;
  /// stops and returns false as soon as `out` does.
  template <typename Out>
  bool Encode(std::string_view lines, Out&& out) {
    if (utf8_) {
      if (!started_) {
        started_ = true;
        if (!out(kUtf8ByteOrderMark)) return false;
      }
      return lines.empty() || out(lines);
    }
    started_ = true;
    size_t start = 0;
    while (start < lines.size()) {
      size_t end = std::min(lines.size(), start + kPieceBytes);
      // Cut before an ASCII byte, never inside a character.
      while (end < lines.size() && static_cast<unsigned char>(lines[end]) >= 0x80) ++end;
      const std::string_view slice = lines.substr(start, end - start);
      // Most pieces of an answer hold no text, and ASCII reads the same in
      // the code page: written as they stand, without a copy.
      if (ascii_runs::AsciiPrefix(slice.data(), slice.size()) == slice.size()) {
        if (!out(slice)) return false;
      } else {
        piece_.clear();
        AppendAnsiEncodedFromUtf8(slice, piece_);
        if (!out(std::string_view(piece_))) return false;
      }
      start = end;
    }
    return true;
  }

 private:
  bool utf8_;
  bool started_ = false;  ///< bytes have gone out (the mark among them)
  std::string piece_;     ///< a piece in the code page, reused
};

/// The answer's bytes in memory: for the standard output, tests and tools.
class MemoryAnswer final : public AnswerSink {
 public:
  explicit MemoryAnswer(bool utf8) : encoder_(utf8) {}
  void Write(std::string_view lines) override {
    encoder_.Encode(lines, [this](std::string_view bytes) {
      bytes_.append(bytes);
      return true;
    });
  }
  /// Room for `n` bytes: no character takes more bytes in the code page than
  /// in UTF-8.
  void Reserve(size_t n) { bytes_.reserve(n + 3); }
  std::string& Bytes() { return bytes_; }

 private:
  AnswerEncoder encoder_;
  std::string bytes_;
};
