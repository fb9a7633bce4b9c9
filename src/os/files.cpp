#include "os/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace os {
namespace {

thread_local uint32_t gLastError = FILEERR_NONE;
std::atomic<int64_t> gWriteBudget{-1};  // bytes until the injected fault
std::atomic<bool> gRenameFault{false};   // writefileatomic's rename fails
std::atomic<bool> gModeFault{false};     // fchmod fails as on a file system without modes
std::atomic<int64_t> gFreeSpace{-1};     // freespace's answer while not negative

bool fail(uint32_t err) {
  gLastError = err;
  return false;
}
bool failerrno() { return fail(fileerrorfromerrno(errno)); }

// Byte i of name s with letter case folded. Names on disk are UTF-8 and the
// game's own names Latin-1, so the letters that fold are A-Z and Latin-1's
// accented capitals U+00C0..U+00DE (not the multiplication sign U+00D7):
// C3 80..C3 9E, whose small letters are C3 A0..C3 BE, the same 0x20 step in
// the second byte. Folding keeps the length, so names compare byte by byte.
unsigned char foldedbyte(const std::string& s, size_t i) {
  const unsigned char c = (unsigned char)s[i];
  if (c >= 'A' && c <= 'Z') return (unsigned char)(c - 'A' + 'a');
  if (c >= 0x80 && c <= 0x9E && c != 0x97 && i > 0 && (unsigned char)s[i - 1] == 0xC3) return (unsigned char)(c + 0x20);
  return c;
}

bool equalfolded(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (foldedbyte(a, i) != foldedbyte(b, i)) return false;
  return true;
}

// Name order of listings: case folded first, so that "a.dat" and "B.DAT"
// sort as a person expects, then plain bytes to make the order total.
bool nameless(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = foldedbyte(a, i), y = foldedbyte(b, i);
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

std::string stripslash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string envfolder(const char* var) {
  const char* v = std::getenv(var);
  if (v && *v) return stripslash(v);
  return {};
}

bool isfolder(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& host) {
  struct stat st;
  return ::lstat(host.c_str(), &st) == 0;
}

std::string join(const std::string& base, const std::string& comp) {
  if (base.empty()) return comp;
  if (base.back() == '/') return base + comp;
  return base + "/" + comp;
}

// The entry of folder `dir` that equals comp without regard to case, the
// first in name order; "" when none.
std::string findfolded(const std::string& dir, const std::string& comp) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string best;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    if (equalfolded(n, comp) && (best.empty() || nameless(n, best))) best = n;
  }
  ::closedir(d);
  return best;
}

std::string mapseparators(const std::string& name) {
  std::string s = name;
  for (char& c : s)
    if (c == '\\' || c == '|') c = '/';
  return s;
}

int driveletter(const std::string& s) {
  if (s.size() >= 2 && s[1] == ':' && std::isalpha((unsigned char)s[0]))
    return std::toupper((unsigned char)s[0]) - 'A';
  return -1;
}

// Whether host path p lies in folder f (both without trailing separators).
bool within(const std::string& p, const std::string& f) {
  if (f.empty()) return false;
  if (p.compare(0, f.size(), f) != 0) return false;
  return p.size() == f.size() || p[f.size()] == '/' || f == "/";
}

}  // namespace

uint32_t lastfileerror() { return gLastError; }

uint32_t fileerrorfromerrno(int err) {
  switch (err) {
    case 0: return FILEERR_NONE;
    case ENOENT: return FILEERR_FILE_NOT_FOUND;
    case ENOTDIR: return FILEERR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return FILEERR_TOO_MANY_OPEN;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return FILEERR_ACCESS_DENIED;
    case EBADF: return FILEERR_INVALID_HANDLE;
    case EEXIST: return FILEERR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return FILEERR_DISK_FULL;
    case ENAMETOOLONG: return FILEERR_NAME_INVALID;
    case ENOTEMPTY: return FILEERR_DIR_NOT_EMPTY;
    case EINVAL: return FILEERR_INVALID_PARAMETER;
    case EIO: return FILEERR_READ_FAULT;
    default: return FILEERR_ACCESS_DENIED;
  }
}

std::string installdir() {
  std::string home = envfolder("FAIRMOOR_HOME");
  if (!home.empty()) return home;
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string exe(buf, size_t(n));
  size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : exe.substr(0, slash);
}

