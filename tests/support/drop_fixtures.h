// The two files a BBS writes for a call, made by a test: DORINFO1.DEF and
// an EXITINFO.BBS whose first record holds the caller's alias at byte 507.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr std::size_t kExitInfoRecordSize = 2363;
inline constexpr std::size_t kAliasOffset = 507;

struct CallFiles {
  std::string bbs_name = "THE NIGHT OWL";
  std::string first_name = "JOHN";
  std::string last_name = "SMITH";
  std::int32_t speed = 0;  // 0: a local call (port COM0)
  int graphics = 1;
  int minutes = 60;
  std::string alias = "Quill";
};

// The twelve lines of the drop file, each ended by CR LF.
std::string DropFileText(const CallFiles& call = {});

// size bytes of an EXITINFO.BBS: the alias as a length byte and its
// characters at kAliasOffset, every other byte a fixed pattern (so that a
// read from the wrong place shows).
std::string ExitInfoBytes(const std::string& alias = "Quill", std::size_t size = kExitInfoRecordSize);

// The files at prefix + name, as the door forms their names; each returns
// the path written.
std::string WriteDropFile(const std::string& prefix, const CallFiles& call = {});
std::string WriteExitInfo(const std::string& prefix, const std::string& alias = "Quill",
                          std::size_t size = kExitInfoRecordSize);
void WriteCallFiles(const std::string& prefix, const CallFiles& call = {});
