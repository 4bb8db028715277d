// The answer's sinks (memory and file), the faults an answer file finds, and
// the one run from conversion to the written answer with its status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/AnswerFile.h"
#include "app/ConvertAndWrite.h"
#include "drawing/AnswerSink.h"
#include "drawing/JwwGaibu.h"
#include "platform/escape_key.h"
#include "tests/tool_test_support.h"
#include "util/MyFunc.h"

namespace {

namespace fs = std::filesystem;
using tool_test::ReadBytes;
using tool_test::TempDir;
using tool_test::WriteBytes;

// However the lines are cut into the pieces a sink is given, its bytes are
// those of the whole answer written at once: the mark comes once, first, and
// a text is converted whole.
TEST(AnswerSink, PiecesMakeTheWholeAnswer) {
  // The quoted text of the "ch" line runs on into the "cn" line. A cut at "cn" therefore splits
  // one text across two pieces, and the sink must still convert it whole.
  const std::string lines =
      Utf8FromText(u"hd\r\nch 0 0 1 0 \"円ソリッド　ａ\r\ncn\"$<ＭＳ ゴシック>\r\n0 0 1 0\r\n");
  // 4 is the end of "hd\r\n". The other cuts end each piece where the next line begins, and the
  // size ends the last piece.
  const std::vector<size_t> lineEnds = {4, lines.find("cn"), lines.rfind("0 0 1 0"), lines.size()};
  struct Case {
    const char* name;
    std::vector<size_t> cuts;  // where the pieces end, at lines' ends
  };
  const Case kCases[] = {
      {"at once", {lines.size()}},
      {"an empty piece first", {0, lines.size()}},
      {"line by line", lineEnds},
      {"an empty piece among them", {4, 4, lines.size()}},
  };
  for (const bool utf8 : {false, true}) {
    const std::string want =
        EncodeText(TextFromUtf8(lines), utf8 ? TextEncoding::Utf8 : TextEncoding::Ansi);
    // Only the UTF-8 answer begins with the mark. Checking this before the cases means that each
    // case's match with `want` also shows the mark comes once.
    ASSERT_EQ(utf8, want.rfind("\xEF\xBB\xBF", 0) == 0);
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (utf8 ? ", UTF-8" : ", ANSI"));
      MemoryAnswer answer(utf8);
      size_t start = 0;
      for (const size_t end : c.cuts) {
        // A repeated cut such as 4, 4 gives `end - start` of 0. The resulting empty piece must add
        // nothing, not even a second mark.
        answer.Write(std::string_view(lines).substr(start, end - start));
        start = end;
      }
      EXPECT_EQ(want, answer.Bytes());
    }
  }
}

