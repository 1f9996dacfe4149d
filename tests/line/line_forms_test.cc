/*
 * Checks the way from a text setting to a working line, stage by stage. LineParse turns the text
 * into a LineSetting, LineOpen turns that into descriptors in an OpenedLine, LineChooseCoding
 * picks telnet and character set, and AttachOpened joins descriptors and coding to a Line. The
 * refusal tests go in from the top instead, through the OYEZ_LINE variable and Host::BeginCall,
 * and read what lands on standard error. The charset and telnet tests put a local socket pair
 * under the Line and compare the raw bytes at the caller's end. Output is held until SendPending
 * unless a block is too large for the buffer, so the order of Send, DecideCharset and SendPending
 * decides what those bytes are.
 */
#include "line/line_forms.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/loopback.h"

#include "console/keyboard.h"
#include "host/host.h"
#include "line/line.h"

namespace {

// Whether the door could take the line for its call.
bool Opens(Line& line) {
  // Open needs somewhere to put the line's name; the name is dropped here and just the success
  // counts.
  std::string id;
  return line.Open(id);
}

using namespace std::string_literals;

// --- Loopback helpers ----------------------------------------------------------

// Connects to port as soon as something listens there.
int ConnectSoon(int port) {
  // Up to 500 tries with 10 ms between them, so about five seconds before giving up with -1. The
  // retries let a caller start dialling before the other thread listens.
  for (int i = 0; i < 500; ++i) {
    const int fd = ConnectLoopback(port);
    if (fd >= 0) return fd;
    usleep(10000);
  }
  return -1;
}

// Waits up to two seconds for the first bytes, then does a single read of at most 4096. Timeout,
// end of file and error all come back as an empty string, and a longer message may arrive in part,
// so large transfers need a loop around this.
std::string ReadSome(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 2000) <= 0) return "";
  char buf[4096];
  const ssize_t n = read(fd, buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "";
}

// --- Parsing -----------------------------------------------------------------------

struct ParseCase {
  // For a value that must be refused, just value and ok matter; the test leaves the remaining
  // fields of such a row unread.
  const char* value;
  bool ok;
  LineForm form;
  int fd;
  const char* host;
  int port;
};

TEST(LineParse, EveryFormAndItsMistakes) {
  const LineForm S = LineForm::kStdio, F = LineForm::kDescriptor, C = LineForm::kConnect,
                 L = LineForm::kListen, D = LineForm::kDevice;
  // Host and port part at the last colon: "tcp:::1:23" gives host "::1" and port 23, the same host
  // that brackets would give. Ports run from 1 to 65535, so the rows try 0 and 65536 as well as
  // the two ends. Form names are matched with their case, which is why "Stdio" fails.
  const std::vector<ParseCase> cases = {
      {"", true, S, -1, "", 0},
      {"stdio", true, S, -1, "", 0},
      {"fd:7", true, F, 7, "", 0},
      {"fd:0", true, F, 0, "", 0},
      {"fd:", false, F, 0, "", 0},
      {"fd:-1", false, F, 0, "", 0},
      {"fd:7x", false, F, 0, "", 0},
      {"fd:12345678901", false, F, 0, "", 0},
      {"tcp:bbs.example.org:2323", true, C, -1, "bbs.example.org", 2323},
      {"tcp:127.0.0.1:1", true, C, -1, "127.0.0.1", 1},
      {"tcp:[::1]:65535", true, C, -1, "::1", 65535},
      {"tcp:::1:23", true, C, -1, "::1", 23},
      {"tcp:host", false, C, 0, "", 0},
      {"tcp::23", false, C, 0, "", 0},
      {"tcp:[]:23", false, C, 0, "", 0},
      {"tcp:host:0", false, C, 0, "", 0},
      {"tcp:host:65536", false, C, 0, "", 0},
      {"tcp:host:23x", false, C, 0, "", 0},
      {"listen:2323", true, L, -1, "", 2323},
      {"listen:", false, L, 0, "", 0},
      {"listen:0", false, L, 0, "", 0},
      {"listen:99999", false, L, 0, "", 0},
      {"/dev/ttyS0", true, D, -1, "", 0},
      {"/dev/", false, D, 0, "", 0},
      {"COM1", false, S, 0, "", 0},
      {"Stdio", false, S, 0, "", 0},
      {"carrier-pigeon:7", false, S, 0, "", 0},
  };
  for (const ParseCase& c : cases) {
    // Made anew for each row, so a field that LineParse leaves alone shows its default and not the
    // value of the row before.
    LineSetting setting;
    std::string reason;
    const bool ok = LineParse(c.value, setting, reason);
    EXPECT_EQ(ok, c.ok) << c.value;
    if (!ok) {
      EXPECT_FALSE(reason.empty()) << c.value;
      EXPECT_EQ(reason.find('\n'), std::string::npos) << c.value;
      continue;
    }
    EXPECT_EQ(setting.form, c.form) << c.value;
    // From here on, a field that the form has no use for must hold its default: fd -1, host empty,
    // port 0, path empty. A device row keeps the whole value as its path, "/dev/" included.
    EXPECT_EQ(setting.fd, c.form == F ? c.fd : -1) << c.value;
    EXPECT_EQ(setting.host, c.form == C ? c.host : "") << c.value;
    EXPECT_EQ(setting.port, c.form == C || c.form == L ? c.port : 0) << c.value;
    EXPECT_EQ(setting.path, c.form == D ? c.value : "") << c.value;
  }
}

