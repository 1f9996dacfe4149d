// The composer as a caller meets it: the dialogue on the line, and the
// message files and log lines it leaves behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bulletin/activity_log.h"
#include "bulletin/composer.h"
#include "bulletin/composer_stages.h"
#include "bulletin/emotions.h"
#include "bulletin/message_files.h"
#include "console/console.h"
#include "control/program_flow.h"
#include "control/startup_checks.h"
#include "door/info/door_info.h"
#include "os/clock.h"
#include "store/message_store.h"
#include "support/door_harness.h"
#include "support/log_lines.h"
#include "support/scripted_caller.h"
#include "support/temp_dir.h"
#include "support/whole_file.h"
#include "util/credits.h"
#include "util/text_layout.h"

namespace {

using Script = std::vector<std::string>;

const std::string k78(78, 'x');
const std::string kPipeAnd20 = "|12" + std::string(20, 'a');

std::filesystem::path Golden(const std::string& name) {
  return std::filesystem::path(__FILE__).parent_path() / "golden" / name;
}

// The text without its ANSI codes.
std::string Plain(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\x1b') {
      out += text[i];
      continue;
    }
    i += 2;  // ESC [
    while (i < text.size() && !std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
  }
  return out;
}

// The attribute of the first cell of text on the local console; -1 when the
// screen does not show it.
int AttrOf(const DoorHarness& h, const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    const std::size_t col = h.Row(row).find(text);
    if (col != std::string::npos) return h.console.Cell(static_cast<int>(col) + 1, row).attr;
  }
  return -1;
}

int Count(const std::string& text, const std::string& piece) {
  int n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// The exit record with the caller's BBS alias in it.
std::string ExitRecordWithAlias(const std::string& alias) {
  std::string record(kExitInfoSize, '\0');
  record[507] = static_cast<char>(alias.size());
  record.replace(508, alias.size(), alias);
  return record;
}

// The message that is current before the composer runs.
void SaveOldMessage() {
  MessageStoreHold hold(CurrentMessageSet());
  ASSERT_EQ(hold.TryWrite(), LockTry::kHeld);
  MessageStoreReplace(hold, "old record\r\n", {"old ansi", "old plain"});
}

bool OldMessageIsWhole() {
  return ReadWhole("OYEZ.DAT") == "old record\r\n" && ReadWhole("OYEZ.ANS") == "old ansi" &&
         ReadWhole("OYEZ.ASC") == "old plain";
}

// Each test runs in a directory of its own with the log open.
class Composer : public ::testing::Test {
 protected:
  Composer() : old_dir_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir_.path());
    bbs_alias = ExitInfoAlias(ExitRecordWithAlias("The Shadow"));
  }
  ~Composer() override {
    log.CloseLog();
    std::filesystem::current_path(old_dir_);
  }

  void Start(std::uint8_t mode = kModeAnsi) {
    caller.StartRemote(mode);
    log.OpenLog();
    drawn = PickEmotions();
    caller.Received();
  }
  void Compose(const Script& answers) {
    caller.Answers(answers);
    composed = ComposeMessage(h.door, log, bbs_alias, drawn);
  }
  // The log lines written after its header.
  std::vector<std::string> LogLines() { return LogLinesAfterHeader(log); }

  DoorHarness h;
  ScriptedCaller caller{h};
  ActivityLog log;
  std::string bbs_alias;  // the alias in the exit record
  EmotionWords drawn;     // the pair drawn at the menu
  Composed composed{'\0', ""};  // how the last Compose ended

 private:
  TempDir dir_;
  std::filesystem::path old_dir_;
};

// --- Whole dialogues ---------------------------------------------------------------

// Colour 12, double border, Hello, no alias, not anonymous, not centred,
// the emotion words typed, and the closing key.
const Script kHelloScript = {"12\r", "1", "Hello\r", "\r", "y", "n", "n", "n", "n",
                             "y", "Quietly\r", "Murmurs\r", "q"};

TEST_F(Composer, SavesTheThreeFilesByteForByte) {
  Start();
  Compose(kHelloScript);
  for (const char* ext : {".DAT", ".ANS", ".ASC"})
    EXPECT_EQ(ReadWhole(std::string("OYEZ") + ext), ReadWhole(Golden(std::string("hello") + ext))) << ext;
  EXPECT_EQ(composed.key, 'q');  // the closing key as typed
  EXPECT_EQ(composed.writer, "John Smith");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "09:05a - John Smith has written a new message [Shown Below]...", "Hello"}));
  // Two lines below the blinking light green notice, "Done!" in colour 5,
  // then the white key prompt.
  EXPECT_NE(Plain(caller.Received()).find(std::string(29, ' ') + "Saving Your Message..\r\n\r\n" +
                                          std::string(37, ' ') + "Done!\r\n\r\n" + std::string(31, ' ') +
                                          "[Press Any Key]: "),
            std::string::npos);
  EXPECT_EQ(AttrOf(h, "Saving Your Message.."), 138);
  EXPECT_EQ(AttrOf(h, "Done!"), 5);
  EXPECT_EQ(AttrOf(h, "[Press Any Key]:"), 15);
}

