// The one-game-per-installation rule. The game looked for its own window
// by title, which only works inside one process here; instead every running
// game holds an exclusive lock on a file in its installation folder. Two
// installations therefore run side by side on one machine (network play
// between them needs that), and a second start of the same one is refused.
// The lock goes with the process, however it ends.
#pragma once
#include <string>

namespace os {

// Name of the lock file in the installation folder.
constexpr const char* INSTANCE_LOCK_NAME = "fairmoor.lock";

enum class InstanceClaim {
  claimed,    // this process now holds the folder's lock
  held,       // another running game holds it
  unchecked,  // the lock file could not be made (read-only folder): not enforced
};

// Claims the lock of the folder (installdir() when empty). A second claim by
// the same process on the same folder answers claimed.
InstanceClaim claiminstance(const std::string& folder = std::string());
// Gives the lock up (tests; the process's end does it otherwise).
void releaseinstance();

}  // namespace os
