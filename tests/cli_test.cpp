// Tests of tamsu-convert, run as a program: exit codes, messages, what it
// writes and what it leaves alone, --info, --svg, and its files when it is
// killed or interrupted half-way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/tool_test_support.h"

namespace {

namespace fs = std::filesystem;
using tool_test::Contains;
using tool_test::ExecArguments;
using tool_test::Outcome;
using tool_test::ReadBytes;
using tool_test::TempDir;
using tool_test::ToolPath;
using tool_test::WaitForExit;
using tool_test::WriteBytes;

const fs::path kGolden = fs::path(TAMSU_SOURCE_DIR) / "tests" / "data" / "golden";
const fs::path kFixtures = TAMSU_FIXTURES_DIR;

// Starts the program in `cwd` with stdout and stderr going to files in
// `logs`, with `env` added to its environment; returns its process id.
pid_t Start(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& logs,
            std::vector<std::string> env = {}) {
  const std::string tool = ToolPath().string();
  const std::string outPath = (logs / "stdout").string(), errPath = (logs / "stderr").string();
  std::vector<char*> argv = ExecArguments(tool, args);
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(120);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    // As a terminal's program starts, whatever the test runner ignores.
    for (const int interrupt : {SIGINT, SIGTERM, SIGHUP}) signal(interrupt, SIG_DFL);
    for (std::string& variable : env) putenv(variable.data());
    execv(argv[0], argv.data());
    _exit(121);
  }
  return pid;
}

Outcome Finish(pid_t pid, const fs::path& logs) {
  Outcome run = WaitForExit(pid);
  run.out = ReadBytes(logs / "stdout");
  run.err = ReadBytes(logs / "stderr");
  return run;
}

Outcome RunTool(const std::vector<std::string>& args, const fs::path& cwd) {
  TempDir logs;
  return Finish(Start(args, cwd, logs.path()), logs.path());
}

int CountLinesStarting(const std::string& text, const std::string& start) {
  int n = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    if (text.compare(pos, start.size(), start) == 0) ++n;
    pos = text.find('\n', pos);
    if (pos == std::string::npos) break;
    ++pos;
  }
  return n;
}

// "sl" lines with three corners (6 numbers) and with four (8 numbers).
std::pair<int, int> SolidLines(const std::string& answer) {
  int triangles = 0, quadrilaterals = 0;
  size_t pos = 0;
  while (pos < answer.size()) {
    const size_t end = answer.find("\r\n", pos);
    const std::string line = answer.substr(pos, end - pos);
    if (line.rfind("sl ", 0) == 0) {
      const long blanks = std::count(line.begin(), line.end(), ' ');
      triangles += blanks == 6;
      quadrilaterals += blanks == 8;
    }
    if (end == std::string::npos) break;
    pos = end + 2;
  }
  return {triangles, quadrilaterals};
}

TEST(Cli, ProgramIsBuilt) {
  ASSERT_TRUE(fs::exists(ToolPath())) << ToolPath() << " is missing: build tamsu-convert first";
}

TEST(Cli, GoldenAnswersReplaceTheFile) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* summary;
  };
  const Case kCases[] = {
      {"full-circle-and-ring", {"-n", "3"}, "3 triangle solids, 3 quadrilateral solids"},
      {"segment-utf8", {"-n", "4", "-k", "segment,ring"}, "4 triangle solids"},
      // Nothing to convert: the file is left as Jw_cad wrote it.
      {"nothing-chosen", {"--kinds=full"}, "drawing.txt: nothing to convert"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::copy_file(kGolden / (std::string(c.name) + ".in.txt"), dir / "drawing.txt");
    std::vector<std::string> args = c.args;
    args.push_back("drawing.txt");
    const Outcome run = RunTool(args, dir.path());
    EXPECT_EQ(0, run.exitCode) << run.err;
    EXPECT_EQ("", run.err) << "no progress line when stderr is no terminal";
    EXPECT_TRUE(Contains(run.out, c.summary)) << run.out;
    const bool nothing = std::string(c.name) == "nothing-chosen";
    EXPECT_EQ(ReadBytes(kGolden / (std::string(c.name) + (nothing ? ".in.txt" : ".out.txt"))),
              ReadBytes(dir / "drawing.txt"));
    EXPECT_EQ(std::vector<std::string>{"drawing.txt"}, dir.Names()) << "no file left behind";
  }
}

// Several FILEs in one run: each gets the answer a run of its own gives, in
// place or in the folder -o names; one that fails does not stop the others.
TEST(Cli, SeveralFilesEachGetTheAnswerOfTheirOwnRun) {
  const char* const kNames[] = {"full-circle-and-ring", "segment-utf8", "nothing-chosen"};
  const std::vector<std::string> choices = {"-n", "5", "-k", "full,segment,ring"};
  TempDir dir;
  fs::create_directories(dir / "alone");
  fs::create_directories(dir / "answers");
  std::vector<std::string> inPlace = choices, intoFolder = choices;
  intoFolder.insert(intoFolder.end(), {"-o", "answers"});
  for (const char* name : kNames) {
    const std::string file = std::string(name) + ".txt";
    fs::copy_file(kGolden / (std::string(name) + ".in.txt"), dir / file);
    std::vector<std::string> alone = choices;
    alone.insert(alone.end(), {"-q", "-o", "alone/" + file, file});
    ASSERT_EQ(0, RunTool(alone, dir.path()).exitCode) << name;
    inPlace.push_back(file);
    intoFolder.push_back(file);
  }
  const Outcome folderRun = RunTool(intoFolder, dir.path());
  EXPECT_EQ(0, folderRun.exitCode) << folderRun.err;
  const Outcome inPlaceRun = RunTool(inPlace, dir.path());
  EXPECT_EQ(0, inPlaceRun.exitCode) << inPlaceRun.err;
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    const std::string file = std::string(name) + ".txt";
    const std::string expected = ReadBytes(dir / "alone" / file);
    // nothing-chosen holds no full circle, segment or ring solid: nothing to
    // convert, so its answer is the file unchanged.
    const bool nothing = std::string(name) == "nothing-chosen";
    EXPECT_EQ(nothing, ReadBytes(kGolden / (std::string(name) + ".in.txt")) == expected);
    EXPECT_EQ(expected, ReadBytes(dir / "answers" / file));
    EXPECT_EQ(expected, ReadBytes(dir / file));
    // One summary line for each file, naming where its answer went.
    const std::string summary = nothing ? file + ": nothing to convert" : "answers/" + file + ": ";
    EXPECT_TRUE(Contains(folderRun.out, summary)) << folderRun.out;
    EXPECT_TRUE(Contains(inPlaceRun.out, file + ": ")) << inPlaceRun.out;
  }

  // A missing file among them: named, exit 1, and the others answered.
  const std::string input = ReadBytes(kGolden / "full-circle-and-ring.in.txt");
  WriteBytes(dir / "first.txt", input);
  WriteBytes(dir / "last.txt", input);
  const Outcome run = RunTool({"-n", "5", "first.txt", "missing.txt", "last.txt"}, dir.path());
  EXPECT_EQ(1, run.exitCode);
  EXPECT_TRUE(Contains(run.err, "'missing.txt'")) << run.err;
  EXPECT_EQ(ReadBytes(dir / "alone" / "full-circle-and-ring.txt"), ReadBytes(dir / "first.txt"));
  EXPECT_EQ(ReadBytes(dir / "alone" / "full-circle-and-ring.txt"), ReadBytes(dir / "last.txt"));
}

TEST(Cli, DefaultFileIsJwcTempInTheCurrentFolder) {
  TempDir dir;
  fs::copy_file(kGolden / "full-circle-and-ring.in.txt", dir / "JWC_TEMP.TXT");
  const Outcome run = RunTool({"-n", "3", "-q"}, dir.path());
  EXPECT_EQ(0, run.exitCode) << run.err;
  EXPECT_EQ("", run.out) << "--quiet prints no summary";
  EXPECT_EQ(ReadBytes(kGolden / "full-circle-and-ring.out.txt"), ReadBytes(dir / "JWC_TEMP.TXT"));
}

TEST(Cli, SpellingsOfOptionsAgree) {
  struct Case {
    std::vector<std::string> args;
    int triangles, quadrilaterals;
  };
  // The input holds one full circle solid and one "so" ring solid.
  const Case kCases[] = {
      {{"-n", "5", "FILE"}, 5, 5},
      {{"-n5", "FILE"}, 5, 5},
      {{"--divisions=5", "FILE"}, 5, 5},
      {{"FILE", "--divisions", "5"}, 5, 5},
      {{"FILE"}, 24, 24},
      {{"-n", "999", "-k", "full", "FILE"}, 999, 0},
      {{"-kring", "-n", "3", "FILE"}, 0, 3},
      {{"--kinds=sector,segment,outside", "FILE"}, 0, 0},
      {{"--kinds", "full,full,ring", "-n", "3", "--", "FILE"}, 3, 3},
      // Repeated, the lists add up.
      {{"-k", "full", "-k", "ring", "-n", "3", "FILE"}, 3, 3},
      {{"-kring", "--kinds=sector", "-n", "3", "FILE"}, 0, 3},
      {{"--kinds", "segment", "-k", "full", "-n", "4", "FILE"}, 4, 0},
      // By tolerance, at 1:1 (no "hs" line): the circle of radius 10 over a
      // turn needs ceil(2 pi / (2 acos(1 - 0.05 / 10))) = 32 divisions; the
      // ring of radii 5 and 2 over half a turn 12 for its outer curve, 8 for
      // its inner one.
      {{"-t", "0.05", "FILE"}, 32, 12},
      {{"-t0.05", "FILE"}, 32, 12},
      {{"--tolerance=.05", "FILE"}, 32, 12},
      {{"FILE", "--tolerance", "5e-2"}, 32, 12},
      // With -n, the most.
      {{"-t", "0.05", "-n", "20", "FILE"}, 20, 12},
      {{"-n", "20", "-t", "0.05", "FILE"}, 20, 12},
      {{"-t", "1", "FILE"}, 7, 3},
      {{"-t", "1", "-k", "ring", "FILE"}, 0, 3},
  };
  for (const Case& c : kCases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    TempDir dir;
    fs::copy_file(kGolden / "full-circle-and-ring.in.txt", dir / "FILE");
    const Outcome run = RunTool(c.args, dir.path());
    ASSERT_EQ(0, run.exitCode) << run.err;
    const std::string answer = ReadBytes(dir / "FILE");
    if (c.triangles + c.quadrilaterals == 0) {  // nothing to convert: left as it was
      EXPECT_EQ(ReadBytes(kGolden / "full-circle-and-ring.in.txt"), answer);
      continue;
    }
    EXPECT_EQ(0u, answer.rfind("hd\r\n", 0));
    EXPECT_EQ(std::make_pair(c.triangles, c.quadrilaterals), SolidLines(answer));
    // What is not converted is written back.
    EXPECT_EQ(c.triangles == 0 ? 1 : 0, CountLinesStarting(answer, "sc "));
    EXPECT_EQ(c.quadrilaterals == 0 ? 1 : 0, CountLinesStarting(answer, "so "));
  }
}