TEST_F(Composer, TypedAliasCentredLinesAndTheDefaultColour) {
  Start();
  h.clock.SetLocal(1999, 12, 31, 12, 30);  // "12:30p"
  Compose({"\r", "\r", "Hello\r", k78 + "\r", "|12Hi\r", kPipeAnd20 + "\r", "|04Red |15white\r", "\r", "y",
           "n", "y", "Sir Galahad\r", "y", "y", "y", "Suddenly\r", "Spurts\r", "Q"});
  for (const char* ext : {".DAT", ".ANS", ".ASC"})
    EXPECT_EQ(ReadWhole(std::string("OYEZ") + ext), ReadWhole(Golden(std::string("centred") + ext))) << ext;
  EXPECT_EQ(composed.key, 'Q');
  EXPECT_EQ(composed.writer, "Sir Galahad");  // the logoff line names the alias
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "12:30p - John Smith Used the AliasName of: Sir Galahad",
                            "12:30p - John Smith has written a new message [Shown Below]...",
                            std::string(38, ' ') + "Hello", " " + k78, std::string(38, ' ') + "Hi",
                            std::string(29, ' ') + std::string(20, 'a'), std::string(33, ' ') + "Red white"}));
}

TEST_F(Composer, BbsAliasSignsTheDisplayFormsOnly) {
  bbs_alias = ExitInfoAlias(ExitRecordWithAlias(std::string(30, 'A') + "BCDEF"));  // 35: cut to 30
  Start(kModePlain);
  Compose({"7\r", "Hi\r", "\r", "y", "y", "n", "n", "x"});
  // Not centred: a fresh pair, the one the record file names.
  const std::string record = ReadWhole("OYEZ.DAT");
  ASSERT_EQ(record.rfind("John Smith ", 0), 0u) << record;
  const std::string emotions = record.substr(11, record.find("\r\n") - 11);
  EXPECT_EQ(std::count(emotions.begin(), emotions.end(), ' '), 1) << emotions;
  EXPECT_EQ(record, "John Smith " + emotions + "\r\n\r\nHi\r\n");
  EXPECT_NE(ReadWhole("OYEZ.ASC").find(std::string(80, '\xCD') + std::string(30, 'A') + " " + emotions + "..."),
            std::string::npos);
  EXPECT_NE(ReadWhole("OYEZ.ANS").find("\x1b[0;1m" + std::string(30, 'A') + " \x1b[0m"), std::string::npos);
  EXPECT_NE(ReadWhole("OYEZ.ANS").find("\xC4\xC4\xC4"), std::string::npos);  // a plain caller's border is single
  EXPECT_EQ(composed.writer, std::string(30, 'A'));
  const std::string seen = caller.Received();
  EXPECT_EQ(seen.find("Pick an Alias"), std::string::npos);
  EXPECT_EQ(seen.find("Anonymous"), std::string::npos);
  EXPECT_EQ(seen.find("Border Type"), std::string::npos);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "09:05a - John Smith has written a new message [Shown Below]...", "Hi"}));
}

// The BBS alias loses its control bytes when it is read from the exit
// record: a later reader's screen is never cleared or retitled by it.
TEST_F(Composer, ABbsAliasWithControlBytesIsSignedWithoutThem) {
  const struct {
    std::string alias, stored;
  } cases[] = {{"\x1b[2J\x1b[31mEVIL", "[2J[31mEVIL"},
               {"\x1b]0;title\a\x07Quill", "]0;titleQuill"},
               {std::string("Q\0u\r\ni\x0cl\x7fl", 10), "Quill"},
               {"\x1b" + std::string(30, 'x') + "yz", std::string(30, 'x') + "yz"},  // the alias field cuts it later
               {"Caf\x82", "Caf\x82"}};
  for (const auto& c : cases) EXPECT_EQ(ExitInfoAlias(ExitRecordWithAlias(c.alias)), c.stored) << c.stored;
  bbs_alias = ExitInfoAlias(ExitRecordWithAlias("\x1b[2J\x1b[31mEVIL"));
  Start();
  Compose({"7\r", "1", "Hi\r", "\r", "y", "y", "n", "n", "x"});
  const std::string ansi = ReadWhole("OYEZ.ANS");
  EXPECT_NE(ansi.find("\x1b[0;1m[2J[31mEVIL \x1b[0m"), std::string::npos);
  EXPECT_EQ(ansi.find("\x1b[31mEVIL"), std::string::npos);
  EXPECT_NE(ReadWhole("OYEZ.ASC").find("[2J[31mEVIL "), std::string::npos);
}

