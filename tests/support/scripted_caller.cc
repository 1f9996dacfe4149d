/*
 * Plays a caller from inside the door's own waits. The object installs itself as the clock source,
 * so each Sleep of the door hands it control: time passes on the harness's clock, new output is
 * read, and then the script steps or plain answers act on it. StartRemote makes the socket pair
 * and must run before anything can be typed on the line. The harness has to outlive this object,
 * which holds references to its parts.
 */
#include "support/scripted_caller.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "console/keyboard.h"
#include "door/info/door_info.h"
#include "door/link/serial_link.h"
#include "line/line.h"

ScriptedCaller::ScriptedCaller(DoorHarness& harness)
    : clock_(harness.clock), door_(harness.door), line_(harness.line), keyboard_(harness.keyboard) {
  ClockSetSource(this);
}

ScriptedCaller::~ScriptedCaller() {
  // The line is detached only if it still reads from this descriptor, as the door may have let go
  // of it already. It has to happen before the close below, or the line would keep a closed
  // number.
  if (door_fd_ >= 0 && line_.ReadFd() == door_fd_) line_.Detach();
  if (caller_fd_ >= 0) close(caller_fd_);
  if (door_fd_ >= 0) close(door_fd_);
  ClockSetSource(&clock_);
}

void ScriptedCaller::StartRemote(std::uint8_t graphics, std::int32_t seconds) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return;
  door_fd_ = fds[0];
  caller_fd_ = fds[1];
  fcntl(caller_fd_, F_SETFL, O_NONBLOCK);
  line_.Attach(door_fd_, door_fd_, LineKind::kSocket, false);
  door_.Caller.UserName = "John Smith";
  door_.Caller.SecondName = "John Smith";
  StartLink(door_, 1, 2400, "John Smith", "John Smith", seconds, graphics, 0);
}

ScriptedCaller& ScriptedCaller::When(const std::string& seen, const std::string& keys) {
  return Add(seen, Act::kLine, keys);
}

ScriptedCaller& ScriptedCaller::WhenLocal(const std::string& seen, const std::string& keys) {
  return Add(seen, Act::kLocal, keys);
}

ScriptedCaller& ScriptedCaller::HangUpWhen(const std::string& seen) {
  return Add(seen, Act::kHangUp, "");
}

ScriptedCaller& ScriptedCaller::Add(const std::string& seen, Act act, const std::string& keys) {
  steps_.push_back({seen, act, keys});
  return *this;
}

void ScriptedCaller::Answers(const std::vector<std::string>& answers) {
  // An empty list is allowed: the caller then hangs up at the first wait that finds the line idle.
  answers_.assign(answers.begin(), answers.end());
  answering_ = true;
}

const std::string& ScriptedCaller::Received() {
  line_.SendPending();
  Read();
  return received_;
}

void ScriptedCaller::Types(const std::string& bytes) {
  if (caller_fd_ >= 0) (void)!write(caller_fd_, bytes.data(), bytes.size());
}

bool ScriptedCaller::LineDropped() {
  Read();
  return eof_;
}

void ScriptedCaller::Sleep(int ms) {
  clock_.Sleep(ms);
  // Reading comes before the steps, so that a prompt sent just before this wait can be answered
  // within it.
  Read();
  TakeSteps();
  if (answering_) Answer();
}

void ScriptedCaller::Read() {
  if (caller_fd_ < 0) return;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(caller_fd_, buf, sizeof buf);
    if (n > 0) {
      received_.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes means the connection was shut down. Since door_fd_ is still open here, the door
    // merely closing its own descriptor does not cause it.
    if (n == 0) eof_ = true;
    return;
  }
}

void ScriptedCaller::TakeSteps() {
  // One wait can take several steps if their texts have all arrived. With "Name? Name? " received
  // and two steps for "Name?", the first matches at 0 and moves the search to 5, the second
  // matches at 6 and moves it to 11. A step whose text is missing holds back those after it.
  while (next_ < steps_.size()) {
    Step& step = steps_[next_];
    const std::size_t at = received_.find(step.seen, searched_from_);
    if (at == std::string::npos) return;
    searched_from_ = at + step.seen.size();
    step.acted_at = clock_.MonotonicMs();
    ++next_;
    switch (step.act) {
      case Act::kLine: Types(step.keys); break;
      case Act::kLocal: keyboard_.Inject(step.keys); break;
      case Act::kHangUp: HangUp(); break;
    }
  }
}

void ScriptedCaller::Answer() {
  // Inside a stalled write the line is busy: looking at it then would
  // re-enter it.
  if (line_.HasOutputPending()) return;
  // The last answer is still being read (or waits for a pause to end).
  if (line_.DataReady()) return;
  if (answers_.empty()) {
    HangUp();
    // Ends the answering, so that later waits do not come back here after the hang-up.
    answering_ = false;
    return;
  }
  Types(answers_.front());
  answers_.pop_front();
}

void ScriptedCaller::HangUp() {
  if (caller_fd_ >= 0) close(caller_fd_);
  // From here on Read and Types do nothing, but received_ stays, so later steps can still match
  // old text and count as taken.
  caller_fd_ = -1;
}
