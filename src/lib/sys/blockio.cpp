/*
 * Reads files through a fixed table of slots, with a block-based interface on top of the
 * byte-based one. Opening claims a slot and hands out a negative handle, which every later call
 * turns back into the slot through slotof. Reads, seeks and closes on one drive take turns under
 * that drive's lock, while a separate table lock covers claiming and freeing slots. The block
 * calls add fatal errors and block counts to the winfile calls.
 */
#include "lib/sys/blockio.h"

#include <array>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>

#include "lib/sys/fatal.h"
#include "lib/sys/threads.h"
#include "lib/sys/timer.h"
#include "os/files.h"

namespace {

constexpr int DRIVES = 32;
constexpr int MIN_PIECE = 4096;
constexpr int FREE = -1;
constexpr int TAKEN = -2;  // chosen, not open yet

// fd tells the slot's state: FREE, TAKEN or an open descriptor. position is where the next read
// starts, and seekpending means the system's file pointer must be moved there first.
struct Slot {
  int fd = FREE;
  uint32_t flags = 0;
  int blocksize = 0;
  uint16_t drive = 0;
  uint16_t seekpending = 0;
  int64_t position = 0;
  int64_t filesize = 0;
};

// The table lives for the whole process. It is kept behind this one call so
// that it can move into a named block of the memory manager.
Slot* filetable() {
  static std::array<Slot, FILE_SLOTS> table;
  return table.data();
}

std::mutex gTableLock;  // guards the choice and the freeing of slots
Mutex* gDriveLocks[DRIVES];

// Creates a drive's lock on first use. The table lock is released before the caller waits for the
// drive lock. Code holding a drive lock may take the table lock, so taking them the other way
// round could deadlock.
Mutex* drivelock(int drive) {
  std::lock_guard<std::mutex> g(gTableLock);
  if (!gDriveLocks[drive]) gDriveLocks[drive] = allocmutex();
  return gDriveLocks[drive];
}

// The slot of an open handle, or null.
Slot* slotof(int handle) {
  // Handles are the complement of the slot index: slot 0 is -1, slot 3 is -4. That leaves 0 to
  // mean no file.
  if (handle >= 0) return nullptr;
  int i = ~handle;
  if (i >= FILE_SLOTS) return nullptr;
  Slot* s = &filetable()[i];
  std::lock_guard<std::mutex> g(gTableLock);
  return s->fd >= 0 ? s : nullptr;
}

void freeslot(Slot* s) {
  std::lock_guard<std::mutex> g(gTableLock);
  *s = Slot{};
}

// Long reads on the primary thread let the system tasks run between pieces.
void betweenpieces() {
  if (isthread(THREAD_PRIMARY)) systemtask(0);
}

int openfile(const char* name, uint32_t flags, int blocksize, int* handle) {
  if (handle) *handle = 0;
  if (!name || std::strlen(name) > size_t(FILE_NAME_MAX)) return 0;
  Slot* table = filetable();
  Slot* s = nullptr;
  {
    // The slot is marked under the lock and the file opened after it, so a slow open does not hold
    // up the table and no other thread picks the same slot.
    std::lock_guard<std::mutex> g(gTableLock);
    for (int i = 0; i < FILE_SLOTS && !s; ++i)
      if (table[i].fd == FREE) {
        s = &table[i];
        s->fd = TAKEN;
      }
  }
  if (!s) return 0;
  int drive = filedriveindex(name);
  MutexLock lock(drivelock(drive));
  int sector = 512;
  if (drive == os::INSTALL_DRIVE || drive == os::DISC_DRIVE) {
    sector = int(os::sectorsize(drive));
    if (sector == 0) sector = 2048;
  }
  int fd = os::openfile(name, os::OPEN_READ);
  uint64_t size = 0;
  // Sizes and positions are handed out as int, so a larger file is refused here.
  if (fd < 0 || !os::filesize(fd, size) || size > uint64_t(INT_MAX)) {
    debugmsg(&debugfilechannel, 1, "[FILE] CreateFile failed (%d)\n", int(os::lastfileerror() & 0xFFFF));
    if (fd >= 0) os::closefile(fd);
    freeslot(s);
    return 0;
  }
  int bs = sector;
  // Rounds up to whole sectors unless the exact size is asked for: 3000 with 2048-byte sectors
  // gives 4096. A request no larger than a sector gets one sector.
  if (blocksize > sector) bs = (flags & FILE_EXACT_BLOCK) ? blocksize : (blocksize + sector - 1) / sector * sector;
  s->flags = flags;
  s->blocksize = bs;
  s->drive = uint16_t(drive);
  s->seekpending = 0;
  s->position = 0;
  s->filesize = int64_t(size);
  {
    // The descriptor goes in last, because slotof accepts the slot as soon as fd is not negative.
    // The other fields must be complete by then.
    std::lock_guard<std::mutex> g(gTableLock);
    s->fd = fd;
  }
  if (handle) *handle = ~int(s - table);
  return 1;
}

}  // namespace