TEST_F(Composer, AnonymousInAllThreeFilesWhileTheChoiceNamesTheCaller) {
  Start();
  Compose({"3\r", "1", "Boo\r", "\r", "y", "n", "n", "y", "n", "n", "x"});
  const std::string anonymous = "An \"Anonymous\" Person";
  EXPECT_EQ(ReadWhole("OYEZ.DAT").rfind(anonymous + " ", 0), 0u);
  EXPECT_NE(ReadWhole("OYEZ.ANS").find("\x1b[0;1m" + anonymous + " \x1b[0m"), std::string::npos);
  EXPECT_NE(ReadWhole("OYEZ.ASC").find(std::string(80, '\xCD') + anonymous + " "), std::string::npos);
  EXPECT_EQ(composed.writer, anonymous);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "09:05a - John Smith Has Chosen to Remain \"Anonymous\".",
                            "09:05a - " + anonymous + " has written a new message [Shown Below]...", "Boo"}));
}

TEST_F(Composer, AnEmptyFirstLineLeavesEverythingAsItWas) {
  SaveOldMessage();
  Start();
  Compose({"\r", "\r", "\r"});
  EXPECT_TRUE(OldMessageIsWhole());
  EXPECT_TRUE(LogLines().empty());
  EXPECT_EQ(caller.Received().find("The Message You Entered"), std::string::npos);
}

TEST_F(Composer, NoAtTheSaveQuestionDropsTheMessage) {
  SaveOldMessage();
  Start();
  Compose({"\r", "\r", "Gone\r", "\r", "x", "n", "Q"});
  EXPECT_TRUE(OldMessageIsWhole());
  EXPECT_TRUE(LogLines().empty());
  EXPECT_EQ(composed.key, 'Q');
  const std::string seen = caller.Received();
  EXPECT_NE(Plain(seen).find("No!\r\n" + std::string(32, ' ') + "Message Aborted!\r\n\r\n" +
                              std::string(37, ' ') + "Done!"),
            std::string::npos);
  EXPECT_EQ(AttrOf(h, "Message Aborted!"), 141);
}

// --- The colour and the border ----------------------------------------------------

TEST(ColourTable, AnswersAndTheirCodes) {
  struct Case {
    const char* answer;
    bool taken;
    int colour;
    const char* code;
  } cases[] = {
      {"", true, 15, "\x1b[0;37;1m"}, {"15", true, 15, "\x1b[0;1m"},   {"5", true, 5, "\x1b[0;35m"},
      {"05", true, 5, "\x1b[0;35m"},  {"1", true, 1, "\x1b[0;34m"},    {"09", true, 9, "\x1b[0;1;34m"},
      {"7", true, 7, "\x1b[0m"},      {"12", true, 12, "\x1b[0;1;31m"}, {"0", false, 0, ""},
      {"00", false, 0, ""},           {"16", false, 0, ""},             {"99", false, 0, ""},
      {"A", false, 0, ""},            {" ", false, 0, ""},              {" 5", false, 0, ""},
  };
  for (const Case& c : cases) {
    MessageDraft d;
    d.Colour = 0;
    EXPECT_EQ(ApplyColourAnswer(d, c.answer), c.taken) << c.answer;
    if (!c.taken) continue;
    EXPECT_EQ(d.Colour, c.colour) << c.answer;
    EXPECT_EQ(d.ColourCode, c.code) << c.answer;
  }
}

TEST_F(Composer, AnswerOutsideTheTableRedrawsTheColourScreen) {
  Start();
  Compose({"0\r", "16\r", "99\r", "05\r", "\r", "\r"});
  const std::string seen = caller.Received();
  EXPECT_EQ(Count(seen, "What Color Do You Want Your Message To Be??"), 4);
  // The answer as typed, and a swatch of the colour it chose.
  EXPECT_NE(Plain(seen).find("Color Selection = #05 [\xDB\xDB]  /*/  Word Wrapping Is Not Available...\r\n"),
            std::string::npos);
  EXPECT_EQ(AttrOf(h, "\xDB\xDB]"), 5);
}

