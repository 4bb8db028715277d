// tamsu-convert: the dialog's conversion as a command-line tool. Reads the
// exchange file exactly as the dialog does, converts with the chosen kinds
// and divisions, and writes the same answer the dialog would write.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/Conversion.h"
#include "app/ConvertAndWrite.h"
#include "app/svg.h"
#include "cli/console.h"
#include "cli/options.h"
#include "cli/plan.h"
#include "cli/progress.h"
#include "cli/summary.h"
#include "drawing/JwwGaibu.h"
#include "platform/atomic_file.h"
#include "platform/escape_key.h"
#include "platform/files.h"
#include "platform/text_codec.h"

#ifndef TAMSU_VERSION
#define TAMSU_VERSION "unknown"
#endif

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

std::string Quoted(const std::filesystem::path& path) {
  // Appended piece by piece: GCC 12 misreads "'" + text + "'" here (-Wrestrict).
  std::string quoted(1, '\'');
  quoted += MessagePath(path);
  quoted += '\'';
  return quoted;
}

// What is said about each file as it ends (its summary and notes), on the
// standard output or, when that carries what was asked for, on stderr. Each
// piece is flushed at once, so that a run stopped half-way has said which
// files it converted. It is only a report: when it cannot be written (a
// closed pipe, a full disk), the files are still as the exit status says.
class Report {
 public:
  explicit Report(std::FILE* stream) : stream_(stream) {}

  void Say(const std::string& text) {
    if (failure_ != 0) return;
    WriteMessage(stream_, text);
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) failure_ = errno != 0 ? errno : EIO;
  }

  /// Says on stderr, in one line, that the report could not be written,
  /// unless it went to a pipe whose reader has gone (`| head`: the reader
  /// has read what it wanted).
  void SayFailure() const {
    if (failure_ == 0 || failure_ == EPIPE) return;
    const std::error_code ec(failure_, std::generic_category());
    WriteMessage(stderr, "tamsu-convert: what was done could not be reported on " +
                             std::string(stream_ == stderr ? "stderr" : "standard output") + " (" +
                             ec.message() + "); the exit status says how the files went\n");
  }

  std::FILE* Stream() const { return stream_; }

 private:
  std::FILE* stream_;
  int failure_ = 0;
};

int Fail(ProgressLine& progress, const std::string& message) {
  progress.Stop();
  WriteMessage(stderr, "tamsu-convert: " + message + "\n");
  return kExitFailed;
}

// Ends a run whose printed text is what was asked for (--help, --version):
// it must have reached standard output (a full disk, a closed pipe), or the
// run has failed after all.
int Finish(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const std::error_code ec(errno, std::generic_category());
    std::fprintf(stderr, "tamsu-convert: cannot write to standard output: %s\n",
                 ec.message().c_str());
    return kExitFailed;
  }
  return status;
}

// Writes `bytes` to standard output after whatever stdio holds.
bool WriteStandardOutput(std::string_view bytes, std::string& error) {
  if (std::fflush(stdout) != 0) {
    error = "cannot write to standard output";
    return false;
  }
  AtomicFileWriter out;
  if (!out.OpenStandardOutput(&error)) return false;
  out.Write(bytes);
  return out.Commit(&error);
}

