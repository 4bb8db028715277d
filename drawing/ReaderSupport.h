// What the reader's files share: the fields of the line read, as text or as
// numbers; the storing protocol every entity follows (Append, which grows full
// arrays through Grow); the keywords of text lines and a prefix test. Private
// to the reader (drawing/reader*.cpp).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "drawing/JwwGaibu.h"
#include "util/MyFunc.h"

// Field k of the line read; called for every field of every line, so inline.
inline std::u16string_view TJGdata::Field(int k) const {
  if (k < 0 || k >= fieldCount_) return {};
  return fields_[k];
}

inline double TJGdata::FieldFloat(int k) const {
  if (k >= 0 && k < fieldCount_ && valueKnown_[k]) return fieldValue_[k];
  return TextToFloat(Field(k));
}

inline int32_t TJGdata::FieldInt(int k) const { return TextToInt(Field(k)); }

namespace reader {

/// True when `s` begins with `prefix`.
inline bool StartsWith(std::u16string_view s, std::u16string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

/// Keyword code of a text line ("ch" 0 ... "c2" 9) from the letter after
/// "c", or -1 when the two letters are no text keyword.
inline int32_t TextKeywordCode(char16_t second) {
  constexpr std::u16string_view kSecondLetters = u"hvsroptkz2";
  const size_t code = kSecondLetters.find(second);
  return code == std::u16string_view::npos ? -1 : static_cast<int32_t>(code);
}

/// Makes room for at least `need` records. The capacity at least doubles, so
/// that a file read piece by piece moves each record only a few times.
template <class Records>
void Grow(Records& records, size_t need) {
  if (need <= records.capacity()) return;
  Records grown;
  grown.reserve(std::max(need, records.capacity() * 2));
  grown.insert(grown.end(), std::make_move_iterator(records.begin()),
               std::make_move_iterator(records.end()));
  records.swap(grown);
}

/// Storing protocol shared by every entity: the order-list entry first (the
/// index is the kind's count before the append), then the record, stamped
/// with the attributes in force. Full arrays grow through Grow.
template <class Record>
Record& Append(TJGdata& model, Records<Record>& records, int32_t kind) {
  auto& entries = model.EntNo.Settled();
  if (entries.size() == entries.capacity()) Grow(entries, entries.size() + 1);
  if (records.size() == records.capacity()) Grow(records, records.size() + 1);
  model.SetEntNo(kind, static_cast<int32_t>(records.size()));
  Record& r = records.emplace_back();
  model.SetEntAttr(r.att);
  return r;
}

}  // namespace reader
