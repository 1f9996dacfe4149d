// The door's CP437 turned into UTF-8 on the way to a caller whose terminal
// speaks UTF-8: bytes 128 to 255 become their characters, control bytes and
// ASCII pass unchanged. What the caller types is still taken as bytes.
//
// Another codec may stand below it (telnet): it then gets the UTF-8 text,
// so that its own escaping applies to the bytes that really leave.
#pragma once

#include <cstddef>
#include <string>

#include "line/line_codec.h"

class Utf8OutputCodec : public LineCodec {
 public:
  // below may be nullptr; it is not owned.
  explicit Utf8OutputCodec(LineCodec* below = nullptr) : below_(below) {}

  void Start(std::string& wire) override;
  using LineCodec::Encode;
  void Encode(const char* door_bytes, std::size_t n, std::string& wire) override;
  void Decode(const char* bytes, std::size_t n, std::string& data, std::string& reply) override;

 private:
  LineCodec* below_;
};

// A character set left to the door: CP437 as it is until the door has
// asked the caller's terminal, then UTF-8 if it speaks that. Another codec
// (telnet) may stand below it, as below Utf8OutputCodec.
class CharsetChoice : public LineCodec {
 public:
  // below may be nullptr; it is not owned.
  explicit CharsetChoice(LineCodec* below = nullptr) : below_(below), utf8_(below) {}

  void Start(std::string& wire) override { utf8_.Start(wire); }
  using LineCodec::Encode;
  void Encode(const char* door_bytes, std::size_t n, std::string& wire) override;
  // Written straight into memory while CP437 leaves as it is.
  std::size_t WireRoom(std::size_t n) const override;
  char* EncodeInto(const char* door_bytes, std::size_t n, char* wire) override;
  void Decode(const char* bytes, std::size_t n, std::string& data, std::string& reply) override {
    utf8_.Decode(bytes, n, data, reply);
  }

  bool Decided() const { return decided_; }
  // Ends the choice; what is encoded from now on leaves as UTF-8 when utf8.
  void Decide(bool utf8) {
    decided_ = true;
    utf8_chosen_ = utf8;
  }

 private:
  LineCodec* below_;
  Utf8OutputCodec utf8_;
  bool decided_ = false;
  bool utf8_chosen_ = false;
};
