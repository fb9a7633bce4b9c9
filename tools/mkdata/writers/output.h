// The one way the builder puts a file of the data set on disc.
#pragma once
#include <cstddef>
#include <string>

namespace mkdata {

// Writes bytes into the file at path (a host path) whole, through a
// temporary file (os::writefileatomic). A file that holds these very bytes
// already is left as it is, with its time: a run after a change to the
// builder writes again only what the change altered, and whatever copies or
// builds from the data set by the files' times sees only those. False, after
// a line on standard error that says why (a full disk, a read-only folder),
// when the file cannot be written.
bool writeoutput(const std::string& path, const void* data, size_t bytes);

}  // namespace mkdata
