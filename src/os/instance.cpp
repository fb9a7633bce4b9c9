#include "os/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "os/files.h"

namespace os {

namespace {
std::mutex gLock;
int gFd = -1;
std::string gFolder;
}  // namespace

InstanceClaim claiminstance(const std::string& folder) {
  const std::string dir = folder.empty() ? installdir() : folder;
  std::lock_guard<std::mutex> hold(gLock);
  if (gFd >= 0 && gFolder == dir) return InstanceClaim::claimed;
  const std::string path = dir + "/" + INSTANCE_LOCK_NAME;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::fprintf(stderr, "Fairmoor Links: cannot make the lock file %s (errno %d); a second start is not refused.\n",
                 path.c_str(), errno);
    return InstanceClaim::unchecked;
  }
  int r;
  do {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return InstanceClaim::held;
    std::fprintf(stderr, "Fairmoor Links: cannot lock %s (errno %d); a second start is not refused.\n",
                 path.c_str(), err);
    return InstanceClaim::unchecked;
  }
  if (gFd >= 0) ::close(gFd);
  gFd = fd;
  gFolder = dir;
  return InstanceClaim::claimed;
}

void releaseinstance() {
  std::lock_guard<std::mutex> hold(gLock);
  if (gFd >= 0) ::close(gFd);
  gFd = -1;
  gFolder.clear();
}

}  // namespace os
