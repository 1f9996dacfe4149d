/*
 * Puts the character set conversion above an optional lower codec: output is converted first and
 * then handed down, while input skips conversion altogether.
 */
#include "line/utf8_codec.h"

#include <cstring>

#include "text/cp437.h"

void Utf8OutputCodec::Start(std::string& wire) {
  if (below_) below_->Start(wire);
}

void Utf8OutputCodec::Encode(const char* door_bytes, std::size_t n, std::string& wire) {
  const std::string utf8 = Cp437ToUtf8Stream(std::string(door_bytes, n));
  // UTF-8 never contains byte 255, so a telnet codec below finds only CRs to escape here.
  if (below_) below_->Encode(utf8, wire);
  else wire += utf8;
}

void Utf8OutputCodec::Decode(const char* bytes, std::size_t n, std::string& data, std::string& reply) {
  if (below_) below_->Decode(bytes, n, data, reply);
  else data.append(bytes, n);
}

void CharsetChoice::Encode(const char* door_bytes, std::size_t n, std::string& wire) {
  if (utf8_chosen_) utf8_.Encode(door_bytes, n, wire);
  else if (below_) below_->Encode(door_bytes, n, wire);
  else wire.append(door_bytes, n);
}

std::size_t CharsetChoice::WireRoom(std::size_t n) const {
  // EncodeInto never converts, so once UTF-8 is chosen no room is offered and output must go
  // through Encode.
  if (utf8_chosen_) return 0;
  return below_ ? below_->WireRoom(n) : n;
}

char* CharsetChoice::EncodeInto(const char* door_bytes, std::size_t n, char* wire) {
  if (below_) return below_->EncodeInto(door_bytes, n, wire);
  std::memcpy(wire, door_bytes, n);
  return wire + n;
}