// --- Lines that cannot be had ------------------------------------------------------------

class BadLine : public ::testing::Test {
 protected:
  // The environment belongs to the whole process, so a value left behind would reach the tests
  // that run later.
  void TearDown() override { unsetenv("OYEZ_LINE"); }

  // What the start of the call says on standard error for the value.
  std::string Refusal(const std::string& value) {
    setenv("OYEZ_LINE", value.c_str(), 1);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(host.BeginCall(true)) << value;
    EXPECT_FALSE(line.Attached()) << value;
    return ::testing::internal::GetCapturedStderr();
  }

  // The host is built from the line and the keyboard, so both must be declared before it: members
  // are constructed in this order and destroyed in reverse.
  Line line;
  Keyboard keyboard;
  Host host{line, keyboard};
};

// Each gives one line that names the value and the reason; the caller
// then meets a driver that does not answer.
TEST_F(BadLine, EachFailureIsOneLineNamingValueAndReason) {
  int taken_port = 0;
  // This listener stays open until the loop is over; closing it sooner would free the port, and
  // the "Address already in use" row would find nothing in its way.
  const int taken = ListenOnLoopback(&taken_port);
  const int refused_port = FreeLoopbackPort();
  const struct {
    std::string value;
    std::string reason;
  } cases[] = {
      {"carrier-pigeon:7", "unknown kind of line"},
      {"listen:http", "not a port"},
      {"fd:57", "descriptor 57 is not open"},
      {"/dev/oyez-no-such-device", "cannot open /dev/oyez-no-such-device: No such file or directory"},
      {"/dev/shm", "cannot open /dev/shm: Is a directory"},
      {"listen:" + std::to_string(taken_port),
       "cannot listen on 127.0.0.1:" + std::to_string(taken_port) + ": Address already in use"},
      {"tcp:127.0.0.1:" + std::to_string(refused_port),
       "cannot connect to 127.0.0.1:" + std::to_string(refused_port) + ": Connection refused"},
  };
  // The same host and line go through every row, so a refused call must also leave them fit for
  // another attempt.
  for (const auto& c : cases) {
    const std::string said = Refusal(c.value);
    const std::string prefix = "oyez: OYEZ_LINE=" + c.value + ": ";
    // Searching backwards from position 0 can match just at the start, which makes this a test for
    // a prefix.
    EXPECT_EQ(said.rfind(prefix, 0), 0u) << said;
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    // The first newline must be the last character. For an empty text both sides would be npos and
    // agree, so it is the prefix check above that catches silence.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
  }
  close(taken);
  EXPECT_FALSE(Opens(line)) << "no driver answers";
}