// The shape codes ending the "sc" lines that the answer writes back, in order.
std::vector<std::string> CircleSolidCodes(const std::string& answer) {
  std::vector<std::string> codes;
  size_t pos = 0;
  while (pos < answer.size()) {
    const size_t end = answer.find("\r\n", pos);
    const std::string line = answer.substr(pos, end - pos);
    if (line.rfind("sc ", 0) == 0) codes.push_back(line.substr(line.rfind(' ') + 1));
    if (end == std::string::npos) break;
    pos = end + 2;
  }
  return codes;
}

// The last point (the apex) of each triangle solid ("sl" and six numbers)
// of the answer, in order.
std::vector<std::pair<double, double>> TriangleApexes(const std::string& answer) {
  std::vector<std::pair<double, double>> apexes;
  size_t pos = 0;
  while (pos < answer.size()) {
    const size_t end = answer.find("\r\n", pos);
    std::istringstream line(answer.substr(pos, end - pos));
    std::string keyword;
    double v[7];
    int n = 0;
    if (line >> keyword && keyword == "sl") {
      while (n < 7 && line >> v[n]) ++n;
      if (n == 6) apexes.emplace_back(v[4], v[5]);
    }
    if (end == std::string::npos) break;
    pos = end + 2;
  }
  return apexes;
}

TEST(Cli, EachKindAloneConvertsItsSolidsOnly) {
  // One circle solid of each shape code, one ring solid and a line.
  const std::string input =
      "hq\r\n"
      "lg0\r\nly0\r\nlc2\r\nlt1\r\n#\r\n"
      " 0 0 100 0\r\n"
      "sc 0 0 10 1 0 0 6.28318530717959 100\r\n"
      "sc 50 0 10 1 0 0 1.5707963267949 0\r\n"
      "sc 100 0 10 1 0 0 3.14159265358979 5\r\n"
      "sc 150 0 10 1 0 0 1.5707963267949 -1\r\n"
      "so 0 100 10 1 0 0 6.28318530717959 5\r\n";
  struct Case {
    const char* kind;
    int triangles, quadrilaterals;
    std::vector<std::string> codesLeft;  // circle solids written back unchanged
    std::pair<double, double> apex;      // of every triangle: the chosen solid's own
    int left;                            // solids left as they are, as the note counts them
  };
  // Three divisions: each converted solid makes three solids, and the counts
  // differ in every row, so the summary cannot name them the wrong way round.
  // The apexes: the centres of the full circle and of the sector, the centre
  // of the half circle's chord, the tangent corner of the quarter outside.
  const Case kCases[] = {
      {"full", 3, 0, {"0", "5", "-1"}, {0, 0}, 4},
      {"sector", 3, 0, {"100", "5", "-1"}, {50, 0}, 4},
      {"segment", 3, 0, {"100", "0", "-1"}, {100, 0}, 4},
      {"outside", 3, 0, {"100", "0", "5"}, {160, 10}, 4},
      {"ring", 0, 3, {"100", "0", "5", "-1"}, {0, 0}, 4},
      {"outside,ring", 3, 3, {"100", "0", "5"}, {160, 10}, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.kind);
    TempDir dir;
    WriteBytes(dir / "FILE", input);
    const Outcome run = RunTool({"-n", "3", "-k", c.kind, "FILE"}, dir.path());
    ASSERT_EQ(0, run.exitCode) << run.err;
    const std::string answer = ReadBytes(dir / "FILE");
    EXPECT_EQ(std::make_pair(c.triangles, c.quadrilaterals), SolidLines(answer));
    EXPECT_EQ(c.codesLeft, CircleSolidCodes(answer));
    EXPECT_EQ(c.quadrilaterals == 0 ? 1 : 0, CountLinesStarting(answer, "so "));
    const auto apexes = TriangleApexes(answer);
    EXPECT_EQ(static_cast<size_t>(c.triangles), apexes.size());
    for (const auto& [x, y] : apexes) {
      EXPECT_NEAR(c.apex.first, x, 1e-9);
      EXPECT_NEAR(c.apex.second, y, 1e-9);
    }
    const std::string summary = "FILE: " + std::to_string(c.triangles) + " triangle solids, " +
                                std::to_string(c.quadrilaterals) + " quadrilateral solids\n";
    EXPECT_TRUE(Contains(run.out, summary)) << run.out;
    const std::string note = "note: " + std::to_string(c.left) +
                             " solid(s) of kinds not chosen with -k left as they are\n";
    EXPECT_TRUE(Contains(run.out, note)) << run.out;
  }
}

TEST(Cli, NothingToConvertLeavesTheFileAsJwcadWroteIt) {
  // No circle solid of a chosen kind and no ring solid: an answer would only
  // delete the selection and draw it again. Jw_cad reads its own file, still
  // beginning with hq, as "not run".
  const std::string input = ReadBytes(kGolden / "nothing-chosen.in.txt");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* answerFile;  // where a copy of the input must appear; "" none
    bool onStandardOutput;   // the copy goes to standard output
    const char* says;        // on stdout, or on stderr when stdout holds the copy
  };
  const Case kCases[] = {
      {"in place", {"-k", "full", "FILE"}, "", false, "FILE: nothing to convert"},
      {"-o",
       {"-k", "full", "-o", "answer.txt", "FILE"},
       "answer.txt",
       false,
       "written unchanged to answer.txt"},
      {"-o -", {"-k", "full", "-o", "-", "FILE"}, "", true, "FILE: nothing to convert"},
      {"with a picture",
       {"-k", "full", "--svg", "picture.svg", "FILE"},
       "",
       false,
       "it is unchanged"},
      {"-o the input itself", {"-k", "full", "-o", "FILE", "FILE"}, "", false, "it is unchanged"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir / "FILE", input);
    const Outcome run = RunTool(c.args, dir.path());
    EXPECT_EQ(0, run.exitCode) << run.err;
    EXPECT_EQ(input, ReadBytes(dir / "FILE"));
    if (*c.answerFile != '\0') {
      EXPECT_EQ(input, ReadBytes(dir / c.answerFile));
    }
    if (c.onStandardOutput) {
      EXPECT_EQ(input, run.out);
      EXPECT_TRUE(Contains(run.err, c.says)) << run.err;
    } else {
      EXPECT_EQ("", run.err);
      EXPECT_TRUE(Contains(run.out, c.says)) << run.out;
      EXPECT_TRUE(Contains(run.out, "note: ")) << "what was left, and why: " << run.out;
    }
    std::vector<std::string> names = {"FILE"};
    if (*c.answerFile != '\0') names.push_back(c.answerFile);
    if (Contains(c.name, "picture")) names.push_back("picture.svg");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, dir.Names()) << "no temporary left, nothing else written";
  }
}

TEST(Cli, NoteCountsEachReasonASolidIsLeft) {
  // A full circle solid is converted; a sector and a ring are of kinds not
  // chosen, one circle solid has a shape code of no kind, one solid is "se".
  const std::string input =
      "hq\r\n"
      "sc 0 0 10 1 0 0 6.28318530717959 100\r\n"
      "sc 30 0 10 1 0 0 1 0\r\n"
      "so 60 0 10 1 0 0 3 5\r\n"
      "sc 90 0 10 1 0 0 3 7\r\n"
      "se 120 0 10 1 0 0 3 100\r\n";
  TempDir dir;
  WriteBytes(dir / "FILE", input);
  const Outcome run = RunTool({"-n", "3", "-k", "full", "FILE"}, dir.path());
  ASSERT_EQ(0, run.exitCode) << run.err;
  EXPECT_EQ(
      "FILE: 3 triangle solids, 0 quadrilateral solids\n"
      "note: 2 solid(s) of kinds not chosen with -k left as they are; 1 circle solid(s) left as "
      "they are: their shape code is none of 100 (full), 0 (sector), 5 (segment) and -1 "
      "(outside); 1 se solid(s) left as they are (they are never converted)\n",
      run.out);
}

