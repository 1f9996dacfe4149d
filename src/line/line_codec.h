// What may stand between the line's buffers and its descriptor: a protocol
// spoken underneath the door (telnet) or a change of character set on the
// way out. The door's bytes pass Encode just before they are written, and
// the caller's bytes pass Decode as soon as they are read; the door above
// sees neither side of it.
#pragma once

#include <cstddef>
#include <string>

struct LineCodec {
  virtual ~LineCodec() = default;
  // Appends what must reach the caller before any byte of the door (a
  // protocol's opening offers); called once, as the codec is set.
  virtual void Start(std::string& /*wire*/) {}
  // Appends the wire form of the door's bytes to wire.
  virtual void Encode(const char* door_bytes, std::size_t n, std::string& wire) = 0;
  void Encode(const std::string& door_bytes, std::string& wire) {
    Encode(door_bytes.data(), door_bytes.size(), wire);
  }
  // The most wire bytes that n door bytes can become, for a codec that can
  // write them straight into memory with EncodeInto; 0 for one that cannot
  // (its form has no small bound), which is only ever asked to Encode.
  virtual std::size_t WireRoom(std::size_t /*n*/) const { return 0; }
  // Writes the wire form of the door's bytes at wire, which has room for
  // WireRoom(n) bytes, and gives the end of it. A buffer that is only
  // written into needs no clearing first, as a string's room does.
  virtual char* EncodeInto(const char* /*door_bytes*/, std::size_t /*n*/, char* wire) { return wire; }
  // Appends what the door should receive to data, and what must be answered
  // to the caller (a negotiation) to reply; replies leave with the next
  // output.
  virtual void Decode(const char* bytes, std::size_t n, std::string& data,
                      std::string& reply) = 0;
};

// How the door's bytes are coded on a line: telnet underneath the door,
// UTF-8 on the way out, or UTF-8 left to the door's choice (CP437 until the
// door finds a UTF-8 terminal).
struct LineCoding {
  bool telnet = false;
  bool utf8 = false;
  bool utf8_auto = false;
};