TEST_F(Composer, BorderKeys) {
  struct Case {
    std::uint8_t mode;
    std::string keys;
    int border;
  } cases[] = {{kModeAnsi, "x\r", 2}, {kModeAnsi, "x1", 1}, {kModeAnsi, "2", 2}, {kModeAvatar, "", 2}, {kModePlain, "", 2}};
  Start();
  for (const Case& c : cases) {
    h.door.Caller.GraphicsMode = c.mode;
    caller.Answers({c.keys});
    MessageDraft d;
    d.Border = 0;
    ASSERT_TRUE(ChooseBorder(h.door, d));
    EXPECT_EQ(d.Border, c.border) << c.keys;
  }
  const std::string seen = caller.Received();
  EXPECT_EQ(Count(seen, "Border Type ["), 3);  // ANSI callers only, and x is not echoed
  EXPECT_EQ(seen.find("]: x"), std::string::npos);
}

// --- Entry ----------------------------------------------------------------------

TEST_F(Composer, LineLimitsOfAnsiAndOtherCallers) {
  const std::string long_line(90, 'w');
  Start();
  for (std::uint8_t mode : {kModeAnsi, kModePlain, kModeAvatar}) {
    h.door.Caller.GraphicsMode = mode;
    caller.Answers({long_line + "\r", "\r"});
    MessageDraft d;
    ASSERT_TRUE(EnterLines(h.door, d));
    ASSERT_EQ(d.LineTotal, 1);
    EXPECT_EQ(d.Lines[0].size(), mode == kModeAnsi ? 78u : 65u);
  }
}

TEST_F(Composer, TenLinesEndTheEntryAndTypeAheadIsLost) {
  Start();
  Script lines = {"one\rlost\r"};  // typed ahead of the second line's prompt
  for (int n = 2; n <= 10; ++n) lines.push_back("line " + std::to_string(n) + "\r");
  caller.Answers(lines);
  MessageDraft d;
  ASSERT_TRUE(EnterLines(h.door, d));
  ASSERT_EQ(d.LineTotal, 10);
  EXPECT_EQ(d.Lines[0], "one");
  EXPECT_EQ(d.Lines[1], "line 2");
  EXPECT_EQ(d.Lines[9], "line 10");
  const std::string label = std::string("\xD5\xCD") + "Line\xC4[\xFA\xFA" "10\xFA\xFA]";
  EXPECT_EQ(h.Row(6).substr(0, label.size()), label);
  // The title box: each of its three rows filled exactly, the bar between.
  EXPECT_EQ(h.Row(1), "\xD5" + std::string(78, '\xCD') + "\xB8");
  EXPECT_EQ(h.Row(3), "\xD4" + std::string(78, '\xCD') + "\xBE");
  EXPECT_EQ(h.Row(2), std::string(22, ' ') + kCreditLine);
  EXPECT_EQ(h.console.Cell(79, 2).attr, 15 + 16 * 1);
  EXPECT_EQ(h.Row(17), "\xD4" + std::string(78, '\xCD') + "\xBE");
}

// --- The signature --------------------------------------------------------------

TEST_F(Composer, AliasIsAskedForUntilConfirmed) {
  Start();
  caller.Answers({"n", "y", "Bob\r", "n", "\r", "\r", std::string(31, 'z') + "\r", "y", "n", "n"});
  MessageDraft d;
  ASSERT_TRUE(SignMessage(h.door, log, d, bbs_alias));
  EXPECT_TRUE(d.UseAlias);
  EXPECT_EQ(d.Alias, std::string(30, 'z'));
  EXPECT_EQ(Count(caller.Received(), "Enter an Alias:"), 3);
}

TEST_F(Composer, EmptyEmotionWordsAreAskedAgain) {
  Start();
  caller.Answers({"y", "n", "y", "\r", "Sad\r", "\r", "\r", "Sighs\r"});
  MessageDraft d;
  ASSERT_TRUE(SignMessage(h.door, log, d, bbs_alias));
  EXPECT_EQ(d.Emotions.Adverb, "Sad");
  EXPECT_EQ(d.Emotions.Verb, "Sighs");
  const std::string seen = caller.Received();
  EXPECT_EQ(Count(seen, "Enter Emotion #1"), 2);
  EXPECT_EQ(Count(seen, "Enter Emotion #2"), 3);
}