int filedriveindex(const char* name) {
  int d = os::driveofpath(name ? name : "");
  if (d >= 0 && d < DRIVES) return d;
  // Not on a volume: the index after the last drive, as a network path gets.
  uint32_t drives = os::logicaldrives();
  int last = 0;
  for (int i = 0; i < DRIVES; ++i)
    if (drives & (1u << i)) last = i;
  // With drives 2 and 3 present the result is 4. It is capped at 31 to stay inside gDriveLocks.
  return last + 1 < DRIVES ? last + 1 : DRIVES - 1;
}

int openwinfile(const char* name, uint32_t flags, int blocksize, int* handle) {
  return openfile(name, flags, blocksize, handle);
}

int getwinfileinfo(int handle, uint32_t* flags, int* blocksize, int* filesize) {
  Slot* s = slotof(handle);
  if (!s) return 0;
  if (flags) *flags = s->flags;
  if (blocksize) *blocksize = s->blocksize;
  if (filesize) *filesize = int(s->filesize);
  return 1;
}

int readwinfile(int handle, void* buffer, int bytes) {
  Slot* s = slotof(handle);
  if (!s || bytes <= 0 || !buffer) return 0;
  MutexLock lock(drivelock(s->drive));
  if (s->fd < 0) return 0;  // closed while we waited for the lock
  if (s->position > s->filesize) s->position = s->filesize;
  int64_t remaining = s->filesize - s->position;
  if (bytes > remaining) bytes = int(remaining);
  // A piece is one block but at least 4096 bytes, so 512-byte blocks are read eight at a time.
  const int piece = s->blocksize > MIN_PIECE ? s->blocksize : MIN_PIECE;
  auto* out = static_cast<uint8_t*>(buffer);
  int total = 0;
  while (total < bytes) {
    int n = bytes - total < piece ? bytes - total : piece;
    bool ok = true;
    if (s->seekpending) {
      ok = os::seekfile(s->fd, s->position, 0);
      if (ok) s->seekpending = 0;
    }
    int64_t got = ok ? os::readfilechecked(s->fd, out + total, size_t(n)) : -1;
    if (got < 0) {
      debugmsg(&debugfilechannel, 1, "[FILE] ReadFile failed (%d)\n", int(os::lastfileerror() & 0xFFFF));
      // A failed piece makes the whole call return 0, even when earlier pieces arrived. position
      // still counts those pieces, and the pending seek moves the file there before the next read.
      total = 0;
      s->seekpending = 1;
      betweenpieces();
      break;
    }
    s->position += int64_t(got);
    if (s->position > s->filesize) s->position = s->filesize;
    total += int(got);
    betweenpieces();
    // A short piece ends the loop, and the caller gets the bytes read so far.
    if (int(got) < n) break;
  }
  return total;
}

int seekwinfile(int handle, int position) {
  Slot* s = slotof(handle);
  if (!s) return 0;
  MutexLock lock(drivelock(s->drive));
  int64_t p = position;
  // Rounds down to a block start: 5000 with 2048-byte blocks becomes 4096. The clamp to the file
  // size comes after, so a seek to the end may stop off a block boundary.
  if (s->blocksize) p = p / s->blocksize * s->blocksize;
  if (p < 0) p = 0;
  if (p > s->filesize) p = s->filesize;
  int64_t reached = 0;
  if (!os::seekfile(s->fd, p, 0, &reached)) {
    debugmsg(&debugfilechannel, 1, "[FILE] SetFilePointer failed (%d)\n", int(os::lastfileerror() & 0xFFFF));
    s->seekpending = 1;
    return 1;
  }
  s->position = reached;
  s->seekpending = 0;
  return 1;
}

