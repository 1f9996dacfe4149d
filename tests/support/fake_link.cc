/*
 * Keeps both directions of a call in strings. Send only queues; SendPending moves the queue to
 * what the caller has received, and most calls that look at or change the line run it first. Typed
 * bytes stay in one buffer behind a read position, while a separate flag tells waits about bytes
 * they have not seen.
 */
#include "support/fake_link.h"

#include "line/line.h"

void FakeLink::CallerTypes(const std::string& bytes) {
  if (!attached_ || !carrier_ || bytes.empty()) return;
  incoming_ += bytes;
  unseen_ = true;
}

// The full record stays in sent_; only the mark moves. After "abc" has been taken and "de" sent,
// this returns "de".
std::string FakeLink::TakeSent() {
  std::string recent = sent_.substr(taken_);
  taken_ = sent_.size();
  return recent;
}

// The real line's name, so that screens that show it are the same.
bool FakeLink::Open(std::string& id) {
  if (!attached_ || !carrier_) return false;
  id = kLineId;
  return true;
}

void FakeLink::Close() {
  SendPending();
  attached_ = false;
}

void FakeLink::Send(const char* bytes, std::size_t count) {
  if (attached_ && carrier_) queued_.append(bytes, count);
}

bool FakeLink::DataReady() {
  SendPending();
  return attached_ && Unread() > 0;
}

std::uint8_t FakeLink::Receive() {
  if (!DataReady()) return 0;
  return static_cast<std::uint8_t>(incoming_[read_pos_++]);
}

bool FakeLink::Peek(std::size_t index, std::uint8_t& byte) {
  if (!attached_ || Unread() <= index) return false;
  byte = static_cast<std::uint8_t>(incoming_[read_pos_ + index]);
  return true;
}

bool FakeLink::Carrier() {
  SendPending();
  return attached_ && carrier_;
}

void FakeLink::HangUp() {
  // Must come before the carrier drops: SendPending throws the queue away when there is no
  // carrier, and the door's last words would be lost.
  SendPending();
  hung_up_by_door_ = true;
  carrier_ = false;
}

void FakeLink::SendPending() {
  if (queued_.empty()) return;
  if (carrier_) {
    sent_ += queued_;
    // Counts flushes and not Send calls: three Sends followed by one flush are one write.
    ++writes_;
  }
  queued_.clear();
}

void FakeLink::PurgeInput() {
  SendPending();
  incoming_.clear();
  read_pos_ = 0;
  // Cleared with the bytes, or the next wait would end at once for input that is gone.
  unseen_ = false;
}

void FakeLink::DecideCharset(bool utf8) {
  if (!CharsetUndecided()) return;
  SendPending();
  charset_undecided_ = false;
  utf8_chosen_ = utf8;
}

Link::WaitWatch FakeLink::Watch() {
  WaitWatch watch;
  if (!attached_) return watch;
  watch.gone = !carrier_;
  watch.ready = unseen_;
  return watch;
}

void FakeLink::TakeWaitEvents(bool readable, bool) {
  if (readable) unseen_ = false;
}

void FakeLink::Finish(int) {
  SendPending();
  attached_ = false;
}
