// The files of one run of tamsu-convert: which exchange files are read, where
// each answer and the picture go, and the clashes refused before anything is
// read or written (two answers into one file, an answer over another FILE,
// the picture over a FILE or an answer, one stream named twice).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cli/options.h"

/// One exchange file and where its answer goes.
struct FileJob {
  std::filesystem::path file;  ///< the exchange file read (a file named "-" included)
  /// Where the answer goes: `file` itself when in place; empty with --info,
  /// and with -o - (see `answerOnStandardOutput`).
  std::filesystem::path answer;
  bool answerOnStandardOutput = false;  ///< -o -
  /// The answer replaces `file`: no -o, or an -o that leads to `file` itself
  /// (however it is spelled or linked).
  bool inPlace = false;
};

/// Everything a run writes, decided before the first file is read.
struct RunPlan {
  std::vector<FileJob> jobs;  ///< one per FILE, in the order given
  /// Where the picture goes, empty without --svg; `pictureOnStandardOutput`
  /// for --svg -.
  std::filesystem::path picture;
  bool pictureOnStandardOutput = false;
  /// The standard output carries what was asked for (an answer, the picture
  /// or the --info text, named "-" or reached through /dev/stdout): what is
  /// said about the files then goes to stderr.
  bool standardOutputTaken = false;
};

/// Works out `plan` from the options. Returns false, with the reason in
/// `clash`, when two things the run writes would land in one file or one
/// stream, or an answer or the picture would land on a FILE other than its
/// own: a usage error, for which nothing may be written. Paths are compared
/// as the file system resolves them now (see SamePlace): links followed, and
/// names without case where the folder ignores it.
bool PlanRun(const CliOptions& options, RunPlan& plan, std::string& clash);
