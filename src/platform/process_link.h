// The process's one caller's line (line.h) behind the Link interface.
#pragma once

#include "platform/link.h"

class ProcessLink final : public Link {
 public:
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
  void SendPending() override;
  void PurgeInput() override;
  bool CharsetUndecided() override;
  void DecideCharset(bool utf8) override;
};

// The process's line.
Link& ProcessLine();
