/*
 * Sets up a door on test parts and plays both people around it: the caller, through a socket pair
 * or the fake line, and the sysop, through injected keys. The constructor picks the line and
 * prepares the door; StartRemote or StartLocal then begins the call. On sockets the caller's end
 * exists only once StartRemote has run, so typing has to come after it.
 */
#include "support/door_harness.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "console/console.h"
#include "console/keyboard.h"
#include "door/info/door_info.h"
#include "door/link/door_init.h"
#include "door/link/serial_link.h"
#include "host/host.h"
#include "line/line.h"
#include "line/line_forms.h"

namespace {

Link& DoorLine(CallerOn on, Line& line, FakeLink& fake) {
  if (on == CallerOn::kFakeLink) return fake;
  return line;
}

}  // namespace

// The door takes references to line, fake, console, keyboard and host, so the class must go on
// declaring them before door.
DoorHarness::DoorHarness(CallerOn on)
    : door(DoorLine(on, line, fake), console, keyboard, host), on_fake_(on == CallerOn::kFakeLink) {
  host.SetManualAttach(true);
  door.console.Reset();
  DoorInit(door);
}

DoorHarness::~DoorHarness() {
  if (caller_fd_ >= 0) close(caller_fd_);
}

void DoorHarness::AttachCaller() {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  caller_fd_ = fds[1];
  // Non-blocking, so that the read loop in CallerReceived ends when the socket is empty; a
  // blocking read would stop the test there for good.
  fcntl(caller_fd_, F_SETFL, O_NONBLOCK);
  LineCoding coding;
  coding.utf8_auto = charset_auto;
  AttachOpened(line, {fds[0], fds[0], LineKind::kStream, true, false}, coding);
}

void DoorHarness::StartRemote(std::uint8_t graphics, std::int32_t seconds) {
  if (!on_fake_) AttachCaller();
  door.Caller.UserName = "John Smith";
  door.Caller.SecondName = "John Smith";
  StartLink(door, 1, 2400, "John Smith", "John Smith", seconds, graphics, 0);
}

void DoorHarness::StartLocal(std::uint8_t graphics, std::int32_t seconds) {
  StartLink(door, 0, 0, "John Smith", "John Smith", seconds, graphics, 0);
}

void DoorHarness::CallerTypes(const std::string& bytes) {
  if (on_fake_) return fake.CallerTypes(bytes);
  ASSERT_EQ(write(caller_fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

void DoorHarness::LocalTypes(const std::string& keys) { keyboard.Inject(keys); }

std::string DoorHarness::CallerReceived() {
  door.line.SendPending();
  if (on_fake_) return fake.TakeSent();
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = read(caller_fd_, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    // A signal is no end of data, so the read is tried again. End of file or any other error, such
    // as EAGAIN on an empty socket, ends the loop with what was gathered.
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  return out;
}

void DoorHarness::CallerHangsUp() {
  if (on_fake_) return fake.CallerHangsUp();
  close(caller_fd_);
  // Keeps the destructor from closing the same number twice, when it might already belong to
  // another file.
  caller_fd_ = -1;
}

std::string DoorHarness::Row(int row) const {
  std::string s = console.RowBytes(row);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