// Whether the file's first line (after a byte-order mark) is "hq", the line
// Jw_cad writes first: only such a file is an exchange file waiting for its
// answer. Blanks after it do not count. A file that cannot be opened (held by
// another program without sharing, no permission) or cannot be read is not
// one either, and `error` says why.
bool BeginsWithHq(const std::filesystem::path& path, std::string& error) {
  SequentialFile file;
  if (!file.Open(path, &error)) return false;
  std::string head(256, '\0');
  size_t got = 0;
  while (got < head.size()) {
    // A read that fails, or ends the file early, is that failure: not a
    // file of a few bytes that lacks the hq line.
    const std::ptrdiff_t n = file.Read(head.data() + got, head.size() - got, &error);
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  head.resize(got);
  LoadedText text;
  try {
    DecodeTextBytes(head, text);
  } catch (const ConverterUnavailable& e) {
    error = e.what();
    return false;
  }
  if (text.lines.empty() || (text.lines.size() == 1 && got == 256)) return false;
  std::u16string_view first = text.lines.front();
  while (!first.empty() && (first.back() == u' ' || first.back() == u'\t')) first.remove_suffix(1);
  return first == u"hq";
}

// Writes the file that was read, byte for byte, to `target` (replaced
// atomically) or to standard output: the answer when there is nothing to
// convert.
bool CopyUnchanged(const std::filesystem::path& from, const std::filesystem::path& target,
                   bool toStandardOutput, std::string& error) {
  SequentialFile in;
  if (!in.Open(from, &error)) return false;
  AtomicFileWriter out;
  if (toStandardOutput) {
    if (std::fflush(stdout) != 0) {
      error = "cannot write to standard output";
      return false;
    }
    if (!out.OpenStandardOutput(&error)) return false;
  } else if (!out.Open(target, &error)) {
    return false;
  }
  std::string buffer(size_t{1} << 20, '\0');
  for (;;) {
    const std::ptrdiff_t n = in.Read(buffer.data(), buffer.size(), &error);
    if (n < 0) return false;  // the writer removes its temporary
    if (n == 0) break;
    out.Write(std::string_view(buffer.data(), static_cast<size_t>(n)));
  }
  return out.Commit(&error);
}

bool SaveSvg(const TJGdata& jg, const RunPlan& plan, std::string& error) {
  if (plan.pictureOnStandardOutput) return WriteStandardOutput(DrawSvg(jg), error);
  return SaveSvgFile(jg, plan.picture, &error);
}

std::string PictureName(const RunPlan& plan) {
  return plan.pictureOnStandardOutput ? std::string("to standard output") : Quoted(plan.picture);
}

// Converts one exchange file as `job` says: over itself, into another file or
// to standard output. Returns kExitDone or kExitFailed, having said why; what
// was done is said in `report`.
int ConvertFile(const CliOptions& options, const RunPlan& plan, const FileJob& job,
                Report& report) {
  const std::filesystem::path& file = job.file;
  const bool hasPicture = plan.pictureOnStandardOutput || !plan.picture.empty();
  std::string error;
  // What is being done, on stderr, when it is a terminal and --quiet is not
  // given: reading, converting, building the answer, saving.
  ProgressLine progress(!options.quiet && StderrIsTerminal());
  TJGdata jg;
  // Converting in place replaces the file: only an exchange file that Jw_cad
  // wrote and that may be written is taken, unless --force says otherwise.
  // An -o that names FILE itself, however spelled, is converting in place.
  const bool inPlace = job.inPlace;
  if (inPlace && KindOfFile(file) == FileKind::Regular) {
    if (IsReadOnlyFile(file)) {
      return Fail(progress, Quoted(file) + " is read-only; it is unchanged");
    }
    std::string readError;
    if (!options.force && !BeginsWithHq(file, readError)) {
      if (!readError.empty()) {
        return Fail(progress, "cannot read " + Quoted(file) + ": " + readError);
      }
      return Fail(progress, Quoted(file) +
                                " does not begin with the line hq that Jw_cad writes first, so "
                                "it is not an exchange file waiting for an answer; it is "
                                "unchanged (--force converts it anyway)");
    }
  }

  progress.Set(ProgressLine::kReading);
  if (!jg.OpenTempFile(file, &error)) {
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) error = "it is a folder";
    return Fail(progress, "cannot read " + Quoted(file) + ": " + error);
  }
  jg.S_Init();

  if (options.info) {
    if (hasPicture) {
      progress.Set(ProgressLine::kDrawing);
      if (!SaveSvg(jg, plan, error)) {
        return Fail(progress, "cannot write the picture " + PictureName(plan) + ": " + error);
      }
    }
    progress.Stop();
    PrintInfo(jg);
    PrintNewSolids(jg, options.choices);
    // The text is what was asked for: all of it must go out.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      const std::error_code ec(errno, std::generic_category());
      return Fail(progress, "cannot write to standard output: " + ec.message());
    }
    return kExitDone;
  }

  // Nothing to convert: an answer would only delete the selection and draw
  // it again. The file stays as Jw_cad wrote it ("not run"); -o gets a copy.
  if (CountConvertible(jg, options.choices).Nothing()) {
    if (hasPicture) {
      progress.Set(ProgressLine::kDrawing);
      if (!SaveSvg(jg, plan, error)) {
        return Fail(progress, "cannot write the picture " + PictureName(plan) + ": " + error);
      }
    }
    // An -o that names FILE itself leaves it as it is, as in place.
    const bool copy = !inPlace;
    const std::string copyName = job.answerOnStandardOutput ? "-" : MessagePath(job.answer);
    if (copy) {
      progress.Set(ProgressLine::kSaving);
      if (!CopyUnchanged(file, job.answer, job.answerOnStandardOutput, error)) {
        return Fail(progress, "cannot write '" + copyName + "': " + error);
      }
    }
    progress.Stop();
    if (!options.quiet) {
      std::string said =
          MessagePath(file) +
          ": nothing to convert (no circle solid of a chosen kind and no "
          "ring solid to convert); " +
          (copy ? "written unchanged to " + copyName : std::string("it is unchanged")) + "\n";
      const std::string note = LeftOutNote(jg, options.choices);
      if (!note.empty()) said += "note: " + note + "\n";
      report.Say(said);
    }
    return kExitDone;
  }

  progress.Set(ProgressLine::kConverting, 0);
  AnswerTarget target;
  target.standardOutput = job.answerOnStandardOutput;
  target.path = job.answerOnStandardOutput ? "-" : job.answer;
  // The answer replaces the file that was read only while it is still that
  // file: another program (or another run) may have changed it meanwhile.
  if (inPlace) target.unchangedSince = &jg.LoadedIdentity();
  RunSteps steps;
  steps.progress = [&progress](int64_t done, int64_t total) {
    if (done >= total) {
      progress.Set(ProgressLine::kBuildingAnswer);
    } else {
      progress.Set(ProgressLine::kConverting, static_cast<int>(done * 100 / total));
    }
  };
  steps.answerProgress = [&progress](int64_t done, int64_t total) {
    progress.Set(ProgressLine::kBuildingAnswer,
                 static_cast<int>(std::min<int64_t>(99, done * 100 / std::max<int64_t>(1, total))));
  };
  // The picture first: when it fails, nothing has been changed yet.
  std::string pictureError;
  steps.beforeWriting = [&] {
    if (hasPicture) {
      progress.Set(ProgressLine::kDrawing);
      if (!SaveSvg(jg, plan, pictureError)) return false;
    }
    progress.Set(ProgressLine::kSaving);
    return true;
  };
  // Until a file is being replaced, Ctrl+C simply ends the program: nothing
  // has been written yet. The answer file holds it back while its temporary
  // exists, until the new file is complete and in place.
  const RunStatus run = ConvertAndWrite(jg, options.choices, target, steps);
  const ConversionResult& result = run.counts;
  switch (run.code) {
    case RunCode::Done:
    case RunCode::NothingToConvert:
      break;
    case RunCode::TooLarge:
    case RunCode::OutOfMemory:
    case RunCode::Interrupted:
      return Fail(progress, "cannot convert " + Quoted(file) + ": " + run.detail);
    case RunCode::Stopped:
      return Fail(progress, "cannot write the picture " + PictureName(plan) + ": " + pictureError);
    case RunCode::ReadOnly:
    case RunCode::Changed:
    case RunCode::WriteFailed:
      // The answer for the standard output is made whole before it goes out.
      if (target.standardOutput && run.fault == AnswerFault::Memory) {
        return Fail(progress, "not enough memory for the answer");
      }
      if (target.standardOutput && run.fault == AnswerFault::Encoding) {
        return Fail(progress, "cannot write the answer: " + run.detail);
      }
      return Fail(progress,
                  "cannot write the answer to " + Quoted(target.path) + ": " + run.detail);
  }
  progress.Stop();

  // With the answer on standard output, what is said about it goes to stderr
  // (the report's stream, chosen by the plan).
  if (!options.quiet) {
    std::string said = MessagePath(target.path) + ": " + std::to_string(result.triangles) +
                       " triangle solids, " + std::to_string(result.quadrilaterals) +
                       " quadrilateral solids\n";
    if (result.missedTolerance > 0) {
      said += "note: " + std::to_string(result.missedTolerance) + " solid" +
              (result.missedTolerance == 1 ? " got" : "s got") + " the most divisions (" +
              std::to_string(ClampDivisions(options.choices.divisions)) + ") and still stray" +
              (result.missedTolerance == 1 ? "s" : "") +
              " from the curve by more than the tolerance\n";
    }
    if (result.kept > 0) {
      said += "note: " + std::to_string(result.kept) +
              " solid(s) left as they are: " + kKeptReason + "\n";
    }
    const std::string note = LeftOutNote(jg, options.choices);
    if (!note.empty()) said += "note: " + note + "\n";
    report.Say(said);
  }
  return kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
  // Run from scripts and consoles, the conversion goes on whatever keys are
  // held: only the dialog takes Escape as Cancel.
  SetEscapeProbe(nullptr);
