/*
 * Converts door output from CP437 to UTF-8 before handing it to an optional lower codec; input is
 * not converted here.
 */
#include "platform/utf8_codec.h"

#include "platform/cp437.h"

void Utf8OutputCodec::Start(std::string& wire) {
  if (below_) below_->Start(wire);
}

void Utf8OutputCodec::Encode(const std::string& door_bytes, std::string& wire) {
  if (below_) below_->Encode(Cp437ToUtf8Stream(door_bytes), wire);
  else wire += Cp437ToUtf8Stream(door_bytes);
}

void Utf8OutputCodec::Decode(const char* bytes, std::size_t n, std::string& data, std::string& reply) {
  // With no codec below, reply is left untouched.
  if (below_) below_->Decode(bytes, n, data, reply);
  else data.append(bytes, n);
}