TEST_F(BadLine, ADeviceThatIsNoCharacterDeviceIsRefused) {
  // mkdtemp writes the final name over the X's, so this must be a writable array. The directory
  // lies under /dev because a path has to begin that way to count as a device; the refusal then
  // comes from the opening, not from the parsing.
  char dir[] = "/dev/shm/oyez-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/line";
  // Creates an empty regular file and closes it at once; its being there is enough.
  close(open(path.c_str(), O_CREAT | O_WRONLY, 0600));
  const std::string said = Refusal(path);
  EXPECT_NE(said.find(path + " is not a character device"), std::string::npos) << said;
  unlink(path.c_str());
  rmdir(dir);
}

// --- Lines that open ---------------------------------------------------------------------

OpenedLine Open(const std::string& value) {
  LineSetting setting;
  OpenedLine line;
  std::string reason;
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function has
  // to return the line. After a failure the caller gets the line as it stands.
  EXPECT_TRUE(LineParse(value, setting, reason)) << reason;
  EXPECT_TRUE(LineOpen(setting, line, reason)) << value << ": " << reason;
  return line;
}

TEST(LineOpen, InheritedDescriptorIsTcpOnlyForAnInternetSocket) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  // The fd form hands back the very descriptor it was given, so closing fds[0] at the end closes
  // the line's too.
  OpenedLine line = Open("fd:" + std::to_string(fds[0]));
  EXPECT_EQ(line.in_fd, fds[0]);
  EXPECT_EQ(line.kind, LineKind::kSocket);
  EXPECT_TRUE(line.owned);
  EXPECT_FALSE(line.tcp) << "a local socket pair";

  int port = 0;
  const int listener = ListenOnLoopback(&port);
  const int caller = ConnectLoopback(port);
  // The kernel completes the connection while it waits in the listener's queue, so connecting
  // before accepting works on one thread.
  const int door = accept(listener, nullptr, nullptr);
  line = Open("fd:" + std::to_string(door));
  EXPECT_TRUE(line.tcp);
  for (int fd : {fds[0], fds[1], listener, caller, door}) close(fd);
}

TEST(LineOpen, ConnectsBackToTheBbs) {
  int port = 0;
  const int listener = ListenOnLoopback(&port);
  OpenedLine line = Open("tcp:localhost:" + std::to_string(port));
  const int bbs = accept(listener, nullptr, nullptr);
  ASSERT_GE(bbs, 0);
  EXPECT_TRUE(line.tcp && line.owned);
  EXPECT_EQ(line.kind, LineKind::kSocket);
  EXPECT_EQ(write(line.out_fd, "hi", 2), 2);
  EXPECT_EQ(ReadSome(bbs), "hi");
  for (int fd : {listener, bbs, line.in_fd}) close(fd);
}

TEST(LineOpen, ListenTakesOneCallerAndFreesThePort) {
  const int port = FreeLoopbackPort();
  int caller = -1;
  // Opening a listening line waits for its caller, so the call has to come from a second thread.
  // The join below comes before caller is read, since that thread writes it.
  std::thread dial([&] { caller = ConnectSoon(port); });
  OpenedLine line = Open("listen:" + std::to_string(port));
  dial.join();
  ASSERT_GE(caller, 0);
  EXPECT_TRUE(line.tcp && line.owned);
  EXPECT_EQ(write(caller, "k", 1), 1);
  EXPECT_EQ(ReadSome(line.in_fd), "k");
  EXPECT_LT(ConnectLoopback(port), 0) << "nobody listens once the caller is in";
  close(caller);
  close(line.in_fd);
}

TEST(LineOpen, PseudoTerminalAsASerialDevice) {
  int master = -1, slave = -1;
  char name[128];
  // The slave's path comes back in name, and the line then opens the device by that path on a
  // descriptor of its own. That makes three to close at the end.
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  OpenedLine line = Open(name);
  EXPECT_EQ(line.kind, LineKind::kDevice);
  EXPECT_TRUE(line.owned);
  EXPECT_FALSE(line.tcp);
  for (int fd : {master, slave, line.in_fd}) close(fd);
}

// --- Coding ---------------------------------------------------------------------------------

