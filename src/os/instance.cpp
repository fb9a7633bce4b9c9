#include "os/instance.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "os/files.h"

namespace os {

namespace {
std::mutex gLock;
int gFd = -1;
std::string gFolder;
std::string gLockPath;

enum class Lock { taken, held, failed };

// Opens and locks one lock file; the descriptor is kept on success. The
// lock is a record lock, which belongs to this process alone: a child forked
// from it (a message box's helper process left behind when the game is
// killed) holds the open file but not the lock, so it never keeps the next
// start out.
Lock lockfile(const std::string& path, int extraflags, mode_t mode, int* fd, int* err) {
  *fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | extraflags, mode);
  if (*fd < 0) {
    *err = errno;
    return Lock::failed;
  }
  struct flock whole{};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  int r;
  do {
    r = ::fcntl(*fd, F_SETLK, &whole);
  } while (r != 0 && errno == EINTR);
  if (r == 0) return Lock::taken;
  *err = errno;
  ::close(*fd);
  *fd = -1;
  return *err == EAGAIN || *err == EACCES ? Lock::held : Lock::failed;
}

// A folder of the user's alone (made when missing): a real folder, not a
// link, owned by this user, and closed to everyone else, so that nobody
// else can take or break the lock in it.
bool privatefolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

std::string userlockfolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    const std::string f = std::string(runtime) + "/fairmoor";
    if (privatefolder(f)) return f;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string f = base + "/fairmoor-" + std::to_string(::geteuid());
  return privatefolder(f) ? f : std::string();
}

// The installation's own name for the lock outside it: a hash of its real
// path, so that every way of naming the folder finds the same lock.
std::string lockname(const std::string& dir) {
  char real[PATH_MAX];
  const std::string path = ::realpath(dir.c_str(), real) ? std::string(real) : dir;
  uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
  for (unsigned char c : path) h = (h ^ c) * 0x100000001b3ull;
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.lock", static_cast<unsigned long long>(h));
  return name;
}

}  // namespace

InstanceClaim claiminstance(const std::string& folder) {
  const std::string dir = folder.empty() ? installdir() : folder;
  std::lock_guard<std::mutex> hold(gLock);
  if (gFd >= 0 && gFolder == dir) return InstanceClaim::claimed;
  std::string path = dir + "/" + INSTANCE_LOCK_NAME;
  int fd = -1, err = 0;
  Lock r = lockfile(path, 0, 0644, &fd, &err);
  if (r == Lock::failed) {
    const int installerr = err;
    const std::string other = userlockfolder();
    if (!other.empty()) {
      path = other + "/" + lockname(dir);
      r = lockfile(path, O_NOFOLLOW, 0600, &fd, &err);
    }
    if (r == Lock::failed) {
      std::fprintf(stderr,
                   "Fairmoor Links: cannot make the lock file %s/%s (errno %d), nor one in a folder of your own; "
                   "a second start of this installation is not refused.\n",
                   dir.c_str(), INSTANCE_LOCK_NAME, installerr);
      return InstanceClaim::unchecked;
    }
    if (r == Lock::taken)
      std::fprintf(stderr,
                   "Fairmoor Links: no lock file can be made in %s (errno %d); the one-game lock is kept in %s "
                   "instead.\n",
                   dir.c_str(), installerr, path.c_str());
  }
  if (r == Lock::held) return InstanceClaim::held;
  if (gFd >= 0) ::close(gFd);
  gFd = fd;
  gFolder = dir;
  gLockPath = path;
  return InstanceClaim::claimed;
}

void releaseinstance() {
  std::lock_guard<std::mutex> hold(gLock);
  if (gFd >= 0) ::close(gFd);
  gFd = -1;
  gFolder.clear();
  gLockPath.clear();
}

std::string instancelockpath() {
  std::lock_guard<std::mutex> hold(gLock);
  return gLockPath;
}

}  // namespace os
