// Drop files as BBSes write them, through the launcher's readers and
// writers, and the node files read back by the door's own reader.
#include "launch/drop_readers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/info/door_info.h"
#include "door/link/drop_file.h"
#include "launch/launch_plan.h"
#include "launch/node_files.h"
#include "support/door_harness.h"
#include "support/temp_dir.h"

namespace {

// The end follows the last line too, so a file built here closes with a finished line; the row
// that needs a missing last line end spells out its bytes instead. No lines give an empty string.
std::string Join(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + end;
  return bytes;
}

// The 52 lines of a DOOR.SYS; short keeps the first 31.
std::string DoorSys(const std::string& end, bool short_form) {
  std::vector<std::string> lines = {
      "COM1:", "115200", "8", "2", "115200", "Y", "N", "Y", "Y", "Mary Ann Jones", "Leeds, UK",
      "000-000-0000", "000-000-0000", "", "50", "31", "12/20/26", "2700", "45", "GR", "24", "N",
      "", "", "12/31/99", "7", "Z", "0", "0", "0", "999999"};
  const std::vector<std::string> more = {
      "01/01/70", "/bbs/main", "/bbs/gen", "Grey Sysop", "Moonbeam", "none", "Y", "N", "Y", "7", "0",
      "12/20/26", "10:00", "09:00", "9999", "0", "0", "0", "", "0", "0"};
  if (!short_form) lines.insert(lines.end(), more.begin(), more.end());
  return Join(lines, end);
}

// One row: a drop file, what the node files must hold, and what the door must make of them. The
// table fills it by position, so a field added or moved means changing each row.
struct RealWorldCase {
  const char* what;
  // Goes to the name lookup as it stands, so its letter case is part of the test; for a DORINFO
  // file it also gives the node.
  const char* name;
  std::string bytes;
  bool rbbs_graphics;
  std::vector<std::string> dorinfo;  // the lines of the DORINFO1.DEF made
  std::string alias;                 // the BBS alias in EXITINFO.BBS
  int node;
  std::string line;                  // OYEZ_LINE, "" for a local call
  // What the door then reads.
  std::string user_name;
  // Remote rows whose file has speed 0 or a blank expect 38400 here; a local call keeps 0.
  std::int32_t baud;
  int graphics;
  // Made from the whole minutes in DORINFO1.DEF: 45 there gives 2700.
  std::int32_t seconds;
};

// A DOOR32.SYS of comm type 2 with handle 7 gives fd:7, while a remote caller in the other kinds
// gives stdio. The node "12" with two Ctrl-Z behind it reads as 12, since the text ends at the
// first. With the trailing fields missing, the alias Lurker serves as the name too, with 60
// minutes and ANSI. Blank minutes in a DOOR.SYS let 600 seconds become 10 minutes, and "3600.000"
// in a CHAIN.TXT becomes 60.
std::vector<RealWorldCase> RealWorldCases() {
  return {
      {"DOOR32.SYS on a telnet socket, CR LF, ANSI", "DOOR32.SYS",
       Join({"2", "7", "38400", "Synchronet 3.19b", "12", "John Smith", "Nightowl", "90", "45", "1", "3"}), false,
       {"Synchronet", "Sysop", "", "COM1", "38400 BAUD,N,8,1", "0", "John", "Smith", "", "1", "90", "45"},
       "Nightowl", 3, "fd:7", "John Smith", 38400, 1, 2700},
      {"door32.sys, local, plain, LF", "door32.sys",
       Join({"0", "0", "0", "Mystic 1.12", "1", "Ann Lee", "Ann", "255", "120", "0", "1"}, "\n"), false,
       {"Mystic", "Sysop", "", "COM0", "0 BAUD,N,8,1", "0", "Ann", "Lee", "", "0", "255", "120"},
       "Ann", 1, "", "Ann Lee", 0, 0, 7200},
      {"DOOR32.SYS, AVATAR, baud 0, no last line end, Ctrl-Z", "Door32.Sys",
       "2\r\n5\r\n0\r\nENiGMA 0.5.0\r\n3\r\nBo Diddley\r\nBo\r\n20\r\n30\r\n2\r\n12\x1a\x1a", false,
       {"ENiGMA", "Sysop", "", "COM1", "38400 BAUD,N,8,1", "0", "Bo", "Diddley", "", "2", "20", "30"},
       "Bo", 12, "fd:5", "Bo Diddley", 38400, 2, 1800},
      {"DOOR32.SYS with the trailing fields missing", "DOOR32.SYS",
       Join({"2", "9", "", "", "", "", "Lurker"}), false,
       {"", "Sysop", "", "COM1", "38400 BAUD,N,8,1", "0", "Lurker", "", "", "1", "0", "60"},
       "Lurker", 1, "fd:9", "Lurker", 38400, 1, 3600},
      {"DOOR.SYS, 52 lines, CR LF", "DOOR.SYS", DoorSys("\r\n", false), false,
       {"", "Grey", "Sysop", "COM1", "115200 BAUD,N,8,1", "0", "Mary", "Ann Jones", "Leeds, UK", "1", "50",
        "45"},
       "Moonbeam", 2, "stdio", "Mary Ann Jones", 115200, 1, 2700},
      {"door.sys, the short 31 lines, LF", "door.sys", DoorSys("\n", true), false,
       {"", "Sysop", "", "COM1", "115200 BAUD,N,8,1", "0", "Mary", "Ann Jones", "Leeds, UK", "1", "50", "45"},
       "Mary Ann Jones", 2, "stdio", "Mary Ann Jones", 115200, 1, 2700},
      {"DOOR.SYS, local, NG, minutes blank so seconds count", "DOOR.SYS",
       Join({"COM0:", "0", "8", "1", "0", "Y", "N", "Y", "Y", "SYSOP", "HERE", "", "", "", "255", "1", "",
             "600", "", "NG"}),
       false, {"", "Sysop", "", "COM0", "0 BAUD,N,8,1", "0", "SYSOP", "", "HERE", "0", "255", "10"},
       "SYSOP", 1, "", "Sysop", 0, 0, 600},
      {"CHAIN.TXT (WWIV), remote, ANSI", "CHAIN.TXT",
       Join({"27", "EDITOR", "Bob Marx", "", "25", "M", "100", "10/14/91", "80", "25", "255", "0", "0", "1", "1",
             "3600.000", "/wwiv/gfiles/", "/wwiv/data/", "911022.LOG", "BBS.LOG", "2400", "0", "B.U.G. Bytes BBS",
             "Pat Marr", "64000", "0", "1079", "19", "2", "2", "8N1"}),
       false,
       {"B.U.G. Bytes BBS", "Pat", "Marr", "COM1", "2400 BAUD,N,8,1", "0", "Bob", "Marx", "", "1", "255", "60"},
       "EDITOR", 1, "stdio", "Bob Marx", 2400, 1, 3600},
      {"chain.txt, local (KB), no ANSI, LF", "chain.txt",
       Join({"1", "SYSOP", "", "", "30", "M", "0", "01/01/26", "80", "25", "255", "1", "1", "0", "0", "1200",
             "", "", "", "", "KB", "0", "Home BBS", "Me"},
            "\n"),
       false, {"Home BBS", "Me", "", "COM0", "0 BAUD,N,8,1", "0", "SYSOP", "", "", "0", "255", "20"}, "SYSOP",
       1, "", "Sysop", 0, 0, 1200},
      {"DORINFO2.DEF from an RBBS-style BBS: graphics 2 is ANSI, the repeated name goes", "DORINFO2.DEF",
       Join({"Night Owl BBS", "Nite", "Owl", "COM1", "19200 BAUD,N,8,1", "0", "Nightowl", "Nightowl", "Here",
             "2", "30", "40"}),
       true,
       {"Night Owl BBS", "Nite", "Owl", "COM1", "19200 BAUD,N,8,1", "0", "Nightowl", "", "Here", "1", "30", "40"},
       "Nightowl", 2, "stdio", "Nightowl", 19200, 1, 2400},
      {"dorinfo0.def is node 10; graphics 2 stays AVATAR without the option", "dorinfo0.def",
       Join({"Night Owl BBS", "Nite", "Owl", "COM1", "19200 BAUD,N,8,1", "0", "JOHN", "SMITH", "Here", "2", "30",
             "40"},
            "\n"),
       false,
       {"Night Owl BBS", "Nite", "Owl", "COM1", "19200 BAUD,N,8,1", "0", "JOHN", "SMITH", "Here", "2", "30", "40"},
       "JOHN SMITH", 10, "stdio", "John Smith", 19200, 2, 2400},
  };
}

// The file name picks the reader and, for a DORINFO, the node; both go on to ReadDropBytes. The
// checks are EXPECT because ASSERT returns without a value, which a function with a result cannot
// do.
CallerRecord ReadCase(const std::string& name, const std::string& bytes, bool rbbs_graphics = false) {
  DropKind kind;
  int name_node = 0;
  EXPECT_TRUE(DropKindOfName(name, kind, name_node)) << name;
  DropOptions options;
  options.rbbs_graphics = rbbs_graphics;
  CallerRecord record;
  DropError error;
  EXPECT_TRUE(ReadDropBytes(kind, name_node, bytes, options, record, error)) << error.line << ": " << error.what;
  return record;
}

// One record is checked two ways: the bytes of both node files are compared directly, then
// DORINFO1.DEF goes to disk and the door itself reads it, so the writer and the door's reader have
// to agree.
TEST(LaunchDropFiles, RealWorldFilesMakeTheNodeFilesTheDoorReads) {
  for (const RealWorldCase& c : RealWorldCases()) {
    SCOPED_TRACE(c.what);
    CallerRecord record = ReadCase(c.name, c.bytes, c.rbbs_graphics);
    // Has to come before the writers: it puts in the defaults "BBS" and "Sysop", which the
    // expected lines count on.
    ApplyNameOptions(LaunchOptions{}, record);
    std::vector<std::string> expected = c.dorinfo;
    // The table leaves the first line empty where the drop file has no BBS name, and the default
    // belongs there.
    if (expected[0].empty()) expected[0] = "BBS";
    EXPECT_EQ(DorinfoBytes(record), Join(expected));
    const std::string exit_info = ExitInfoBytes(record);
    // Fatal, because the checks below index at 507 and beyond.
    ASSERT_EQ(exit_info.size(), 2363u);
    // The alias is a length byte at 507 with its characters from 508 on. For Nightowl, 507 holds 8
    // and the name fills 508 to 515.
    EXPECT_EQ(exit_info[507], static_cast<char>(c.alias.size()));
    EXPECT_EQ(exit_info.substr(508, c.alias.size()), c.alias);
    // This check and the next pin the rest to zero: nothing after the alias, nothing before its
    // length byte. With an empty alias the whole file is zeros.
    EXPECT_EQ(exit_info.find_first_not_of('\0', 508 + c.alias.size()), std::string::npos);
    EXPECT_EQ(exit_info.find_first_not_of('\0'), c.alias.empty() ? std::string::npos : 507u);
    EXPECT_EQ(record.node, c.node);
    EXPECT_EQ(LineValue(record), c.line);

    // A fresh door and directory for each row keep what one call left behind from passing for the
    // result of the next.
    DoorHarness door;
    TempDir dir;
    // The name stays DORINFO1.DEF whatever node the record has, 12 included.
    dir.Write("DORINFO1.DEF", DorinfoBytes(record));
    ReadDropFile(door.door, dir.path());
    // The door recases names in capitals: JOHN and SMITH in the file come back as John Smith, and
    // SYSOP as Sysop.
    EXPECT_EQ(door.door.Caller.UserName, c.user_name);
    EXPECT_EQ(door.door.Call.BaudRate, c.baud);
    EXPECT_EQ(door.door.Caller.GraphicsMode, c.graphics);
    EXPECT_EQ(door.door.Clocks.SecondsLeft, c.seconds);
  }
}

// Control bytes go one by one, not as whole sequences: ESC is dropped and its "[2J" stays as plain
// text. Two lengths apply, 255 bytes for a field of the drop file and 35 for a name in the node
// files.
TEST(LaunchDropFiles, HostileBytesAndOverlongFieldsStayOutOfTheNodeFiles) {
  const std::string long_name(300, 'N');
  // The explicit length 14 carries the NUL after "Ha" into the string; without it the text would
  // end there. The count also takes in the NUL that closes the literal.
  const CallerRecord record = ReadCase(
      "DOOR32.SYS", Join({"2", "7", "38400", "\x1b[2JEvil\x7f BBS", "1", long_name + " " + long_name,
                          std::string("Ha\0n\x1b[31md\x08le", 14) + std::string(40, 'x'), "10", "60", "1", "1"}));
  const std::string dorinfo = DorinfoBytes(record);
  const std::string line1 = dorinfo.substr(0, dorinfo.find("\r\n"));
  EXPECT_EQ(line1, "[2JEvil BBS");
  // The cast matters where char is signed: a byte above 127 would be negative there and fail the
  // comparison.
  for (const char c : dorinfo) EXPECT_TRUE(static_cast<unsigned char>(c) >= 32 || c == '\r' || c == '\n');
  EXPECT_NE(dorinfo.find("\r\n" + std::string(35, 'N') + "\r\n\r\n"), std::string::npos)
      << "the first name cut to 35, the last name (past the field's 255 bytes) empty";
  const std::string exit_info = ExitInfoBytes(record);
  EXPECT_EQ(exit_info[507], 35);
  // Ten characters of the first part are left once the control bytes are gone, so 25 of the 40 x
  // fill the alias up to 35.
  EXPECT_EQ(exit_info.substr(508, 35), "Han[31mdle" + std::string(25, 'x'));
}

TEST(LaunchDropFiles, BadFilesNameTheLineAndTheFault) {
  struct Bad {
    const char* name;
    std::string bytes;
    // Counted from 1; 0 stands for a file with no text in it.
    int line;
    // Only a part of the message, so the wording around it is free to change.
    const char* what;
  };
  const std::vector<Bad> cases = {
      {"DOOR32.SYS", "", 0, "empty"},
      {"DOOR32.SYS", "\x1a" "2\r\n", 0, "empty"},
      {"DOOR32.SYS", Join({"telnet", "5"}), 1, "comm type \"telnet\""},
      {"DOOR32.SYS", Join({"2", "-2", "0", "x", "1", "A", "B"}), 2, "not a descriptor number"},
      {"DOOR32.SYS", Join({"2", "socket", "0", "x", "1", "A", "B"}), 2, "not a descriptor number"},
      {"DOOR32.SYS", Join({"2", "99999999999", "0", "x", "1", "A", "B"}), 2, "not a descriptor number"},
      {"DOOR32.SYS", Join({"2", "5", "0", "x", "1", "", ""}), 6, "no caller name"},
      {"DOOR32.SYS", Join({"0", "0", "0", "x", "1", "A", "B", "0", "60", "1", "../x"}), 11,
       "node number \"../x\""},
      {"DOOR32.SYS", Join({"0", "0", "0", "x", "1", "A", "B", "0", "60", "1", std::string(10000, '1')}), 11,
       "is not a number from 0 to 65535"},
      {"DOOR32.SYS", Join({"0", "0", "0", "x", "1", "A", "B", "0", "60", "1", "65536"}), 11, "node number"},
      {"DOOR.SYS", Join({"THE NIGHT OWL", "ANNE"}), 1, "port \"THE NIGHT OWL\""},
      {"DOOR.SYS", Join({"COM1:", "2400", "8", "x/../y"}), 4, "node number"},
      {"DOOR.SYS", Join({"COM1:", "2400", "8", "1"}), 10, "no caller name"},
      {"CHAIN.TXT", Join({"2"}), 2, "no caller name"},
      {"CHAIN.TXT", Join({"COM1:", "2400"}), 1, "user number \"COM1:\""},
      {"DORINFO1.DEF", Join({"2", "5", "38400"}), 4, "port \"\""},
      {"DORINFO3.DEF", Join({"BBS", "A", "B", "COM1", "2400 BAUD,N,8,1", "0"}), 7, "no caller name"},
  };
  for (const Bad& c : cases) {
    // Cut to 40 bytes, or the row with 10000 digits would flood the failure output.
    SCOPED_TRACE(c.bytes.substr(0, 40));
    DropKind kind;
    int node = 0;
    ASSERT_TRUE(DropKindOfName(c.name, kind, node));
    CallerRecord record;
    DropError error;
    // The default options matter: once a line is named, a handle that is not a number is accepted.
    EXPECT_FALSE(ReadDropBytes(kind, node, c.bytes, DropOptions{}, record, error));
    EXPECT_EQ(error.line, c.line);
    EXPECT_NE(error.what.find(c.what), std::string::npos) << error.what;
  }
}

TEST(LaunchDropFiles, NamesInAnyCaseAndTheNodeOfDorinfo) {
  struct Name {
    const char* name;
    bool known;
    DropKind kind;
    int node;
  };
  // The character after DORINFO is a single digit or letter: 1 to 9 count as themselves, 0 is 10,
  // A is 11 and Z is 36. None, two or a sign make the name unknown. Of a path only the last part
  // counts, and it has to match to its end.
  for (const Name& c : std::vector<Name>{{"/bbs/node1/DOOR32.SYS", true, DropKind::kDoor32, 0},
                                         {"door.sys", true, DropKind::kDoorSys, 0},
                                         {"Chain.Txt", true, DropKind::kChainTxt, 0},
                                         {"DORINFO1.DEF", true, DropKind::kDorinfo, 1},
                                         {"dorinfo9.def", true, DropKind::kDorinfo, 9},
                                         {"DORINFO0.DEF", true, DropKind::kDorinfo, 10},
                                         {"dorinfoa.def", true, DropKind::kDorinfo, 11},
                                         {"DORINFOZ.DEF", true, DropKind::kDorinfo, 36},
                                         {"DORINFO.DEF", false, DropKind::kDoor32, 0},
                                         {"DORINFO12.DEF", false, DropKind::kDoor32, 0},
                                         {"DORINFO-.DEF", false, DropKind::kDoor32, 0},
                                         {"DOOR32.SYS.bak", false, DropKind::kDoor32, 0},
                                         {"/bbs/DOOR32.SYS/x", false, DropKind::kDoor32, 0}}) {
    SCOPED_TRACE(c.name);
    DropKind kind = DropKind::kDoor32;
    int node = 0;
    EXPECT_EQ(DropKindOfName(c.name, kind, node), c.known);
    // For an unknown name only the result is checked, not what is left in kind and node.
    if (!c.known) continue;
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(node, c.node);
  }
}

// Files written at one instant: the order of kinds decides.
std::vector<DropCandidate> AllAtOnce(const std::vector<std::string>& names) {
  std::vector<DropCandidate> found;
  for (const std::string& name : names) found.push_back({name, 1000});
  return found;
}

TEST(LaunchDropFiles, ANodeDirectoryOffersItsNewestDropFileThenDoor32DoorSysChainAndDorinfo) {
  EXPECT_EQ(ChooseDropFile(AllAtOnce({"dorinfo1.def", "CHAIN.TXT", "door.sys", "door32.sys", "x"})), "door32.sys");
  EXPECT_EQ(ChooseDropFile(AllAtOnce({"dorinfo1.def", "CHAIN.TXT", "DOOR.SYS"})), "DOOR.SYS");
  EXPECT_EQ(ChooseDropFile(AllAtOnce({"DORINFO1.DEF", "chain.txt"})), "chain.txt");
  // Among DORINFO files the lowest node wins, whatever order they are listed in; 0 comes after 2
  // because it is node 10.
  EXPECT_EQ(ChooseDropFile(AllAtOnce({"DORINFO2.DEF", "DORINFO1.DEF", "DORINFO0.DEF"})), "DORINFO1.DEF");
  EXPECT_EQ(ChooseDropFile(AllAtOnce({"DORINFOA.DEF", "DORINFO0.DEF"})), "DORINFO0.DEF");
  EXPECT_EQ(ChooseDropFile(AllAtOnce({"EXITINFO.BBS", "notes.txt"})), "");
  // A DOOR32.SYS that another door left behind loses to the DOOR.SYS of this call.
  EXPECT_EQ(ChooseDropFile({{"DOOR32.SYS", 1000}, {"DOOR.SYS", 2000}, {"DORINFO1.DEF", 1500}}), "DOOR.SYS");
  // Time is compared before kind, and a difference of one is enough: 3000 beats 2999 although the
  // kind alone would favour DOOR32.SYS.
  EXPECT_EQ(ChooseDropFile({{"DORINFO3.DEF", 3000}, {"DOOR32.SYS", 2999}}), "DORINFO3.DEF");
  // The names found keep their order and spelling. EXITINFO.BBS does not count as a drop file.
  EXPECT_EQ(KnownDropFiles({"node.log", "DOOR32.SYS", "hangup.now", "dorinfo1.def", "EXITINFO.BBS"}),
            (std::vector<std::string>{"DOOR32.SYS", "dorinfo1.def"}));
}

TEST(LaunchDropFiles, TheBbsSoftwaresNameWithoutItsVersion) {
  struct Case {
    const char* id;
    const char* name;
  };
  // The name stops where the version begins, with or without "v" or "Version" before the number. A
  // BBS in front of the version goes too, so "Mystic BBS v1.12 A48" is Mystic. "Kit BBS" has no
  // version and stays whole, and "BBS 2.0" keeps its only word. A bare version leaves nothing.
  for (const Case& c : std::vector<Case>{{"Synchronet BBS for Linux  Version 3.22", "Synchronet"},
                                         {"Synchronet 3.19b", "Synchronet"},
                                         {"Mystic BBS v1.12 A48", "Mystic"},
                                         {"ENiGMA\xAB v0.5.0", "ENiGMA\xAB"},
                                         {"WWIV Version 5", "WWIV"},
                                         {"Kit BBS", "Kit BBS"},
                                         {"The Night Owl", "The Night Owl"},
                                         {"BBS 2.0", "BBS"},
                                         {"3.22", ""},
                                         {"", ""}}) {
    EXPECT_EQ(SoftwareName(c.id), c.name) << c.id;
  }
}

// Stdio doors from a DOOR32.SYS: ENiGMA writes comm type 2 with handle -1,
// Synchronet comm type 0 with -1; a line the sysop names makes any file's
// call a remote one on that line.
TEST(LaunchDropFiles, AHandleOfMinusOneIsStdioAndANamedLineMakesEveryCallRemote) {
  const std::string enigma = Join({"2", "-1", "115200", "Kit BBS", "1", "Night Owl", "nightowl", "10", "546", "1", "1"});
  EXPECT_EQ(ReadCase("door32.sys", enigma).line, CallerLine::kStdio);
  EXPECT_EQ(ReadCase("door32.sys", enigma).speed, 115200);

  struct Case {
    const char* name;
    std::string bytes;
    // 38400 where the file has 0 or a blank, since the call now counts as remote; a real speed
    // such as 2400 is kept.
    std::int32_t speed;
  };
  // By their files the COM0 and KB rows would be local calls, and "not-a-handle" would be refused.
  // With a line named, what the file says of its own line no longer decides.
  const std::vector<Case> cases = {
      {"DOOR32.SYS", Join({"0", "-1", "0", "Synchronet BBS for Linux  Version 3.22", "1", "Ann Lee", "Ann"}), 38400},
      {"DOOR32.SYS", Join({"2", "not-a-handle", "19200", "x", "1", "Ann Lee", "Ann"}), 19200},
      {"DOOR.SYS", Join({"COM0:", "0", "8", "1", "0", "Y", "N", "Y", "Y", "Ann Lee"}), 38400},
      {"CHAIN.TXT", Join({"1", "Ann", "Ann Lee", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
                          "KB"}),
       38400},
      {"DORINFO1.DEF", Join({"BBS", "A", "B", "COM0", "0 BAUD,N,8,1", "0", "Ann", "Lee"}), 38400},
      {"DORINFO1.DEF", Join({"BBS", "A", "B", "COM1", "2400 BAUD,N,8,1", "0", "Ann", "Lee"}), 2400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 30));
    DropKind kind;
    int node = 0;
    ASSERT_TRUE(DropKindOfName(c.name, kind, node));
    DropOptions named;
    named.line_named = true;
    CallerRecord record;
    DropError error;
    ASSERT_TRUE(ReadDropBytes(kind, node, c.bytes, named, record, error)) << error.what;
    EXPECT_EQ(record.line, CallerLine::kNamed);
    EXPECT_EQ(record.speed, c.speed);
    // Empty because the record does not hold the named line; the door gets that from the option or
    // the environment.
    EXPECT_EQ(LineValue(record), "");
    // COM1 even where the file said COM0, which in the node file would mean a local call.
    EXPECT_NE(DorinfoBytes(record).find("\r\nCOM1\r\n"), std::string::npos);
  }
}

}  // namespace