TEST(Cli, UsageErrorsWriteNothing) {
  const std::vector<std::vector<std::string>> kCases = {
      {"-n", "2", "FILE"},
      {"-n", "1000", "FILE"},
      {"-n", "abc", "FILE"},
      {"-n", "5x", "FILE"},
      {"-n", "+5", "FILE"},
      {"-n", " 5", "FILE"},
      {"--divisions=", "FILE"},
      {"FILE", "-n"},
      {"-k", "", "FILE"},
      {"-k", "circle", "FILE"},
      {"-k", "full,,ring", "FILE"},
      {"-k", "full,", "FILE"},
      {"--kinds=FULL", "FILE"},
      {"FILE", "--kinds"},
      {"-t", "0", "FILE"},
      {"-t", "-0.05", "FILE"},
      {"-t", "abc", "FILE"},
      {"-t", "0.05mm", "FILE"},
      {"-t", "nan", "FILE"},
      {"-t", "inf", "FILE"},
      {"-t", "1e-400", "FILE"},
      {"--tolerance=", "FILE"},
      {"FILE", "-t"},
      {"--bogus", "FILE"},
      {"-x", "FILE"},
      {"-", "FILE"},
      {"FILE", "OTHER", "-o", "out.txt"},
      {"FILE", "OTHER", "-o", "-"},
      {"FILE", "FILE"},
      {"FILE", "./FILE"},
      {"--info", "FILE", "OTHER"},
      {"--svg", "out.svg", "FILE", "OTHER"},
      {"-o", "sub", "FILE", "sub/FILE"},
      {"FILE", "-o"},
      {"FILE", "--svg"},
      {"FILE", "--output="},
      {"--info", "-o", "out.txt", "FILE"},
      {"-o", "-", "--svg", "-", "FILE"},
      // The picture over FILE or over the answer, however the file is named:
      // "link" is a symbolic link to FILE, "hard" a second name of it.
      {"--svg", "FILE", "FILE"},
      {"--svg", "./FILE", "FILE"},
      {"--svg", "link", "FILE"},
      {"--svg", "hard", "FILE"},
      {"--info", "--svg", "FILE", "FILE"},
      {"-o", "out.txt", "--svg", "link", "FILE"},
      {"-o", "OTHER", "--svg", "../" + std::string("*") + "/OTHER", "FILE"},
      {"-o", "same.txt", "--svg", "./same.txt", "FILE"},
  };
  const std::string input = ReadBytes(kGolden / "full-circle-and-ring.in.txt");
  for (std::vector<std::string> args : kCases) {
    TempDir dir;
    // "*" stands for the name of the scratch folder.
    for (std::string& a : args) {
      if (const size_t star = a.find('*'); star != std::string::npos) {
        a.replace(star, 1, dir.path().filename().string());
      }
    }
    std::string joined;
    for (const std::string& a : args) joined += "[" + a + "] ";
    SCOPED_TRACE(joined);
    WriteBytes(dir / "FILE", input);
    WriteBytes(dir / "OTHER", input);
    fs::create_symlink("FILE", dir / "link");
    fs::create_hard_link(dir / "FILE", dir / "hard");
    fs::create_directories(dir / "sub");
    WriteBytes(dir / "sub" / "FILE", input);
    const Outcome run = RunTool(args, dir.path());
    EXPECT_EQ(2, run.exitCode) << run.err;
    EXPECT_TRUE(Contains(run.err, "tamsu-convert: ")) << run.err;
    EXPECT_TRUE(Contains(run.err, "Usage: tamsu-convert [options] [FILE...]")) << run.err;
    EXPECT_EQ("", run.out);
    EXPECT_EQ(input, ReadBytes(dir / "FILE"));
    EXPECT_EQ(input, ReadBytes(dir / "OTHER"));
    EXPECT_EQ(input, ReadBytes(dir / "sub" / "FILE"));
    EXPECT_EQ((std::vector<std::string>{"FILE", "OTHER", "hard", "link", "sub"}), dir.Names());
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
  }
}

TEST(Cli, HelpAndVersion) {
  TempDir dir;
  for (const char* help : {"--help", "-h"}) {
    const Outcome run = RunTool({help}, dir.path());
    EXPECT_EQ(0, run.exitCode);
    EXPECT_EQ(0u, run.out.find("Usage: tamsu-convert [options] [FILE...]\n"));
    for (const char* option : {"--divisions", "--tolerance", "--kinds", "--output", "--info",
                               "--svg", "--quiet", "--version", "3..999"}) {
      EXPECT_TRUE(Contains(run.out, option)) << option;
    }
    EXPECT_EQ("", run.err);
  }
  const Outcome version = RunTool({"--version"}, dir.path());
  EXPECT_EQ(0, version.exitCode);
  EXPECT_EQ(0u, version.out.find("tamsu-convert "));
  ASSERT_GT(version.out.size(), 15u);
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(version.out[14]))) << version.out;
  EXPECT_EQ('\n', version.out.back());
  EXPECT_TRUE(dir.Names().empty());
}

TEST(Cli, OutputOptionLeavesTheFileAlone) {
  TempDir dir;
  const std::string input = ReadBytes(kGolden / "segment-utf8.in.txt");
  WriteBytes(dir / "JWC_TEMP.TXT", input);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-n", "4", "-k", "segment,ring", "-o", "answer.txt"},
        std::vector<std::string>{"-n4", "-ksegment,ring", "--output=answer.txt"}}) {
    fs::remove(dir / "answer.txt");
    const Outcome run = RunTool(args, dir.path());
    EXPECT_EQ(0, run.exitCode) << run.err;
    EXPECT_EQ(input, ReadBytes(dir / "JWC_TEMP.TXT"));
    EXPECT_EQ(ReadBytes(kGolden / "segment-utf8.out.txt"), ReadBytes(dir / "answer.txt"));
    EXPECT_TRUE(Contains(run.out, "answer.txt")) << run.out;
  }
}

TEST(Cli, FailuresExitOneNamingTheFile) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* named;  // the file the message must name
  };
  const Case kCases[] = {
      {"no JWC_TEMP.TXT here", {}, "JWC_TEMP.TXT"},
      {"missing FILE", {"absent.txt"}, "absent.txt"},
      {"FILE is a folder", {"folder"}, "folder"},
      {"--info of a missing FILE", {"--info", "absent.txt"}, "absent.txt"},
      {"answer to a missing folder", {"-o", "no/such/answer.txt", "FILE"}, "no/such/answer.txt"},
      {"picture to a missing folder",
       {"--svg", "no/such/picture.svg", "FILE"},
       "no/such/picture.svg"},
  };
  const std::string input = ReadBytes(kGolden / "full-circle-and-ring.in.txt");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir / "FILE", input);
    fs::create_directory(dir / "folder");
    const Outcome run = RunTool(c.args, dir.path());
    EXPECT_EQ(1, run.exitCode);
    EXPECT_TRUE(Contains(run.err, c.named)) << run.err;
    EXPECT_EQ(0u, run.err.find("tamsu-convert: ")) << run.err;
    EXPECT_FALSE(Contains(run.err, "Usage:")) << "not a usage error";
    EXPECT_EQ(input, ReadBytes(dir / "FILE"));
    EXPECT_EQ((std::vector<std::string>{"FILE", "folder"}), dir.Names());
  }
}

// Runs the program with its standard output on `stdoutFd` (and stderr to a
// file): for full disks, closed pipes and answers on standard output.
Outcome RunWithStdout(const std::vector<std::string>& args, const fs::path& cwd, int stdoutFd,
                      int stderrFd = -1) {
  TempDir logs;
  const std::string tool = ToolPath().string();
  const std::string errPath = (logs / "stderr").string();
  std::vector<char*> argv = ExecArguments(tool, args);
  const pid_t pid = fork();
  if (pid == 0) {
    const int err = stderrFd >= 0 ? stderrFd : open(errPath.c_str(), O_WRONLY | O_CREAT, 0600);
    if (err < 0 || chdir(cwd.c_str()) != 0) _exit(120);
    dup2(stdoutFd, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    signal(SIGPIPE, SIG_DFL);
    execv(argv[0], argv.data());
    _exit(121);
  }
  Outcome run = WaitForExit(pid);
  run.err = ReadBytes(logs / "stderr");
  return run;
}

TEST(Cli, ConvertsInPlaceOnlyAnExchangeFileThatMayBeWritten) {
  const std::string sample = ReadBytes(kGolden / "full-circle-and-ring.in.txt");
  ASSERT_EQ("hq\r\n", sample.substr(0, 4));
  const std::string body = sample.substr(4);
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> args;
    bool converted;    // else refused with exit 1 and the file untouched
    const char* says;  // part of the message when refused
  };
  const Case kCases[] = {
      {"a text file",
       ReadBytes(fs::path(TAMSU_SOURCE_DIR) / "README.md"),
       {},
       false,
       "does not begin with the line hq"},
      {"an empty file", "", {}, false, "--force converts it anyway"},
      {"a program",
       std::string("\x7F"
                   "ELF\x02\x01\x01\0\0\0",
                   10) +
           body,
       {},
       false,
       "hq"},
      {"an answer already", "hd\r\n" + body, {}, false, "not an exchange file"},
      {"hq not alone", "hqx\r\n" + body, {}, false, "hq"},
      {"the exchange file", sample, {}, true, ""},
      {"hq with blanks after it", "hq  \r\n" + body, {}, true, ""},
      {"hq after the UTF-8 mark", "\xEF\xBB\xBF" + sample, {}, true, ""},
      {"hq in UTF-16",
       std::string("\xFF\xFEh\0q\0\r\0\n\0s\0c\0 \0"
                   "0\0 \0"
                   "0\0 \0"
                   "1\0 \0"
                   "1\0 \0"
                   "0\0 \0"
                   "0\0 \0"
                   "3\0 \0"
                   "0\0\r\0\n\0",
                   50),
       {},
       true,
       ""},
      {"a text file, forced",
       ReadBytes(fs::path(TAMSU_SOURCE_DIR) / "README.md") + "\r\nsc 0 0 1 1 0 0 3 100\r\n",
       {"--force"},
       true,
       ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir / "FILE", c.bytes);
    std::vector<std::string> args = c.args;
    args.push_back("FILE");
    const Outcome run = RunTool(args, dir.path());
    EXPECT_EQ(c.converted ? 0 : 1, run.exitCode) << run.err;
    EXPECT_TRUE(Contains(run.err, c.says)) << run.err;
    const std::string now = ReadBytes(dir / "FILE");
    if (c.converted) {
      EXPECT_TRUE(Contains(now, "hd\r\n")) << now.substr(0, 20);
    } else {
      EXPECT_EQ(c.bytes, now);
      EXPECT_TRUE(Contains(run.err, "'FILE'")) << run.err;
    }
    EXPECT_EQ(std::vector<std::string>{"FILE"}, dir.Names());

    // An -o that names FILE, however spelled, converts in place: the same
    // guard.
    fs::create_symlink("FILE", dir / "link");
    for (const char* output : {"FILE", "./FILE", "link"}) {
      SCOPED_TRACE(output);
      WriteBytes(dir / "FILE", c.bytes);
      std::vector<std::string> withOutput = c.args;
      for (const char* a : {"-o", output, "FILE"}) withOutput.push_back(a);
      const Outcome overFile = RunTool(withOutput, dir.path());
      EXPECT_EQ(c.converted ? 0 : 1, overFile.exitCode) << overFile.err;
      EXPECT_TRUE(Contains(overFile.err, c.says)) << overFile.err;
      if (!c.converted) {
        EXPECT_EQ(c.bytes, ReadBytes(dir / "FILE"));
      }
      EXPECT_TRUE(fs::is_symlink(dir / "link"));
    }
    fs::remove(dir / "link");

    // Reading it is always allowed, and so is writing the answer elsewhere.
    WriteBytes(dir / "FILE", c.bytes);
    EXPECT_EQ(0, RunTool({"--info", "FILE"}, dir.path()).exitCode);
    EXPECT_EQ(0, RunTool({"-o", "answer.txt", "FILE"}, dir.path()).exitCode);
    EXPECT_EQ(c.bytes, ReadBytes(dir / "FILE"));
  }
}

