// The caller's line on descriptors: a socket, a pipe pair, a terminal or a
// serial device, behind the Link interface.
//
// Output goes into a transmit buffer; the buffer is written out when it
// fills, before any pause or wait, before the door looks at the input or
// receives, before a flush or purge, and at the end: a whole screen leaves
// in a few writes and nothing is held back while the door waits. Input is
// read into a receive buffer.
// Carrier is "the connection is still open" on sockets and pipes (end of
// file, hang-up, reset or EPIPE clear it) and DCD on a serial device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "line/line_codec.h"
#include "line/link.h"

class CharsetChoice;
class ConsoleLayoutCodec;
class TelnetCodec;
class Utf8OutputCodec;
struct LineSavedModes;

// Puts the line's descriptors back in the modes they had before the call
// (terminal settings, file flags). Async-signal-safe, for a last-resort exit
// from a signal handler; the line stays attached.
void LineRestoreModesNow();

// How the line names itself when it is opened.
inline constexpr const char* kLineId = "OYEZ Linux line driver";

// What carries the caller's bytes; chosen by the host at the call's start.
enum class LineKind { kNone, kStream, kSocket, kDevice };

class Line final : public Link {
 public:
  Line();
  ~Line() override;  // lets the descriptors go, as Detach does
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;

  // --- Link ---
  bool Open(std::string& id) override;
  void Close() override;
  void Send(const char* bytes, std::size_t count) override;
  bool DataReady() override;
  std::uint8_t Receive() override;
  bool Peek(std::size_t index, std::uint8_t& byte) override;
  bool Carrier() override;
  void DropCarrier() override;
  void RaiseDtr() override;
  void HangUp() override;
  void Drain() override;
  // A line that accepts no byte of it for 60 seconds counts as a lost
  // carrier; once the carrier is lost, only what the line takes at once is
  // written.
  void SendPending() override;
  void PurgeInput() override;
  bool CharsetUndecided() override;
  void DecideCharset(bool utf8) override;
  void MatchConsoleLayout() override;
  // The input descriptor while the carrier is up, the output's when it is
  // not the input's and can still be written (a pipe whose reader goes away
  // shows it there); what the wait saw is taken without looking again.
  WaitWatch Watch() override;
  void TakeWaitEvents(bool readable, bool output_hung_up) override;
  void InputMayHaveCome() override;
  bool Attached() override { return kind_ != LineKind::kNone; }
  void Finish(int limit_ms) override;

  // --- Host side ---
  // Uses descriptors in_fd and out_fd (the same one for a socket), coded as
  // coding asks. The line owns them when owned is true and closes them when
  // it lets them go. A line attached before is let go first.
  void Attach(int in_fd, int out_fd, LineKind kind, bool owned, LineCoding coding = {});
  // Lets the descriptors go (closing those it owns) and puts their modes
  // back; queued output is dropped.
  void Detach();
  // Waits at most limit_ms for the line to take a byte, even after the
  // carrier was lost, and not at all once the run was told to terminate.
  void SendPendingWithin(int limit_ms);
  // Reads what the line has without blocking; sees hang-ups. Between two
  // waits, looking at the input and receiving read the line only while the
  // last read did not find it empty: a key then costs one wake-up, one read
  // and its echo.
  void Pump();
  int ReadFd() const { return kind_ != LineKind::kNone ? in_fd_ : -1; }
  // The carrier as last seen (DCD looked at on a modem), without sending or
  // reading.
  bool CarrierNow();
  bool HasOutputPending() const { return !transmit_.empty() || !wire_.empty(); }
  // Where the BBS keeps the line after the door and hangs up on its own when
  // asked by a file (path): hanging up then makes that file and leaves the
  // connection as it is. "" hangs up by cutting the connection.
  void SetHangUpRequest(const std::string& path) { hangup_request_ = path; }
  // A codec of the caller's own in place of the coding's (not owned);
  // nullptr lets bytes pass unchanged. Ignored without a line.
  void SetCodec(LineCodec* codec);

  // Counters for the benchmark and the tests: write and read calls made,
  // bytes written, over the line's life.
  unsigned long WriteCalls() const { return write_calls_; }
  unsigned long ReadCalls() const { return read_calls_; }
  unsigned long BytesWritten() const { return bytes_written_; }

 private:
  struct Pending;
  enum class WaitResult { kWritable, kTimedOut, kHungUp, kStopped };

  bool CarrierUp();
  void KillOutput();
  void CheckOutputSide();
  long WriteSome(const Pending& out, std::size_t done);
  WaitResult WaitWritable(std::int64_t deadline);
  void Encode(bool more_follows = false);
  std::size_t WriteOut(const Pending& out, int limit_ms, bool give_up_kills);
  void SendWire(int limit_ms, bool give_up_kills, bool more_follows = false);
  void KeepUnwritten(const Pending& out, std::size_t done);
  void SendEncoded(const char* bytes, std::size_t count, int limit_ms, bool give_up_kills);
  bool SendLargeBlock(const char* bytes, std::size_t count);
  void SendFullBuffer();
  void DrainDevice();
  long ReadSome(char* buffer, std::size_t size);
  std::size_t Received() const { return receive_.size() - receive_pos_; }
  void Accept(const char* bytes, std::size_t n);
  std::size_t ReadAvailable();
  void Refill();
  // Sends what is queued and reads what has come; false without a line.
  bool LookAtInput();
  void CloseOutput();
  void CutConnection();
  void RequestHangUp();
  void ChangeModes();
  void RestoreModes();

  LineKind kind_ = LineKind::kNone;
  int in_fd_ = -1;
  int out_fd_ = -1;
  bool owned_ = false;
  bool socket_ = false;       // send/recv with per-call flags, no O_NONBLOCK
  bool modem_ = false;        // a device with modem lines: DCD and DTR
  bool carrier_ = false;
  bool output_dead_ = false;  // nothing more can be written
  // The last read found the kernel empty, and nothing since says more has
  // come: the wait's poll does, or time spent asleep elsewhere.
  bool dry_ = false;
  std::unique_ptr<LineSavedModes> saved_;  // set while the modes are changed
  std::string transmit_;      // the door's bytes, not yet encoded
  std::string wire_;          // bytes ready for the descriptor
  // Room for a codec to write a large block's form into, made when first
  // needed (never cleared: it is only written into).
  std::unique_ptr<char[]> encoded_;
  std::size_t encoded_room_ = 0;
  std::string receive_;       // for the door, from receive_pos_ on
  std::size_t receive_pos_ = 0;
  LineCodec* codec_ = nullptr;
  std::string hangup_request_;
  // The codecs the coding asked for, owned here; codec_ is the top one.
  std::unique_ptr<TelnetCodec> telnet_;
  std::unique_ptr<Utf8OutputCodec> utf8_;
  std::unique_ptr<CharsetChoice> choice_;
  std::unique_ptr<ConsoleLayoutCodec> layout_;  // above the others once set
  unsigned long write_calls_ = 0;
  unsigned long read_calls_ = 0;
  unsigned long bytes_written_ = 0;
};
