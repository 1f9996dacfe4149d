#include "launch/drop_readers.h"

#include <cstdint>

#include "launch/drop_text.h"

namespace {

constexpr int kDefaultMinutes = 60;
constexpr std::int32_t kMaxMinutes = INT32_MAX / 60;
constexpr std::int32_t kAssumedSpeed = 38400;  // a remote call whose file gives no speed
constexpr std::int64_t kMaxNode = 65535;

bool Fail(DropError& error, int line, const std::string& what) {
  error.line = line;
  error.what = what;
  return false;
}

// A field as an error message quotes it: short enough for one line.
std::string Quoted(const std::string& text) {
  return "\"" + (text.size() > 20 ? text.substr(0, 20) + "..." : text) + "\"";
}

// The real name and the handle, each standing in for the other when the
// file leaves one blank.
bool TakeNames(const std::string& real, const std::string& handle, int line, CallerRecord& record,
               DropError& error) {
  if (real.empty() && handle.empty()) return Fail(error, line, "no caller name");
  SplitName(real.empty() ? handle : real, record.first_name, record.last_name);
  record.alias = handle.empty() ? real : handle;
  return true;
}

bool TakeNode(const DropText& text, int line, CallerRecord& record, DropError& error) {
  const std::string& field = text.Line(line);
  if (field.empty()) return true;
  const std::int64_t node = CleanNumber(field, kMaxNode);
  if (node < 0) return Fail(error, line, "node number " + Quoted(field) + " is not a number from 0 to 65535");
  record.node = static_cast<int>(node);
  return true;
}

// Minutes left: blank keeps the default, a negative count is no time left.
void TakeMinutes(const std::string& field, std::int64_t divisor, CallerRecord& record) {
  if (field.empty()) return;
  const std::int64_t value = field[0] == '-' ? 0 : LeadingNumber(field);
  if (value < 0) return;
  const std::int64_t minutes = value / divisor;
  record.minutes = static_cast<std::int32_t>(minutes > kMaxMinutes ? kMaxMinutes : minutes);
}

void TakeSecurity(const std::string& field, CallerRecord& record) {
  const std::int64_t value = LeadingNumber(field);
  record.security = value < 0 ? 0 : static_cast<std::int32_t>(value);
}

// A remote call's speed; a file that gives none (or 0) gets an assumed one,
// since the door takes speed 0 for a local call.
std::int32_t RemoteSpeed(const std::string& field) {
  const std::int64_t value = LeadingNumber(field);
  return value > 0 ? static_cast<std::int32_t>(value) : kAssumedSpeed;
}

// "COM1:", "COM0" (any case): the port number, or -1.
int PortOf(const std::string& field) {
  std::string port = UpperLetters(field);
  if (!port.empty() && port.back() == ':') port.pop_back();
  if (port.compare(0, 3, "COM") != 0) return -1;
  return static_cast<int>(CleanNumber(port.substr(3), 255));
}

// 11 lines: comm type, handle, baud, BBS software, user record, real name,
// handle, security, minutes left, emulation, node.
bool ReadDoor32(const DropText& text, CallerRecord& record, DropError& error) {
  const std::string& type = text.Line(1);
  if (type != "0" && type != "1" && type != "2")
    return Fail(error, 1, "comm type " + Quoted(type) + " is not 0 (local), 1 (serial) or 2 (telnet)");
  if (type == "0") {
    record.line = CallerLine::kLocal;
  } else {
    const std::int64_t handle = CleanNumber(text.Line(2));
    if (handle < 0) return Fail(error, 2, "handle " + Quoted(text.Line(2)) + " is not a descriptor number");
    record.line = type == "2" ? CallerLine::kSocket : CallerLine::kSerial;
    record.handle = static_cast<int>(handle);
    record.handle_line = 2;
    record.speed = RemoteSpeed(text.Line(3));
  }
  record.bbs_name = text.Line(4);
  if (!TakeNames(text.Line(6), text.Line(7), 6, record, error)) return false;
  TakeSecurity(text.Line(8), record);
  TakeMinutes(text.Line(9), 1, record);
  const std::string& emulation = text.Line(10);
  record.graphics = emulation == "0" ? 0 : emulation == "2" ? 2 : 1;  // RIP and "max" speak ANSI
  return TakeNode(text, 11, record, error);
}

// 31 lines, or 52: port, speed, parity, node, DTE speed, ..., user's full
// name (10), location (11), security (15), seconds (18) and minutes (19)
// left, graphics (20); the long form adds the sysop (35) and the alias (36).
bool ReadDoorSys(const DropText& text, CallerRecord& record, DropError& error) {
  const int port = PortOf(text.Line(1));
  if (port < 0) return Fail(error, 1, "port " + Quoted(text.Line(1)) + " is not COM0: to COM255:");
  if (port == 0) {
    record.line = CallerLine::kLocal;
  } else {
    record.line = CallerLine::kStdio;
    record.speed = RemoteSpeed(LeadingNumber(text.Line(2)) > 0 ? text.Line(2) : text.Line(5));
  }
  if (!TakeNode(text, 4, record, error)) return false;
  if (!TakeNames(text.Line(10), text.Line(36), 10, record, error)) return false;
  record.location = text.Line(11);
  TakeSecurity(text.Line(15), record);
  if (!text.Line(19).empty()) TakeMinutes(text.Line(19), 1, record);
  else TakeMinutes(text.Line(18), 60, record);
  const std::string graphics = UpperLetters(text.Line(20));
  record.graphics = graphics == "NG" || graphics == "7E" ? 0 : 1;
  record.sysop_name = text.Line(35);
  return true;
}

// WWIV's lines: user number, handle, real name, ..., security (11), ANSI
// (14), seconds left (16), speed or "KB" for a local call (21), COM port,
// BBS name (23), sysop (24).
bool ReadChainTxt(const DropText& text, CallerRecord& record, DropError& error) {
  if (CleanNumber(text.Line(1)) < 0)
    return Fail(error, 1, "user number " + Quoted(text.Line(1)) + " is not a number");
  if (!TakeNames(text.Line(3), text.Line(2), 2, record, error)) return false;
  TakeSecurity(text.Line(11), record);
  record.graphics = text.Line(14) == "0" ? 0 : 1;
  TakeMinutes(text.Line(16), 60, record);
  const std::int64_t speed = LeadingNumber(text.Line(21));
  if (speed > 0) {
    record.line = CallerLine::kStdio;
    record.speed = static_cast<std::int32_t>(speed);
  } else {
    record.line = CallerLine::kLocal;
  }
  record.bbs_name = text.Line(23);
  record.sysop_name = text.Line(24);
  return true;
}

// The door's own lines: BBS, sysop first and last, port, speed, network,
// caller first and last, location, graphics, security, minutes left.
bool ReadDorinfo(const DropText& text, const DropOptions& options, CallerRecord& record, DropError& error) {
  if (PortOf(text.Line(4)) < 0) return Fail(error, 4, "port " + Quoted(text.Line(4)) + " is not COM0 to COM255");
  record.bbs_name = text.Line(1);
  record.sysop_name = text.Line(2);
  if (!text.Line(3).empty()) record.sysop_name += " " + text.Line(3);
  const std::int64_t speed = LeadingNumber(text.Line(5));
  if (speed > 0) {
    record.line = CallerLine::kStdio;
    record.speed = static_cast<std::int32_t>(speed);
  } else {
    record.line = CallerLine::kLocal;
  }
  record.first_name = text.Line(7);
  if (record.first_name.empty()) return Fail(error, 7, "no caller name");
  // "NIGHTOWL" and "NIGHTOWL": a BBS that knows one name writes it twice.
  if (!SameTextIgnoringCase(text.Line(8), record.first_name)) record.last_name = text.Line(8);
  record.alias = record.first_name + (record.last_name.empty() ? "" : " " + record.last_name);
  record.location = text.Line(9);
  const std::int64_t graphics = CleanNumber(text.Line(10), 255);
  record.graphics = graphics >= 0 && graphics <= 2 ? static_cast<int>(graphics) : 0;
  if (options.rbbs_graphics && graphics == 2) record.graphics = 1;
  TakeSecurity(text.Line(11), record);
  TakeMinutes(text.Line(12), 1, record);
  return true;
}

}  // namespace

