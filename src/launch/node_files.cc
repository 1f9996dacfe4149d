/*
 * Lays out a caller's record as the bytes of the door's two files and leaves the writing to
 * others. Names, location and alias pass through BoundedText first, so none can outgrow its place.
 */
#include "launch/node_files.h"

#include <string>

#include "launch/drop_text.h"
#include "util/bounded_text.h"

namespace {

using NameField = BoundedText<35>;

void AddLine(std::string& out, const std::string& line) {
  out += line;
  out += "\r\n";
}

}  // namespace

std::string DorinfoBytes(const CallerRecord& record) {
  std::string sysop_first, sysop_last;
  SplitName(record.sysop_name, sysop_first, sysop_last);
  std::string out;
  AddLine(out, NameField(record.bbs_name));
  AddLine(out, NameField(sysop_first));
  AddLine(out, NameField(sysop_last));
  // Speed 0 means a local call, and the next line then reads 0 BAUD,N,8,1.
  AddLine(out, record.speed == 0 ? "COM0" : "COM1");
  AddLine(out, std::to_string(record.speed) + " BAUD,N,8,1");
  AddLine(out, "0");
  AddLine(out, NameField(record.first_name));
  AddLine(out, NameField(record.last_name));
  AddLine(out, BoundedText<30>(record.location));
  AddLine(out, std::to_string(record.graphics));
  AddLine(out, std::to_string(record.security));
  AddLine(out, std::to_string(record.minutes));
  return out;
}

std::string ExitInfoBytes(const CallerRecord& record) {
  std::string out(kExitRecordSize, '\0');
  const std::string alias = BoundedText<kExitAliasLimit>(record.alias);
  // The limit of 35 fits the length byte, and the longest alias fills offsets 508 to 542.
  out[kExitAliasOffset] = static_cast<char>(alias.size());
  // Replaces as many bytes as it puts in, so the record keeps its 2363 bytes.
  out.replace(kExitAliasOffset + 1, alias.size(), alias);
  return out;
}