TEST(LineChooseCoding, SettingsOverTheLinesOwnChoice) {
  // A telnet value other than empty, "0" or "1" costs a warning and leaves the choice to tcp. An
  // unknown charset costs one too and means CP437 without auto, even where telnet is spoken. So
  // "2" with "koi8" on a tcp line gives telnet, no UTF-8, no auto and two warnings.
  const struct {
    const char* telnet;
    const char* charset;
    bool tcp;
    bool want_telnet;
    bool want_utf8;
    std::size_t warnings;
    // Rows that stop after the warnings count get false here.
    bool want_auto = false;
  } cases[] = {
      // No charset: auto wherever telnet is spoken, CP437 elsewhere.
      {"", "", true, true, false, 0, true},      {"", "", false, false, false, 0},
      {"0", "", true, false, false, 0},          {"1", "", false, true, false, 0, true},
      {"yes", "", false, false, false, 1},       {"yes", "", true, true, false, 1, true},
      {"", "utf-8", false, false, true, 0}, {"", "UTF8", true, true, true, 0},
      {"", "CP437", false, false, false, 0}, {"", "latin1", false, false, false, 1},
      {"2", "koi8", true, true, false, 2},
      {"", "auto", true, true, false, 0, true}, {"", "Auto", false, false, false, 0, true},
      {"", "automatic", false, false, false, 1, false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> warnings;
    const LineCoding coding = LineChooseCoding(c.telnet, c.charset, c.tcp, warnings);
    EXPECT_EQ(coding.telnet, c.want_telnet) << c.telnet << "/" << c.charset;
    EXPECT_EQ(coding.utf8, c.want_utf8) << c.telnet << "/" << c.charset;
    EXPECT_EQ(coding.utf8_auto, c.want_auto) << c.telnet << "/" << c.charset;
    EXPECT_EQ(warnings.size(), c.warnings) << c.telnet << "/" << c.charset;
    for (const std::string& w : warnings) EXPECT_EQ(w.rfind("OYEZ_", 0), 0u) << w;
  }
}

// With auto, CP437 leaves as it is (telnet still below) until the door
// decides; UTF-8 then starts with the bytes given after the decision, and
// the choice is made once.
TEST(DecideCharset, Utf8FromTheDecisionOnAndOnlyOnce) {
  // One line serves both rounds, so the second also shows that a choice made on an earlier
  // attachment does not carry over.
  Line line;
  for (bool utf8 : {true, false}) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    const int caller = fds[1];
    LineCoding coding;
    coding.telnet = coding.utf8_auto = true;
    AttachOpened(line, {fds[0], fds[0], LineKind::kSocket, true, false}, coding);
    EXPECT_TRUE(line.CharsetUndecided());
    line.SendPending();
    const std::string offers = ReadSome(caller);
    // The s suffix keeps the zero byte; a plain literal would end at it and compare two bytes.
    EXPECT_EQ(offers.substr(0, 3), "\xff\xfb\x00"s) << "telnet offers first";
    line.Send("\xc9\xff", 2);  // not sent yet when the choice is made
    line.DecideCharset(utf8);
    EXPECT_FALSE(line.CharsetUndecided());
    // Asks for the opposite, which must change nothing now that the choice is made.
    line.DecideCharset(!utf8);
    line.Send("\xc9\xff", 2);
    line.SendPending();
    // The two bytes sent before the choice arrive as C9 FF FF, with 255 doubled for telnet. The
    // same two sent after it become E2 95 94 and C2 A0 in UTF-8, where no 255 is left to double,
    // or C9 FF FF again in CP437.
    EXPECT_EQ(ReadSome(caller), utf8 ? "\xc9\xff\xff\xe2\x95\x94\xc2\xa0"s : "\xc9\xff\xff\xc9\xff\xff"s)
        << utf8;
    line.Detach();
    close(caller);
  }
}

