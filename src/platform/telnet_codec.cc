#include "platform/telnet_codec.h"

#include <algorithm>
#include <cstring>
#include <iterator>

using namespace telnet;

namespace {

using Reading = TelnetCodec::Reading;
using Agreement = TelnetCodec::Agreement;

// --- The reader's table ----------------------------------------------------

// What a byte means to the reader.
enum ByteClass : std::uint8_t { kOther, kCr, kNul, kLf, kIacByte, kVerb, kSbByte, kSeByte, kClasses };

ByteClass ClassOf(std::uint8_t b) {
  switch (b) {
    case '\r': return kCr;
    case '\0': return kNul;
    case '\n': return kLf;
    case kIac: return kIacByte;
    case kWill: case kWont: case kDo: case kDont: return kVerb;
    case kSb: return kSbByte;
    case kSe: return kSeByte;
    default: return kOther;
  }
}

// What the reader does with a byte: pass it to the door, drop it, keep it as
// the verb of a negotiation, or take it as the option of one.
enum class Action : std::uint8_t { kPass, kDrop, kVerb, kNegotiate };

struct Step {
  Reading next;
  Action action;
};

constexpr int kReadings = 6;
constexpr Reading kData = Reading::kData, kAfterCr = Reading::kAfterCr, kCommand = Reading::kCommand,
                  kOption = Reading::kOption, kSub = Reading::kSub, kSubCommand = Reading::kSubCommand;
constexpr Step P(Reading r) { return {r, Action::kPass}; }
constexpr Step D(Reading r) { return {r, Action::kDrop}; }
constexpr Step V{kOption, Action::kVerb};
constexpr Step N{kData, Action::kNegotiate};

// Rows: readings; columns: byte classes
// (other, CR, NUL, LF, IAC, WILL/WONT/DO/DONT, SB, SE).
constexpr Step kTable[kReadings][kClasses] = {
    // Data: everything but IAC is the caller's; a CR may have a NUL or LF
    // behind it that is not.
    {P(kData), P(kAfterCr), P(kData), P(kData), D(kCommand), P(kData), P(kData), P(kData)},
    // After CR: NUL and LF go; another CR is a key of its own.
    {P(kData), P(kAfterCr), D(kData), D(kData), D(kCommand), P(kData), P(kData), P(kData)},
    // After IAC: IAC is a data byte 255; other commands carry nothing.
    {D(kData), D(kData), D(kData), D(kData), P(kData), V, D(kSub), D(kData)},
    // After a verb: any byte is its option.
    {N, N, N, N, N, N, N, N},
    // Inside a sub-negotiation: nothing reaches the door.
    {D(kSub), D(kSub), D(kSub), D(kSub), D(kSubCommand), D(kSub), D(kSub), D(kSub)},
    // IAC inside it: SE ends it, IAC is an escaped 255 in it; a verb means the
    // caller never ended it, and its negotiation counts.
    {D(kData), D(kData), D(kData), D(kData), D(kSub), V, D(kSub), D(kData)},
};

// --- Options -----------------------------------------------------------------

// The options the door takes part in: ours, when the door will do it;
// theirs, when the door wants the caller to.
struct OptionRule {
  std::uint8_t option;
  bool ours;
  bool theirs;
};

constexpr OptionRule kOptions[] = {
    {kBinary, true, true},
    {kEcho, true, false},  // the door echoes; a caller's echo would double it
    {kSuppressGoAhead, true, true},
};

const OptionRule* RuleOf(std::uint8_t option) {
  for (const OptionRule& rule : kOptions)
    if (rule.option == option) return &rule;
  return nullptr;
}

void Say(std::string& out, std::uint8_t verb, std::uint8_t option) {
  out += static_cast<char>(kIac);
  out += static_cast<char>(verb);
  out += static_cast<char>(option);
}

// The other end offers (WILL) or asks (DO) to switch an option on. Only a
// change of state is answered: a yes to an offer of ours that is awaited,
// a repeat of what is in force, or a repeat of what was refused before,
// needs no word. An end that offers again whatever it is refused thus
// hears no for it only once.
void Offered(Agreement& side, bool wanted, std::uint8_t yes, std::uint8_t no, std::uint8_t option,
             std::string& reply) {
  switch (side) {
    case Agreement::kYes: case Agreement::kRefused: return;
    case Agreement::kAsked: side = Agreement::kYes; return;
    case Agreement::kNo: break;
  }
  side = wanted ? Agreement::kYes : Agreement::kRefused;
  Say(reply, wanted ? yes : no, option);
}

// The other end switches an option off (WONT, DONT), or turns down an
// offer of ours; only one that was on needs the acknowledgement.
void Withdrawn(Agreement& side, std::uint8_t ack, std::uint8_t option, std::string& reply) {
  if (side == Agreement::kYes) Say(reply, ack, option);
  if (side != Agreement::kRefused) side = Agreement::kNo;
}

}  // namespace

