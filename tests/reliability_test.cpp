// Whatever the host or the disk does, the exchange file ends as the host's
// input byte for byte or as the complete answer (or, when the answer cannot be
// written at all, is removed), and nothing crashes or hangs: answers that
// cannot be written, the program killed while writing, damaged and absurd
// inputs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/AnswerFile.h"
#include "app/Conversion.h"
#include "app/Unit1.h"
#include "drawing/JwwGaibu.h"
#include "platform/atomic_file.h"
#include "tests/tool_test_support.h"
#include "util/MyFunc.h"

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
using namespace std::string_literals;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Limits put on the program before it starts; 0 leaves a limit alone.
struct Limits {
  rlim_t fileSize = 0;
  rlim_t addressSpace = 0;
};

pid_t Start(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& errFile,
            const Limits& limits = {}, std::vector<std::string> env = {},
            const fs::path& program = ToolPath()) {
  const std::string tool = program.string();
  const std::string errPath = errFile.string();
  std::vector<char*> argv = ExecArguments(tool, args);
  // Under AddressSanitizer an allocation the system refuses must reach the
  // program as std::bad_alloc, as it does in a plain build.
  // The fault shim is preloaded before the sanitizer's runtime.
  std::string asan = "ASAN_OPTIONS=allocator_may_return_null=1:verify_asan_link_order=0";
  if (const char* old = std::getenv("ASAN_OPTIONS"))
    asan = "ASAN_OPTIONS=" + std::string(old) +
           ":allocator_may_return_null=1:verify_asan_link_order=0";
  const pid_t pid = fork();
  if (pid == 0) {
    const int devNull = open("/dev/null", O_WRONLY);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (devNull < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(120);
    dup2(devNull, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    signal(SIGXFSZ, SIG_DFL);
    if (limits.fileSize != 0) {
      const rlimit limit{limits.fileSize, limits.fileSize};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(122);
    }
    if (limits.addressSpace != 0) {
      const rlimit limit{limits.addressSpace, limits.addressSpace};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(123);
    }
    putenv(asan.data());
    for (std::string& variable : env) putenv(variable.data());
    // A program that hangs ends here instead of holding up the tests.
    alarm(120);
    execv(argv[0], argv.data());
    _exit(121);
  }
  return pid;
}

Outcome Finish(pid_t pid, const fs::path& errFile) {
  Outcome run = WaitForExit(pid);
  run.err = ReadBytes(errFile);
  return run;
}

Outcome RunTool(const std::vector<std::string>& args, const fs::path& cwd,
                const Limits& limits = {}, const std::vector<std::string>& env = {},
                const fs::path& program = ToolPath()) {
  TempDir logs;
  return Finish(Start(args, cwd, logs / "stderr", limits, env, program), logs / "stderr");
}

constexpr char kFullCircle[] = "sc 0 0 10 1 0 0 6.28318530717959 100";

// `count` full-circle solids, each on its own line.
std::string CircleSolids(int count) {
  std::string s = "hq\r\n";
  s.reserve(s.size() + static_cast<size_t>(count) * 48);
  char line[80];
  for (int i = 0; i < count; ++i) {
    const int n = std::snprintf(line, sizeof line, "sc %d %d 10 1 0 0 6.28318530717959 100\r\n",
                                i % 1000, i / 1000);
    s.append(line, static_cast<size_t>(n));
  }
  return s;
}

// ---------------------------------------------------------------------------
// The answer cannot be written.

TEST(Reliability, FileSizeLimitFailsWithoutAPartialAnswer) {
  // The disk "fills up" after 64 KiB: the input fits, the answer of 300 circle
  // solids in 100 divisions (30000 triangles) does not.
  const std::string input = CircleSolids(300);
  ASSERT_LT(input.size(), 64u * 1024);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* says;  // what the message says of FILE
  };
  const Case kCases[] = {
      {"answer over FILE", {"-q", "-n", "100", "FILE"}, "(FILE is unchanged)"},
      {"answer beside FILE", {"-q", "-n", "100", "-o", "answer.txt", "FILE"}, "answer.txt"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir / "FILE", input);
    const Outcome run = RunTool(c.args, dir.path(), Limits{64 * 1024, 0});
    EXPECT_EQ(0, run.signal) << "ended by signal " << run.signal;
    EXPECT_EQ(1, run.exitCode) << run.err;
    EXPECT_TRUE(Contains(run.err, "cannot write the answer")) << run.err;
    EXPECT_TRUE(Contains(run.err, c.says)) << run.err;
    // No temporary file and no partial answer is left behind; the input is
    // as it was.
    EXPECT_EQ(std::vector<std::string>{"FILE"}, dir.Names());
    EXPECT_EQ(input, ReadBytes(dir / "FILE"));
  }
}

// Records what the controller does to the window; Close() runs the form's
// close handler as a toolkit does.
class RecordingView : public TForm1View {
 public:
  void MoveWindow(int32_t left, int32_t top) override { position = {left, top}; }
  std::pair<int32_t, int32_t> WindowPosition() const override { return position; }
  std::u16string EditText() const override { return u"3"; }
  void SetEditText(std::u16string_view) override {}
  bool Checked(int) const override { return true; }
  void SetChecked(int, bool) override {}
  void SetStatus(std::u16string_view) override {}
  void Close() override {
    ++closeCount;
    form->FormClose();
  }
  void ShowMessage(std::u16string_view) override { ++messages; }
  void SelectEditText() override {}
  bool ByTolerance() const override { return false; }
  void SetByTolerance(bool) override {}
  std::u16string ToleranceText() const override { return u"0.05"; }
  void SetToleranceText(std::u16string_view) override {}
  void SelectToleranceText() override {}
  void FocusControl(ControlId) override {}

  TForm1* form = nullptr;
  std::pair<int32_t, int32_t> position{0, 0};
  int closeCount = 0;
  int messages = 0;
};

TEST(Reliability, DialogClosesWhenItsFilesCannotBeWritten) {
  const std::string input = "hq\r\n" + std::string(kFullCircle) + "\r\n";
  const std::string settings = "7\r\n8\r\n9\r\n1\r\n1\r\n1\r\n1\r\n1\r\n";
  struct Case {
    const char* name;
    const char* seam;      // every replacement fails with this reason ("": none)
    bool settingsFolder;   // a folder stands where the settings file goes
    bool answerWritten;    // else the exchange file keeps the input
    bool settingsPresent;  // a settings file is left
  };
  const Case kCases[] = {
      // The answer is not written: the message box says so, the settings stay.
      {"permission denied", "permission denied", false, false, true},
      {"settings path is a folder", "", true, true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir / "JWC_TEMP.TXT", input);
    if (c.settingsFolder) {
      fs::create_directories(dir / "tamsu.dat" / "inside");
    } else {
      WriteBytes(dir / "tamsu.dat", settings);
    }
    RecordingView view;
    TForm1 form(view, dir / "tamsu");
    view.form = &form;
    form.FormShow();
    SetReplaceFileFailureForTesting(c.seam);
    form.Button1Click();
    SetReplaceFileFailureForTesting("");

    EXPECT_EQ(1, view.closeCount);
    EXPECT_EQ(c.answerWritten ? 0 : 1, view.messages);
    EXPECT_EQ(!c.answerWritten, form.Failed());
    EXPECT_EQ(nullptr, form.JG) << "the model is freed: the dialog has closed";
    const std::string answer = ReadBytes(dir / "JWC_TEMP.TXT");
    if (c.answerWritten) {
      EXPECT_EQ("hd\r\n", answer.substr(0, 4));
    } else {
      EXPECT_EQ(input, answer);
    }
    EXPECT_EQ(c.settingsPresent, fs::is_regular_file(dir / "tamsu.dat"));
    if (c.settingsPresent) {
      EXPECT_EQ(settings, ReadBytes(dir / "tamsu.dat"));
    }
    if (c.settingsFolder) {
      EXPECT_TRUE(fs::is_directory(dir / "tamsu.dat" / "inside"));
    }
    // Nothing else (no temporary file) is left in the folder.
    std::vector<std::string> expected = {"JWC_TEMP.TXT"};
    if (c.settingsFolder || c.settingsPresent) expected.push_back("tamsu.dat");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, dir.Names());
  }
}