TEST(Cli, ReadOnlyFileIsLeftAlone) {
  TempDir dir;
  const std::string input = ReadBytes(kGolden / "full-circle-and-ring.in.txt");
  WriteBytes(dir / "FILE", input);
  fs::permissions(dir / "FILE",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // In place, also when -o names FILE itself.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"FILE"}, std::vector<std::string>{"-o", "./FILE", "FILE"}}) {
    const Outcome run = RunTool(args, dir.path());
    EXPECT_EQ(1, run.exitCode);
    EXPECT_TRUE(Contains(run.err, "'FILE' is read-only")) << run.err;
    EXPECT_EQ(input, ReadBytes(dir / "FILE"));
    EXPECT_EQ(std::vector<std::string>{"FILE"}, dir.Names());
  }
  // Its answer may still go elsewhere.
  EXPECT_EQ(0, RunTool({"-o", "answer.txt", "FILE"}, dir.path()).exitCode);
}

TEST(Cli, StandardOutputFifosAndDevicesAreWrittenIntoNotReplaced) {
  TempDir dir;
  const std::string input = ReadBytes(kGolden / "full-circle-and-ring.in.txt");
  WriteBytes(dir / "FILE", input);
  ASSERT_EQ(0, RunTool({"-q", "-o", "answer.txt", "FILE"}, dir.path()).exitCode);
  const std::string answer = ReadBytes(dir / "answer.txt");
  ASSERT_EQ(
      0, RunTool({"-q", "--svg", "picture.svg", "-o", "answer.txt", "FILE"}, dir.path()).exitCode);
  const std::string picture = ReadBytes(dir / "picture.svg");

  // "-": the answer (or the picture) on standard output, the summary on stderr.
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  const Case kCases[] = {
      {{"-o", "-", "FILE"}, answer},
      {{"--svg", "-", "-o", "answer.txt", "FILE"}, picture},
  };
  for (const Case& c : kCases) {
    const int out = open((dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const Outcome run = RunWithStdout(c.args, dir.path(), out);
    close(out);
    EXPECT_EQ(0, run.exitCode) << run.err;
    EXPECT_EQ(c.expected, ReadBytes(dir / "stdout"));
    EXPECT_TRUE(Contains(run.err, "triangle solids")) << run.err;
    EXPECT_FALSE(fs::exists(dir / "-"));
  }
  EXPECT_EQ(input, ReadBytes(dir / "FILE"));

  // A FIFO gets the answer through it and stays a FIFO. The test holds it
  // open itself (for reading and writing, which never blocks), so that a
  // program that replaced it could not leave the reader waiting for ever.
  ASSERT_EQ(0, mkfifo((dir / "fifo").c_str(), 0600));
  const int fifo = open((dir / "fifo").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(fifo, 0);
  std::string throughFifo;
  std::atomic<bool> ended{false};
  std::thread reader([&] {
    char buffer[65536];
    for (;;) {
      pollfd ready{fifo, POLLIN, 0};
      if (poll(&ready, 1, 100) > 0) {
        const ssize_t n = read(fifo, buffer, sizeof buffer);
        if (n > 0) {
          throughFifo.append(buffer, static_cast<size_t>(n));
          continue;
        }
      }
      if (ended) break;
    }
  });
  const Outcome toFifo = RunTool({"-q", "-o", "fifo", "FILE"}, dir.path());
  ended = true;
  reader.join();
  close(fifo);
  EXPECT_EQ(0, toFifo.exitCode) << toFifo.err;
  EXPECT_EQ(answer, throughFifo);
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));

  // A device node (of our own: the null device), directly and through a
  // link, is written into and stays a device.
  if (mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    fs::create_symlink(dir / "null", dir / "link");
    for (const char* name : {"null", "link"}) {
      SCOPED_TRACE(name);
      const Outcome run = RunTool({"-q", "-o", name, "FILE"}, dir.path());
      EXPECT_EQ(0, run.exitCode) << run.err;
      EXPECT_TRUE(fs::is_character_file(dir / "null"));
      EXPECT_TRUE(fs::is_symlink(dir / "link"));
    }
  }
  EXPECT_EQ((std::vector<std::string>{"FILE", "answer.txt", "fifo", "picture.svg", "stdout"}), [&] {
    std::vector<std::string> names;
    for (const std::string& n : dir.Names()) {
      if (n != "null" && n != "link") names.push_back(n);
    }
    return names;
  }());
}

TEST(Cli, SymbolicLinksAreWrittenThroughNeverReplaced) {
  TempDir reference;
  const std::string input = ReadBytes(kGolden / "full-circle-and-ring.in.txt");
  WriteBytes(reference / "FILE", input);
  ASSERT_EQ(0, RunTool({"-q", "-o", "answer.txt", "--svg", "picture.svg", "FILE"}, reference.path())
                   .exitCode);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* link;      // made before the run
    const char* linkTo;    // what it points to
    const char* made;      // the file the run creates through the link ("": none)
    std::string expected;  // its bytes
    const char* says;      // part of the message when the run fails
  };
  const Case kCases[] = {
      // A link to nothing yet: its target is created.
      {"-o a dangling link",
       {"-q", "-o", "link", "FILE"},
       "link",
       "made.txt",
       "made.txt",
       ReadBytes(reference / "answer.txt"),
       ""},
      {"--svg a dangling link",
       {"-q", "--svg", "link", "-o", "answer.txt", "FILE"},
       "link",
       "made.svg",
       "made.svg",
       ReadBytes(reference / "picture.svg"),
       ""},
      {"a link into a missing folder",
       {"-q", "-o", "link", "FILE"},
       "link",
       "no/made.txt",
       "",
       "",
       "No such file or directory"},
      // A link to itself is no place to write.
      {"a loop of links",
       {"-q", "-o", "link", "FILE"},
       "link",
       "link",
       "",
       "",
       "Too many levels of symbolic links"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir / "FILE", input);
    fs::create_symlink(c.linkTo, dir / c.link);
    const Outcome run = RunTool(c.args, dir.path());
    EXPECT_EQ(*c.made != '\0' ? 0 : 1, run.exitCode) << run.err;
    EXPECT_TRUE(Contains(run.err, c.says)) << run.err;
    EXPECT_TRUE(fs::is_symlink(dir / c.link));
    EXPECT_EQ(fs::path(c.linkTo), fs::read_symlink(dir / c.link));
    std::vector<std::string> expected = {"FILE", c.link};
    if (Contains(c.args[2], "svg") || Contains(c.args[1], "svg")) expected.push_back("answer.txt");
    if (*c.made != '\0') {
      expected.push_back(c.made);
      EXPECT_EQ(c.expected, ReadBytes(dir / c.made));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, dir.Names());
    EXPECT_EQ(input, ReadBytes(dir / "FILE"));
  }
}

