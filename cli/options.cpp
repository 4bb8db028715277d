// Hand-written option parsing for tamsu-convert.
#include "cli/options.h"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <system_error>

#include "cli/console.h"

namespace {

// A strict whole-number reading: digits only, nothing before or after.
std::optional<int> ParseDivisions(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  // from_chars for an int accepts a leading minus but not a plus, so "-5" is refused here by the
  // sign test rather than by the range test. "12x" leaves ptr short of end, and "99999999999" sets
  // ec to result_out_of_range. text.empty() is tested first, so front() is never read on an empty
  // view.
  if (text.empty() || result.ec != std::errc() || result.ptr != end || text.front() == '-' ||
      text.front() == '+') {
    return std::nullopt;
  }
  // Only a well-formed number reaches this test; "2" or "1000" then fails the
  // kMinDivisions..kMaxDivisions bounds. Either way ParseOptions gets nullopt and reports the same
  // usage error.
  if (value < kMinDivisions || value > kMaxDivisions) return std::nullopt;
  return value;
}

// A tolerance in paper millimetres: a plain decimal number ("0.05", ".05",
// "1e-2"), finite and above 0, nothing before or after it.
std::optional<double> ParseTolerance(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  // chars_format::general takes fixed and scientific forms ("0.05", ".05", "1e-2") but no hex and
  // no leading plus. Because the whole text must be consumed, "0.05mm" is refused.
  const auto result = std::from_chars(text.data(), end, value, std::chars_format::general);
  // "-0.05" and "0" parse but fail value > 0, and "nan" fails it too, since any comparison with
  // NaN is false. "inf" passes value > 0 and is caught by isfinite.
  if (text.empty() || result.ec != std::errc() || result.ptr != end || !(value > 0) ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// "full,sector,..." into the five boxes; false (and the culprit in `bad`)
// on an unknown or empty kind. The first list replaces the default of all
// five kinds; `adding` lists (a repeated -k) add to the kinds named before.
bool ParseKinds(std::string_view list, bool adding, ConversionChoices& choices, std::string& bad) {
  // Works on a copy, so a list that fails part-way leaves `choices` as it was: with "full,bogus",
  // full is set only in `picked`, then the function returns false.
  ConversionChoices picked = choices;
  // Only the first -k clears the five kinds; a later -k adds to them. For "-k full -k ring", the
  // first call clears all five and sets full, the second adds ring, and the result is full and
  // ring.
  if (!adding)
    picked.fullCircles = picked.sectors = picked.segments = picked.outsideCircles = picked.rings =
        false;
  while (true) {
    // With no comma left, find gives npos and substr(0, npos) takes the rest of the list as the
    // last kind.
    const size_t comma = list.find(',');
    // An empty piece, as in "full,,ring", "full," or an empty list, matches no kind. It falls to
    // the else branch with `bad` set to the empty string.
    const std::string_view kind = list.substr(0, comma);
    if (kind == "full") {
      picked.fullCircles = true;
    } else if (kind == "sector") {
      picked.sectors = true;
    } else if (kind == "segment") {
      picked.segments = true;
    } else if (kind == "outside") {
      picked.outsideCircles = true;
    } else if (kind == "ring") {
      picked.rings = true;
    } else {
      bad = std::string(kind);
      return false;
    }
    if (comma == std::string_view::npos) break;
    // Drops the kind just read and its comma, so the next pass reads the following kind.
    list.remove_prefix(comma + 1);
  }
  choices = picked;
  return true;
}

// Matches `arg` against an option that takes a value, in all four spellings:
// "-n 5", "-n5", "--divisions=5", "--divisions 5". Returns false when `arg`
// is not this option; sets `missing` when the value is absent.
bool TakeValue(std::string_view arg, std::string_view shortName, std::string_view longName,
               int argc, const char* const* argv, int& i, std::string_view& value, bool& missing) {
  missing = false;
  std::string_view attached;
  bool hasAttached = false;
  // --svg has no short spelling and passes an empty shortName. Without the emptiness test,
  // substr(0, 0) would equal "" and every argument would be taken as this option.
  if (!shortName.empty() && arg.substr(0, shortName.size()) == shortName) {
    // A short name matches as a prefix, so "-n5" gives "5" and "-o-" gives "-". "-nfoo" also
    // matches here and gives "foo", which the value's own parser then refuses.
    attached = arg.substr(shortName.size());
    hasAttached = !attached.empty();
  } else if (arg.substr(0, longName.size()) == longName &&
             (arg.size() == longName.size() || arg[longName.size()] == '=')) {
    // "--divisions=" counts as attached with an empty value. ParseDivisions refuses it, and -o and
    // --svg catch it with their value.empty() test.
    hasAttached = arg.size() > longName.size();
    if (hasAttached) attached = arg.substr(longName.size() + 1);
  } else {
    return false;
  }
  if (hasAttached) {
    value = attached;
  } else if (i + 1 < argc) {
    // The next argument is taken whatever it looks like: "-o -" works, and "-n -q" hands "-q" to
    // ParseDivisions, which refuses it. Advancing i makes the caller's loop skip the value.
    value = argv[++i];
  } else {
    // Reached only when a value-taking option is the last argument.
    missing = true;
  }
  return true;
}

// A path from an argument's UTF-8 bytes: taken as they are on POSIX, turned
// into the UTF-16 path on Windows.
std::filesystem::path PathFromArgument(std::string_view argument) {
  // Building the path from char8_t text makes std::filesystem read the bytes as UTF-8 whatever the
  // current locale is.
  return std::filesystem::path(std::u8string(argument.begin(), argument.end()));
}

}  // namespace

ParseOutcome ParseOptions(int argc, const char* const* argv, CliOptions& options,
                          std::string& error) {
  bool haveOutput = false;
  // Tells the first -k, which replaces the default kinds, from later ones, which add to them.
  bool haveKinds = false;
  // Lets the tolerance default below tell an explicit -n from the default divisions.
  bool haveDivisions = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // An empty argument becomes a FILE. A lone "-" before "--" is not empty and starts with '-',
    // so it goes through option matching and ends as "unknown option '-'".
    if (optionsEnded || arg.empty() || arg.front() != '-') {
      options.files.push_back(PathFromArgument(arg));
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Arguments are read left to right, so "--help --bogus" prints help, while "--bogus --help" is
    // a usage error.
    if (arg == "-h" || arg == "--help") return ParseOutcome::kHelp;
    if (arg == "--version") return ParseOutcome::kVersion;
    if (arg == "-q" || arg == "--quiet") {
      options.quiet = true;
      continue;
    }
    if (arg == "--info") {
      options.info = true;
      continue;
    }
    if (arg == "--force") {
      options.force = true;
      continue;
    }

    std::string_view value;
    bool missing = false;
    if (TakeValue(arg, "-n", "--divisions", argc, argv, i, value, missing)) {
      if (missing) {
        error = "option '" + std::string(arg) + "' needs a number of divisions";
        return ParseOutcome::kUsageError;
      }
      const std::optional<int> divisions = ParseDivisions(value);
      if (!divisions) {
        error = "the number of divisions must be a whole number from 3 to 999, not '" +
                std::string(value) + "'";
        return ParseOutcome::kUsageError;
      }
      // A repeated -n or -t simply overwrites the earlier value; the last one given wins.
      options.choices.divisions = *divisions;
      haveDivisions = true;
    } else if (TakeValue(arg, "-t", "--tolerance", argc, argv, i, value, missing)) {
      if (missing) {
        error = "option '" + std::string(arg) + "' needs a tolerance in millimetres on paper";
        return ParseOutcome::kUsageError;
      }
      const std::optional<double> tolerance = ParseTolerance(value);
      if (!tolerance) {
        error =
            "the tolerance must be a number of millimetres on paper above 0, such as 0.05, "
            "not '" +
            std::string(value) + "'";
        return ParseOutcome::kUsageError;
      }
      // -t switches to choosing divisions by tolerance. The divisions value is kept, and below it
      // becomes the upper limit.
      options.choices.byTolerance = true;
      options.choices.tolerance = *tolerance;
    } else if (TakeValue(arg, "-k", "--kinds", argc, argv, i, value, missing)) {
      std::string bad;
      if (missing) {
        error = "option '" + std::string(arg) + "' needs a list of kinds";
        return ParseOutcome::kUsageError;
      }
      if (!ParseKinds(value, haveKinds, options.choices, bad)) {
        error = "unknown kind '" + bad +
                "' (the kinds are full, sector, segment, outside and ring, separated by commas)";
        return ParseOutcome::kUsageError;
      }
      haveKinds = true;
    } else if (TakeValue(arg, "-o", "--output", argc, argv, i, value, missing)) {
      // Refuses "-o ''" and "--output=" as well as a missing value, so an empty path never reaches
      // `output`.
      if (missing || value.empty()) {
        error = "option '" + std::string(arg) + "' needs a path";
        return ParseOutcome::kUsageError;
      }
      options.output = PathFromArgument(value);
      haveOutput = true;
    } else if (TakeValue(arg, "", "--svg", argc, argv, i, value, missing)) {
      if (missing || value.empty()) {
        error = "option '" + std::string(arg) + "' needs a path";
        return ParseOutcome::kUsageError;
      }
      // There is no flag for --svg: a later --svg replaces an earlier one, and an empty `svg`
      // means no picture.
      options.svg = PathFromArgument(value);
    } else {
      error = "unknown option '" + std::string(arg) + "'";
      return ParseOutcome::kUsageError;
    }
  }
  // By tolerance, -n is the most divisions a solid may get; without it, 999.
  if (options.choices.byTolerance && !haveDivisions) options.choices.divisions = kMaxDivisions;
  // Given no FILE, the run uses the default already in options.file, so `files` is never empty
  // after this.
  if (options.files.empty()) options.files.push_back(options.file);
  options.file = options.files.front();
  std::error_code ec;
  // The error_code overload of is_directory gives false instead of throwing, so a missing or
  // unreadable path is not a folder. "-" is excluded, so a folder named "-" in the current folder
  // never turns standard output into a folder.
  options.outputIsFolder =
      haveOutput && options.output != "-" && std::filesystem::is_directory(options.output, ec);
  if (options.files.size() > 1) {
    if (options.info || !options.svg.empty()) {
      error = std::string(options.info ? "--info" : "--svg") + " takes one FILE, not " +
              std::to_string(options.files.size());
      return ParseOutcome::kUsageError;
    }
    // With several FILEs, a single output file would receive every answer. Only a folder, which
    // takes each answer under its FILE's own name, is accepted.
    if (haveOutput && !options.outputIsFolder) {
      error = "with several FILEs, -o must name a folder for their answers, not '" +
              MessagePath(options.output) + "'";
      return ParseOutcome::kUsageError;
    }
    // Two FILEs whose answers would meet, or an answer over another FILE,
    // are refused by PlanRun, which compares the files as the system finds them.
  }
  // Refused even with one FILE, since --info writes no answer.
  if (options.info && haveOutput) {
    error = "--info only reads FILE; it cannot be combined with --output";
    return ParseOutcome::kUsageError;
  }
  // This compares only the spelling "-"; PlanRun later catches the same clash when it is spelled
  // as a path to the standard output.
  if (options.svg == "-" && (options.output == "-" || options.info)) {
    error = options.info ? "--info prints to standard output; --svg - cannot go there too"
                         : "the answer and the picture cannot both go to standard output";
    return ParseOutcome::kUsageError;
  }
  return ParseOutcome::kRun;
}

const char* UsageLine() {
  return "Usage: tamsu-convert [options] [FILE...]\n"
         "Try 'tamsu-convert --help' for more information.\n";
}

const char* HelpText() {
  return "Usage: tamsu-convert [options] [FILE...]\n"
         "Turns the circle solids of a Jw_cad exchange file into fans of triangle solids\n"
         "and its ring solids into bands of quadrilateral solids.\n"
         "\n"
         "  FILE                 the exchange file, default JWC_TEMP.TXT in the current folder;\n"
         "                       it is replaced by the answer: the same bytes the dialog writes\n"
         "                       for the same choices; several FILEs are converted one\n"
         "                       after the other; after --, a FILE named - is a file\n"
         "  -n, --divisions N    3..999, default 24; anything else is a usage error; with\n"
         "                       -t, the most divisions a solid may get (default 999)\n"
         "  -t, --tolerance MM   give each solid the fewest divisions (3 or more) that keep\n"
         "                       every point of its outline within MM millimetres of the\n"
         "                       true curve on paper, through the scale of its layer group\n"
         "                       (hs; none when the file has bz); MM above 0, e.g. 0.05\n"
         "  -k, --kinds LIST     comma-separated, at least one of: full, sector, segment,\n"
         "                       outside, ring; default all five; repeated, the lists add up\n"
         "  -o, --output PATH    write the answer to PATH (- for standard output) and leave\n"
         "                       FILE as it is; when PATH is a folder, the answer goes into\n"
         "                       it under FILE's name (with several FILEs, PATH must be one)\n"
         "  --force              convert FILE in place even when it does not begin with the\n"
         "                       line hq that Jw_cad writes first\n"
         "  --info               print what FILE holds and, kind by kind, the new solids\n"
         "                       the conversion would make with the options given\n"
         "                       (converts and writes nothing)\n"
         "  --svg PATH           also draw the answer as an SVG picture (- for standard\n"
         "                       output; with --info: FILE as it is)\n"
         "  -q, --quiet          no progress line and no summary\n"
         "  -h, --help           print this help\n"
         "  --version            print the version\n"
         "\n"
         "The summary gives the triangle and quadrilateral solids made and, with -t, how\n"
         "many solids got the most divisions and still miss the tolerance.\n"
         "\n"
         "No file of a run is written over another: every answer and the picture are\n"
         "compared, before anything is written, with every FILE and every other answer\n"
         "as the system finds them (links followed, names without case where the folder\n"
         "ignores case, - and /dev/stdout one stream); a clash is bad usage.\n"
         "\n"
         "FILE is only replaced when it is a regular, writable file that still holds what\n"
         "was read; whenever the answer cannot be written, FILE is left as it was. When it\n"
         "holds no circle solid of a chosen kind and no ring solid to convert, there is\n"
         "nothing to do: FILE is left as it was (Jw_cad then changes nothing), and -o\n"
         "writes it unchanged.\n"
         "\n"
         "Each FILE's summary is written as soon as it is done. The exit status says what\n"
         "happened to the files, and only that: 0 every FILE converted (or, with nothing\n"
         "to convert, left as it was); 1 a FILE missing, unreadable, read-only or not an\n"
         "exchange file, or its answer could not be written (that FILE is unchanged), or\n"
         "what was asked for on standard output (-o -, --svg -, --info) could not all be\n"
         "written; 2 bad usage (nothing is written). A summary that cannot be written\n"
         "(a full disk; a pipe closed early, as by | head, which is not even mentioned)\n"
         "changes nothing of it.\n";
}