std::string discdir() {
  std::string disc = envfolder("FAIRMOOR_DISC");
  if (!disc.empty()) return disc;
  // Found without regard to case, as every name is: a disc copied in from
  // a CD or a FAT disk may come as DISC or Disc.
  const std::string home = installdir();
  const std::string plain = join(home, "disc");
  if (exists(plain)) return plain;
  const std::string found = findfolded(home, "disc");
  return found.empty() ? plain : join(home, found);
}

uint32_t logicaldrives() { return (1u << INSTALL_DRIVE) | (1u << DISC_DRIVE); }

DriveKind drivekind(int drive) {
  if (drive == INSTALL_DRIVE) return DriveKind::fixed;
  if (drive == DISC_DRIVE) return DriveKind::cdrom;
  return DriveKind::none;
}

std::string drivefolder(int drive) {
  if (drive == INSTALL_DRIVE) return installdir();
  if (drive == DISC_DRIVE) return discdir();
  return {};
}

bool volumelabel(int drive, std::string& label) {
  // A disc drive without its folder is an empty drive: no label to read.
  std::string f = drivefolder(drive);
  if (f.empty() || !isfolder(f)) return fail(FILEERR_NOT_READY);
  label = drive == INSTALL_DRIVE ? INSTALL_LABEL : DISC_LABEL;
  return true;
}

uint32_t sectorsize(int drive) {
  std::string f = drivefolder(drive);
  if (f.empty() || !isfolder(f)) return 0;
  return drive == DISC_DRIVE ? 2048 : 512;
}

int driveofpath(const std::string& name) {
  std::string s = mapseparators(name);
  int d = driveletter(s);
  if (d >= 0) return d;
  std::string host = hostpath(s);
  if (host.empty()) return -1;
  if (host[0] != '/') {
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return -1;
    host = join(cwd, host);
  }
  // The disc folder may lie inside the installation folder: test it first.
  for (int drive : {DISC_DRIVE, INSTALL_DRIVE}) {
    std::string f = drivefolder(drive);
    if (within(host, f)) return drive;
  }
  return -1;
}

std::string hostpath(const std::string& name) {
  std::string s = mapseparators(name);
  std::string base;
  bool onvolume = false;
  int d = driveletter(s);
  if (d >= 0) {
    base = drivefolder(d);
    if (base.empty() || !isfolder(base)) {
      fail(FILEERR_PATH_NOT_FOUND);
      return {};
    }
    s = s.substr(2);
    onvolume = true;
  } else if (!s.empty() && s[0] == '/') {
    base = "/";
  }

  // Split into components; on a volume ".." stops at its root, as it does
  // at the root of a drive.
  std::vector<std::string> comps;
  size_t i = 0;
  while (i <= s.size()) {
    size_t j = s.find('/', i);
    if (j == std::string::npos) j = s.size();
    std::string c = s.substr(i, j - i);
    i = j + 1;
    if (c.empty() || c == ".") continue;
    if (c == ".." && onvolume) {
      if (!comps.empty()) comps.pop_back();
      continue;
    }
    comps.push_back(c);
  }

  std::string path = base;
  bool scanning = true;
  for (const std::string& c : comps) {
    std::string exact = join(path, c);
    if (scanning && c != ".." && !exists(exact)) {
      std::string found = findfolded(path, c);
      if (!found.empty()) {
        path = join(path, found);
        continue;
      }
      scanning = false;  // nothing below a missing folder can exist
    }
    path = exact;
  }
  if (path.empty()) path = ".";
  return path;
}

bool listfolder(const std::string& name, std::vector<DirEntry>& out, bool withdots) {
  out.clear();
  std::string host = hostpath(name);
  if (host.empty()) return false;
  DIR* d = ::opendir(host.c_str());
  if (!d) return failerrno();
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    struct stat st;
    if (::stat(join(host, n).c_str(), &st) != 0) continue;  // a dangling link
    out.push_back({n, S_ISDIR(st.st_mode), S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size)});
  }
  ::closedir(d);
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return nameless(a.name, b.name); });
  if (withdots) {
    out.insert(out.begin(), {{".", true, 0}, {"..", true, 0}});
  }
  return true;
}

