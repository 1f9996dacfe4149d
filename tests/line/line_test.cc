#include "line/line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "host/host.h"
#include "host/wait.h"
#include "line/line_codec.h"
#include "line/telnet_codec.h"
#include "support/fake_clock.h"
#include "support/own_host.h"

// Shown by name in the test's listing.
void PrintTo(LineKind kind, std::ostream* os) {
  *os << (kind == LineKind::kSocket ? "socket" : kind == LineKind::kStream ? "stream" : "other");
}

namespace {

// Whether the door could take the line for its call.
bool Opens(Line& line) {
  std::string id;
  return line.Open(id);
}

// A line to a caller: the door's end attached, the caller's end kept here.
// Sockets carry both ways on one descriptor; pipes need two.
class TestLine {
 public:
  explicit TestLine(LineKind kind) : kind_(kind) {
    if (kind == LineKind::kSocket) {
      int fds[2];
      EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
      door_in_ = door_out_ = fds[0];
      caller_in_ = caller_out_ = fds[1];
    } else {
      int to_door[2], to_caller[2];
      EXPECT_EQ(pipe(to_door), 0);
      EXPECT_EQ(pipe(to_caller), 0);
      door_in_ = to_door[0];
      caller_out_ = to_door[1];
      caller_in_ = to_caller[0];
      door_out_ = to_caller[1];
    }
    fcntl(caller_in_, F_SETFL, O_NONBLOCK);
  }
  ~TestLine() {
    door.Detach();
    CloseCaller();
  }

  void Attach() { door.Attach(door_in_, door_out_, kind_, true); }

