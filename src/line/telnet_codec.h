// Telnet spoken underneath the door on a TCP line.
//
// The server side offers to echo, to suppress go-ahead and to send binary,
// and asks the caller to suppress go-ahead and to send binary: a telnet
// client then sends every key as it is typed and shows only what the door
// echoes. Any other option is refused (DONT or WONT) the first time it is
// offered or asked for and ignored after that, and a request that matches
// the option's present state gets no answer, so two ends can never answer
// each other for ever.
//
// What the caller sends loses every command and sub-negotiation, also when
// a sequence is split across reads; IAC IAC is a data byte 255, and CR NUL
// and CR LF arrive as a lone CR. On the way out byte 255 is doubled, and
// while binary output is not agreed a CR that no LF follows is sent as
// CR NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "line/line_codec.h"

namespace telnet {
inline constexpr std::uint8_t kSe = 240;
inline constexpr std::uint8_t kNop = 241;
inline constexpr std::uint8_t kSb = 250;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kIac = 255;

inline constexpr std::uint8_t kBinary = 0;
inline constexpr std::uint8_t kEcho = 1;
inline constexpr std::uint8_t kSuppressGoAhead = 3;
}  // namespace telnet

class TelnetCodec : public LineCodec {
 public:
  // shuffles: where the processor has them (AVX2), each thirty-two bytes
  // are escaped by table-driven shuffles instead of a loop over their CRs
  // and 255s; false keeps to the loop (a test of both).
  explicit TelnetCodec(bool shuffles = true);

  // The server's offers, once, before any byte of the door.
  void Start(std::string& wire) override;
  using LineCodec::Encode;
  // Bytes go sixteen at a time, CR and 255 found by one compare per
  // sixteen bytes, so a screen of art costs a pass over memory.
  void Encode(const char* door_bytes, std::size_t n, std::string& wire) override;
  // Each byte becomes two at most.
  std::size_t WireRoom(std::size_t n) const override { return 2 * n; }
  char* EncodeInto(const char* door_bytes, std::size_t n, char* wire) override;
  void Decode(const char* bytes, std::size_t n, std::string& data, std::string& reply) override;

  // Whether an option is in force: on the door's side (we echo, we send
  // binary) or on the caller's.
  bool OursOn(std::uint8_t option) const;
  bool TheirsOn(std::uint8_t option) const;

  // Where the reader stands in the caller's byte stream.
  enum class Reading : std::uint8_t { kData, kAfterCr, kCommand, kOption, kSub, kSubCommand };
  // The state of one side of one option: off, on, offered or asked for by
  // the door and not yet answered, or refused to the other end.
  enum class Agreement : std::uint8_t { kNo, kYes, kAsked, kRefused };

 private:
  void Negotiate(std::uint8_t option, std::string& reply);

  bool shuffles_;
  Reading reading_ = Reading::kData;
  std::uint8_t verb_ = 0;         // WILL, WONT, DO or DONT awaiting its option
  Agreement ours_[256];
  Agreement theirs_[256];
};
