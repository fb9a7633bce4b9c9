// The one-game-per-installation rule. The game looked for its own window
// by title, which only works inside one process here; instead every running
// game holds an exclusive lock on a file in its installation folder. Two
// installations therefore run side by side on one machine (network play
// between them needs that), and a second start of the same one is refused.
// The lock goes with the process, however it ends.
//
// Where no lock file can be made in the installation (a read-only folder),
// the lock is kept in a folder of the user's own instead, named for the
// installation's path, so that the rule still holds for that user:
// $XDG_RUNTIME_DIR/fairmoor, else fairmoor-<uid> in $TMPDIR (else /tmp).
// That folder must be the user's and closed to everyone else; one that is
// not is not used.
#pragma once
#include <string>

namespace os {

// Name of the lock file in the installation folder.
constexpr const char* INSTANCE_LOCK_NAME = "fairmoor.lock";

enum class InstanceClaim {
  claimed,    // this process now holds the installation's lock
  held,       // another running game holds it
  unchecked,  // no lock file could be made anywhere: not enforced
};

// Claims the lock of the folder (installdir() when empty). A second claim by
// the same process on the same folder answers claimed. A lock kept outside
// the installation, and a rule that cannot be enforced, are told on
// standard error.
InstanceClaim claiminstance(const std::string& folder = std::string());
// Gives the lock up (tests; the process's end does it otherwise).
void releaseinstance();
// The lock file this process holds, or "".
std::string instancelockpath();

}  // namespace os