#ifdef TAMSU_FAULT_SHIM
// ---------------------------------------------------------------------------
// One call of the file layer fails (tests/fault_shim): the file ends as the
// input or as the whole answer, never anything else, and no temporary stays.

enum class Ends {
  kInput,          // byte for byte the input
  kAnswer,         // the whole answer
  kInputAppended,  // the input with the line another program appended
  kInputShrunk,    // the input without its last byte, which another program cut off
  kInputRewritten  // the input with its first byte overwritten by another program
};

struct FaultCase {
  const char* fault;  // TAMSU_FAULT
  int exitCode;       // -1: ended by SIGTERM
  Ends ends;
  const char* says;  // part of the message ("" when nothing is said)
};

// Runs `program` (with `args`) under each fault on a fresh copy of `input`
// named `file` in a folder of its own, and checks what it leaves.
void CheckFaults(const fs::path& program, const std::vector<std::string>& args,
                 const std::string& file, const std::string& input, const std::string& answer,
                 const std::vector<FaultCase>& cases) {
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.fault);
    TempDir dir;
    WriteBytes(dir / file, input);
    const Outcome run = RunTool(
        args, dir.path(), {},
        {"LD_PRELOAD=" TAMSU_FAULT_SHIM, "TAMSU_FAULT="s + c.fault, "TAMSU_FAULT_FILE="s + file},
        program);
    if (c.exitCode < 0) {
      EXPECT_EQ(SIGTERM, run.signal) << run.err;
    } else {
      EXPECT_EQ(0, run.signal) << "ended by signal " << run.signal << ": " << run.err;
      EXPECT_EQ(c.exitCode, run.exitCode) << run.err;
    }
    EXPECT_TRUE(Contains(run.err, c.says)) << run.err;
    const std::string now = ReadBytes(dir / file);
    switch (c.ends) {
      case Ends::kInput:
        EXPECT_TRUE(now == input) << "a file of " << now.size() << " bytes, not the input";
        break;
      case Ends::kAnswer:
        EXPECT_TRUE(now == answer) << "a file of " << now.size() << " bytes, not the answer";
        break;
      case Ends::kInputAppended:
        EXPECT_TRUE(now == input + "x\r\n") << "a file of " << now.size() << " bytes";
        break;
      case Ends::kInputShrunk:
        EXPECT_TRUE(now == input.substr(0, input.size() - 1))
            << "a file of " << now.size() << " bytes";
        break;
      case Ends::kInputRewritten: {
        std::string rewritten = input;
        rewritten[0] = 'x';
        EXPECT_TRUE(now == rewritten) << "a file of " << now.size() << " bytes";
        break;
      }
    }
    // Nothing but the file itself (and, after a good run of the dialog, its
    // settings) is left: no temporary.
    for (const std::string& name : dir.Names()) {
      EXPECT_TRUE(name == file || name == "tamsu.dat") << name;
    }
  }
}

