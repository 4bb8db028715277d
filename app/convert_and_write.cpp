// ConvertAndWrite: convert, then build the answer into its file.
#include "app/ConvertAndWrite.h"
#include "drawing/JwwGaibu.h"
#include "platform/escape_key.h"

namespace {
RunCode CodeOfFault(AnswerFault fault) {
  switch (fault) {
    case AnswerFault::ReadOnly:
      return RunCode::ReadOnly;
    case AnswerFault::Changed:
      return RunCode::Changed;
    default:
      return RunCode::WriteFailed;
  }
}

RunStatus FileFailed(const AnswerFile& file, RunStatus& status) {
  status.code = CodeOfFault(file.Fault());
  status.fault = file.Fault();
  status.detail = file.Error();
  return status;
}
}  // namespace

RunStatus ConvertAndWrite(TJGdata& jg, const ConversionChoices& choices, const AnswerTarget& target,
                          const RunSteps& steps) {
  RunStatus status;
  if (CountConvertible(jg, choices).Nothing()) {
    status.code = RunCode::NothingToConvert;
    return status;
  }
  ConversionResult& result = status.counts;
  result = ConvertSolidsInModel(jg, choices, steps.status, steps.progress);
  if (!result.ok) {
    status.code = result.tooLarge ? RunCode::TooLarge : RunCode::OutOfMemory;
    status.detail = result.error;
    return status;
  }
  if (steps.beforeWriting && !steps.beforeWriting()) {
    status.code = RunCode::Stopped;
    return status;
  }

  // The answer goes to the file as it is made. Ctrl+C or a termination
  // request waits (the file holds it back) until the file is in place, so
  // that no temporary file is left beside it.
  jg.StopRequested = EscapePressed;
  jg.AnswerProgress = steps.answerProgress;
  struct Unhook {
    TJGdata& jg;
    ~Unhook() {
      jg.StopRequested = nullptr;
      jg.AnswerProgress = nullptr;
    }
  } unhook{jg};
  AnswerFile file(jg.MojiCode);
  const bool opened = target.standardOutput ? file.OpenStandardOutput()
                                            : file.Open(target.path, target.unchangedSince);
  if (!opened) return FileFailed(file, status);
  const bool written = WriteAnswer(jg, file, [&jg, &result, &steps] {
    if (!BuildAnswer(jg, result)) return false;
    if (steps.status) steps.status(kStatusWriting);
    return true;
  });
  if (!result.ok) {
    // Escape held while writing is the user's Cancel.
    status.code = result.interrupted ? RunCode::Interrupted : RunCode::OutOfMemory;
    status.detail = result.error;
    return status;
  }
  if (!written) return FileFailed(file, status);
  return status;
}