int tellwinfile(int handle) {
  Slot* s = slotof(handle);
  if (!s) return 0;
  MutexLock lock(drivelock(s->drive));
  int64_t pos = 0;
  // A move of zero from the current place asks the system where the file stands, and the answer
  // replaces the slot's own position.
  if (!os::seekfile(s->fd, 0, 1, &pos)) {
    debugmsg(&debugfilechannel, 1, "[FILE] SetFilePointer failed (%d)\n", int(os::lastfileerror() & 0xFFFF));
    pos = 0;
  }
  s->position = pos;
  s->seekpending = 0;
  return int(pos);
}

int closewinfile(int handle) {
  Slot* s = slotof(handle);
  if (!s) return 0;
  // Waits for a read in progress on this drive. fd is tested again under the table lock, so of two
  // threads closing one handle, the second gets 0.
  MutexLock lock(drivelock(s->drive));
  int fd;
  {
    std::lock_guard<std::mutex> g(gTableLock);
    fd = s->fd;
    if (fd < 0) return 0;
    *s = Slot{};
  }
  os::closefile(fd);
  return 1;
}

namespace {
// Shared by both open calls; fatal decides whether a failure goes through FATAL or just returns 0.
// Block size 0 is passed on, so the file gets its drive's sector size.
int openblock(const char* name, int* handle, int* position, int* filesize, int* blocksize, bool fatal) {
  int h = 0;
  if (handle) *handle = 0;
  if (!openwinfile(name, FILE_BLOCK_OPEN, 0, &h)) {
    if (fatal) FATAL("openblockhandlea - OPEN FAILED ON '%s'\n", name ? name : "");
    return 0;
  }
  if (!getwinfileinfo(h, nullptr, blocksize, filesize)) {
    if (fatal) FATAL("openblockhandlea - INFO FAILED ON '%s'\n", name);
    closewinfile(h);
    return 0;
  }
  if (handle) *handle = h;
  if (position) *position = 0;
  return 1;
}
}  // namespace

int openblockhandlea(const char* name, int* handle, int* position, int* filesize, int* blocksize) {
  return openblock(name, handle, position, filesize, blocksize, true);
}

int openblockhandleq(const char* name, int* handle, int* position, int* filesize, int* blocksize) {
  return openblock(name, handle, position, filesize, blocksize, false);
}

int readblockhandlea(int handle, void* buffer, int blocks) {
  int bs = 0;
  if (!getwinfileinfo(handle, nullptr, &bs, nullptr)) {
    FATAL("readblockhandlea - INFO FAILED\n");
    return 0;
  }
  if (blocks <= 0) return 0;
  // In 64 bits, because 1,048,576 blocks of 2048 bytes already exceed an int. The result is a
  // count of bytes, not blocks.
  int64_t bytes = int64_t(blocks) * bs;
  return readwinfile(handle, buffer, bytes > INT_MAX ? INT_MAX : int(bytes));
}

int seekblockhandlea(int handle, int position) {
  if (!seekwinfile(handle, position)) {
    FATAL("seekblockhandlea - SEEK FAILED\n");
    return 0;
  }
  // Returns the place actually reached, which can lie before the requested one because of the
  // rounding to blocks.
  return tellwinfile(handle);
}

int closeblockhandle(int handle) { return closewinfile(handle); }

int getdirectory(char* buffer) {
  std::string cwd = os::currentdirectory();
  int len = int(cwd.size());
  if (cwd.empty() || len > 511) {
    FATAL("getdirectory - FAILED TO FETCH, OR WAS TOO LONG (%d CHAR).\n", len);
    return 0;
  }
  // Copies the NUL too, so the caller's buffer needs 512 bytes for the longest path accepted.
  std::memcpy(buffer, cwd.c_str(), size_t(len) + 1);
  return len;
}
