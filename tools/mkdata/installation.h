// The default installation: every generator of the data set, run in order.
#pragma once
#include <string>

namespace mkdata {

// The folders of an installation, below its root.
extern const char* const kInstallFolders[];

// Writes the complete default installation into outdir (made when missing).
// Each generator is one call in it. Returns false, after a message on
// standard error, when anything cannot be written.
bool buildinstallation(const std::string& outdir);

// Removes the temporary files that a stopped run of the builder left below
// the installation's DATA folder (a write's file under its temporary name:
// see os::writefileatomic); the next run writes the files whole. The DATA
// tree is the builder's alone; the temporary files of the game's own files
// beside it are the game's to remove when it starts. Returns how many went.
int removeleftovers(const std::string& outdir);

}  // namespace mkdata
