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

}  // namespace mkdata