TEST(Reliability, FaultsOfTheFileLayerLeaveInputOrWholeAnswer) {
  // 300 circle solids in 100 divisions: an answer of three writes.
  const std::string input = CircleSolids(300);
  const std::vector<std::string> args = {"-q", "-n", "100", "FILE"};
  TempDir reference;
  WriteBytes(reference / "FILE", input);
  ASSERT_EQ(0, RunTool(args, reference.path()).exitCode);
  const std::string answer = ReadBytes(reference / "FILE");
  ASSERT_GT(answer.size(), size_t{2} << 20);

  const std::vector<FaultCase> kCases = {
      // Reading (the first read is the look at the first line). A read that
      // ends before the file's size is a failure, not the end of a shorter file.
      {"open:2:EACCES:FILE", 1, Ends::kInput, "Permission denied"},
      {"read:1:EIO:FILE", 1, Ends::kInput, "Input/output error"},
      {"read:1:zero:FILE", 1, Ends::kInput, "it ended after 0 of its 11894 bytes"},
      {"read:2:EIO:FILE", 1, Ends::kInput, "Input/output error"},
      {"read:2:zero:FILE", 1, Ends::kInput, "it ended after 0 of its 11894 bytes"},
      {"read:2:EINTR:FILE", 0, Ends::kAnswer, ""},
      {"read:2:short:FILE", 0, Ends::kAnswer, ""},
      // Creating, writing, flushing and closing the temporary.
      {"open:1:EACCES:.tamsu-", 1, Ends::kInput, "(FILE is unchanged)"},
      {"open:1:EINTR:.tamsu-", 0, Ends::kAnswer, ""},
      {"write:1:ENOSPC:.tamsu-", 1, Ends::kInput, "No space left on device (FILE is unchanged)"},
      {"write:3:EIO:.tamsu-", 1, Ends::kInput, "(FILE is unchanged)"},
      {"write:2:EINTR:.tamsu-", 0, Ends::kAnswer, ""},
      {"write:2:short:.tamsu-", 0, Ends::kAnswer, ""},
      {"write:2:zero:.tamsu-", 1, Ends::kInput, "(FILE is unchanged)"},
      {"fsync:1:EIO:.tamsu-", 1, Ends::kInput, "(FILE is unchanged)"},
      {"fsync:1:EINTR:.tamsu-", 0, Ends::kAnswer, ""},
      {"close:1:EIO:.tamsu-", 1, Ends::kInput, "(FILE is unchanged)"},
      {"close:1:EINTR:.tamsu-", 0, Ends::kAnswer, ""},
      // Putting it in place.
      {"rename:1:EIO:FILE", 1, Ends::kInput, "(FILE is unchanged)"},
      {"rename:1:ENOSPC:FILE", 1, Ends::kInput, "(FILE is unchanged)"},
      // Another program appends to the file while the answer is being written,
      // or rewrites it at the same size and puts its modification time back.
      {"fsync:1:append:.tamsu-", 1, Ends::kInputAppended, "changed by another program"},
      {"fsync:1:rewrite:.tamsu-", 1, Ends::kInputRewritten, "changed by another program"},
      // Terminated while writing: held back until the answer is in place.
      {"write:2:sigterm:.tamsu-", -1, Ends::kAnswer, ""},
  };
  CheckFaults(ToolPath(), args, "FILE", input, answer, kCases);

  // An -o that names FILE replaces it as converting in place does: only
  // while it is still the file that was read.
  const std::vector<FaultCase> kOverInput = {
      {"fsync:1:append:.tamsu-", 1, Ends::kInputAppended, "changed by another program"},
      {"fsync:1:rewrite:.tamsu-", 1, Ends::kInputRewritten, "changed by another program"},
      {"write:1:ENOSPC:.tamsu-", 1, Ends::kInput, "(FILE is unchanged)"},
  };
  CheckFaults(ToolPath(), {"-q", "-n", "100", "-o", "./FILE", "FILE"}, "FILE", input, answer,
              kOverInput);

  // A file of several pieces that ends early after its first: what was read
  // of it is not answered, in place or elsewhere.
  const std::string large = CircleSolids(30000);
  // In place the first read is the look at the first line; with -o there is none.
  CheckFaults(
      ToolPath(), {"-q", "-n", "3", "FILE"}, "FILE", large, "",
      {{"read:3:zero:FILE", 1, Ends::kInput, "it ended after 262144 of its 1216704 bytes"}});
  CheckFaults(
      ToolPath(), {"-q", "-n", "3", "-o", "answer", "FILE"}, "FILE", large, "",
      {{"read:2:zero:FILE", 1, Ends::kInput, "it ended after 262144 of its 1216704 bytes"}});

  // A file cut short by one byte after it was opened (its size taken) and
  // before it is read: the last byte's read finds the end early, which is a
  // failure, however small. Its lines would read the same (the last byte is
  // the LF of a CR LF), so only the count tells; no answer is written.
  const std::vector<FaultCase> kShrunk = {
      {"read:1:shrink:FILE", 1, Ends::kInputShrunk, "it ended after 11893 of its 11894 bytes"},
  };
  CheckFaults(ToolPath(), {"-q", "-n", "100", "-o", "answer", "FILE"}, "FILE", input, "", kShrunk);
  CheckFaults(ToolPath(), {"-q", "-n", "3", "-o", "answer", "FILE"}, "FILE", large, "",
              {{"read:1:shrink:FILE", 1, Ends::kInputShrunk,
                "it ended after 1216703 of its 1216704 bytes"}});
}