// A block too large for the buffer takes the same way through the choice:
// as it is (telnet still below) before the decision, UTF-8 after it.
TEST(DecideCharset, LargeBlocksFollowTheChoice) {
  Line line;
  std::string block(70000, 'a');
  // Replaces the last two bytes, so the block stays 70000 long. On the wire it takes 70001 bytes
  // as it is, for the doubled 255, and 70003 in UTF-8, where two bytes become five.
  block.replace(block.size() - 2, 2, "\xc9\xff");
  const std::string as_it_is = block + "\xff";
  const std::string in_utf8 = block.substr(0, block.size() - 2) + "\xe2\x95\x94\xc2\xa0";
  auto received = [](int fd, std::size_t size) {
    std::string got;
    // Gathers pieces until size is reached or a read comes back empty, so missing bytes end the
    // loop after the two-second wait. A surplus in the last piece is kept and spoils the
    // comparison.
    for (std::string piece; got.size() < size && !(piece = ReadSome(fd)).empty();) got += piece;
    return got;
  };
  for (bool utf8 : {true, false}) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    LineCoding coding;
    coding.telnet = coding.utf8_auto = true;
    AttachOpened(line, {fds[0], fds[0], LineKind::kSocket, true, false}, coding);
    line.SendPending();
    ReadSome(fds[1]);  // telnet's offers
    line.Send(block.data(), block.size());
    // No SendPending comes before this: a block over the buffer's size has to leave within Send
    // itself. Comparing inside EXPECT_TRUE keeps 70000 bytes out of a failure message.
    EXPECT_TRUE(received(fds[1], as_it_is.size()) == as_it_is);
    line.DecideCharset(utf8);
    line.Send(block.data(), block.size());
    line.SendPending();
    const std::string& want = utf8 ? in_utf8 : as_it_is;
    EXPECT_TRUE(received(fds[1], want.size()) == want) << utf8;
    line.Detach();
    close(fds[1]);
  }
}

TEST(DecideCharset, NothingToDecideOnOtherLines) {
  Line line;
  for (const LineCoding coding : {LineCoding{false, false, false}, LineCoding{false, true, false}}) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    AttachOpened(line, {fds[0], fds[0], LineKind::kSocket, true, false}, coding);
    EXPECT_FALSE(line.CharsetUndecided());
    // Asks for the charset the line does not have; the byte below must still leave in the one it
    // was attached with.
    line.DecideCharset(!coding.utf8);
    line.Send("\xC9", 1);
    line.SendPending();
    EXPECT_EQ(ReadSome(fds[1]), coding.utf8 ? "\xe2\x95\x94" : "\xc9") << coding.utf8;
    line.Detach();
    close(fds[1]);
  }
  // An auto line let go: a line attached after it has no choice to make.
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  AttachOpened(line, {fds[0], fds[0], LineKind::kSocket, true, false}, {false, false, true});
  line.Detach();
  int other[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, other), 0);
  // Attached directly, with no coding given, so an undecided state left over from the auto line
  // would show here.
  line.Attach(other[0], other[0], LineKind::kSocket, true);
  EXPECT_FALSE(line.CharsetUndecided());
  line.Detach();
  close(fds[1]);
  close(other[1]);
}

// The door's side of an attached telnet line sees only the caller's keys;
// the caller gets the offers first, the answers to its own requests, and
// the door's byte 255 doubled.
TEST(AttachOpened, TelnetStaysBelowTheDoor) {
  Line line;
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  const int caller = fds[1];
  AttachOpened(line, {fds[0], fds[0], LineKind::kSocket, true, false}, {true, false});
  line.SendPending();
  const std::string offers = ReadSome(caller);
  EXPECT_EQ(offers.substr(0, 3), "\xff\xfb\x00"s) << "WILL BINARY first";
  // The literal is split because "\x1fA" would be read as one hex escape. The eight bytes are WILL
  // for option 31, the letter A, a bare CR sent as CR NUL, and a doubled 255. The door should see
  // three of them: A, CR and 255.
  const std::string typed = "\xff\xfb\x1f" "A\r\0\xff\xff"s;
  ASSERT_EQ(write(caller, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  std::string got;
  // DataReady does not wait, so this looks again up to 100 times with 1 ms between empty looks,
  // and lost keys fail the comparison instead of hanging the test.
  for (int i = 0; i < 100 && got.size() < 3; ++i) {
    if (line.DataReady()) got += static_cast<char>(line.Receive());
    else usleep(1000);
  }
  EXPECT_EQ(got, "A\r\xff");
  line.Send("\xFF", 1);
  line.SendPending();
  EXPECT_EQ(ReadSome(caller), "\xff\xfe\x1f\xff\xff"s) << "DONT for the caller's option, then 255";
  line.Detach();
  close(caller);
}

}  // namespace