// What an answer file finds in its way, and that the file at the path then
// keeps every byte and no temporary is left.
TEST(AnswerFile, FaultsSayWhatStoodInTheWay) {
  // The input begins with "hq". The answer each successful case writes is only "hd\r\n".
  const std::string input = "hq\r\nthe input\r\n";
  enum class Setup { File, ReadOnlyFile, ChangedFile, Folder, MissingFolder };
  struct Case {
    const char* name;
    Setup setup;
    AnswerFault fault;
    const char* errorPart;  // a part of the reason
    bool unchangedSaid;     // ends with "(JWC_TEMP.TXT is unchanged)"
  };
  const Case kCases[] = {
      {"a file", Setup::File, AnswerFault::None, "", false},
      {"a read-only file", Setup::ReadOnlyFile, AnswerFault::ReadOnly, "read-only", true},
      {"a file changed since it was read", Setup::ChangedFile, AnswerFault::Changed,
       "changed by another program", true},
      {"a folder", Setup::Folder, AnswerFault::Failed, "folder", false},
      {"a missing folder", Setup::MissingFolder, AnswerFault::Failed, "", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    fs::path path = folder / "JWC_TEMP.TXT";
    FileIdentity read;
    switch (c.setup) {
      case Setup::Folder:
        fs::create_directory(path);
        break;
      case Setup::MissingFolder:
        path = folder / "missing" / "JWC_TEMP.TXT";
        break;
      default:
        WriteBytes(path, input);
        read = IdentityOfFile(path);
        break;
    }
    if (c.setup == Setup::ReadOnlyFile) {
      fs::permissions(path, fs::perms::all, fs::perm_options::remove);
      // Every permission is removed and only the owner's read is given back, leaving the file
      // readable but not writable. The identity is taken again afterwards, so Open gets the one
      // the file has now.
      fs::permissions(path, fs::perms::owner_read, fs::perm_options::add);
      read = IdentityOfFile(path);
    }
    const std::vector<std::string> before = folder.Names();
    bool written = false;
    {
      AnswerFile file(false);
      // The identity is passed only when it is known. Folder and MissingFolder pass null, so their
      // faults come from opening and not from a change check.
      if (file.Open(path, read.known ? &read : nullptr)) {
        file.Write("hd\r\n");
        // Another program writes the file between the reading and the answer.
        if (c.setup == Setup::ChangedFile) WriteBytes(path, input + "more\r\n");
        written = file.Commit();
      }
      EXPECT_EQ(c.fault, file.Fault());
      EXPECT_TRUE(tool_test::Contains(file.Error(), c.errorPart)) << file.Error();
      const std::string said = " (JWC_TEMP.TXT is unchanged)";
      const bool endsWithSaid =
          file.Error().size() >= said.size() &&
          file.Error().compare(file.Error().size() - said.size(), said.size(), said) == 0;
      // Only ReadOnly and ChangedFile leave a file at the path that can be called unchanged. Their
      // message must end with that sentence, and no other case's message may.
      EXPECT_EQ(c.unchangedSaid, endsWithSaid) << file.Error();
      EXPECT_EQ(c.fault == AnswerFault::None, file.Error().empty()) << file.Error();
    }
    // These checks run after the block closes, when the AnswerFile has been destroyed. So even a
    // failed Open or Commit must leave the folder's names as they were.
    EXPECT_EQ(c.fault == AnswerFault::None, written);
    EXPECT_EQ(before, folder.Names()) << "no temporary is left";
    if (c.setup == Setup::File) {
      EXPECT_EQ("hd\r\n", ReadBytes(path));
    } else if (c.setup == Setup::ReadOnlyFile) {
      EXPECT_EQ(input, ReadBytes(path));
    } else if (c.setup == Setup::ChangedFile) {
      EXPECT_EQ(input + "more\r\n", ReadBytes(path));
    }
  }
}

// The one run from conversion to answer: the code each outcome gets, the
// counts, and the file afterwards (the answer, or every byte it had).
TEST(ConvertAndWrite, StatusOfEachOutcome) {
  // `circle` holds a full circle solid (shape code 100) of radius 10, which three divisions turn
  // into 3 triangles. `onlyLine` holds only a line, so it has nothing to convert.
  const std::string circle = "hq\r\nsc 0 0 10 1 0 0 6.283185307179586 100\r\n";
  const std::string onlyLine = "hq\r\n0 0 1 0\r\n";
  enum class Twist { None, EntityLimit, StopBeforeWriting, Escape, ChangedMeanwhile, ReadOnly };
  struct Case {
    const char* name;
    const std::string& input;
    Twist twist;
    RunCode code;
    int64_t triangles;
    const char* detailPart;
  };
  const Case kCases[] = {
      {"a circle solid", circle, Twist::None, RunCode::Done, 3, ""},
      {"nothing to convert", onlyLine, Twist::None, RunCode::NothingToConvert, 0, ""},
      {"too many entities", circle, Twist::EntityLimit, RunCode::TooLarge, 0,
       "more than 2 entities"},
      {"the step before writing says no", circle, Twist::StopBeforeWriting, RunCode::Stopped, 3,
       ""},
      {"Escape held", circle, Twist::Escape, RunCode::Interrupted, 3, "interrupted"},
      {"changed meanwhile", circle, Twist::ChangedMeanwhile, RunCode::Changed, 3,
       "(JWC_TEMP.TXT is unchanged)"},
      {"read-only", circle, Twist::ReadOnly, RunCode::ReadOnly, 0, "read-only"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    const fs::path path = folder / "JWC_TEMP.TXT";
    WriteBytes(path, c.input);
    TJGdata jg;
    ASSERT_TRUE(jg.OpenTempFile(path));
    jg.S_Init();
    // In the Escape case the probe always answers true, so the run sees Escape held. The probe and
    // the entity limit are both reset after the call so that later cases run without them.
    SetEscapeProbe(c.twist == Twist::Escape ? +[] { return true; } : nullptr);
    ConversionChoices choices;
    choices.divisions = 3;
    AnswerTarget target;
    target.path = path;
    // The target points to the identity recorded when the file was loaded. A write made in
    // `beforeWriting` then counts as a change.
    target.unchangedSince = &jg.LoadedIdentity();
    RunSteps steps;
    std::vector<std::u16string> said;
    steps.status = [&said](std::u16string_view text) { said.emplace_back(text); };
    // This step runs after conversion and before the answer is written. Its false return gives
    // RunCode::Stopped.
    steps.beforeWriting = [&] {
      if (c.twist == Twist::ChangedMeanwhile) WriteBytes(path, c.input + "0 0 2 0\r\n");
      if (c.twist == Twist::ReadOnly) {
        fs::permissions(path, fs::perms::all, fs::perm_options::remove);
        fs::permissions(path, fs::perms::owner_read, fs::perm_options::add);
      }
      return c.twist != Twist::StopBeforeWriting;
    };
    if (c.twist == Twist::EntityLimit) SetEntityLimitForTesting(2);
    const RunStatus run = ConvertAndWrite(jg, choices, target, steps);
    SetEntityLimitForTesting(0);
    SetEscapeProbe(nullptr);
    EXPECT_EQ(c.code, run.code);
    EXPECT_TRUE(tool_test::Contains(run.detail, c.detailPart)) << run.detail;
    const std::string after = ReadBytes(path);
    // Only Done replaces the file: the answer starts with "hd\r\n", and the last status said is
    // the writing one. ChangedMeanwhile keeps the other program's bytes, and every other outcome
    // keeps the input.
    if (c.code == RunCode::Done) {
      EXPECT_EQ(c.triangles, run.counts.triangles);
      EXPECT_EQ(0, run.counts.quadrilaterals);
      EXPECT_TRUE(run.detail.empty());
      EXPECT_EQ(0u, after.rfind("hd\r\n", 0)) << after;
      EXPECT_EQ(std::u16string(kStatusWriting), said.back());
    } else if (c.twist == Twist::ChangedMeanwhile) {
      EXPECT_EQ(c.input + "0 0 2 0\r\n", after);
    } else {
      EXPECT_EQ(c.input, after);
    }
    // In every outcome the folder holds only the file, so no temporary is left behind.
    EXPECT_EQ(std::vector<std::string>{"JWC_TEMP.TXT"}, folder.Names());
  }
}

}  // namespace
