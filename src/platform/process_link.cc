#include "platform/process_link.h"

#include "platform/line.h"
#include "platform/line_forms.h"

bool ProcessLink::Open(std::string& id) {
  if (LineInitialize() != kDriverSignature) return false;
  id = LineInformation().id;
  return true;
}
void ProcessLink::Close() { LineDeinitialize(); }
void ProcessLink::Send(const char* bytes, std::size_t count) { LineTransmitBytes(bytes, count); }
bool ProcessLink::DataReady() { return (LineStatus() & kStatusDataReady) != 0; }
std::uint8_t ProcessLink::Receive() { return LineReceive(); }
bool ProcessLink::Peek(std::size_t index, std::uint8_t& byte) { return LinePeek(index, byte); }
bool ProcessLink::Carrier() { return (LineStatus() & kStatusCarrier) != 0; }
void ProcessLink::DropCarrier() { LineDropCarrier(); }
void ProcessLink::RaiseDtr() { LineSetDtr(true); }
void ProcessLink::HangUp() { LineSetDtr(false); }
void ProcessLink::Drain() { LineFlushOutput(); }
void ProcessLink::SendPending() { LineSendPending(); }
void ProcessLink::PurgeInput() { LinePurgeInput(); }
bool ProcessLink::CharsetUndecided() { return LineCharsetUndecided(); }
void ProcessLink::DecideCharset(bool utf8) { LineDecideCharset(utf8); }

Link& ProcessLine() {
  static ProcessLink line;
  return line;
}