  // A socket's room for what the caller has not read yet, doubled from the
  // default (as far as an unprivileged process may).
  void WidenSocket() {
    const int size = 212992;
    setsockopt(door_out_, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  }

  void Types(const std::string& bytes) {
    ASSERT_EQ(write(caller_out_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // What has reached the caller so far; eof tells whether the line is shut.
  std::string Received(bool* eof = nullptr) {
    std::string out;
    char buf[4096];
    for (;;) {
      const ssize_t n = read(caller_in_, buf, sizeof buf);
      if (n > 0) {
        out.append(buf, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (eof) *eof = n == 0;
      return out;
    }
  }

  void HangsUp() { CloseCaller(); }

  Line door;  // the door's end

  int door_in() const { return door_in_; }
  int door_out() const { return door_out_; }
  int caller_in() const { return caller_in_; }

 private:
  void CloseCaller() {
    if (caller_in_ >= 0) close(caller_in_);
    if (caller_out_ >= 0 && caller_out_ != caller_in_) close(caller_out_);
    caller_in_ = caller_out_ = -1;
  }

  LineKind kind_;
  int door_in_ = -1, door_out_ = -1, caller_in_ = -1, caller_out_ = -1;
};

std::string EveryByte(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(i % 256);
  return s;
}

void TransmitAll(Line& door, const std::string& bytes) {
  for (unsigned char c : bytes) door.Send(reinterpret_cast<const char*>(&c), 1);
}

std::string ReceiveAll(Line& door) {
  std::string out;
  while (door.DataReady()) out.push_back(static_cast<char>(door.Receive()));
  return out;
}

class LineKinds : public ::testing::TestWithParam<LineKind> {
 protected:
  void SetUp() override { own_.host.Start(0, nullptr); }  // SIGPIPE ignored, as in the door
  OwnHost own_;
};

INSTANTIATE_TEST_SUITE_P(SocketAndPipe, LineKinds,
                         ::testing::Values(LineKind::kSocket, LineKind::kStream),
                         [](const auto& param) {
                           return param.param == LineKind::kSocket ? "Socket" : "Pipe";
                         });

TEST_P(LineKinds, ScreenIsHeldUntilSentThenLeavesInFewWrites) {
  TestLine line(GetParam());
  line.Attach();
  const std::string screen = EveryByte(2000);
  const unsigned long calls = line.door.WriteCalls();
  TransmitAll(line.door, screen);
  EXPECT_EQ(line.door.WriteCalls(), calls);
  EXPECT_TRUE(line.door.HasOutputPending());
  EXPECT_EQ(line.Received(), "");

  line.door.SendPending();
  EXPECT_LE(line.door.WriteCalls() - calls, 3u);
  EXPECT_FALSE(line.door.HasOutputPending());
  EXPECT_EQ(line.Received(), screen);  // every byte value intact, none added
}

TEST_P(LineKinds, FullTransmitBufferGoesOutOnItsOwn) {
  TestLine line(GetParam());
  line.Attach();
  const unsigned long bytes = line.door.BytesWritten();
  TransmitAll(line.door, std::string(70000, 'x'));
  EXPECT_GE(line.door.BytesWritten() - bytes, 65536u);
  std::string received = line.Received();  // a pipe holds no more than that
  line.door.SendPending();
  received += line.Received();
  EXPECT_EQ(received.size(), 70000u);
}

// Large blocks leave straight from the door's bytes when nothing is queued
// before them, through the buffer when something is; either way the caller
// gets every byte once, in order, partial writes and all.
TEST_P(LineKinds, LargeBlocksKeepTheirPlaceInTheStream) {
  TestLine line(GetParam());
  line.Attach();
  std::string received;
  std::atomic<bool> stop{false};
  std::thread caller([&] {
    while (!stop) {
      pollfd p{line.caller_in(), POLLIN, 0};
      if (poll(&p, 1, 10) > 0) received += line.Received();
    }
    received += line.Received();
  });
  const std::string big1 = EveryByte(200000), big2 = std::string(300000, 'y');
  std::string sent;
  auto transmit = [&sent, &line](const std::string& bytes) {
    line.door.Send(bytes.data(), bytes.size());
    sent += bytes;
  };
  transmit("head");
  transmit(big1);  // behind "head": through the buffer
  line.door.SendPending();
  transmit(big2);  // nothing queued: straight out
  transmit("tail");
  transmit(big1);
  line.door.SendPending();
  stop = true;
  caller.join();
  EXPECT_EQ(received.size(), sent.size());
  EXPECT_TRUE(received == sent);
}

// A screen's worth queued before a large block (a clear screen before a
// file) goes out with the block in one call; with telnet underneath, the
// block is escaped whole, a CR LF across the buffer's size kept together.
TEST(Line, LargeBlockLeavesWithWhatIsQueuedAndTelnetEscapesItWhole) {
  constexpr std::size_t kBufferSize = 64 * 1024;  // the transmit buffer's
  OwnHost own;
  own.host.Start(0, nullptr);
  TestLine line(LineKind::kSocket);
  line.Attach();
  std::string block(100000, 'x');
  block[10] = '\xff';
  block[65535] = '\r';
  block[65536] = '\n';
  TransmitAll(line.door, "\x1b[2J");
  const unsigned long calls = line.door.WriteCalls();
  line.door.Send(block.data(), block.size());
  EXPECT_EQ(line.door.WriteCalls() - calls, 1u);
  EXPECT_TRUE(line.Received() == "\x1b[2J" + block);

  // Escaped, a block goes out in pieces of two buffers' worth (a display
  // file's read), what is queued with the first; a CR LF across a piece's
  // edge stays a pair.
  TelnetCodec telnet;
  line.door.SetCodec(&telnet);
  line.door.SendPending();
  line.Received();  // the codec's opening offers
  line.WidenSocket();
  std::string wide = block;
  wide.resize(200000, 'x');
  wide[2 * kBufferSize - 1] = '\r';
  wide[2 * kBufferSize] = '\n';
  TransmitAll(line.door, "\r");
  const unsigned long escaped_calls = line.door.WriteCalls();
  line.door.Send(wide.data(), wide.size());
  EXPECT_EQ(line.door.WriteCalls() - escaped_calls, 2u);
  wide.insert(11, "\xff");
  EXPECT_TRUE(line.Received() == std::string("\r\0", 2) + wide);
  std::string expected = block;
  expected.insert(11, "\xff");

  // A CR LF across the edge of a full transmit buffer, and across a
  // block's end and the next bytes, stays a pair; a CR at the very end is
  // a bare one.
  std::string small(kBufferSize - 1, 'y');
  small += '\r';
  block.back() = '\r';
  TransmitAll(line.door, small + "\n");
  line.door.Send(block.data(), block.size());
  TransmitAll(line.door, "\nz\r");
  line.door.SendPending();
  expected.back() = '\r';
  EXPECT_TRUE(line.Received() == small + "\n" + expected + "\nz" + std::string("\r\0", 2));

  // A CR held at a block's end before a block that opens with CR LF: the
  // first is bare, the second is not.
  std::string opens = "\r\n" + std::string(kBufferSize, 'w');
  TransmitAll(line.door, "a");
  line.door.Send(block.data(), block.size());
  line.door.Send(opens.data(), opens.size());
  line.door.SendPending();
  EXPECT_TRUE(line.Received() == "a" + expected + std::string("\0", 1) + opens);
}

TEST_P(LineKinds, StatusShowsDataAndCarrierAndReceiveKeepsOrder) {
  TestLine line(GetParam());
  line.Attach();
  EXPECT_FALSE(line.door.DataReady());
  EXPECT_TRUE(line.door.Carrier());
  EXPECT_EQ(line.door.Receive(), 0);

  line.Types(std::string("\x00\xff\r\n", 4) + "ab");
  EXPECT_FALSE(line.door.DataReady()) << "the line was read empty and the wait has not woken since";
  EXPECT_TRUE(line.door.Carrier()) << "the line was read empty and the wait has not woken since";
  line.door.Pump();  // the wait wakes for the bytes
  EXPECT_TRUE(line.door.DataReady());
  EXPECT_TRUE(line.door.Carrier());
  EXPECT_EQ(ReceiveAll(line.door), std::string("\x00\xff\r\n", 4) + "ab");
  EXPECT_FALSE(line.door.DataReady());
  EXPECT_TRUE(line.door.Carrier());
}

TEST_P(LineKinds, PeekLooksAheadWithoutTaking) {
  TestLine line(GetParam());
  line.Attach();
  std::uint8_t byte = 0;
  EXPECT_FALSE(line.door.Peek(0, byte));
  line.Types("ab");
  ASSERT_TRUE(line.door.Peek(1, byte));  // reads what has come
  EXPECT_EQ(byte, 'b');
  EXPECT_FALSE(line.door.Peek(2, byte));
  EXPECT_EQ(line.door.Receive(), 'a');
  line.Types("c");
  ASSERT_TRUE(line.door.Peek(1, byte));  // a later read joins the bytes held
  EXPECT_EQ(byte, 'c');
  EXPECT_EQ(ReceiveAll(line.door), "bc");
}

// A key costs one read: the wait's wake-up reads what came, and the
// status and receive calls that follow (the key taken, the carrier
// watched, the next look before the wait) read nothing more. A pause lets
// them look again.
TEST_P(LineKinds, KeyTakenAndCarrierWatchedWithOneRead) {
  TestLine line(GetParam());
  line.Attach();
  for (const char* keys : {"k", "abc"}) {
    line.Types(keys);
    const unsigned long reads = line.door.ReadCalls();
    line.door.Pump();
    EXPECT_EQ(ReceiveAll(line.door), keys);
    EXPECT_FALSE(line.door.DataReady());
    EXPECT_TRUE(line.door.Carrier());
    EXPECT_EQ(line.door.Receive(), 0);
    EXPECT_EQ(line.door.ReadCalls() - reads, 1u) << keys;
  }
  line.Types("p");
  HostPause(line.door, 1);
  EXPECT_EQ(line.door.Receive(), 'p');
}

TEST_P(LineKinds, LookingAndReceivingSendPendingOutputFirst) {
  TestLine line(GetParam());
  line.Attach();
  line.door.Send("A", 1);
  line.door.DataReady();
  EXPECT_EQ(line.Received(), "A");
  line.door.Send("B", 1);
  line.door.Receive();
  EXPECT_EQ(line.Received(), "B");
}

TEST_P(LineKinds, FloodFromTheCallerArrivesWholeAndInOrder) {
  TestLine line(GetParam());
  line.Attach();
  const std::string flood = EveryByte(20000);
  line.Types(flood);
  EXPECT_EQ(ReceiveAll(line.door), flood);
}

TEST_P(LineKinds, CallerHangingUpClearsCarrier) {
  TestLine line(GetParam());
  line.Attach();
  EXPECT_TRUE(Opens(line.door));
  line.Types("bye");
  line.HangsUp();
  line.door.Pump();                      // the wait wakes for the bytes,
  EXPECT_EQ(ReceiveAll(line.door), "bye");  // which are still read,
  line.door.Pump();                      // and again for the hang-up
  EXPECT_FALSE(line.door.Carrier());
  EXPECT_FALSE(line.door.CarrierNow());
  EXPECT_FALSE(Opens(line.door));
}

TEST_P(LineKinds, WritingToACallerWhoLeftLosesCarrierAndNothingElse) {
  TestLine line(GetParam());
  line.Attach();
  line.HangsUp();
  TransmitAll(line.door, "hello");
  line.door.SendPending();  // EPIPE, not a signal that ends the process
  line.door.Drain();
  EXPECT_FALSE(line.door.CarrierNow());
  EXPECT_FALSE(line.door.HasOutputPending());
}

TEST_P(LineKinds, PurgeDropsWhatWasReceivedButNotYetRead) {
  TestLine line(GetParam());
  line.Attach();
  line.Types("old");
  EXPECT_TRUE(line.door.DataReady());  // in the receive buffer
  line.Types("older");                            // still in the kernel
  line.door.PurgeInput();
  EXPECT_FALSE(line.door.DataReady());
  EXPECT_TRUE(line.door.Carrier());
  line.Types("new");
  line.door.Pump();
  EXPECT_EQ(ReceiveAll(line.door), "new");
}

TEST_P(LineKinds, LoweringDtrSendsWhatIsPendingThenHangsUp) {
  TestLine line(GetParam());
  line.Attach();
  TransmitAll(line.door, "Goodbye");
  line.door.HangUp();
  bool eof = false;
  EXPECT_EQ(line.Received(&eof), "Goodbye");
  EXPECT_TRUE(eof);
  EXPECT_FALSE(line.door.CarrierNow());
  TransmitAll(line.door, "late");
  line.door.SendPending();
  EXPECT_EQ(line.Received(), "");
}

TEST_P(LineKinds, ReleaseSendsPendingOutputAndPutsFlagsBack) {
  TestLine line(GetParam());
  const int in_flags = fcntl(line.door_in(), F_GETFL);
  const int out_flags = fcntl(line.door_out(), F_GETFL);
  line.door.Attach(line.door_in(), line.door_out(), GetParam(), false);
  TransmitAll(line.door, "end");
  line.door.Close();
  EXPECT_FALSE(line.door.Attached());
  EXPECT_EQ(line.Received(), "end");
  EXPECT_EQ(fcntl(line.door_in(), F_GETFL), in_flags);
  EXPECT_EQ(fcntl(line.door_out(), F_GETFL), out_flags);
  close(line.door_in());
  if (line.door_out() != line.door_in()) close(line.door_out());
}

TEST(Line, WithoutDescriptorsEveryFunctionIsHarmless) {
  TestLine line(LineKind::kSocket);
  for (int round = 0; round < 2; ++round) {  // never attached, then let go
    Line& door = line.door;
    TransmitAll(door, "lost");
    door.Send("lost", 4);
    door.SendPending();
    door.Drain();
    door.PurgeInput();
    door.HangUp();
    door.RaiseDtr();
    door.Pump();
    door.DecideCharset(true);
    std::string id;
    EXPECT_FALSE(door.Open(id));
    EXPECT_FALSE(door.DataReady());
    EXPECT_FALSE(door.Carrier());
    EXPECT_EQ(door.Receive(), 0);
    EXPECT_EQ(door.ReadFd(), -1);
    EXPECT_FALSE(door.CarrierNow());
    EXPECT_FALSE(door.Attached());
    EXPECT_FALSE(door.CharsetUndecided());
    const Link::WaitWatch watch = door.Watch();
    EXPECT_FALSE(watch.gone || watch.ready);
    EXPECT_EQ(watch.input_fd, -1);
    EXPECT_EQ(door.WriteCalls(), 0u);
    if (round == 0) {
      line.Attach();
      door.Detach();
    }
  }
  line.Attach();  // nothing said before the line came
  line.door.SendPending();
  EXPECT_EQ(line.Received(), "");
}

// Each line keeps its own buffers, carrier and counters.
TEST(Line, TwoLinesAtOnceKeepApart) {
  TestLine a(LineKind::kSocket), b(LineKind::kStream);
  a.Attach();
  b.Attach();
  TransmitAll(a.door, "to a");
  b.Types("from b");
  b.door.Pump();
  a.door.SendPending();
  EXPECT_EQ(a.Received(), "to a");
  EXPECT_EQ(b.Received(), "");
  EXPECT_EQ(ReceiveAll(a.door), "");
  EXPECT_EQ(ReceiveAll(b.door), "from b");
  EXPECT_EQ(b.door.WriteCalls(), 0u);
  a.HangsUp();
  a.door.Pump();
  EXPECT_FALSE(a.door.CarrierNow());
  EXPECT_TRUE(b.door.CarrierNow());
}

TEST(Line, OpenNamesTheLine) {
  TestLine line(LineKind::kSocket);
  line.Attach();
  std::string id;
  EXPECT_TRUE(line.door.Open(id));
  EXPECT_EQ(id, kLineId);
  EXPECT_FALSE(id.empty());
  EXPECT_LE(id.size(), 80u);
}

TEST(Line, DroppedCarrierStaysDropped) {
  TestLine line(LineKind::kSocket);
  line.Attach();
  line.door.DropCarrier();
  EXPECT_FALSE(line.door.Carrier());
  EXPECT_FALSE(Opens(line.door));
}

// A caller whose connection went dead without a close takes nothing; after
// a minute of that the line counts as hung up (on the door's clock, so the
// minute passes at once).
TEST(Line, OutputStalledForAMinuteLosesCarrier) {
  FakeClock clock;
  TestLine line(LineKind::kSocket);
  int small = 4096;
  setsockopt(line.door_out(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  setsockopt(line.caller_in(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  line.Attach();
  TransmitAll(line.door, std::string(200000, 'x'));
  line.door.SendPending();
  EXPECT_FALSE(line.door.CarrierNow());
  EXPECT_FALSE(line.door.HasOutputPending());
  EXPECT_GE(clock.slept_ms(), 60000);
  EXPECT_LT(clock.slept_ms(), 2 * 60000);
}

// --- A pseudo-terminal as the line, as a BBS runs a door ---------------------

struct Pty {
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    grantpt(master);
    unlockpt(master);
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave, 0);
  }
  ~Pty() {
    door.Detach();
    close(slave);
    close(master);
  }
  int master = -1, slave = -1;
  Line door;  // the door's end
};

bool SameTermios(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

TEST(Line, TerminalIsRawForTheCallAndPutBackExactly) {
  Pty pty;
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  pty.door.Attach(pty.slave, pty.slave, LineKind::kDevice, false);

  termios raw{};
  tcgetattr(pty.slave, &raw);
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (ICRNL | ISTRIP | IXON), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));

  // Bytes pass untranslated both ways; Ctrl-C is just a byte.
  ASSERT_EQ(write(pty.master, "\x03\r\xff", 3), 3);
  EXPECT_EQ(ReceiveAll(pty.door), "\x03\r\xff");
  TransmitAll(pty.door, "\n");
  pty.door.SendPending();
  char c = 0;
  EXPECT_EQ(read(pty.master, &c, 1), 1);
  EXPECT_EQ(c, '\n');  // no carriage return added

  pty.door.Detach();
  termios after{};
  tcgetattr(pty.slave, &after);
  EXPECT_TRUE(SameTermios(before, after));
  EXPECT_EQ(fcntl(pty.slave, F_GETFL) & O_NONBLOCK, 0);
}

TEST(Line, HangingUpATerminalStillPutsItBack) {
  Pty pty;
  termios before{};
  tcgetattr(pty.slave, &before);
  pty.door.Attach(pty.slave, pty.slave, LineKind::kDevice, false);
  pty.door.HangUp();
  EXPECT_FALSE(pty.door.CarrierNow());
  pty.door.Detach();
  termios after{};
  tcgetattr(pty.slave, &after);
  EXPECT_TRUE(SameTermios(before, after));
}

TEST(Line, TerminalClosedByTheBbsClearsCarrier) {
  Pty pty;
  pty.door.Attach(pty.slave, pty.slave, LineKind::kDevice, false);
  EXPECT_TRUE(Opens(pty.door));
  close(pty.master);
  pty.master = -1;
  pty.door.Pump();  // the wait wakes for the hang-up
  EXPECT_FALSE(pty.door.Carrier());
}

}  // namespace