TEST(Reliability, DialogFaultsLeaveTheExchangeFileOrWholeAnswer) {
  // The dialog without its window, pressing OK with the default choices.
  const fs::path driver = TAMSU_DIALOG_DRIVER;
  const std::string input = CircleSolids(300);
  TempDir reference;
  WriteBytes(reference / "JWC_TEMP.TXT", input);
  const Outcome good = RunTool({reference.path().string()}, reference.path(), {}, {}, driver);
  ASSERT_EQ(0, good.exitCode) << good.err;
  const std::string answer = ReadBytes(reference / "JWC_TEMP.TXT");
  ASSERT_EQ("hd\r\n", answer.substr(0, 4));

  const std::vector<FaultCase> kCases = {
      // An exchange file that cannot be read is not answered at all.
      {"read:1:EIO:JWC_TEMP.TXT", 1, Ends::kInput, "JWC_TEMP.TXT を読み込めません。"},
      {"read:1:zero:JWC_TEMP.TXT", 1, Ends::kInput, "JWC_TEMP.TXT を読み込めません。"},
      {"open:1:EACCES:JWC_TEMP.TXT", 1, Ends::kInput, "もう一度実行して下さい"},
      // An answer that cannot be written leaves the exchange file as it was.
      {"write:1:ENOSPC:.tamsu-", 1, Ends::kInput, "ディスクの空きが足りません"},
      {"fsync:1:EIO:.tamsu-", 1, Ends::kInput, "JWC_TEMP.TXT に書き込めません。"},
      {"rename:1:EIO:JWC_TEMP.TXT", 1, Ends::kInput, "JWC_TEMP.TXT は元のままです"},
      {"fsync:1:rewrite:.tamsu-", 1, Ends::kInputRewritten,
       "変換の間にほかのプログラムが JWC_TEMP.TXT を書き換えました"},
      // Terminated while saving: no temporary beside the whole answer.
      {"write:1:sigterm:.tamsu-", -1, Ends::kAnswer, ""},
      {"rename:1:sigterm:JWC_TEMP.TXT", -1, Ends::kAnswer, ""},
  };
  CheckFaults(driver, {"."}, "JWC_TEMP.TXT", input, answer, kCases);
}

TEST(Reliability, MemoryRunningOutInBothThreadsLeavesTheInput) {
  // Japanese texts in the ANSI code page before 1500 circle solids in 24
  // divisions: the first piece of the answer is converted to the code page
  // in the writing thread, which then needs memory of its own. From the
  // second allocation of half a megabyte on, every large one fails, in the
  // thread that builds the answer and in the one that writes it.
  std::string input = "hq\r\n";
  for (int i = 0; i < 2000; ++i) input += "ch 0 0 10 0 \"\x93\xFA\x96\x7B\x8C\xEA\r\n";
  input += CircleSolids(1500).substr(4);
  const std::vector<FaultCase> kCli = {
      {"new:2:always:524288", 1, Ends::kInput, "not enough memory"},
  };
  CheckFaults(ToolPath(), {"-q", "-n", "24", "FILE"}, "FILE", input, "", kCli);
  const std::vector<FaultCase> kDialog = {
      {"new:2:always:524288", 1, Ends::kInput, "JWC_TEMP.TXT は元のままです"},
  };
  CheckFaults(TAMSU_DIALOG_DRIVER, {"."}, "JWC_TEMP.TXT", input, "", kDialog);
}

TEST(Reliability, ConverterThatCannotBeSetUpIsAFailure) {
  // A Japanese text after the first 256 bytes (which the look at the first
  // line decodes): the reading sets up the conversion from the code page.
  // Writing the code page sets up none (every build writes it by its own
  // table): a second conversion that cannot be set up changes nothing.
  const std::string text = "ch 0 0 10 0 \"\x93\xFA\x96\x7B\x8C\xEA\r\n";
  const std::string small = CircleSolids(10) + text;
  // 1500 circle solids more: the answer's first piece, with the text, is
  // converted in the writing thread.
  const std::string large = small + CircleSolids(1500).substr(4);
  const std::vector<FaultCase> kCases = {
      {"iconv_open:1:ENOMEM", 1, Ends::kInput,
       "cannot set up the conversion from CP932 to UTF-16LE: Cannot allocate memory"},
  };
  const std::vector<FaultCase> kDialog = {
      {"iconv_open:1:ENOMEM", 1, Ends::kInput, "JWC_TEMP.TXT を読み込めません。"},
  };
  // The answer of a run without faults, which holds the text as it was read.
  const auto answerOf = [](const fs::path& program, const std::vector<std::string>& args,
                           const std::string& file, const std::string& input) {
    TempDir reference;
    WriteBytes(reference / file, input);
    EXPECT_EQ(0, RunTool(args, reference.path(), {}, {}, program).exitCode);
    return ReadBytes(reference / file);
  };
  for (const std::string* input : {&small, &large}) {
    CheckFaults(ToolPath(), {"-q", "FILE"}, "FILE", *input, "", kCases);
    CheckFaults(ToolPath(), {"-q", "-o", "answer", "FILE"}, "FILE", *input, "", kCases);
    CheckFaults(TAMSU_DIALOG_DRIVER, {"."}, "JWC_TEMP.TXT", *input, "", kDialog);

    const std::string answer = answerOf(ToolPath(), {"-q", "FILE"}, "FILE", *input);
    EXPECT_NE(std::string::npos, answer.find(text));
    CheckFaults(ToolPath(), {"-q", "FILE"}, "FILE", *input, answer,
                {{"iconv_open:2:EINVAL", 0, Ends::kAnswer, ""}});
    const std::string dialogAnswer = answerOf(TAMSU_DIALOG_DRIVER, {"."}, "JWC_TEMP.TXT", *input);
    EXPECT_NE(std::string::npos, dialogAnswer.find(text));
    CheckFaults(TAMSU_DIALOG_DRIVER, {"."}, "JWC_TEMP.TXT", *input, dialogAnswer,
                {{"iconv_open:2:ENOMEM", 0, Ends::kAnswer, ""}});
  }
}

