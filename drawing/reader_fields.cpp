// Splitting an exchange-file line into fields (read with Field, FieldFloat and
// FieldInt of ReaderSupport.h). The hot path of the reader: a line is scanned once, numbers are
// converted as they are scanned, and nothing is allocated per field.
#include <string>

#include "drawing/JwwGaibu.h"
#include "util/MyFunc.h"

// ---------------------------------------------------------------------------
// Splitting a line into fields

void TJGdata::SplitFields(std::u16string_view line) {
  // Blanks and tabs separate fields; a field begins only where the previous
  // one is not empty, so a trailing blank begins an empty last field. A line
  // holding anything that edits its text (a control character, which
  // vanishes, or a double quote or equals sign, which ends splitting) is
  // split by copying; any other line is split into views of itself.
  //
  // Most fields are numbers: a field that begins like one is converted as it
  // is scanned, and when the number fills the whole field its value is kept
  // for FieldFloat, so the digits are read once.
  const char16_t* const first = line.data();
  const char16_t* const end = first + line.size();
  const char16_t* p = first;
  const char16_t* fieldBegin = first;
  int i = 0;
  bool known = false;  // fieldValue_[i] holds the value of the field being scanned
  while (p < end) {
    const char16_t c = *p;
    if (p == fieldBegin && ((c >= u'0' && c <= u'9') || c == u'-' || c == u'.' || c == u'+')) {
      if (const char16_t* q = ScanQuickNumber(p, end, fieldValue_[i])) {
        // Everything a number is made of is a plain character of a field.
        known = q == end || *q == u' ' || *q == u'\t';
        p = q;
        if (p == end) break;
        continue;
      }
    }
    if (c > u'"' && c != u'=') {
      ++p;
      continue;
    }
    if (c == u' ' || c == u'\t') {
      if (p != fieldBegin) {
        fields_[i] = std::u16string_view(fieldBegin, static_cast<size_t>(p - fieldBegin));
        valueKnown_[i] = known;
        known = false;
        if (i + 1 == kMaxFields) {  // a 401st field would begin: drop the rest
          fieldCount_ = kMaxFields;
          return;
        }
        ++i;
      }
      fieldBegin = ++p;
    } else if (c == u'!') {
      ++p;
    } else {
      // The fields before this one split the same way when copied, values and all.
      SplitFieldsCopying(line, i);
      return;
    }
  }
  fields_[i] = std::u16string_view(fieldBegin, static_cast<size_t>(end - fieldBegin));
  valueKnown_[i] = known;
  fieldCount_ = i + 1;
}

void TJGdata::SplitFieldsCopying(std::u16string_view line, int keptValues) {
  if (fieldText_.size() < line.size()) fieldText_.resize(line.size());
  char16_t* const base = fieldText_.data();
  char16_t* out = base;
  char16_t* fieldBegin = base;
  const char16_t* p = line.data();
  const char16_t* const end = p + line.size();
  int i = 0;

  // While splitting: blanks and tabs separate fields, the first double quote
  // (dropped) or equals sign (kept) ends splitting, control characters vanish.
  while (p < end) {
    const char16_t c = *p++;
    if (c > u'"' && c != u'=') {
      *out++ = c;
    } else if (c == u' ' || c == u'\t') {
      if (out != fieldBegin) {
        fields_[i] = std::u16string_view(fieldBegin, static_cast<size_t>(out - fieldBegin));
        valueKnown_[i] = valueKnown_[i] && i < keptValues;
        if (i + 1 == kMaxFields) {  // a 401st field would begin: drop the rest
          fieldCount_ = kMaxFields;
          return;
        }
        ++i;
        fieldBegin = out;
      }
    } else if (c == u'"') {
      break;
    } else if (c == u'=') {
      *out++ = c;
      break;
    } else if (c == u'!') {
      *out++ = c;
    }  // any other control character is dropped
  }
  // After splitting has ended everything but control characters (tabs
  // included) belongs to the last field.
  while (p < end) {
    const char16_t c = *p++;
    if (c >= u' ') *out++ = c;
  }
  fields_[i] = std::u16string_view(fieldBegin, static_cast<size_t>(out - fieldBegin));
  valueKnown_[i] = valueKnown_[i] && i < keptValues;
  fieldCount_ = i + 1;
}
