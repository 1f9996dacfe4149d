// A look, before anything is asked of a caller, at whether a message set
// could be replaced in a directory now (see message_store.h): a look only,
// nothing of the set is touched.
#pragma once

#include <string>

// True when the lock file can be opened (it is created when missing) and
// carries a record lock, and a new file can be made beside it. A lock that
// another process holds at the moment counts as usable. False with the file
// that failed (the directory, for the new file) and the system's reason.
bool MessageStoreUsable(const std::string& lock_name, std::string& file, std::string& reason);