#ifdef SIGXFSZ
  // Past the file-size limit a write then fails (EFBIG) and the answer is given
  // up cleanly, instead of the program being killed half-way through the file.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
#ifdef SIGPIPE
  // A closed pipe makes a write fail (EPIPE) instead of killing the program:
  // `tamsu-convert a b c | head -n 1` still converts every file, and the exit
  // status says how they went. An answer, picture or --info text that cannot
  // all go out is a failure; the summary is not (see Report).
  std::signal(SIGPIPE, SIG_IGN);
#endif
  const std::vector<std::string> arguments = CommandLineArguments(argc, argv);
  std::vector<const char*> argumentPointers;
  for (const std::string& argument : arguments) argumentPointers.push_back(argument.c_str());
  CliOptions options;
  std::string error;
  switch (
      ParseOptions(static_cast<int>(arguments.size()), argumentPointers.data(), options, error)) {
    case ParseOutcome::kHelp:
      std::fputs(HelpText(), stdout);
      return Finish(kExitDone);
    case ParseOutcome::kVersion:
      std::puts("tamsu-convert " TAMSU_VERSION);
      return Finish(kExitDone);
    case ParseOutcome::kUsageError:
      WriteMessage(stderr, "tamsu-convert: " + error + "\n" + UsageLine());
      return kExitUsage;
    case ParseOutcome::kRun:
      break;
  }
  // Every answer and the picture are compared with every file of the run
  // before anything is read or written.
  RunPlan plan;
  if (std::string clash; !PlanRun(options, plan, clash)) {
    WriteMessage(stderr, "tamsu-convert: " + clash + "\n" + UsageLine());
    return kExitUsage;
  }

  // Each FILE on its own: a failure is reported and the others go on. The
  // exit status says what happened to the files, and only that.
  int status = kExitDone;
  Report report(plan.standardOutputTaken ? stderr : stdout);
  for (const FileJob& job : plan.jobs) {
    if (ConvertFile(options, plan, job, report) != kExitDone) status = kExitFailed;
  }
  report.SayFailure();
  return status;
}
