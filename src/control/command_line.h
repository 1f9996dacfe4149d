// The door's own options: --help and --version, asked of the door by a
// person rather than a BBS. Anything else is the node directory prefix.
#pragma once

#include <string>

// Prints the usage (--help, -h) or the version (--version) on standard
// output and answers true; any other argument is left alone (false).
bool AnswerInfoOption(const std::string& argument);
