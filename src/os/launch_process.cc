/*
 * Inspects inherited descriptors, prepares directories and files, finds programs and finally
 * replaces the process by exec. Two rules for paths meet here: those given by the sysop are
 * handled with plain calls that follow links, while LaunchWriteFiles opens such a directory once
 * and does the rest below it through the Inside functions and ReplaceFile. Functions that report a
 * reason build it from errno through Reason, which therefore has to run before another call can
 * change errno.
 */
#include "os/launch_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <limits.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/directory_names.h"
#include "os/dos_files.h"
#include "os/inside_path.h"
#include "os/plain_text.h"
#include "os/replace_file.h"

namespace {

std::string Reason() { return SystemErrorText(errno); }

// The regular-file test is needed because access grants X_OK on a directory that may be searched.
bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// "/usr/bin/x" gives "/usr/bin", "/x" gives "/", and a bare "x" gives ".".
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool LaunchDescriptorOpen(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }

bool LaunchDescriptorIsLine(int fd) {
  struct stat st {};
  return LaunchDescriptorOpen(fd) && fstat(fd, &st) == 0 && (S_ISSOCK(st.st_mode) || isatty(fd));
}

bool LaunchPeerIsLoopback(int fd) {
  int type = 0;
  socklen_t length = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) return false;
  sockaddr_storage peer{};
  length = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return false;
  if (peer.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&peer);
    return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
  }
  if (peer.ss_family == AF_INET6) {
    const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_addr;
    return IN6_IS_ADDR_LOOPBACK(&a) || (IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127);
  }
  return false;
}

bool LaunchModifiedTime(const std::string& path, std::int64_t& ns) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

bool LaunchListDirectory(const std::string& dir, std::vector<std::string>& names, std::string& error) {
  if (ListDirectory(dir, names)) return true;
  error = Reason();
  return false;
}

// Tries each prefix in turn: "a/b/c" gives "a", "a/b", "a/b/c". The empty prefix before a leading
// slash is skipped, and a link to a directory is accepted.
bool LaunchMakeDirectories(const std::string& dir, std::string& error) {
  std::string path;
  std::size_t from = 0;
  while (from <= dir.size()) {
    std::size_t slash = dir.find('/', from);
    if (slash == std::string::npos) slash = dir.size();
    path = dir.substr(0, slash);
    from = slash + 1;
    if (path.empty() || DosIsDirectory(path)) continue;
    // EEXIST is let through because another process may have made the directory since the check;
    // if a file has the name instead, a later mkdir or the final check fails.
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
      error = path + ": " + Reason();
      return false;
    }
  }
  if (DosIsDirectory(dir)) return true;
  error = dir + ": not a directory";
  return false;
}

// inside_dir must be empty or end in "/", since file names are appended to it directly. The first
// failure stops the work, and files already written stay in place.
bool LaunchWriteFiles(const std::string& base_dir, const std::string& inside_dir,
                      const std::vector<std::pair<std::string, std::string>>& files, std::string& error) {
  if (!LaunchMakeDirectories(base_dir, error)) return false;
  const int base = open(base_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (base < 0) {
    error = base_dir + ": " + Reason();
    return false;
  }
  const std::string shown = base_dir == "/" ? "/" : base_dir + "/";
  bool ok = true;
  std::size_t from = 0;
  // "nodes/4/" yields "nodes" and then "nodes/4"; the loop ends at the trailing slash, so no empty
  // component is made.
  while (ok && from < inside_dir.size()) {
    std::size_t slash = inside_dir.find('/', from);
    if (slash == std::string::npos) slash = inside_dir.size();
    const std::string part = inside_dir.substr(0, slash);
    from = slash + 1;
    if (InsideMakeDirectory(part, 0777, base) != 0) {
      error = shown + part + ": " + Reason();
      ok = false;
    }
  }
  for (std::size_t i = 0; ok && i < files.size(); ++i) {
    const std::string path = inside_dir + files[i].first;
    std::string why;
    if (!ReplaceFile(path, files[i].second, true, why, base)) {
      error = shown + path + ": " + why;
      ok = false;
    }
  }
  close(base);
  return ok;
}

// Only joins text: the path need not exist, and "..", links and repeated slashes are left as they
// are.
std::string LaunchAbsolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) return "";
  const std::string base = cwd;
  if (path.empty() || path == ".") return base;
  return (base == "/" ? "" : base) + "/" + path;
}

std::string LaunchSelfDirectory() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "";
  // readlink does not terminate the buffer, so the string is built from the returned length.
  const std::string self(buffer, static_cast<std::size_t>(n));
  const std::string dir = DirectoryOf(self);
  return dir == "/" ? dir : dir + "/";
}

// beside_dir needs its trailing "/", as LaunchSelfDirectory returns it. The built-in list serves
// only when PATH is unset; a PATH that is set but empty finds nothing.
std::string LaunchFindProgram(const std::string& name, const std::string& beside_dir) {
  if (!beside_dir.empty() && IsExecutableFile(beside_dir + name)) return beside_dir + name;
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t from = 0;
  while (from <= dirs.size()) {
    std::size_t colon = dirs.find(':', from);
    if (colon == std::string::npos) colon = dirs.size();
    const std::string dir = dirs.substr(from, colon - from);
    from = colon + 1;
    if (dir.empty()) continue;  // an empty entry (the current directory) is not searched
    const std::string candidate = dir + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
  }
  return "";
}

// The order matters: after chdir, a relative program is looked up from dir, and execv passes on
// the environment as setenv left it. When the exec fails, the new directory and variables remain
// in effect in the caller.
std::string LaunchExec(const std::string& dir, const std::string& program, const std::vector<std::string>& argv,
                       const std::vector<std::pair<std::string, std::string>>& env) {
  if (chdir(dir.c_str()) != 0) return dir + ": " + Reason();
  for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
  // The pointers borrow the strings in argv, which outlive the call; execv needs the closing null
  // to find the end of the list.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execv(program.c_str(), args.data());
  return program + ": " + Reason();
}
