/*
 * Builds the contents of the two call files in memory, then writes them with truncation so that an
 * earlier call leaves nothing behind. The builders touch no disk and can be used alone. The prefix
 * is joined to the file name as it stands, so a directory must come with its closing slash.
 */
#include "support/drop_fixtures.h"

#include <algorithm>
#include <fstream>

namespace {

std::string WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return path;
}

}  // namespace

std::string DropFileText(const CallFiles& call) {
  const std::string port = call.speed == 0 ? "COM0" : "COM1";
  const std::string lines[] = {
      call.bbs_name, "ANNE", "SYSOP", port, std::to_string(call.speed) + " BAUD,N,8,1", "0",
      call.first_name, call.last_name, "SPRINGFIELD", std::to_string(call.graphics), "100",
      std::to_string(call.minutes),
  };
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string ExitInfoBytes(const std::string& alias, std::size_t size) {
  // Room for the whole alias even when size is smaller; the last resize cuts it. Size 510 with
  // "Quill" fills 513 bytes, then keeps the length 5 and "Qu".
  std::string bytes(std::max(size, kAliasOffset + 1 + alias.size()), '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(' ' + i % 91);
  bytes[kAliasOffset] = static_cast<char>(std::min<std::size_t>(alias.size(), 255));
  bytes.replace(kAliasOffset + 1, alias.size(), alias);
  bytes.resize(size);
  return bytes;
}

std::string WriteDropFile(const std::string& prefix, const CallFiles& call) {
  return WriteBytes(prefix + "DORINFO1.DEF", DropFileText(call));
}

std::string WriteExitInfo(const std::string& prefix, const std::string& alias, std::size_t size) {
  return WriteBytes(prefix + "EXITINFO.BBS", ExitInfoBytes(alias, size));
}

void WriteCallFiles(const std::string& prefix, const CallFiles& call) {
  WriteDropFile(prefix, call);
  WriteExitInfo(prefix, call.alias);
}