TEST(Reliability, FolderRenamedWhileWritingKeepsNoTemporary) {
  // The file named by its full path, and its folder renamed while the
  // temporary is flushed: the program works relative to the folder it opened,
  // so the answer lands in the renamed folder and no temporary is left.
  const std::string input = CircleSolids(300);
  TempDir reference;
  WriteBytes(reference / "FILE", input);
  ASSERT_EQ(0, RunTool({"-q", "-n", "100", "FILE"}, reference.path()).exitCode);
  const std::string answer = ReadBytes(reference / "FILE");
  // The folder renamed as the answer is flushed, as it is put in place, and
  // in the middle of writing it.
  for (const char* fault :
       {"fsync:1:movefolder:.tamsu-", "rename:1:movefolder:FILE", "write:2:movefolder:.tamsu-"}) {
    SCOPED_TRACE(fault);
    TempDir dir;
    const fs::path moved = dir.path().string() + ".moved";
    WriteBytes(dir / "FILE", input);
    const Outcome run = RunTool({"-q", "-n", "100", (dir / "FILE").string()}, dir.path(), {},
                                {"LD_PRELOAD=" TAMSU_FAULT_SHIM, "TAMSU_FAULT="s + fault});
    EXPECT_EQ(0, run.exitCode) << run.err;
    ASSERT_TRUE(fs::is_directory(moved));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(moved)) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(std::vector<std::string>{"FILE"}, names);
    EXPECT_TRUE(ReadBytes(moved / "FILE") == answer);
    fs::rename(moved, dir.path());  // for the folder's removal
  }
}

TEST(Reliability, SettingsThatCannotBeWrittenKeepTheOldOnes) {
  // The answer is written; the new settings are not (the rename fails, the
  // file is read-only, the disk is full): the old settings stay, byte for
  // byte, and nothing else is left.
  const std::string input = "hq\r\n" + std::string(kFullCircle) + "\r\n";
  const std::string settings =
      "\xEF\xBB\xBF"
      "7\r\n8\r\n9\r\n1\r\n1\r\n1\r\n1\r\n1\r\n";
  struct Case {
    const char* name;
    const char* fault;  // TAMSU_FAULT ("": none)
    bool readOnly;      // tamsu.dat without write permission
  };
  const Case kCases[] = {
      {"rename refused", "rename:1:EIO:tamsu.dat", false},
      {"disk full", "write:2:ENOSPC:.tamsu-", false},
      {"read-only settings", "", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir / "JWC_TEMP.TXT", input);
    WriteBytes(dir / "tamsu.dat", settings);
    if (c.readOnly) fs::permissions(dir / "tamsu.dat", fs::perms::owner_read);
    std::vector<std::string> env;
    if (*c.fault != '\0') env = {"LD_PRELOAD=" TAMSU_FAULT_SHIM, "TAMSU_FAULT="s + c.fault};
    const Outcome run = RunTool({"."}, dir.path(), {}, env, TAMSU_DIALOG_DRIVER);
    EXPECT_EQ(0, run.exitCode) << run.err;
    EXPECT_EQ("hd\r\n", ReadBytes(dir / "JWC_TEMP.TXT").substr(0, 4));
    EXPECT_EQ(settings, ReadBytes(dir / "tamsu.dat"));
    EXPECT_EQ((std::vector<std::string>{"JWC_TEMP.TXT", "tamsu.dat"}), dir.Names());
  }
}

TEST(Reliability, FullDiskLeavesTheInput) {
  // A real file system that fills up: a small tmpfs, where the machine lets
  // us mount one.
  if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  TempDir dir;
  const fs::path disk = dir / "disk";
  fs::create_directories(disk);
  if (std::system(
          ("mount -t tmpfs -o size=1m tamsu-test " + disk.string() + " 2>/dev/null").c_str()) !=
      0) {
    GTEST_SKIP() << "no tmpfs can be mounted here";
  }
  const std::string input = CircleSolids(300);  // 15 KB in, 2.7 MB out
  WriteBytes(disk / "FILE", input);
  const Outcome run = RunTool({"-q", "-n", "100", "FILE"}, disk);
  EXPECT_EQ(1, run.exitCode) << run.err;
  EXPECT_TRUE(Contains(run.err, "No space left on device")) << run.err;
  EXPECT_TRUE(Contains(run.err, "(FILE is unchanged)")) << run.err;
  EXPECT_EQ(input, ReadBytes(disk / "FILE"));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(disk)) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(std::vector<std::string>{"FILE"}, names);
  EXPECT_EQ(0, std::system(("umount " + disk.string()).c_str()));
}
#endif  // TAMSU_FAULT_SHIM

