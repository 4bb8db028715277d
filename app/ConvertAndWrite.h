// The program's one run from "convert" to "write", for tamsu-convert and the
// dialog alike: the fans and bands in the model, then the answer built
// straight into its target, with one status that says how it went.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "app/AnswerFile.h"
#include "app/Conversion.h"

class TJGdata;

/// Where the answer goes.
struct AnswerTarget {
  std::filesystem::path path;   ///< the file replaced (or device, FIFO) when not standardOutput
  bool standardOutput = false;  ///< the answer goes to the standard output
  /// The identity of the file that was read, when the answer replaces it:
  /// the answer is given up when the file has changed since.
  const FileIdentity* unchangedSince = nullptr;
};

/// How a run ended.
enum class RunCode {
  Done,              ///< the answer is written
  NothingToConvert,  ///< no solid of a chosen kind: nothing is written
  TooLarge,          ///< the new solids would not fit the entity indexes: nothing is written
  OutOfMemory,       ///< memory ran out while converting or building: nothing is written
  Interrupted,       ///< Escape was held while the answer was built: nothing is written
  Stopped,           ///< the caller's step before writing said no: nothing is written
  ReadOnly,          ///< the file at the path is read-only
  Changed,           ///< another program changed the file that was read meanwhile
  WriteFailed,       ///< the answer could not be written (see `fault`)
};

struct RunStatus {
  RunCode code = RunCode::Done;
  /// Why, in English, when not Done: the conversion's reason, or the
  /// file's (ending with "(NAME is unchanged)" when a file stood there).
  std::string detail;
  AnswerFault fault = AnswerFault::None;  ///< what the file found, for the write codes
  ConversionResult counts;                ///< the solids the answer holds
};

/// What the run tells as it goes. All may be empty.
struct RunSteps {
  StatusCallback status;      ///< the status texts (kStatusCircleSolids ...)
  ProgressCallback progress;  ///< how far the solid loops have come
  /// How far the answer's building has come: entries written of all.
  ProgressCallback answerProgress;
  /// Called once the model is converted and before the target is opened
  /// (tamsu-convert writes its picture there); false stops the run.
  std::function<bool()> beforeWriting;
};

/// Converts `jg` under `choices` and writes the answer to `target` as it is
/// built (ConvertSolidsInModel, BuildAnswer, AnswerFile). Whatever stood at
/// the target keeps its bytes unless the code is Done. The Escape key, as the
/// platform reads it (EscapePressed, which tests drive with SetEscapeProbe),
/// stops the building: jg.StopRequested is pointed at it for the run.
RunStatus ConvertAndWrite(TJGdata& jg, const ConversionChoices& choices, const AnswerTarget& target,
                          const RunSteps& steps = {});
