// The caller's line as the door sees it: bytes out, bytes in, the carrier.
// The real line (line.h) is one; a test may hand the door a fake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class Link {
 public:
  virtual ~Link() = default;

  // Takes the line for the call: false when there is no line or its carrier
  // is already gone. id is how the line names itself.
  virtual bool Open(std::string& id) = 0;
  // Gives the line back at the end of the call; what is queued is sent.
  virtual void Close() = 0;

  // Queues bytes for the caller. They leave in few writes: when the queue
  // fills, before any wait or pause, and on Drain.
  virtual void Send(const char* bytes, std::size_t count) = 0;
  // Whether a received byte is there to take (queued output is sent first).
  virtual bool DataReady() = 0;
  // The next received byte; 0 when nothing has arrived.
  virtual std::uint8_t Receive() = 0;
  // The byte that the index-th Receive from now would give (0 is the next);
  // false when it has not arrived yet.
  virtual bool Peek(std::size_t index, std::uint8_t& byte) = 0;
  // Whether the caller is still there.
  virtual bool Carrier() = 0;
  // The BBS has hung up on the caller (SIGHUP): the carrier is gone.
  virtual void DropCarrier() = 0;
  // Data terminal ready raised again; nothing on a line that has no such
  // signal.
  virtual void RaiseDtr() = 0;
  // Sends what is queued, then ends the connection.
  virtual void HangUp() = 0;
  // Sends what is queued and waits until a device has let it all go.
  virtual void Drain() = 0;
  // Sends what is queued, without waiting for a device.
  virtual void SendPending() = 0;
  // Throws away what the caller sent and the door has not taken.
  virtual void PurgeInput() = 0;

  // True while the line's output may still turn to UTF-8 (the character
  // set was left to the door).
  virtual bool CharsetUndecided() = 0;
  // Ends that choice: with utf8, what is sent from now on leaves as UTF-8.
  virtual void DecideCharset(bool utf8) = 0;
  // The caller's terminal lays text out otherwise than the door's console
  // (it holds the cursor at the last column, does not home it on a clear,
  // or is wider than 80 columns): from now on the line adds what makes it
  // wrap at column 80 and home on ESC[2J as the console does. Once is
  // enough; what was sent before leaves as it was.
  virtual void MatchConsoleLayout() = 0;

  // --- The platform's side: the wait, and the end of the run ---------------

  // What a wait for input (wait.h) watches on the line, asked once per wait
  // before it sleeps. A line without descriptors names none; the wait then
  // sleeps its time on the clock unless the line says bytes are ready.
  struct WaitWatch {
    bool gone = false;    // the carrier is lost: there is nothing to wait for
    bool ready = false;   // bytes came that no wait has seen: look, do not sleep
    int input_fd = -1;    // readable when bytes come or the line hangs up
    int output_fd = -1;   // an output of its own, watched for a hang-up only
  };
  virtual WaitWatch Watch() = 0;
  // What the wait found: readable when the input descriptor was readable or
  // the watch said ready, output_hung_up when the output showed a hang-up.
  virtual void TakeWaitEvents(bool readable, bool output_hung_up) = 0;
  // Time passed without a wait looking at the line (a pause): the next look
  // at it reads it again.
  virtual void InputMayHaveCome() = 0;
  // Whether a caller's line stands behind this one (its carrier may be gone
  // since); false for a line that was never opened or has been let go.
  virtual bool Attached() = 0;
  // The last attempt at the end of the run: what is queued gets at most
  // limit_ms to leave, even after the carrier was lost (and none once the
  // run was told to terminate); then the line is let go as Close lets it go.
  virtual void Finish(int limit_ms) = 0;
};