TEST_F(Composer, CentringAnswerOnEveryPath) {
  const Script paths[] = {
      {"y", "n", "n"},                           // BBS alias
      {"n", "y", "Al\r", "y", "n", "n"},         // typed alias
      {"n", "n", "y", "n", "n"},                 // anonymous
      {"n", "n", "n", "y", "n"},                 // own name, centred
  };
  Start();
  for (const Script& path : paths) {
    caller.Answers(path);
    MessageDraft d;
    const bool centre = path[path.size() - 2] == "y";
    d.Centre = !centre;
    ASSERT_TRUE(SignMessage(h.door, log, d, bbs_alias));
    EXPECT_EQ(d.Centre, centre);
  }
}

// --- Bad bytes and hang-ups -------------------------------------------------------

// All 256 bytes but the given ones.
std::string AllBytesBut(const std::string& excluded) {
  std::string s;
  for (int b = 0; b < 256; ++b)
    if (excluded.find(static_cast<char>(b)) == std::string::npos) s.push_back(static_cast<char>(b));
  return s;
}

// The answers of a script, each after junk: every byte that does not
// answer the prompt. A typed answer (t) gets all bytes but ENTER and a line
// erase before it; a Y/N answer (y) all bytes but y and n; the border (b)
// all but 1, 2 and ENTER; the closing key (k) only a NUL, which is no key.
// A confirmation (c), which any key answers, gets none.
Script Junked(const std::vector<std::pair<char, std::string>>& answers) {
  Script script;
  for (const auto& [kind, answer] : answers) {
    switch (kind) {
      case 't': script.push_back(AllBytesBut("\r") + "\x18" + answer); break;
      case 'y': script.push_back(AllBytesBut("yYnN") + answer); break;
      case 'b': script.push_back(AllBytesBut(std::string("12\r", 3)) + answer); break;
      case 'k': script.push_back(std::string(1, '\0') + answer); break;
      default: script.push_back(answer); break;
    }
  }
  return script;
}

TEST_F(Composer, EveryByteAtEveryPromptIsTakenOrDroppedAsTheInputRulesSay) {
  Start();
  Compose(Junked({{'t', "12\r"}, {'b', "1"}, {'t', "Hello\r"}, {'t', "\r"}, {'y', "y"}, {'y', "n"}, {'y', "n"},
                  {'y', "n"}, {'y', "n"}, {'y', "y"}, {'t', "Quietly\r"}, {'t', "Murmurs\r"}, {'k', "q"}}));
  for (const char* ext : {".DAT", ".ANS", ".ASC"})
    EXPECT_EQ(ReadWhole(std::string("OYEZ") + ext), ReadWhole(Golden(std::string("hello") + ext))) << ext;
  EXPECT_EQ(composed.key, 'q');

  h.clock.SetLocal(1999, 12, 31, 12, 30);
  Compose(Junked({{'t', "\r"}, {'b', "\r"}, {'t', "Hello\r"}, {'t', k78 + "\r"}, {'t', "|12Hi\r"},
                  {'t', kPipeAnd20 + "\r"}, {'t', "|04Red |15white\r"}, {'t', "\r"}, {'y', "y"}, {'y', "n"},
                  {'y', "y"}, {'t', "Sir Galahad\r"}, {'c', "y"}, {'y', "y"}, {'y', "y"}, {'t', "Suddenly\r"},
                  {'t', "Spurts\r"}, {'k', "Q"}}));
  for (const char* ext : {".DAT", ".ANS", ".ASC"})
    EXPECT_EQ(ReadWhole(std::string("OYEZ") + ext), ReadWhole(Golden(std::string("centred") + ext))) << ext;
  EXPECT_EQ(composed.key, 'Q');
}

// The caller hangs up after the first n answers of the dialogue.
class HangUp : public Composer, public ::testing::WithParamInterface<int> {};

TEST_P(HangUp, AtAnyPromptLeavesTheOldMessage) {
  SaveOldMessage();
  Start();
  const int answered = GetParam();
  EXPECT_DOOR_EXITS_ON(h.door, Compose(Script(kHelloScript.begin(), kHelloScript.begin() + answered)), 0);
  EXPECT_FALSE(h.door.Call.LinkUp) << "the call must end by the hang-up, not by a time-out";
  EXPECT_TRUE(OldMessageIsWhole());
  EXPECT_TRUE(LogLines().empty());
}

// Every answer but the closing key: the message is saved by then.
INSTANTIATE_TEST_SUITE_P(BeforeTheSave, HangUp, ::testing::Range(0, static_cast<int>(kHelloScript.size()) - 1));