bool fileexists(const std::string& name) {
  std::string host = hostpath(name);
  struct stat st;
  return !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool folderexists(const std::string& name) {
  std::string host = hostpath(name);
  return !host.empty() && isfolder(host);
}

bool nameexists(const std::string& name) {
  std::string host = hostpath(name);
  return !host.empty() && exists(host);
}

bool createfolder(const std::string& name) {
  std::string host = hostpath(name);
  if (host.empty()) return false;
  if (::mkdir(host.c_str(), 0755) != 0) return failerrno();
  return true;
}

bool deletefile(const std::string& name) {
  std::string host = hostpath(name);
  if (host.empty()) return false;
  if (::unlink(host.c_str()) != 0) return failerrno();
  return true;
}

bool deletefolder(const std::string& name) {
  std::string host = hostpath(name);
  if (host.empty()) return false;
  if (::rmdir(host.c_str()) != 0) return failerrno();
  return true;
}

bool renamefile(const std::string& from, const std::string& to) {
  std::string a = hostpath(from), b = hostpath(to);
  if (a.empty() || b.empty()) return false;
  if (::rename(a.c_str(), b.c_str()) != 0) return failerrno();
  return true;
}

bool filetime(const std::string& name, int64_t& ns) {
  std::string host = hostpath(name);
  struct stat st;
  if (host.empty()) return false;
  if (::stat(host.c_str(), &st) != 0) return failerrno();
  ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

bool freespace(const std::string& name, uint64_t& bytes) {
  std::string host = hostpath(name);
  if (host.empty()) return false;
  // A file still to be made: ask the folder that will hold it.
  while (!exists(host)) {
    size_t slash = host.rfind('/');
    if (slash == std::string::npos) {
      host = ".";
      break;
    }
    host = slash == 0 ? "/" : host.substr(0, slash);
  }
  const int64_t given = gFreeSpace.load();
  if (given >= 0) {
    bytes = uint64_t(given);
    return true;
  }
  struct statvfs vfs;
  if (::statvfs(host.c_str(), &vfs) != 0) return failerrno();
  // Some file systems (FUSE drivers of FAT disks among them) tell no size at
  // all: their "no free blocks" means "not known", and every save would be
  // refused as if the disk were full. The write itself still finds a full disk.
  if (vfs.f_blocks == 0) {
    bytes = FREESPACE_UNKNOWN;
    return true;
  }
  bytes = uint64_t(vfs.f_bavail) * uint64_t(vfs.f_frsize);
  return true;
}

namespace {
int openhost(const std::string& name, int flags) {
  std::string host = hostpath(name);
  if (host.empty()) return -1;
  int fd = ::open(host.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) {
    failerrno();
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    fail(FILEERR_ACCESS_DENIED);
    return -1;
  }
  return fd;
}
}  // namespace

int openfile(const std::string& name, uint32_t access) {
  int flags = access == OPEN_WRITE ? O_WRONLY : access == OPEN_READWRITE ? O_RDWR : O_RDONLY;
  return openhost(name, flags);
}

int createnewfile(const std::string& name) { return openhost(name, O_RDWR | O_CREAT | O_EXCL); }

int createfile(const std::string& name) { return openhost(name, O_RDWR | O_CREAT | O_TRUNC); }

bool closefile(int fd) {
  if (fd < 0) return fail(FILEERR_INVALID_HANDLE);
  if (::close(fd) != 0) return failerrno();
  return true;
}

int64_t readfilechecked(int fd, void* buffer, size_t bytes) {
  size_t total = 0;
  auto* p = static_cast<uint8_t*>(buffer);
  while (total < bytes) {
    ssize_t n = ::read(fd, p + total, bytes - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failerrno();
      return -1;
    }
    if (n == 0) break;
    total += size_t(n);
  }
  return int64_t(total);
}

size_t readfile(int fd, void* buffer, size_t bytes) {
  int64_t n = readfilechecked(fd, buffer, bytes);
  return n < 0 ? 0 : size_t(n);
}

std::string currentdirectory() {
  std::vector<char> buf(PATH_MAX + 1);
  for (;;) {
    if (::getcwd(buf.data(), buf.size())) return buf.data();
    if (errno != ERANGE || buf.size() > (1u << 20)) {
      failerrno();
      return {};
    }
    buf.resize(buf.size() * 2);
  }
}

void setwritefault(int64_t bytes) { gWriteBudget.store(bytes < 0 ? -1 : bytes); }
void setrenamefault(bool on) { gRenameFault.store(on); }
void setmodefault(bool on) { gModeFault.store(on); }
void setfreespace(int64_t bytes) { gFreeSpace.store(bytes < 0 ? -1 : bytes); }

namespace {
// How much of a write of `want` bytes the injected fault lets through.
size_t writeallowance(size_t want) {
  int64_t budget = gWriteBudget.load();
  for (;;) {
    if (budget < 0) return want;
    const int64_t take = std::min<int64_t>(budget, int64_t(want));
    if (gWriteBudget.compare_exchange_weak(budget, budget - take)) return size_t(take);
  }
}
}  // namespace

size_t writefile(int fd, const void* buffer, size_t bytes) {
  size_t total = 0;
  auto* p = static_cast<const uint8_t*>(buffer);
  while (total < bytes) {
    const size_t allowed = writeallowance(bytes - total);
    if (allowed == 0) {
      fail(FILEERR_DISK_FULL);
      break;
    }
    ssize_t n = ::write(fd, p + total, allowed);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failerrno();
      break;
    }
    total += size_t(n);
  }
  return total;
}

bool seekfile(int fd, int64_t offset, int origin, int64_t* position) {
  int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
  off_t r = ::lseek(fd, off_t(offset), whence);
  if (r < 0) return failerrno();
  if (position) *position = int64_t(r);
  return true;
}

bool filesize(int fd, uint64_t& size) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return failerrno();
  size = uint64_t(st.st_size);
  return true;
}

