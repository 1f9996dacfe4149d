// A door in a test: virtual clock, in-memory console, its own line, keyboard
// and host, and a caller at the far end of a socket pair; or, for a test that
// needs only bytes in and out, at the far end of the in-memory fake line.
// The door's end of a call is thrown as CallEnded; a test catches it and
// runs the orderly end (DoorFinish) as the main program does.
#pragma once

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "console/keyboard.h"
#include "door/info/door_info.h"
#include "door/link/serial_link.h"
#include "host/host.h"
#include "line/line.h"
#include "os/call_end.h"
#include "support/fake_clock.h"
#include "support/fake_link.h"

// Where the harness puts the caller.
enum class CallerOn { kSocket, kFakeLink };

class DoorHarness {
 public:
  explicit DoorHarness(CallerOn on = CallerOn::kSocket);
  ~DoorHarness();
  DoorHarness(const DoorHarness&) = delete;
  DoorHarness& operator=(const DoorHarness&) = delete;

  // Starts the door as a remote call (speed not 0, the caller on the socket
  // pair or the fake line) or a local one, with the given graphics mode and
  // time left.
  void StartRemote(std::uint8_t graphics = 1, std::int32_t seconds = 3600);
  void StartLocal(std::uint8_t graphics = 1, std::int32_t seconds = 3600);

  // The caller types bytes (they arrive on the door's line).
  void CallerTypes(const std::string& bytes);
  // Keys typed on the sysop's keyboard.
  void LocalTypes(const std::string& keys);
  // Everything the caller has received so far (sends the door's pending
  // output first).
  std::string CallerReceived();
  // The caller hangs up.
  void CallerHangsUp();
  // The caller's end of the socket pair (non-blocking), for a test that
  // reads it itself; -1 on the fake line.
  int CallerFd() const { return caller_fd_; }

  // A screen row of the local console as CP437 bytes, trailing blanks cut.
  std::string Row(int row) const;

  FakeClock clock;
  // What the door works on. The host attaches nothing (the harness does):
  // the caller's socket to line, or the door on fake instead.
  Line line;
  FakeLink fake;
  Keyboard keyboard;
  Host host{line, keyboard};
  // The door under test.
  Console console;
  DoorInfo door;
  // Set before StartRemote: the line leaves its character set to the door
  // (OYEZ_CHARSET=auto). Not for the fake line.
  bool charset_auto = false;

 private:
  void AttachCaller();

  bool on_fake_;
  int caller_fd_ = -1;
};

// Runs a statement that must end the call, then the orderly end on the door
// (door_in); checks the exit code.
#define EXPECT_DOOR_EXITS_ON(door_in, statement, expected_code)            \
  do {                                                                     \
    bool exited_ = false;                                                  \
    try {                                                                  \
      statement;                                                           \
    } catch (const CallEnded& e) {                                         \
      exited_ = true;                                                      \
      EXPECT_EQ(DoorFinish((door_in), e), (expected_code));                \
    }                                                                      \
    EXPECT_TRUE(exited_) << "the door did not end";                        \
  } while (0)