TEST_F(Composer, HangUpAtTheClosingKeyKeepsTheSavedMessage) {
  SaveOldMessage();
  Start();
  EXPECT_DOOR_EXITS_ON(h.door, Compose(Script(kHelloScript.begin(), kHelloScript.end() - 1)), 0);
  EXPECT_FALSE(h.door.Call.LinkUp) << "the call must end by the hang-up, not by a time-out";
  EXPECT_EQ(ReadWhole("OYEZ.DAT"), ReadWhole(Golden("hello.DAT")));
}

TEST_F(Composer, AWriteFailureEndsTheRunAndKeepsTheOldMessage) {
  SaveOldMessage();
  Start();
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  const rlimit small{500, old_limit.rlim_max};  // no file may grow past 500 bytes
  signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  testing::internal::CaptureStderr();
  int code = 0;
  try {
    Compose(kHelloScript);
  } catch (const CallEnded& e) {
    code = DoorFinish(h.door, e);
  }
  const std::string said = testing::internal::GetCapturedStderr();
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_NE(code, 0);
  const std::string kept = "rejected/OYEZ-19940307-090510.TXT";
  EXPECT_EQ(said, "oyez: OYEZ.ANS: File too large, message not saved; kept in " + kept +
                      "\noyez: OYEZ.ANS: File too large\n");
  EXPECT_TRUE(OldMessageIsWhole());
  for (const auto& entry : std::filesystem::directory_iterator("."))
    EXPECT_NE(entry.path().filename().string().rfind(".OYEZ", 0), 0u) << entry.path();  // no temporary file
  EXPECT_NE(ReadWhole(kept).find("\r\nHello\r\n"), std::string::npos) << ReadWhole(kept);
  EXPECT_TRUE(LogLines().empty()) << "the log cannot grow past the limit either";
}

// --- The history of replaced messages ------------------------------------------------

// The sets of history/ by stem, each with its three files' contents.
std::map<std::string, std::vector<std::string>> HistorySets() {
  std::map<std::string, std::vector<std::string>> sets;
  if (!std::filesystem::exists("history")) return sets;
  for (const auto& entry : std::filesystem::directory_iterator("history")) {
    const std::string name = entry.path().filename().string();
    const std::string stem = name.substr(0, name.rfind('.'));
    const std::string ext = name.substr(stem.size());
    std::vector<std::string>& files = sets[stem];
    files.resize(3);
    files[ext == ".DAT" ? 0 : ext == ".ANS" ? 1 : 2] = ReadWhole(entry.path());
  }
  return sets;
}

Script HelloScriptWith(const std::string& line) {
  Script script = kHelloScript;
  script[2] = line + "\r";
  return script;
}

// OYEZ_HISTORY=N: each save first keeps the message it replaces, and
// only the newest N sets stay; the numbers go on from the highest kept.
class KeptHistory : public Composer, public ::testing::WithParamInterface<int> {};

TEST_P(KeptHistory, EachSaveKeepsTheReplacedMessageAndPrunesToTheLimit) {
  const int limit = GetParam();
  setenv("OYEZ_HISTORY", std::to_string(limit).c_str(), 1);
  SaveOldMessage();
  Start();
  constexpr int kSaves = 5;
  for (int i = 1; i <= kSaves; ++i) Compose(HelloScriptWith("Message " + std::to_string(i)));
  unsetenv("OYEZ_HISTORY");
  EXPECT_NE(ReadWhole("OYEZ.DAT").find("Message 5"), std::string::npos);
  EXPECT_EQ(std::filesystem::exists("history"), limit > 0);
  const auto sets = HistorySets();
  ASSERT_EQ(sets.size(), static_cast<std::size_t>(limit));
  // Set n holds what was current before save n: the old message, then
  // "Message 1" and on. Each is whole, the three files of one message.
  int n = kSaves - limit + 1;
  for (const auto& [stem, files] : sets) {
    char number[16];
    std::snprintf(number, sizeof number, "%06d-", n);
    EXPECT_EQ(stem.rfind(number, 0), 0u) << stem;
    EXPECT_EQ(stem.size(), 6u + 1 + 15) << stem;  // 000001-20261224T071502
    if (n == 1) {
      EXPECT_EQ(files, (std::vector<std::string>{"old record\r\n", "old ansi", "old plain"}));
    } else {
      const std::string line = "Message " + std::to_string(n - 1) + "\r\n";
      for (const std::string& file : files) EXPECT_NE(file.find(line), std::string::npos) << stem;
    }
    ++n;
  }
  const std::vector<std::string> lines = LogLines();
  EXPECT_EQ(lines.size(), 2u * kSaves);  // the save's own lines only
}