bool openstandardstreams() {
  bool ok = true;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is the one that is closed.
    const int got = ::open("/dev/null", O_RDWR);
    if (got == fd) continue;
    if (got >= 0) ::close(got);
    ok = false;
  }
  return ok;
}

bool readwholefile(const std::string& name, std::vector<uint8_t>& out, uint64_t limit) {
  out.clear();
  int fd = openfile(name, OPEN_READ);
  if (fd < 0) return false;
  uint64_t size = 0;
  bool ok = filesize(fd, size) && size <= limit && size <= out.max_size();
  if (ok) {
    out.resize(size_t(size));
    ok = readfile(fd, out.data(), out.size()) == out.size();
  }
  ::close(fd);
  if (!ok) {
    out.clear();
    return fail(FILEERR_READ_FAULT);
  }
  return true;
}

namespace {

std::string folderof(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path names once its symbolic links are followed (the path
// itself when it is no link or does not exist); "" for a loop.
std::string followlinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::vector<char> buf(size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n < 0 || size_t(n) >= buf.size()) return path;
    std::string target(buf.data(), size_t(n));
    path = target[0] == '/' ? target : join(folderof(path), target);
  }
  errno = ELOOP;
  return {};
}

// The folder holding path, with every link in it resolved; "" when it
// cannot be resolved.
std::string realfolder(const std::string& path) {
  char* real = ::realpath(folderof(path).c_str(), nullptr);
  if (!real) return {};
  std::string out = real;
  std::free(real);
  return out;
}

// Whether a save through the link at `link` may go to `target`: only while
// the target stays in the installation folder or beside the link. A link that
// leads elsewhere, dangles into a missing folder or loops is replaced by the
// file itself, so that a save never writes over a file outside the player's
// own folders.
bool followablelink(const std::string& link, const std::string& target) {
  if (target.empty()) return false;
  const std::string where = realfolder(target);
  if (where.empty()) return false;
  char* home = ::realpath(installdir().c_str(), nullptr);
  const bool inhome = home && within(where, home);
  std::free(home);
  return inhome || where == realfolder(link);
}

// Makes a rename in the folder durable. File systems that cannot sync a
// folder say so with EINVAL; that is no failure of ours.
bool syncfolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failerrno();
  bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
  if (!ok) failerrno();
  ::close(fd);
  return ok;
}

}  // namespace

