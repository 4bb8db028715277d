// The command line of tamsu-convert: its options, their parsing and the
// texts of --help and of usage errors.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/Conversion.h"

/// What the command line asks for.
struct CliOptions {
  std::filesystem::path file = "JWC_TEMP.TXT";  ///< the exchange file (the first of `files`)
  std::vector<std::filesystem::path> files;     ///< every exchange file given, in order
  /// Where the answer goes; empty: over the file; "-": stdout. With several
  /// files (`outputIsFolder`), the folder that receives each answer under its
  /// file's own name.
  std::filesystem::path output;
  bool outputIsFolder = false;  ///< `output` names an existing folder
  std::filesystem::path svg;    ///< the picture of the answer; empty: none; "-": stdout
  ConversionChoices choices;    ///< divisions and kinds
  bool info = false;            ///< print what `file` holds, convert nothing
  bool quiet = false;           ///< no progress line, no summary
  bool force = false;           ///< convert in place even a file that does not begin with "hq"
};

enum class ParseOutcome {
  kRun,         ///< go ahead with `CliOptions`
  kHelp,        ///< print HelpText() to stdout and succeed
  kVersion,     ///< print the version and succeed
  kUsageError,  ///< print the message and UsageLine() to stderr and fail with 2
};

/// Parses argv[1..argc-1], UTF-8 text (CommandLineArguments in console.h
/// gives them so on Windows) or, on POSIX, any bytes. Options may come before or after the
/// FILEs; "--" ends them, and after it "-" is a FILE like any other (before it, a usage
/// error); only -o - and --svg - mean the standard output. Several FILEs are converted one after
/// the other, in place or into the folder that -o names; --info and --svg take one FILE. A value
/// may be attached ("-n5",
/// "--divisions=5") or follow ("-n 5"). On kUsageError `error` says what is wrong.
ParseOutcome ParseOptions(int argc, const char* const* argv, CliOptions& options,
                          std::string& error);

/// "Usage: ..." and a pointer to --help, each line ending in a newline.
const char* UsageLine();

/// The full text of --help.
const char* HelpText();