// ---------------------------------------------------------------------------
// Killed at random moments while converting and writing.

TEST(Reliability, TwoHundredKillsLeaveInputOrWholeAnswer) {
  // Fewer under the sanitizers, where every run takes several times longer.
  const int kRounds = kSanitized ? 50 : 200;
  TempDir dir;
  // 600 circle solids in 100 divisions: an answer of 60000 triangles, several
  // megabytes, so that writing it takes a good part of the run.
  const std::string input = CircleSolids(600);
  const std::vector<std::string> args = {"-q", "-n", "100", "FILE"};
  WriteBytes(dir / "FILE", input);
  // The slowest of three runs: a run's time varies (flushing to disk most of
  // all), and the last kills must fall after the end of a slow run too.
  int64_t span = 0;
  for (int run = 0; run < 3; ++run) {
    WriteBytes(dir / "FILE", input);
    const auto started = std::chrono::steady_clock::now();
    const Outcome full = RunTool(args, dir.path());
    ASSERT_EQ(0, full.exitCode) << full.err;
    span = std::max<int64_t>(span, std::chrono::duration_cast<std::chrono::microseconds>(
                                       std::chrono::steady_clock::now() - started)
                                       .count());
  }
  const std::string answer = ReadBytes(dir / "FILE");
  ASSERT_GT(answer.size(), 10 * input.size());

  // Even rounds: one kill in each slice of one and a half times the run's time, the last third
  // after its end. Odd rounds: aimed at the writing, whatever the machine's load: the kill falls
  // soon after the hidden temporary file has appeared.
  std::mt19937 random(20240607);
  std::uniform_real_distribution<double> unit(0, 1);
  const auto temporaryExists = [&dir] {
    for (const std::string& name : dir.Names()) {
      if (name != "FILE") return true;
    }
    return false;
  };
  int old = 0, complete = 0, temporaries = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    WriteBytes(dir / "FILE", input);
    TempDir logs;
    const pid_t pid = Start(args, dir.path(), logs / "stderr");
    double delay = 0;
    if (round % 2 == 0) {
      delay = (round / 2 + unit(random)) / (kRounds / 2) * 1.5 * static_cast<double>(span);
    } else {
      // Until the file appears or the program has ended (left to Finish to reap).
      const auto waitFrom = std::chrono::steady_clock::now();
      siginfo_t ended{};
      while (!temporaryExists() &&
             waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
             ended.si_pid == 0 &&
             std::chrono::steady_clock::now() - waitFrom < std::chrono::minutes(1)) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      delay = unit(random) * static_cast<double>(span) / 10;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(delay)));
    kill(pid, SIGKILL);
    const Outcome run = Finish(pid, logs / "stderr");
    if (run.signal == 0) {
      EXPECT_EQ(0, run.exitCode) << run.err;
    }
    const std::string now = ReadBytes(dir / "FILE");
    ASSERT_TRUE(now == input || now == answer)
        << "a file of " << now.size() << " bytes is neither the input nor the answer";
    (now == input ? old : complete) += 1;
    // A process killed outright may leave its hidden temporary file, never
    // anything else.
    for (const std::string& name : dir.Names()) {
      if (name == "FILE") continue;
      EXPECT_EQ(0u, name.rfind(".tamsu-", 0)) << name;
      ++temporaries;
      fs::remove(dir / name);
    }
  }
  // Where the kills fell depends on the machine's speed and load, so the
  // counts are reported, not required: every kill above had to leave the input
  // or the whole answer. The kills at chosen calls below reach each step of
  // the writing whatever the timing.
  std::printf(
      "[          ] run of %lld us, %d kills: %d left the input (%d while writing), %d the "
      "whole answer\n",
      static_cast<long long>(span), kRounds, old, temporaries, complete);
}

#ifdef TAMSU_FAULT_SHIM
// The program killed outright at each step of writing the answer, at a call
// chosen exactly (tests/fault_shim): before the rename the input is there byte
// for byte, after it the whole answer; at most the hidden temporary is left.
TEST(Reliability, KilledAtEachStepOfWritingLeavesInputOrWholeAnswer) {
  TempDir dir;
  // Several megabytes: the answer goes out in many writes.
  const std::string input = CircleSolids(600);
  const std::vector<std::string> args = {"-q", "-n", "100", "FILE"};
  WriteBytes(dir / "FILE", input);
  ASSERT_EQ(0, RunTool(args, dir.path()).exitCode);
  const std::string answer = ReadBytes(dir / "FILE");
  ASSERT_GT(answer.size(), 10 * input.size());

  struct Case {
    const char* fault;
    bool leavesAnswer;
  };
  const Case kCases[] = {
      {"open:1:sigkill:.tamsu-", false},         // before the temporary is made
      {"write:1:sigkill:.tamsu-", false},        // the temporary made, still empty
      {"write:3:sigkill:.tamsu-", false},        // half-way through the writing
      {"write:3:sigkill-after:.tamsu-", false},  // a piece just written
      {"fsync:1:sigkill:.tamsu-", false},        // all written, not yet flushed
      {"fsync:1:sigkill-after:.tamsu-", false},  // flushed, not yet renamed
      {"rename:1:sigkill:FILE", false},          // just before the rename
      {"rename:1:sigkill-after:FILE", true},     // just after it
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.fault);
    WriteBytes(dir / "FILE", input);
    const Outcome run =
        RunTool(args, dir.path(), {}, {"LD_PRELOAD=" TAMSU_FAULT_SHIM, "TAMSU_FAULT="s + c.fault});
    EXPECT_EQ(SIGKILL, run.signal) << "the kill did not fall: " << run.err;
    const std::string now = ReadBytes(dir / "FILE");
    if (c.leavesAnswer) {
      EXPECT_TRUE(now == answer) << "a file of " << now.size() << " bytes, not the answer";
    } else {
      EXPECT_TRUE(now == input) << "a file of " << now.size() << " bytes, not the input";
    }
    for (const std::string& name : dir.Names()) {
      if (name == "FILE") continue;
      EXPECT_EQ(0u, name.rfind(".tamsu-", 0)) << name;
      fs::remove(dir / name);
    }
  }
}
#endif  // TAMSU_FAULT_SHIM

