// tamsu-convert: the dialog's conversion as a command-line tool. Reads the
// exchange file exactly as the dialog does, converts with the chosen kinds
// and divisions, and writes the same answer the dialog would write.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/Conversion.h"
#include "app/svg.h"
#include "cli/console.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "drawing/JwwGaibu.h"
#include "platform/Platform.h"

#ifndef TAMSU_VERSION
#define TAMSU_VERSION "unknown"
#endif

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

std::string Quoted(const std::filesystem::path& path) { return "'" + MessagePath(path) + "'"; }

int Fail(ProgressLine& progress, const std::string& message) {
  progress.Stop();
  WriteMessage(stderr, "tamsu-convert: " + message + "\n");
  return kExitFailed;
}

std::string EncodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8:
      return "utf-8";
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
      return "utf-16";
    case TextEncoding::Ansi:
      break;
  }
  return AnsiCodePageName();
}

void PrintInfo(const TJGdata& jg) {
  const struct {
    const char* key;
    long long value;
  } kCounts[] = {
      {"entities", jg.EntN()},
      {"lines", jg.EntLineN()},
      {"circles", jg.EntCircN()},
      {"arcs", jg.EntArcN()},
      {"texts", jg.EntTextN()},
      {"points", jg.EntPntN()},
      {"marks", jg.EntMarkN()},
      {"dimensions", jg.EntDimN()},
      {"blocks", jg.EntBlkN()},
      {"two-point-solids", jg.EntSld2N()},
      {"triangle-solids", jg.EntSld3N()},
      {"quadrilateral-solids", jg.EntSld4N()},
      {"circle-solids", jg.EntSldCN()},
      {"se-solids", jg.EntSldEN()},
      {"so-ring-solids", jg.EntSldON()},
      {"sg-ring-solids", jg.EntSldGN()},
  };
  std::printf("encoding: %s\n", EncodingName(jg.LoadedEncoding()).c_str());
  for (const auto& count : kCounts) std::printf("%s: %lld\n", count.key, count.value);
}

bool SaveSvg(const TJGdata& jg, const std::filesystem::path& path, std::string& error) {
  InterruptShield shield;
  return SaveSvgFile(jg, path, &error);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGXFSZ
  // Past the file-size limit a write then fails (EFBIG) and the answer is given
  // up cleanly, instead of the program being killed half-way through the file.
  std::signal(SIGXFSZ, SIG_IGN);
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
      return kExitDone;
    case ParseOutcome::kVersion:
      std::puts("tamsu-convert " TAMSU_VERSION);
      return kExitDone;
    case ParseOutcome::kUsageError:
      WriteMessage(stderr, "tamsu-convert: " + error + "\n" + UsageLine());
      return kExitUsage;
    case ParseOutcome::kRun:
      break;
  }

  // Until a file is being replaced, Ctrl+C simply ends the program: nothing
  // has been written yet. Each replacement below holds it back until the new
  // file is complete and in place.
  ProgressLine progress(!options.quiet && StderrIsTerminal());
  TJGdata jg;
  // Only the dialog aborts on Escape: the poll never asks to stop. The
  // writer calls it every 100 entries, which makes it the progress tick of
  // the otherwise silent building of the answer.
  int64_t entriesWritten = 0;
  jg.EscapePoll = [&progress, &jg, &entriesWritten] {
    const int64_t entries = std::max<int64_t>(1, jg.EntN());
    progress.Set(ProgressLine::kBuildingAnswer,
                 static_cast<int>(std::min<int64_t>(99, entriesWritten * 100 / entries)));
    entriesWritten += 100;
    return false;
  };

  progress.Set(ProgressLine::kReading);
  if (!jg.OpenTempFile(options.file, &error)) {
    std::error_code ec;
    if (std::filesystem::is_directory(options.file, ec)) error = "it is a folder";
    return Fail(progress, "cannot read " + Quoted(options.file) + ": " + error);
  }
  jg.S_Init();

  if (options.info) {
    if (!options.svg.empty()) {
      progress.Set(ProgressLine::kDrawing);
      if (!SaveSvg(jg, options.svg, error)) {
        return Fail(progress, "cannot write the picture " + Quoted(options.svg) + ": " + error);
      }
    }
    progress.Stop();
    PrintInfo(jg);
    return kExitDone;
  }

  progress.Set(ProgressLine::kConverting, 0);
  const ConversionResult result =
      ConvertSolids(jg, options.choices, {}, [&progress](int64_t done, int64_t total) {
        if (done >= total) {
          progress.Set(ProgressLine::kBuildingAnswer);
        } else {
          progress.Set(ProgressLine::kConverting, static_cast<int>(done * 100 / total));
        }
      });
  if (!result.ok) {
    return Fail(progress, "cannot convert " + Quoted(options.file) + ": " + result.error);
  }

  // The picture first: when it fails, nothing has been changed yet.
  if (!options.svg.empty()) {
    progress.Set(ProgressLine::kDrawing);
    if (!SaveSvg(jg, options.svg, error)) {
      return Fail(progress, "cannot write the picture " + Quoted(options.svg) + ": " + error);
    }
  }

  const std::filesystem::path& target = options.output.empty() ? options.file : options.output;
  progress.Set(ProgressLine::kSaving);
  bool saved = false;
  {
    InterruptShield shield;
    saved = jg.SaveTempFile(target, &error);
  }
  if (!saved) return Fail(progress, "cannot write the answer to " + Quoted(target) + ": " + error);
  progress.Stop();

  if (!options.quiet) {
    WriteMessage(stdout, MessagePath(target) + ": " + std::to_string(result.triangles) +
                             " triangle solids, " + std::to_string(result.quadrilaterals) +
                             " quadrilateral solids\n");
  }
  return kExitDone;
}