TelnetCodec::TelnetCodec() {
  std::fill(std::begin(ours_), std::end(ours_), Agreement::kNo);
  std::fill(std::begin(theirs_), std::end(theirs_), Agreement::kNo);
}

void TelnetCodec::Start(std::string& wire) {
  for (const OptionRule& rule : kOptions) {
    if (rule.ours && ours_[rule.option] == Agreement::kNo) {
      ours_[rule.option] = Agreement::kAsked;
      Say(wire, kWill, rule.option);
    }
    if (rule.theirs && theirs_[rule.option] == Agreement::kNo) {
      theirs_[rule.option] = Agreement::kAsked;
      Say(wire, kDo, rule.option);
    }
  }
}

bool TelnetCodec::OursOn(std::uint8_t option) const { return ours_[option] == Agreement::kYes; }
bool TelnetCodec::TheirsOn(std::uint8_t option) const { return theirs_[option] == Agreement::kYes; }

void TelnetCodec::Encode(const char* door_bytes, std::size_t n, std::string& wire) {
  const char* at = door_bytes;
  const char* const end = door_bytes + n;
  // Where the next 255 and the next CR stand (end when there is none); in
  // binary a CR needs nothing and is not looked for.
  auto next = [end](const char* from, char c) {
    const void* hit = from < end ? std::memchr(from, c, static_cast<std::size_t>(end - from)) : nullptr;
    return hit ? static_cast<const char*>(hit) : end;
  };
  const char* iac = next(at, static_cast<char>(kIac));
  const char* cr = OursOn(kBinary) ? end : next(at, '\r');
  wire.reserve(wire.size() + n + n / 64);
  for (;;) {
    const char* hit = std::min(iac, cr);
    wire.append(at, static_cast<std::size_t>(hit - at));
    if (hit == end) return;
    wire += *hit;
    if (hit == iac) {
      wire += *hit;
      iac = next(hit + 1, static_cast<char>(kIac));
    } else {
      if (hit + 1 == end || hit[1] != '\n') wire += '\0';
      cr = next(hit + 1, '\r');
    }
    at = hit + 1;
  }
}

void TelnetCodec::Decode(const char* bytes, std::size_t n, std::string& data, std::string& reply) {
  for (std::size_t i = 0; i < n; ++i) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    const Step step = kTable[static_cast<int>(reading_)][ClassOf(b)];
    reading_ = step.next;
    switch (step.action) {
      case Action::kPass: data += static_cast<char>(b); break;
      case Action::kDrop: break;
      case Action::kVerb: verb_ = b; break;
      case Action::kNegotiate: Negotiate(b, reply); break;
    }
  }
}

void TelnetCodec::Negotiate(std::uint8_t option, std::string& reply) {
  const OptionRule* rule = RuleOf(option);
  switch (verb_) {
    case kWill: Offered(theirs_[option], rule && rule->theirs, kDo, kDont, option, reply); break;
    case kDo: Offered(ours_[option], rule && rule->ours, kWill, kWont, option, reply); break;
    case kWont: Withdrawn(theirs_[option], kDont, option, reply); break;
    case kDont: Withdrawn(ours_[option], kWont, option, reply); break;
    default: break;
  }
}