INSTANTIATE_TEST_SUITE_P(Limits, KeptHistory, ::testing::Values(0, 1, 3));

// OYEZ_WRITE_EVERY=30: the minutes left are rounded up, a clock set back
// past the save waits the whole limit, and at 30 minutes the caller writes.
TEST_F(Composer, WriteEveryCountsTheMinutesLeftOnTheWallClock) {
  setenv("OYEZ_WRITE_EVERY", "30", 1);
  Start();
  Compose(kHelloScript);
  ASSERT_NE(ReadWhole("OYEZ.DAT").find("Hello"), std::string::npos);
  const std::string saved = ReadWhole("OYEZ.DAT");
  // The wall clock put at a moment from the save (the record's time).
  const std::int64_t save_time = std::stoll(ReadWhole("OYEZ.WHO"));
  const auto at = [&](std::int64_t from_save) { h.clock.JumpWall(save_time + from_save - h.clock.EpochSeconds()); };
  struct Case {
    std::int64_t from_save;
    const char* told;
  };
  const Case cases[] = {
      {0, "Please Wait 30 Minutes.."},
      {29 * 60 + 1, "Please Wait 1 Minute.."},
      {28 * 60 + 1, "Please Wait 2 Minutes.."},
      {-2 * 3600, "Please Wait 30 Minutes.."},  // the clock was set back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from_save);
    at(c.from_save);
    caller.Received();
    Compose({"x"});
    EXPECT_NE(Plain(caller.Received()).find(std::string("You Have Written a Message Not Long Ago! /*/ ") + c.told),
              std::string::npos);
    EXPECT_EQ(ReadWhole("OYEZ.DAT"), saved);
  }
  at(30 * 60);
  Compose(HelloScriptWith("Half an hour on"));
  unsetenv("OYEZ_WRITE_EVERY");
  EXPECT_NE(ReadWhole("OYEZ.DAT").find("Half an hour on"), std::string::npos);
  const std::vector<std::string> lines = LogLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.find(" May NOT Write Yet: ") != std::string::npos; }),
            4);
}

TEST_F(Composer, NoMessageYetKeepsNothing) {
  Start();
  Compose(kHelloScript);
  EXPECT_TRUE(HistorySets().empty());
  EXPECT_EQ(ReadWhole("OYEZ.DAT"), ReadWhole(Golden("hello.DAT")));
}

// A history that cannot be kept (here: history is a file) costs the old
// message its copy, never the new message: one line on standard error, one
// in the log, and the save goes on as ever.
TEST_F(Composer, AHistoryThatCannotBeKeptStillSavesTheNewMessage) {
  SaveOldMessage();
  std::ofstream("history") << "not a directory";
  Start();
  ::testing::internal::CaptureStderr();
  Compose(kHelloScript);
  const std::string said = ::testing::internal::GetCapturedStderr();
  for (const char* ext : {".DAT", ".ANS", ".ASC"})
    EXPECT_EQ(ReadWhole(std::string("OYEZ") + ext), ReadWhole(Golden(std::string("hello") + ext))) << ext;
  EXPECT_EQ(said, "oyez: history: the replaced message was not kept (history: Not a directory)\n");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "09:05a - The Replaced Message Could NOT be Kept in History! history: Not a directory",
                            "09:05a - John Smith has written a new message [Shown Below]...", "Hello"}));
  EXPECT_NE(Plain(caller.Received()).find("Done!"), std::string::npos);
}

// --- The emotion words -------------------------------------------------------------