bool writefileatomic(const std::string& name, const void* data, size_t bytes) {
  std::string mapped = hostpath(name);
  if (mapped.empty()) return false;
  std::string host = followlinks(mapped);
  if (host != mapped && !followablelink(mapped, host)) {
    std::fprintf(stderr, "%s is a link that leads out of the game's folders or nowhere: the file is written in its place\n",
                 mapped.c_str());
    host = mapped;
  }
  struct stat old;
  // A link replaced by the file gives nothing of its target to the new file;
  // a followed one may name a file still to be made.
  const bool replacing = host != mapped ? ::stat(host.c_str(), &old) == 0
                                        : ::lstat(host.c_str(), &old) == 0 && !S_ISLNK(old.st_mode);
  if (replacing && S_ISDIR(old.st_mode)) return fail(FILEERR_ACCESS_DENIED);
  static std::atomic<unsigned> counter{0};
  char tail[64];
  std::snprintf(tail, sizeof tail, ".%ld.%u%s", long(::getpid()), counter.fetch_add(1), TEMPFILE_SUFFIX);
  // Hidden and with an ending of its own, so that no listing of the game's
  // files takes a leftover of a killed run for one of them.
  const size_t slash = host.rfind('/');
  const std::string base = slash == std::string::npos ? host : host.substr(slash + 1);
  std::string tmp = join(folderof(host), "." + base + tail);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return failerrno();
  bool ok = true;
  if (replacing) {
    // The owner first: a change of owner may clear the set-id bits.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) (void)::fchown(fd, old.st_uid, old.st_gid);
    // A file system that keeps no modes (FAT, exFAT) refuses the change; the
    // file is still to be written.
    const int moded = gModeFault.load() ? (errno = ENOSYS, -1) : ::fchmod(fd, old.st_mode & 07777);
    if (moded != 0 && errno != EPERM && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP) ok = failerrno();
  }
  if (ok) ok = writefile(fd, data, bytes) == bytes;
  if (ok && ::fsync(fd) != 0) ok = failerrno();
  if (::close(fd) != 0 && ok) ok = failerrno();
  if (ok && gRenameFault.load()) ok = fail(FILEERR_ACCESS_DENIED);
  if (ok && ::rename(tmp.c_str(), host.c_str()) != 0) ok = failerrno();
  if (!ok) {
    uint32_t err = gLastError;
    ::unlink(tmp.c_str());
    gLastError = err;
    return false;
  }
  return syncfolder(folderof(host));
}

bool istempfilename(const std::string& name) {
  const size_t n = name.size(), k = std::strlen(TEMPFILE_SUFFIX);
  return n > k + 1 && name[0] == '.' && name.compare(n - k, k, TEMPFILE_SUFFIX) == 0;
}

int removetempfiles(const std::string& folder) {
  std::vector<DirEntry> entries;
  if (!listfolder(folder, entries)) return 0;
  const std::string host = hostpath(folder);
  // This run's own (a save going on now) carry its process number.
  char mine[32];
  std::snprintf(mine, sizeof mine, ".%ld.", long(::getpid()));
  int removed = 0;
  for (const DirEntry& e : entries) {
    if (e.folder || !istempfilename(e.name)) continue;
    const size_t tail = e.name.rfind('.', e.name.size() - std::strlen(TEMPFILE_SUFFIX) - 1);
    const size_t pid = tail == std::string::npos ? tail : e.name.rfind('.', tail - 1);
    if (pid != std::string::npos && e.name.compare(pid, std::strlen(mine), mine) == 0) continue;
    if (::unlink(join(host, e.name).c_str()) == 0) ++removed;
  }
  return removed;
}

AppendResult appendrecord(const std::string& name, const void* data, size_t bytes, bool create) {
  const int fd = openhost(name, O_WRONLY | (create ? O_CREAT : 0));
  if (fd < 0) return AppendResult::notopened;
  int r;
  do {
    r = ::flock(fd, LOCK_EX);
  } while (r != 0 && errno == EINTR);
  struct stat st;
  bool ok = r == 0 || failerrno();
  if (ok && ::fstat(fd, &st) != 0) ok = failerrno();
  if (ok && ::lseek(fd, st.st_size, SEEK_SET) < 0) ok = failerrno();
  if (ok && writefile(fd, data, bytes) != bytes) {
    // Whatever part of the record went out is taken back: a reader of the
    // file must never meet half a record.
    ok = false;
    const uint32_t err = gLastError;
    if (::ftruncate(fd, st.st_size) != 0) std::fprintf(stderr, "cannot cut %s back after a failed write\n", name.c_str());
    gLastError = err;
  }
  if (::close(fd) != 0 && ok) ok = failerrno();
  return ok ? AppendResult::written : AppendResult::notwritten;
}

}  // namespace os