// ---------------------------------------------------------------------------
// Damaged and absurd inputs.

// The answer for the exchange file `bytes`, read, converted with `sep`
// divisions and written as the program writes it.
struct Converted {
  bool opened = false;
  int32_t circleSolids = 0;
  ConversionResult result;
  std::string answer;  // the bytes of the file written
};

Converted ConvertBytes(const fs::path& folder, const std::string& bytes, int32_t sep) {
  Converted out;
  const fs::path file = folder / "JWC_TEMP.TXT";
  WriteBytes(file, bytes);
  TJGdata jg;
  std::string error;
  out.opened = jg.OpenTempFile(file, &error);
  if (!out.opened) return out;
  jg.S_Init();
  out.circleSolids = jg.EntSldCN();
  ConversionChoices choices;
  choices.divisions = sep;
  out.result = ConvertSolids(jg, choices);
  if (out.result.ok && SaveAnswerFile(jg, file, &error)) out.answer = ReadBytes(file);
  return out;
}

std::string Utf16LE(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (const char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

TEST(Reliability, DamagedInputsGiveTheirDefinedAnswer) {
  const std::string circle = std::string(kFullCircle) + "\r\n";
  const std::string bom = "\xEF\xBB\xBF";
  std::string manyFields = "sc 0 0 10 1 0 0 6.28318530717959 100";
  for (int i = 0; i < 100000; ++i) manyFields += " 7";
  std::string garbage;
  std::mt19937 random(7);
  while (garbage.size() < 100000) {
    const char b = static_cast<char>(random() & 0xFF);
    if (b != '\r' && b != '\n' && b != '\0') garbage += b;
  }
  garbage[0] = '\x81';  // the line starts with no keyword

  struct Case {
    const char* name;
    std::string bytes;
    std::optional<std::string> sameAs;  // an undamaged input that must give the same answer
    int32_t circles;                    // full-circle solids read
    bool utf8Answer;                    // the answer carries the UTF-8 mark
  };
  const Case kCases[] = {
      {"empty file", "", std::nullopt, 0, false},
      {"only a UTF-8 mark", bom, std::nullopt, 0, true},
      {"only a UTF-16 mark", "\xFF\xFE", std::nullopt, 0, false},
      // The text ends at the first NUL.
      {"NUL inside a line",
       circle +
           "sc 0 0 5 1 0 0 6.28 100\0"
           "00\r\n"s +
           circle,
       circle + "sc 0 0 5 1 0 0 6.28 100", 2, false},
      // At most 400 fields are kept; the circle solid needs the first nine.
      {"a line of 100000 fields", manyFields + "\r\n", circle, 1, false},
      {"binary garbage", garbage + "\r\n" + circle, circle, 1, false},
      // Each maximal ill-formed subpart becomes one U+FFFD: FF, C0, 80, ED,
      // A0, 80 (an encoded surrogate), E3 81 (cut short).
      {"invalid UTF-8 after the mark",
       bom + circle + "ch 0 0 10 0 \"\xFF\xC0\x80\xED\xA0\x80\xE3\x81x\r\n",
       bom + circle + "ch 0 0 10 0 \"" +
           [] {
             std::string r;
             for (int i = 0; i < 7; ++i) r += "\xEF\xBF\xBD";
             return r;
           }() +
           "x\r\n",
       1, true},
      // The odd last byte becomes U+FFFD, a line of its own here.
      {"UTF-16 of odd length", Utf16LE(u"sc 0 0 10 1 0 0 6.28318530717959 100\r\n") + "\x41",
       Utf16LE(u"sc 0 0 10 1 0 0 6.28318530717959 100\r\n"), 1, false},
      // Unpaired surrogates are kept, and written to the ANSI answer as "?".
      {"lone surrogates",
       Utf16LE(std::u16string(u"sc 0 0 10 1 0 0 6.28318530717959 100\r\nch 0 0 10 0 \"a") +
               char16_t{0xD800} + u"b" + char16_t{0xDC00} + u"\r\n"),
       Utf16LE(u"sc 0 0 10 1 0 0 6.28318530717959 100\r\nch 0 0 10 0 \"a?b?\r\n"), 1, false},
      // Numbers out of range or not in the form of a decimal read as 0.
      {"1e400, nan and 0x7fffffff as numbers",
       "sc 1e400 nan 10 1 0x7fffffff 0 6.28318530717959 100\r\n", circle, 1, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const Converted got = ConvertBytes(dir.path(), c.bytes, 3);
    ASSERT_TRUE(got.opened);
    EXPECT_EQ(c.circles, got.circleSolids);
    ASSERT_TRUE(got.result.ok) << got.result.error;
    EXPECT_EQ(3 * c.circles, got.result.triangles);
    const std::string head = (c.utf8Answer ? bom : std::string()) + "hd\r\n";
    EXPECT_EQ(head, got.answer.substr(0, head.size()));
    if (c.sameAs) {
      TempDir other;
      const Converted want = ConvertBytes(other.path(), *c.sameAs, 3);
      EXPECT_EQ(want.answer, got.answer);
    }
    // The answer reads back as three triangles per circle solid.
    TJGdata back;
    ASSERT_TRUE(back.OpenTempFile(dir / "JWC_TEMP.TXT"));
    EXPECT_EQ(3 * c.circles, back.EntSld3N());
    EXPECT_EQ(0, back.EntSldCN());
  }
}

// A field of a line of hundreds of megabytes may be one number. Its digits
// shift its exponent by as many places as there are of them, whatever the
// size of the explicit exponent.
TEST(Reliability, NumbersOfAHundredMillionDigits) {
  if (kSanitized) {
    GTEST_SKIP() << "hundreds of megabytes are too slow under the sanitizers";
  }
  constexpr size_t kDigits = 100000010;
  struct Case {
    const char* name;
    std::u16string head, tail;
    double expected;
  };
  const Case kCases[] = {
      // 0.000...01 (the 1 in place 100000011) times 10^100000015.
      {"zeros after the point", u"0.", u"1e100000015", 1e4},
      // -1000...0 (100000010 zeros) times 10^-100000008.
      {"zeros before the point", u"-1", u"e-100000008", -100.0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::u16string text = c.head;
    text.append(kDigits, u'0');
    text += c.tail;
    EXPECT_EQ(c.expected, TextToFloat(text));
  }
}

// Inputs too large to be handled like the others, through tamsu-convert.
TEST(Reliability, HugeInputsSucceedOrFailLeavingTheInput) {
  if (kSanitized) {
    GTEST_SKIP() << "hundreds of megabytes are too slow under the sanitizers";
  }
  struct Case {
    const char* name;
    std::function<void(std::ofstream&)> write;
    std::vector<std::string> args;
    Limits limits;
    int exitCode;
    const char* message;  // part of the message on failure
    int triangles = 3;    // in the answer, on success
  };
  const Case kCases[] = {
      // One line of 200 MB: the circle solid and 100 million more fields.
      {"a single 200 MB line",
       [](std::ofstream& out) {
         out << kFullCircle;
         const std::string chunk = [] {
           std::string s;
           for (int i = 0; i < 1 << 19; ++i) s += " 7";
           return s;
         }();
         for (int i = 0; i < 200 * 1024 * 1024 / (2 << 19); ++i) out << chunk;
         out << "\r\n";
       },
       {"-q", "-n", "3", "-o", "answer.txt", "FILE"},
       Limits{},
       0,
       ""},
      // Two million triangles, a 157 MB answer, in 64 MB of address space:
      // the new solids are made as they are written, never all held.
      {"2000 circle solids in 999 divisions in 64 MB",
       [](std::ofstream& out) { out << CircleSolids(2000); },
       {"-q", "-n", "999", "-o", "answer.txt", "FILE"},
       Limits{0, rlim_t{64} << 20},
       0,
       "",
       2000 * 999},
      // 600 000 circle solids (24 MB) in 48 MB of address space: not even
      // the reading fits, and the message says how large the file is.
      {"a drawing larger than the memory",
       [](std::ofstream& out) { out << CircleSolids(600000); },
       {"-q", "--info", "FILE"},
       Limits{0, rlim_t{48} << 20},
       1,
       "cannot read 'FILE': not enough memory to read it (24 MB)"},
      // 2.2 million circle solids in 999 divisions: beyond 32-bit indexes.
      {"more triangles than 32-bit indexes",
       [](std::ofstream& out) { out << CircleSolids(2200000); },
       {"-q", "-n", "999", "FILE"},
       Limits{},
       1,
       "2147483647"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    {
      std::ofstream out(dir / "FILE", std::ios::binary);
      c.write(out);
    }
    const auto sizeBefore = fs::file_size(dir / "FILE");
    const auto timeBefore = fs::last_write_time(dir / "FILE");
    // A run that hangs is ended by the alarm Start sets (SIGALRM, which the
    // signal check reports).
    const Outcome run = RunTool(c.args, dir.path(), c.limits);
    EXPECT_EQ(0, run.signal) << "ended by signal " << run.signal;
    EXPECT_EQ(c.exitCode, run.exitCode) << run.err;
    EXPECT_TRUE(Contains(run.err, c.message)) << run.err;
    // The input is never touched on these paths.
    EXPECT_EQ(sizeBefore, fs::file_size(dir / "FILE"));
    EXPECT_EQ(timeBefore, fs::last_write_time(dir / "FILE"));
    if (c.exitCode == 0) {
      TJGdata back;
      ASSERT_TRUE(back.OpenTempFile(dir / "answer.txt"));
      EXPECT_EQ(c.triangles, back.EntSld3N());
    } else {
      EXPECT_EQ(std::vector<std::string>{"FILE"}, dir.Names());
    }
  }
}

}  // namespace