TEST(PickEmotions, EveryWordOfBothListsComesUp) {
  const std::set<std::string> verbs = {
      "Murmurs", "Spits",  "Declairs", "Demands", "Whispers", "Shouts",   "Hurls", "Cries",        "Utters", "Recites",
      "Affirms", "Mentions", "Expresses", "Barks", "Whines",  "Gurgles",  "Chokes", "Regurgitates", "Snorts", "Burps",
      "Sings",   "Spews",  "Yodles",   "Barfs",   "Prays",    "Renounces", "Begs", "States",       "Says",   "Spurts"};
  const std::set<std::string> adverbs = {
      "Affectionally", "Passionately", "Gayly",      "Painfully",   "Happily",      "Sadly",     "Aggresively",
      "Assertively",   "Angrily",      "Sleepily",   "Forcibly",    "Actively",     "Admirably", "Fearfully",
      "Timidly",       "Boldly",       "Courageously", "Anguishly", "Distressfully", "Easily",   "Hostily",
      "Alarmingly",    "Sheepishly",   "Repulsively", "Joyfully",   "Quietly",      "Ambishiously", "Hungrily",
      "Zestfully",     "Unconciously", "Artificially", "Bogusly",   "Squeemishly",  "Firmly",    "Suddenly",
      "Quickly",       "Recently"};
  ASSERT_EQ(verbs.size(), 30u);
  ASSERT_EQ(adverbs.size(), 37u);
  FakeClock clock;
  std::set<std::string> seen_verbs, seen_adverbs;
  for (int draw = 0; draw < 3000; ++draw) {
    clock.Advance(10);  // one hundredth of a second: a new seed
    const EmotionWords words = PickEmotions();
    ASSERT_EQ(verbs.count(words.Verb), 1u) << words.Verb.str();
    ASSERT_EQ(adverbs.count(words.Adverb), 1u) << words.Adverb.str();
    seen_verbs.insert(words.Verb);
    seen_adverbs.insert(words.Adverb);
  }
  EXPECT_EQ(seen_verbs, verbs);
  EXPECT_EQ(seen_adverbs, adverbs);
}

// Another node holds the message for thirty seconds: the save gives up,
// the message is kept under rejected/ with everything the caller chose,
// the sysop reads one line on standard error and one in the log, and the
// caller is told before the key prompt. The old message stays.
TEST_F(Composer, ASaveThatCannotHaveTheLockKeepsTheMessageUnderRejected) {
  SaveOldMessage();
  Start();
  MessageStoreHold reader(CurrentMessageSet());
  ASSERT_EQ(reader.TryRead(), LockTry::kHeld);
  const std::int64_t before = ClockMonotonicMs();
  ::testing::internal::CaptureStderr();
  Compose(kHelloScript);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_GE(ClockMonotonicMs() - before, 30000);
  EXPECT_TRUE(OldMessageIsWhole());
  std::vector<std::string> rejected;
  for (const auto& entry : std::filesystem::directory_iterator("rejected"))
    rejected.push_back("rejected/" + entry.path().filename().string());
  ASSERT_EQ(rejected.size(), 1u);
  const std::string kept = rejected[0];
  EXPECT_EQ(kept.rfind("rejected/OYEZ-19940307-0905", 0), 0u) << kept;  // when it was given up
  EXPECT_EQ(ReadWhole(kept), "From: John Smith\r\nSigned: John Smith\r\nEmotions: Quietly Murmurs\r\n"
                             "Colour: 12, Border: 1, Centred: No\r\nWritten: 09:05a 03-07-1994\r\n\r\nHello\r\n");
  EXPECT_EQ(said, "oyez: OYEZ.LCK: busy for 30 seconds, message not saved; kept in " + kept + "\n");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"09:05a - John Smith's Message Could NOT be Saved! OYEZ.LCK "
                                                  "Was Busy.. [Kept in " + kept + "]"}));
  const std::string seen = Plain(caller.Received());
  EXPECT_NE(seen.find("\a" + CenterText("Your Message Could NOT be Saved! /*/ The Message is Busy..", 80).str() +
                      "\r\n" +
                      CenterText("Please Inform Your SysOp!", 80).str() + "\r\n\r\n" + std::string(31, ' ') +
                      "[Press Any Key]: "),
            std::string::npos)
      << seen;
  EXPECT_EQ(seen.find("Done!"), std::string::npos);
  EXPECT_EQ(composed.key, 'q');
}

// A caller who hangs up while the save waits for the lock ends the call
// there; the old message stays, and what was typed is kept aside.
TEST_F(Composer, AHangUpWhileTheSaveWaitsForTheLockEndsTheCallAndKeepsTheMessage) {
  SaveOldMessage();
  Start();
  MessageStoreHold reader(CurrentMessageSet());
  ASSERT_EQ(reader.TryRead(), LockTry::kHeld);
  const std::int64_t before = ClockMonotonicMs();
  testing::internal::CaptureStderr();
  EXPECT_DOOR_EXITS_ON(h.door, Compose(Script(kHelloScript.begin(), kHelloScript.end() - 1)), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_LT(ClockMonotonicMs() - before, 20000);
  EXPECT_TRUE(OldMessageIsWhole());
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("09:05a - John Smith's Message Could NOT be Saved! The Caller Hung Up.. [Kept in rejected/", 0),
            0u)
      << lines[0];
  EXPECT_EQ(said.rfind("oyez: OYEZ.DAT: the caller hung up during the save, message not saved; kept in rejected/", 0),
            0u)
      << said;
}

}  // namespace