TEST(Cli, PathsOfOpenDescriptorsAreWrittenIntoNotReplaced) {
  TempDir dir;
  const std::string input = ReadBytes(kGolden / "full-circle-and-ring.in.txt");
  WriteBytes(dir / "FILE", input);
  ASSERT_EQ(
      0, RunTool({"-q", "-o", "answer.txt", "--svg", "picture.svg", "FILE"}, dir.path()).exitCode);
  const std::string answer = ReadBytes(dir / "answer.txt");
  const std::string picture = ReadBytes(dir / "picture.svg");
  // Standard output appends to a log (as "tamsu-convert ... >> log" does): the
  // answer or the picture is added to the log, which stays the same file.
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  const Case kCases[] = {
      {{"-q", "-o", "/dev/stdout", "FILE"}, answer},
      {{"-q", "-o", "/proc/self/fd/1", "FILE"}, answer},
      {{"-q", "-o", "/dev/fd/1", "FILE"}, answer},
      {{"-q", "--svg", "/dev/stdout", "-o", "answer.txt", "FILE"}, picture},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args[2]);
    WriteBytes(dir / "log.txt", "log\n");
    struct stat before {};
    ASSERT_EQ(0, stat((dir / "log.txt").c_str(), &before));
    const int log = open((dir / "log.txt").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(log, 0);
    const Outcome run = RunWithStdout(c.args, dir.path(), log);
    close(log);
    EXPECT_EQ(0, run.exitCode) << run.err;
    EXPECT_TRUE(ReadBytes(dir / "log.txt") == "log\n" + c.expected)
        << ReadBytes(dir / "log.txt").size() << " bytes";
    struct stat after {};
    ASSERT_EQ(0, stat((dir / "log.txt").c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino) << "the log was replaced";
    EXPECT_EQ((std::vector<std::string>{"FILE", "answer.txt", "log.txt", "picture.svg"}),
              dir.Names());
  }
  EXPECT_EQ(input, ReadBytes(dir / "FILE"));
}

// Waits until the process `pid` sleeps in the opening of a path ending in
// `name` (as it does in a FIFO's, until a reader comes): /proc/PID/syscall
// names the call it is in and its arguments, and the path is read from the
// process's memory (where that may not be read, the call alone is taken).
// False when the process ends first, or has not got there after some
// hundred thousand looks.
bool WaitUntilOpening(pid_t pid, const std::string& name) {
  const std::string proc = "/proc/" + std::to_string(pid);
  for (int look = 0; look < 600000; ++look) {
    siginfo_t ended{};
    if (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        ended.si_pid != 0) {
      return false;
    }
    std::ifstream call(proc + "/syscall");
    long number = -1;
    std::string first, second;
    if (call >> number >> first >> second && (number == SYS_openat || number == SYS_open)) {
      const unsigned long address = std::stoul(number == SYS_open ? first : second, nullptr, 16);
      char path[512] = {};
      const int memory = open((proc + "/mem").c_str(), O_RDONLY);
      if (memory < 0) return true;
      const ssize_t got = pread(memory, path, sizeof path - 1, static_cast<off_t>(address));
      close(memory);
      const std::string text(path, got > 0 ? std::strlen(path) : 0);
      if (text.size() >= name.size() &&
          text.compare(text.size() - name.size(), name.size(), name) == 0) {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(Cli, FifoNobodyReadsCanBeInterrupted) {
  // Opening a FIFO waits for a reader; there is no temporary yet to protect,
  // so Ctrl+C and termination requests end the wait.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    const std::string input = ReadBytes(kGolden / "full-circle-and-ring.in.txt");
    WriteBytes(dir / "FILE", input);
    ASSERT_EQ(0, mkfifo((dir / "fifo").c_str(), 0600));
    TempDir logs;
    const pid_t pid = Start({"-q", "-o", "fifo", "FILE"}, dir.path(), logs.path());
    // The signal comes once the program is waiting in the FIFO's opening.
    ASSERT_TRUE(WaitUntilOpening(pid, "fifo"));
    kill(pid, signal);
    // Had the signal been held back, the program would still wait: a reader
    // then lets it write its answer and end by itself, which the status shows.
    const int reader = open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
    int status = 0;
    waitpid(pid, &status, 0);
    if (reader >= 0) close(reader);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(input, ReadBytes(dir / "FILE"));
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    EXPECT_EQ((std::vector<std::string>{"FILE", "fifo"}), dir.Names());
  }
}

TEST(Cli, OutputThatCannotBeWrittenIsAFailure) {
  TempDir dir;
  const std::string input = ReadBytes(kGolden / "full-circle-and-ring.in.txt");
  WriteBytes(dir / "FILE", input);
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  int closedPipe[2];
  ASSERT_EQ(0, pipe(closedPipe));
  close(closedPipe[0]);  // nobody reads: a write gets EPIPE (or SIGPIPE)
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int out;
    int err;  // -1: a file
  };
  const Case kCases[] = {
      {"--info to a full disk", {"--info", "FILE"}, full, -1},
      {"answer to a closed pipe", {"-o", "-", "FILE"}, closedPipe[1], -1},
      {"--info to a closed pipe", {"--info", "FILE"}, closedPipe[1], -1},
      {"--help to a closed pipe", {"--help"}, closedPipe[1], -1},
      {"message to a closed pipe", {"absent.txt"}, full, closedPipe[1]},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Outcome run = RunWithStdout(c.args, dir.path(), c.out, c.err);
    EXPECT_EQ(0, run.signal) << "ended by signal " << run.signal;
    EXPECT_EQ(1, run.exitCode) << run.err;
    if (c.err < 0) {
      EXPECT_TRUE(Contains(run.err, "cannot write")) << run.err;
    }
  }
  close(full);
  close(closedPipe[1]);
  EXPECT_EQ(input, ReadBytes(dir / "FILE"));
}

TEST(Cli, MessagesSayWhatStandsThere) {
  TempDir dir;
  ASSERT_EQ(0, mkfifo((dir / "fifo").c_str(), 0600));
  fs::create_symlink("/dev/null", dir / "device");
  fs::create_directory(dir / "folder");
  struct Case {
    const char* name;
    const char* says;
  };
  const Case kCases[] = {
      {"fifo", "is a FIFO"},
      {"device", "is a device"},
      {"folder", "is a folder"},
      {"absent", "no such file"},
  };
  for (const Case& c : kCases) {
    for (const bool info : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (info ? " --info" : ""));
      const Outcome run = RunTool(
          info ? std::vector<std::string>{"--info", c.name} : std::vector<std::string>{c.name},
          dir.path());
      EXPECT_EQ(1, run.exitCode) << run.err;
      EXPECT_TRUE(Contains(run.err, c.says)) << run.err;
      // The file is named once, as the one that cannot be read.
      std::string cannotRead = "cannot read '";
      cannotRead += c.name;
      cannotRead += "': ";
      const size_t at = run.err.find(cannotRead);
      ASSERT_NE(std::string::npos, at) << run.err;
      const std::string reason = run.err.substr(at + cannotRead.size());
      EXPECT_FALSE(Contains(reason, cannotRead.substr(12, cannotRead.size() - 14))) << run.err;
      EXPECT_FALSE(Contains(reason, dir.path().string())) << run.err;
      if (std::string(c.name) == "absent") {
        EXPECT_EQ("no such file\n", reason);
      }
    }
  }
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
}

TEST(Cli, InfoCountsWhatTheFileHolds) {
  struct Case {
    fs::path file;
    const char* expected;
  };
  // Counted from the files with awk, by the reader's rules (the kind of a
  // line is decided by its keyword and its number of fields).
  const Case kCases[] = {
      {kFixtures / "floor-plan.txt",
       "encoding: cp932\nentities: 938\nlines: 780\ncircles: 8\narcs: 11\ntexts: 78\n"
       "points: 61\nmarks: 0\ndimensions: 0\nblocks: 0\ntwo-point-solids: 0\n"
       "triangle-solids: 0\nquadrilateral-solids: 0\ncircle-solids: 0\nse-solids: 0\n"
       "so-ring-solids: 0\nsg-ring-solids: 0\n"},
      {kFixtures / "jw10-one-line.txt",
       "encoding: cp932\nentities: 1\nlines: 1\ncircles: 0\narcs: 0\ntexts: 0\n"
       "points: 0\nmarks: 0\ndimensions: 0\nblocks: 0\ntwo-point-solids: 0\n"
       "triangle-solids: 0\nquadrilateral-solids: 0\ncircle-solids: 0\nse-solids: 0\n"
       "so-ring-solids: 0\nsg-ring-solids: 0\n"},
      {kFixtures / "header-points.txt",
       "encoding: cp932\nentities: 0\nlines: 0\ncircles: 0\narcs: 0\ntexts: 0\n"
       "points: 0\nmarks: 0\ndimensions: 0\nblocks: 0\ntwo-point-solids: 0\n"
       "triangle-solids: 0\nquadrilateral-solids: 0\ncircle-solids: 0\nse-solids: 0\n"
       "so-ring-solids: 0\nsg-ring-solids: 0\n"},
      {kFixtures / "damaged-resaved-as-utf8.txt",
       "encoding: cp932\nentities: 0\nlines: 0\ncircles: 0\narcs: 0\ntexts: 0\n"
       "points: 0\nmarks: 0\ndimensions: 0\nblocks: 0\ntwo-point-solids: 0\n"
       "triangle-solids: 0\nquadrilateral-solids: 0\ncircle-solids: 0\nse-solids: 0\n"
       "so-ring-solids: 0\nsg-ring-solids: 0\n"},
      {kGolden / "segment-utf8.in.txt",
       "encoding: utf-8\nentities: 5\nlines: 1\ncircles: 0\narcs: 0\ntexts: 1\n"
       "points: 0\nmarks: 0\ndimensions: 0\nblocks: 0\ntwo-point-solids: 0\n"
       "triangle-solids: 0\nquadrilateral-solids: 0\ncircle-solids: 2\nse-solids: 0\n"
       "so-ring-solids: 0\nsg-ring-solids: 1\n"},
      {kGolden / "nothing-chosen.in.txt",
       "encoding: cp932\nentities: 10\nlines: 2\ncircles: 1\narcs: 1\ntexts: 0\n"
       "points: 1\nmarks: 0\ndimensions: 1\nblocks: 1\ntwo-point-solids: 1\n"
       "triangle-solids: 0\nquadrilateral-solids: 0\ncircle-solids: 1\nse-solids: 1\n"
       "so-ring-solids: 0\nsg-ring-solids: 0\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file.string());
    TempDir dir;
    fs::copy_file(c.file, dir / "FILE");
    const std::string before = ReadBytes(dir / "FILE");
    const Outcome run = RunTool({"--info", "FILE"}, dir.path());
    EXPECT_EQ(0, run.exitCode) << run.err;
    EXPECT_EQ(0u, run.out.find(c.expected)) << run.out;
    EXPECT_EQ(before, ReadBytes(dir / "FILE"));
    EXPECT_EQ(std::vector<std::string>{"FILE"}, dir.Names());
  }
}

TEST(Cli, SummaryAndInfoCountTheNewSolids) {
  // At 1:100 a circle solid of radius 2000 needs 45 divisions for 0.05 mm,
  // one of radius 20 needs 5 (ceil(2 pi / (2 acos(1 - 5 / 20)))); the sector of radius 2000 over a
  // tenth of a turn 5 (ceil((pi / 5) / (2 acos(1 - 5 / 2000)))); the "sg" ring of radii 2000 and
  // 1000 (inner flattening 1) 45.
  const std::string input =
      "hq\r\nhs 100 100 100 100 100 100 100 100 100 100 100 100 100 100 100 100\r\n"
      "sc 0 0 2000 1 0 0 6.28318530717959 100\r\nsc 0 0 20 1 0 0 6.28318530717959 100\r\n"
      "sc 0 0 2000 1 0 0 0.628318530717959 0\r\nsg 0 0 2000 1 0 0 6.28318530717959 1000\r\n"
      " 0 0 10 10\r\n";
  struct Case {
    std::vector<std::string> args;
    std::string summary;            // what the conversion says
    std::vector<std::string> info;  // lines --info adds with the same options
  };
  const Case kCases[] = {
      {{"-t", "0.05"},
       "FILE: 55 triangle solids, 45 quadrilateral solids\n",
       {"divisions: fewest within 0.05 mm on paper, at most 999\n",
        "convert full: 2 solids into 50 triangles\n", "convert sector: 1 solids into 5 triangles\n",
        "convert segment: 0 solids into 0 triangles\n",
        "convert sg-ring: 1 solids into 45 quadrilaterals\n", "new-triangle-solids: 55\n",
        "new-quadrilateral-solids: 45\n", "at-most-and-beyond-tolerance: 0\n"}},
      {{"-t", "0.05", "-n", "24", "-k", "full,ring"},
       "FILE: 29 triangle solids, 24 quadrilateral solids\n"
       "note: 2 solids got the most divisions (24) and still stray from the curve by more than "
       "the tolerance\n"
       "note: 1 solid(s) of kinds not chosen with -k left as they are\n",
       {"divisions: fewest within 0.05 mm on paper, at most 24\n",
        "convert full: 2 solids into 29 triangles\n", "convert sector: not chosen\n",
        "at-most-and-beyond-tolerance: 2\n"}},
      {{"-n", "24"},
       "FILE: 72 triangle solids, 24 quadrilateral solids\n",
       {"divisions: 24\n", "convert full: 2 solids into 48 triangles\n",
        "convert so-ring: 0 solids into 0 quadrilaterals\n", "new-triangle-solids: 72\n"}},
  };
  for (const Case& c : kCases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    TempDir dir;
    WriteBytes(dir / "FILE", input);
    std::vector<std::string> args = c.args;
    args.push_back("--info");
    args.push_back("FILE");
    const Outcome info = RunTool(args, dir.path());
    EXPECT_EQ(0, info.exitCode) << info.err;
    for (const std::string& line : c.info) EXPECT_TRUE(Contains(info.out, line)) << info.out;
    EXPECT_EQ(c.args[0] == "-t" ? 1 : 0, CountLinesStarting(info.out, "at-most-and-beyond"));
    EXPECT_EQ(input, ReadBytes(dir / "FILE"));

    args.erase(args.end() - 2);  // --info
    const Outcome run = RunTool(args, dir.path());
    EXPECT_EQ(0, run.exitCode) << run.err;
    EXPECT_EQ(c.summary, run.out);
  }
}

// --info and the summary count the solids the answer holds: a segment of a
// whole turn loses its first and last triangles (the chord's midpoint is its
// start point), a ring of inner radius 0 has triangles for quadrilaterals,
// and solids whose pieces would all be dropped (a span of 0, a start angle
// that steps cannot move) are written back as they were and said so.
TEST(Cli, CountsAreTheSolidLinesWritten) {
  const std::string input =
      "hq\r\n"
      "sc 0 0 10 1 0 0 6.28318530717959 5\r\n"
      "sc 0 0 10 1 0 0 3 0\r\n"
      "so 0 0 10 1 0 0 6.28318530717959 0\r\n"
      "sg 0 0 10 1 0 0 3 4\r\n"
      "sc 5 6 10 1 0 0 0 0\r\n"
      "sg 5 6 10 1 0 1E17 6 4\r\n"
      " 0 0 10 10\r\n";
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> info;  // lines --info prints
  };
  const Case kCases[] = {
      // 3 divisions: the segment keeps 1 of 3, the sector 3; the ring of
      // inner radius 0 makes 3 triangles, the other "sg" 3 quadrilaterals.
      {{"-n", "3"},
       {"convert sector: 1 solids into 3 triangles\n",
        "convert segment: 1 solids into 1 triangles\n",
        "convert so-ring: 1 solids into 3 triangles\n",
        "convert sg-ring: 1 solids into 3 quadrilaterals\n", "new-triangle-solids: 7\n",
        "new-quadrilateral-solids: 3\n",
        "left-as-they-are: 2 (every triangle or quadrilateral they would make has two corners "
        "in one place)\n"}},
      {{"-n", "24"},
       {"convert segment: 1 solids into 22 triangles\n",
        "convert so-ring: 1 solids into 24 triangles\n", "new-triangle-solids: 70\n",
        "new-quadrilateral-solids: 24\n", "left-as-they-are: 2"}},
      {{"-t", "0.05"}, {"left-as-they-are: 2"}},
  };
  const auto number = [](const std::string& text, const std::string& key) {
    const size_t at = text.find(key);
    return at == std::string::npos ? -1 : std::stoll(text.substr(at + key.size()));
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    TempDir dir;
    WriteBytes(dir / "FILE", input);
    std::vector<std::string> args = c.args;
    args.push_back("--info");
    args.push_back("FILE");
    const Outcome info = RunTool(args, dir.path());
    ASSERT_EQ(0, info.exitCode) << info.err;
    for (const std::string& line : c.info) EXPECT_TRUE(Contains(info.out, line)) << info.out;

    args.erase(args.end() - 2);  // --info
    const Outcome run = RunTool(args, dir.path());
    ASSERT_EQ(0, run.exitCode) << run.err;
    const std::string answer = ReadBytes(dir / "FILE");
    const auto [triangles, quadrilaterals] = SolidLines(answer);
    EXPECT_EQ(triangles, number(info.out, "new-triangle-solids: "));
    EXPECT_EQ(quadrilaterals, number(info.out, "new-quadrilateral-solids: "));
    EXPECT_EQ(0u, run.out.find("FILE: " + std::to_string(triangles) + " triangle solids, " +
                               std::to_string(quadrilaterals) +
                               " quadrilateral solids\n"
                               "note: 2 solid(s) left as they are: every triangle or "
                               "quadrilateral they would make has two corners in one place\n"))
        << run.out;
    // Both are written back as they were, in their places.
    const size_t kept = answer.find("sc 5 6 10 1 0 0 0 0\r\n");
    EXPECT_NE(std::string::npos, kept) << answer;
    EXPECT_LT(kept, answer.find("sg 5 6 10 1 0 1E17 6 4\r\n")) << answer;
    EXPECT_LT(answer.find("sg 5 6 10 1 0 1E17 6 4\r\n"), answer.find("0 0 10 10\r\n"));
  }
}

TEST(Cli, InfoNamesUtf16) {
  TempDir dir;
  // "sc 0 0 1 1 0 0 3 100" and a line, UTF-16 little-endian with its mark.
  std::string bytes = "\xFF\xFE";
  for (char c : std::string("sc 0 0 1 1 0 0 3 100\r\n 0 0 1 1\r\n")) {
    bytes += c;
    bytes += '\0';
  }
  WriteBytes(dir / "FILE", bytes);
  const Outcome run = RunTool({"--info", "FILE"}, dir.path());
  EXPECT_EQ(0, run.exitCode);
  EXPECT_EQ(0u, run.out.find("encoding: utf-16\nentities: 2\nlines: 1\n")) << run.out;
  EXPECT_TRUE(Contains(run.out, "\ncircle-solids: 1\n")) << run.out;
}

TEST(Cli, SvgDrawsTheAnswer) {
  TempDir dir;
  fs::copy_file(kGolden / "full-circle-and-ring.in.txt", dir / "FILE");
  const Outcome run = RunTool({"-n", "3", "--svg", "picture.svg", "FILE"}, dir.path());
  ASSERT_EQ(0, run.exitCode) << run.err;
  EXPECT_EQ(ReadBytes(kGolden / "full-circle-and-ring.out.txt"), ReadBytes(dir / "FILE"));
  const std::string svg = ReadBytes(dir / "picture.svg");
  EXPECT_EQ(0u, svg.find("<?xml"));
  EXPECT_TRUE(Contains(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\""));
  EXPECT_TRUE(Contains(svg, "</svg>"));
  // Three red triangles, three green quadrilaterals, one line of pen 3.
  EXPECT_EQ(3, CountLinesStarting(svg, "<path fill=\"#ff0000\""));
  EXPECT_EQ(3, CountLinesStarting(svg, "<path fill=\"#00ff00\""));
  EXPECT_EQ(1,
            CountLinesStarting(svg, "<path stroke=\"#00c000\" fill=\"none\" stroke-width=\"1\""));

  // With --info the picture shows the file as it is: the circle solid itself.
  fs::copy_file(kGolden / "full-circle-and-ring.in.txt", dir / "input.txt");
  const Outcome info = RunTool({"--info", "--svg", "input.svg", "input.txt"}, dir.path());
  ASSERT_EQ(0, info.exitCode) << info.err;
  EXPECT_EQ(1, CountLinesStarting(ReadBytes(dir / "input.svg"), "<path fill=\"#ff0000\""));
}

// ---------------------------------------------------------------------------
// Stopped half-way: the file is the input or the whole answer, never a part.

// Many circle solids: a run takes a noticeable fraction of a second.
std::string BigInput() {
  std::string s = "hq\r\nlg0\r\nly0\r\nlc2\r\nlt1\r\n#\r\n";
  char line[120];
  for (int i = 0; i < 600; ++i) {
    std::snprintf(line, sizeof line, "sc %d %d %d 1 0 0 6.28318530717959 100\r\n %d 0 %d 10\r\n",
                  i % 97 * 37, i, 10 + i % 300, i, i + 1);
    s += line;
  }
  return s;
}

void StopAtRandomMoments(int signal, int rounds, bool noTemporaryFiles) {
  TempDir dir;
  const std::string input = BigInput();
  WriteBytes(dir / "FILE", input);
  const auto started = std::chrono::steady_clock::now();
  const Outcome full = RunTool({"-n", "20", "-o", "answer.txt", "FILE"}, dir.path());
  const auto duration = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(0, full.exitCode) << full.err;
  const std::string answer = ReadBytes(dir / "answer.txt");
  ASSERT_GT(answer.size(), input.size());
  fs::remove(dir / "answer.txt");

  std::mt19937 random(12345);
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
  int old = 0, complete = 0;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    WriteBytes(dir / "FILE", input);
    TempDir logs;
    const pid_t pid = Start({"-q", "-n", "20", "FILE"}, dir.path(), logs.path());
    // One stop in each slice of the run's time, and a few after it.
    const double slice = (round + std::uniform_real_distribution<double>(0, 1)(random)) / rounds;
    std::this_thread::sleep_for(
        std::chrono::microseconds(static_cast<int64_t>(slice * span * 1.2)));
    kill(pid, signal);
    const Outcome run = Finish(pid, logs.path());
    const std::string now = ReadBytes(dir / "FILE");
    ASSERT_TRUE(now == input || now == answer)
        << "a file of " << now.size() << " bytes is neither the input nor the answer";
    (now == input ? old : complete) += 1;
    if (run.signal == 0) {
      EXPECT_EQ(0, run.exitCode) << run.err;
    }
    if (noTemporaryFiles) {
      EXPECT_EQ(std::vector<std::string>{"FILE"}, dir.Names());
    }
    // A process killed outright may leave its temporary file; clear it.
    for (const std::string& name : dir.Names()) {
      if (name != "FILE") fs::remove(dir / name);
    }
  }
  std::printf("[          ] run of %lld us: %d stops left the input, %d the whole answer\n",
              static_cast<long long>(span), old, complete);
}

TEST(Cli, KilledAnywhereLeavesInputOrWholeAnswer) { StopAtRandomMoments(SIGKILL, 20, false); }

TEST(Cli, InterruptedAnywhereLeavesNoTemporaryFile) {
  StopAtRandomMoments(SIGINT, 12, true);
  StopAtRandomMoments(SIGTERM, 6, true);
}

// ---------------------------------------------------------------------------
// The files of a run: none is written over another, and the exit status.

// Every file and link under `folder`, with its bytes or where the link points:
// what a run must leave as it was.
std::vector<std::string> Snapshot(const fs::path& folder) {
  std::vector<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    if (entry.is_symlink()) {
      entries.push_back(name + " -> " + fs::read_symlink(entry.path()).string());
    } else if (entry.is_regular_file()) {
      entries.push_back(name + ": " + ReadBytes(entry.path()));
    } else {
      entries.push_back(name + "/");
    }
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

TEST(Cli, FilesOfARunNeverOverwriteOneAnother) {
  // Every answer and the picture are compared, before anything is written,
  // with every FILE and every other answer as the system resolves them:
  // links followed, second names of one file, one stream however named. A
  // clash is bad usage, and nothing is written.
  const std::string input = ReadBytes(kGolden / "full-circle-and-ring.in.txt");
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // name, target ("=": hard link)
    std::vector<std::string> args;
    const char* says;
  };
  const Case kCases[] = {
      {"a link among the answers to another FILE",
       {{"out/a", "../y/c"}},
       {"-o", "out", "x/a", "y/c"},
       "the answer of 'x/a' would go to 'out/a', which is 'y/c', another FILE of this run"},
      {"the same, the FILEs the other way round",
       {{"out/a", "../y/c"}},
       {"-o", "out", "y/c", "x/a"},
       "the answer of 'x/a' would go to 'out/a', which is 'y/c', another FILE of this run"},
      {"a second name of another FILE among the answers",
       {{"out/c", "=x/a"}},
       {"-o", "out", "x/a", "y/c"},
       "the answer of 'y/c' would go to 'out/c', which is 'x/a', another FILE of this run"},
      {"a FILE in the answers' folder",
       {{"out/a", "=y/c"}},
       {"-o", "out", "x/a", "out/a"},
       "the answer of 'x/a' would go to 'out/a', which is 'out/a', another FILE of this run"},
      {"two answers through one link to a file not made yet",
       {{"out/a", "c"}},
       {"-o", "out", "x/a", "y/c"},
       "'x/a' and 'y/c' would both be answered in 'out/c'"},
      {"one FILE twice, through a link to its folder",
       {{"ylink", "y"}},
       {"y/c", "ylink/c"},
       "'y/c' and 'ylink/c' are the same file"},
      {"the picture among the answers",
       {},
       {"-o", "out", "--svg", "out/F.txt", "F.txt"},
       "--svg names where the answer of 'F.txt' goes ('out/F.txt')"},
      {"the picture through a link to the answer",
       {{"picture.svg", "out/F.txt"}},
       {"-o", "out", "--svg", "picture.svg", "F.txt"},
       "--svg names where the answer of 'F.txt' goes ('out/F.txt')"},
      {"the picture on /dev/stdout, the answer on -",
       {},
       {"-o", "-", "--svg", "/dev/stdout", "F.txt"},
       "--svg names where the answer of 'F.txt' goes (standard output)"},
      {"the picture on /proc/self/fd/1, the answer on -",
       {},
       {"-o", "-", "--svg", "/proc/self/fd/1", "F.txt"},
       "--svg names where the answer of 'F.txt' goes (standard output)"},
      {"the picture on -, the answer on /dev/stdout",
       {},
       {"-o", "/dev/stdout", "--svg", "-", "F.txt"},
       "--svg names where the answer of 'F.txt' goes ('/dev/stdout')"},
      {"--info and the picture on /dev/fd/1",
       {},
       {"--info", "--svg", "/dev/fd/1", "F.txt"},
       "--info prints to standard output; --svg cannot go there too"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const char* folder : {"x", "y", "out"}) fs::create_directories(dir / folder);
    WriteBytes(dir / "x" / "a", input);
    WriteBytes(dir / "y" / "c", input + "sc 9 9 1 1 0 0 3 100\r\n");
    WriteBytes(dir / "F.txt", input);
    for (const auto& [name, target] : c.links) {
      if (target[0] == '=') {
        fs::create_hard_link(dir / target.substr(1), dir / name);
      } else {
        fs::create_symlink(target, dir / name);
      }
    }
    const std::vector<std::string> before = Snapshot(dir.path());
    const Outcome run = RunTool(c.args, dir.path());
    EXPECT_EQ(2, run.exitCode) << run.err;
    EXPECT_EQ(0u, run.err.find("tamsu-convert: " + std::string(c.says))) << run.err;
    EXPECT_TRUE(Contains(run.err, "Usage: tamsu-convert [options] [FILE...]")) << run.err;
    EXPECT_EQ("", run.out) << "neither an answer nor a picture";
    EXPECT_EQ(before, Snapshot(dir.path())) << "nothing written";
  }

  // The same name in two folders meets in the answers' folder; alone, or
  // in place, it is no clash; nor is the null device opened for the answer
  // and again for the picture.
  TempDir dir;
  for (const char* folder : {"x", "y", "out"}) fs::create_directories(dir / folder);
  WriteBytes(dir / "x" / "a", input);
  WriteBytes(dir / "y" / "a", input);
  const Outcome both = RunTool({"-q", "-n", "3", "-o", "out", "x/a", "y/a"}, dir.path());
  EXPECT_EQ(2, both.exitCode) << "x/a and y/a meet in out/a: " << both.err;
  EXPECT_TRUE(dir.Names() == (std::vector<std::string>{"out", "x", "y"}) &&
              fs::is_empty(dir / "out"));
  const Outcome inPlace = RunTool({"-q", "-n", "3", "x/a", "y/a"}, dir.path());
  EXPECT_EQ(0, inPlace.exitCode) << inPlace.err;
  EXPECT_EQ(ReadBytes(kGolden / "full-circle-and-ring.out.txt"), ReadBytes(dir / "y" / "a"));
  WriteBytes(dir / "x" / "a", input);
  const Outcome apart = RunTool({"-q", "-n", "3", "-o", "out", "x/a"}, dir.path());
  EXPECT_EQ(0, apart.exitCode) << apart.err;
  EXPECT_EQ(ReadBytes(kGolden / "full-circle-and-ring.out.txt"), ReadBytes(dir / "out" / "a"));
  const Outcome devices =
      RunTool({"-q", "-o", "/dev/null", "--svg", "/dev/null", "x/a"}, dir.path());
  EXPECT_EQ(0, devices.exitCode) << devices.err;
  EXPECT_EQ(input, ReadBytes(dir / "x" / "a"));
}

TEST(Cli, StreamJoinedByTheShellIsOneStream) {
  // "2>&1" makes stderr the same open file as stdout: the answer on - and
  // the picture on /dev/stderr would go into one stream.
  TempDir dir;
  const std::string input = ReadBytes(kGolden / "full-circle-and-ring.in.txt");
  WriteBytes(dir / "F.txt", input);
  const int log = open((dir / "log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(log, 0);
  const Outcome run =
      RunWithStdout({"-o", "-", "--svg", "/dev/stderr", "F.txt"}, dir.path(), log, log);
  close(log);
  EXPECT_EQ(2, run.exitCode);
  const std::string said = ReadBytes(dir / "log");
  EXPECT_EQ(0u, said.find("tamsu-convert: --svg names where the answer of 'F.txt' goes "
                          "(standard output)"))
      << said;
  EXPECT_FALSE(Contains(said, "<svg")) << said;
  EXPECT_FALSE(Contains(said, "hd\r\n")) << said;
  EXPECT_EQ(input, ReadBytes(dir / "F.txt"));
}

TEST(Cli, ExitStatusSaysWhatHappenedToTheFiles) {
  // The summary is only a report: when it cannot be written (a full disk, a
  // pipe whose reader has gone, as after "| head -n 1" or "| true"), the
  // files are converted all the same and the exit status says so. A closed
  // pipe is not worth a message; a full disk is said once on stderr.
  const std::string input = ReadBytes(kGolden / "full-circle-and-ring.in.txt");
  const std::string answer = ReadBytes(kGolden / "full-circle-and-ring.out.txt");
  const std::string nothing = ReadBytes(kGolden / "nothing-chosen.in.txt");
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  int closedPipe[2];
  ASSERT_EQ(0, pipe(closedPipe));
  close(closedPipe[0]);
  const std::string fullDisk =
      "tamsu-convert: what was done could not be reported on standard output (No space left on "
      "device); the exit status says how the files went\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int out;
    int exitCode;
    std::string err;  // all of stderr
  };
  const Case kCases[] = {
      {"summaries to a full disk", {"-n", "3", "a.txt", "b.txt"}, full, 0, fullDisk},
      {"summaries to a closed pipe", {"-n", "3", "a.txt", "b.txt"}, closedPipe[1], 0, ""},
      {"nothing to convert, to a full disk",
       {"-n", "3", "-k", "full,ring", "a.txt", "b.txt", "n.txt"},
       full,
       0,
       fullDisk},
      {"one FILE missing, to a closed pipe",
       {"-n", "3", "a.txt", "missing.txt", "b.txt"},
       closedPipe[1],
       1,
       "tamsu-convert: cannot read 'missing.txt': no such file\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir / "a.txt", input);
    WriteBytes(dir / "b.txt", input);
    WriteBytes(dir / "n.txt", nothing);
    const Outcome run = RunWithStdout(c.args, dir.path(), c.out);
    EXPECT_EQ(0, run.signal) << "ended by signal " << run.signal;
    EXPECT_EQ(c.exitCode, run.exitCode) << run.err;
    EXPECT_EQ(c.err, run.err);
    EXPECT_EQ(answer, ReadBytes(dir / "a.txt"));
    EXPECT_EQ(answer, ReadBytes(dir / "b.txt"));
    EXPECT_EQ(nothing, ReadBytes(dir / "n.txt"));
  }
  close(full);
  close(closedPipe[1]);
}

#ifdef TAMSU_FAULT_SHIM
TEST(Cli, EachFileIsReportedAsSoonAsItEnds) {
  // Terminated while it reads the second of three files (the fault shim
  // sends the signal at its first read), with the summary going into a file:
  // the first file's line is there, and only the first file is converted.
  const std::string input = ReadBytes(kGolden / "full-circle-and-ring.in.txt");
  const std::string answer = ReadBytes(kGolden / "full-circle-and-ring.out.txt");
  struct Case {
    std::vector<std::string> args;
    const char* said;
    const char* answered;  // where a.txt's answer goes
  };
  const Case kCases[] = {
      {{"-n", "3", "a.txt", "b.txt", "c.txt"},
       "a.txt: 3 triangle solids, 3 quadrilateral solids\n",
       "a.txt"},
      {{"-n", "3", "-o", "out", "a.txt", "b.txt", "c.txt"},
       "out/a.txt: 3 triangle solids, 3 quadrilateral solids\n",
       "out/a.txt"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.answered);
    TempDir dir;
    fs::create_directories(dir / "out");
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteBytes(dir / name, input);
    TempDir logs;
    // The shim is preloaded before the sanitizer's runtime in that build.
    std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
    if (const char* old = getenv("ASAN_OPTIONS")) asan += std::string(":") + old;
    const pid_t pid =
        Start(c.args, dir.path(), logs.path(),
              {"LD_PRELOAD=" TAMSU_FAULT_SHIM, "TAMSU_FAULT=read:1:sigterm:b.txt", asan});
    const Outcome run = Finish(pid, logs.path());
    EXPECT_EQ(SIGTERM, run.signal) << run.err;
    EXPECT_EQ(c.said, run.out);
    EXPECT_EQ(answer, ReadBytes(dir / c.answered));
    EXPECT_EQ(input, ReadBytes(dir / "b.txt"));
    EXPECT_EQ(input, ReadBytes(dir / "c.txt"));
  }
}
#endif

TEST(Cli, FileNamedDashIsAFileAfterTheEndOfOptions) {
  // After "--", "-" is a file like any other: converted in place, or
  // answered where -o says. Only "-o -" means the standard output.
  const std::string input = ReadBytes(kGolden / "full-circle-and-ring.in.txt");
  const std::string answer = ReadBytes(kGolden / "full-circle-and-ring.out.txt");
  struct Case {
    std::vector<std::string> args;
    std::string dashAfter;     // the file "-" after the run
    std::string answerFile;    // answer.txt after the run ("": none)
    std::string out;           // standard output
    const char* summaryOnErr;  // "": none
  };
  const Case kCases[] = {
      {{"-n", "3", "--", "-"}, answer, "", "-: 3 triangle solids, 3 quadrilateral solids\n", ""},
      {{"-n", "3", "-o", "answer.txt", "--", "-"},
       input,
       answer,
       "answer.txt: 3 triangle solids, 3 quadrilateral solids\n",
       ""},
      {{"-n", "3", "-o", "-", "--", "-"}, input, "", answer, "-: 3 triangle solids"},
  };
  for (const Case& c : kCases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    TempDir dir;
    WriteBytes(dir / "-", input);
    const Outcome run = RunTool(c.args, dir.path());
    EXPECT_EQ(0, run.exitCode) << run.err;
    EXPECT_EQ(c.dashAfter, ReadBytes(dir / "-"));
    EXPECT_EQ(c.out, run.out);
    EXPECT_TRUE(Contains(run.err, c.summaryOnErr)) << run.err;
    if (!c.answerFile.empty()) {
      EXPECT_EQ(c.answerFile, ReadBytes(dir / "answer.txt"));
    }
    const std::vector<std::string> names = c.answerFile.empty()
                                               ? std::vector<std::string>{"-"}
                                               : std::vector<std::string>{"-", "answer.txt"};
    EXPECT_EQ(names, dir.Names());
  }
}

TEST(Cli, OwnDescriptorIsWrittenWhereItStands) {
  // The standard output opened for reading and writing on a longer file
  // ("1<>log", which neither empties the file nor appends): the answer or
  // the picture is written from where the descriptor stands, the start, over
  // the old bytes; the rest of the file stays, and the file is not replaced.
  TempDir dir;
  const std::string input = ReadBytes(kGolden / "full-circle-and-ring.in.txt");
  WriteBytes(dir / "FILE", input);
  ASSERT_EQ(
      0, RunTool({"-q", "-o", "answer.txt", "--svg", "picture.svg", "FILE"}, dir.path()).exitCode);
  const std::string answer = ReadBytes(dir / "answer.txt");
  const std::string picture = ReadBytes(dir / "picture.svg");
  struct Case {
    std::vector<std::string> args;
    const std::string& expected;
  };
  const Case kCases[] = {
      {{"-q", "-o", "/dev/stdout", "FILE"}, answer},
      {{"-q", "-o", "/proc/self/fd/1", "FILE"}, answer},
      {{"-q", "-o", "/dev/fd/1", "FILE"}, answer},
      {{"-q", "--svg", "/dev/stdout", "-o", "answer.txt", "FILE"}, picture},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args[2]);
    const std::string old(std::max(answer.size(), picture.size()) + 1000, 'z');
    WriteBytes(dir / "log.txt", old);
    struct stat before {};
    ASSERT_EQ(0, stat((dir / "log.txt").c_str(), &before));
    const int log = open((dir / "log.txt").c_str(), O_RDWR);
    ASSERT_GE(log, 0);
    const Outcome run = RunWithStdout(c.args, dir.path(), log);
    close(log);
    EXPECT_EQ(0, run.exitCode) << run.err;
    const std::string now = ReadBytes(dir / "log.txt");
    EXPECT_TRUE(now == c.expected + old.substr(c.expected.size()))
        << now.size() << " bytes, beginning " << now.substr(0, 8);
    struct stat after {};
    ASSERT_EQ(0, stat((dir / "log.txt").c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino) << "the file was replaced";
  }
  EXPECT_EQ(input, ReadBytes(dir / "FILE"));
}

}  // namespace
