// What one start of the door needs, worked out before anything is written:
// the command line's options, and from them and the caller's record the
// node directory, its two files, the door's environment and its command.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "launch/caller_record.h"

struct LaunchOptions {
  std::string drop_file;   // a drop file, or the BBS's node directory
  std::string door_dir;    // "" is the current directory
  std::string node_dir;    // "" is DOOR_DIR/nodes/N/
  std::string bbs_name;
  std::string sysop;
  std::string line;        // --line: the caller's line as OYEZ_LINE names it; "" follows the file
  std::string telnet;      // --telnet: "yes", "no", or "" for the door's own choice
  bool rbbs_graphics = false;
  bool dry_run = false;
  bool help = false;
  bool version = false;
};

// False with the reason for an unknown option, a missing or bad value or a
// missing or second DROPFILE. --help and --version need no DROPFILE.
bool ParseLaunchOptions(const std::vector<std::string>& args, LaunchOptions& options, std::string& error);

// The lines --help prints.
std::string LaunchUsage();

// The settings of the process around the launcher that the plan reads.
struct LaunchSurroundings {
  std::string door_dir;      // absolute, without a trailing "/"
  std::string node_dir;      // absolute or "", without a trailing "/" unless it is "/"
  std::string door_program;  // the door's binary
  std::string drop_dir;      // absolute: the directory of the drop file, where the BBS looks for requests
  bool ra_set = false;       // RA is set and not empty
  bool line_set = false;     // OYEZ_LINE is set and not empty
  bool telnet_set = false;   // OYEZ_TELNET is set
  bool hangup_set = false;   // OYEZ_HANGUP_FILE is set
  bool handle_on_loopback = false;  // the handed-over socket's peer is on a loopback address
};

struct LaunchPlan {
  std::string node_dir;  // with its trailing "/"
  std::string dorinfo;   // the bytes of DORINFO1.DEF
  std::string exitinfo;  // the bytes of EXITINFO.BBS
  std::string door_dir;
  std::string program;
  std::vector<std::string> argv;                           // the door's, argv[0] first
  std::vector<std::pair<std::string, std::string>> env;    // set before the exec
};

// The record with the options' names put in: --bbs-name and --sysop win;
// a file that gives no BBS name keeps "BBS", one that names no sysop "Sysop".
void ApplyNameOptions(const LaunchOptions& options, CallerRecord& record);

// The value OYEZ_LINE gets for the record's caller, "" for a local call (and
// for a line the sysop named, which the options or the environment carry).
std::string LineValue(const CallerRecord& record);

// Whether the drop file comes from Synchronet, which takes a request to hang
// up as a file in the node directory (hangup.now) and, on a socket door,
// hands the door a loopback connection to itself while it goes on speaking
// telnet to the caller and converting the character set.
bool FromSynchronet(const CallerRecord& record);

// Whether the socket the file hands over leads to a BBS that speaks telnet
// to the caller itself: the door must send bare bytes there.
bool BbsSpeaksTelnet(const CallerRecord& record, const LaunchSurroundings& around);

LaunchPlan MakeLaunchPlan(const CallerRecord& record, const LaunchOptions& options, const LaunchSurroundings& around);

// What --dry-run prints: the files, then the command.
std::string DescribePlan(const LaunchPlan& plan);
