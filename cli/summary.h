// What tamsu-convert says about a drawing: the --info counts, what the
// conversion would make, and what the answer leaves out or keeps as it was.
#pragma once

#include <string>

#include "app/Conversion.h"

class TJGdata;

/// Why a chosen solid is left as it is (ConversionResult::kept).
extern const char* const kKeptReason;

/// What the answer leaves out or keeps as it was, in one line; empty when
/// everything selected comes back converted or as it was sent.
std::string LeftOutNote(const TJGdata& jg, const ConversionChoices& choices);

/// The --info lines: the encoding read, then the count of each kind.
void PrintInfo(const TJGdata& jg);

/// The --info lines of what the conversion would make under `choices`.
void PrintNewSolids(const TJGdata& jg, const ConversionChoices& choices);
