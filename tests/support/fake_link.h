// An in-memory caller's line for tests. The test types the caller's bytes,
// reads what the door sent and hangs up; the door sees a Link like the real
// one: what it sends is queued and leaves (as one write) when it sends what
// is pending, before it looks at the line and before every wait or pause.
//
// The fake has no descriptor. A wait on it (HostWaitForInput) returns at
// once when bytes have come that no wait has seen yet, and otherwise sleeps
// its time on the clock: with the virtual clock (fake_clock.h) minutes pass
// in an instant. Bytes already seen do not end a wait, as on the real line,
// so a door that waits for more of a sequence lets time pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "line/link.h"

class FakeLink final : public Link {
 public:
  // charset_auto: the line leaves its character set to the door.
  explicit FakeLink(bool charset_auto = false) : charset_undecided_(charset_auto) {}

  // --- The caller's side ---
  // Bytes arrive on the line (nothing arrives once either side hung up).
  void CallerTypes(const std::string& bytes);
  // Everything the door has sent so far (what it still queues is not sent).
  const std::string& Sent() const { return sent_; }
  // What the door sent since the last call.
  std::string TakeSent();
  // The caller goes away: the carrier drops; bytes typed before stay
  // receivable, and what the door sends from now on is lost.
  void CallerHangsUp() { carrier_ = false; }

  // --- What the door did ---
  // Writes the door's output took (each send of what was pending).
  unsigned long Writes() const { return writes_; }
  bool HungUpByDoor() const { return hung_up_by_door_; }
  // Whether the door chose UTF-8 (once CharsetUndecided answers false).
  bool Utf8Chosen() const { return utf8_chosen_; }
  // Whether the door asked the line to lay text out as its console does.
  bool LayoutMatched() const { return layout_matched_; }
  // Bytes typed and not yet taken by the door.
  std::size_t Unread() const { return incoming_.size() - read_pos_; }

  // --- Link ---
  bool Open(std::string& id) override;
  void Close() override;
  void Send(const char* bytes, std::size_t count) override;
  bool DataReady() override;
  std::uint8_t Receive() override;
  bool Peek(std::size_t index, std::uint8_t& byte) override;
  bool Carrier() override;
  void DropCarrier() override { carrier_ = false; }
  void RaiseDtr() override {}
  void HangUp() override;
  void Drain() override { SendPending(); }
  void SendPending() override;
  void PurgeInput() override;
  bool CharsetUndecided() override { return attached_ && charset_undecided_; }
  void DecideCharset(bool utf8) override;
  void MatchConsoleLayout() override { layout_matched_ = true; }
  WaitWatch Watch() override;
  void TakeWaitEvents(bool readable, bool output_hung_up) override;
  void InputMayHaveCome() override {}
  bool Attached() override { return attached_; }
  void Finish(int limit_ms) override;

 private:
  std::string incoming_;
  std::size_t read_pos_ = 0;
  bool unseen_ = false;  // bytes came that no wait has seen
  std::string queued_;
  std::string sent_;
  std::size_t taken_ = 0;  // of sent_, by TakeSent
  unsigned long writes_ = 0;
  bool attached_ = true;
  bool carrier_ = true;
  bool hung_up_by_door_ = false;
  bool charset_undecided_;
  bool utf8_chosen_ = false;
  bool layout_matched_ = false;
};