bool DropKindOfName(const std::string& path, DropKind& kind, int& name_node) {
  const std::string name = UpperLetters(path.substr(path.rfind('/') + 1));
  name_node = 0;
  if (name == "DOOR32.SYS") kind = DropKind::kDoor32;
  else if (name == "DOOR.SYS") kind = DropKind::kDoorSys;
  else if (name == "CHAIN.TXT") kind = DropKind::kChainTxt;
  else if (name.size() == 12 && name.compare(0, 7, "DORINFO") == 0 && name.compare(8, 4, ".DEF") == 0) {
    const char x = name[7];
    if (x >= '1' && x <= '9') name_node = x - '0';
    else if (x == '0') name_node = 10;
    else if (x >= 'A' && x <= 'Z') name_node = x - 'A' + 11;
    else return false;
    kind = DropKind::kDorinfo;
  } else {
    return false;
  }
  return true;
}

std::string ChooseDropFile(const std::vector<std::string>& names) {
  std::string best;
  int best_rank = 0;
  for (const std::string& name : names) {
    DropKind kind;
    int node = 0;
    if (!DropKindOfName(name, kind, node)) continue;
    // Lower ranks first; DORINFO1.DEF before DORINFO2.DEF and the rest.
    const int rank = kind == DropKind::kDoor32    ? 1
                     : kind == DropKind::kDoorSys ? 2
                     : kind == DropKind::kChainTxt ? 3
                                                   : 3 + node;
    if (best.empty() || rank < best_rank) {
      best = name;
      best_rank = rank;
    }
  }
  return best;
}

bool ReadDropBytes(DropKind kind, int name_node, const std::string& bytes, const DropOptions& options,
                   CallerRecord& record, DropError& error) {
  const DropText text(bytes);
  if (text.LineCount() == 0) return Fail(error, 0, "the file is empty");
  record = CallerRecord{};
  record.kind = kind;
  switch (kind) {
    case DropKind::kDoor32: return ReadDoor32(text, record, error);
    case DropKind::kDoorSys: return ReadDoorSys(text, record, error);
    case DropKind::kChainTxt: return ReadChainTxt(text, record, error);
    case DropKind::kDorinfo:
      record.node = name_node;
      return ReadDorinfo(text, options, record, error);
  }
  return Fail(error, 0, "not a drop file");
}
