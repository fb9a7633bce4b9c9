// Files, folders and volumes of the os layer.
//
// The game names its files the way the system it was written for did: a
// drive letter, "\" (or the game's own "|") between folders, and names whose
// case does not matter. Here a volume is a host folder with a label:
//   C:  the installation folder ($FAIRMOOR_HOME, else the executable's folder)
//   D:  the game disc ($FAIRMOOR_DISC, else disc/ in the installation folder,
//       in any case),
//       a CD-ROM drive that is empty while its folder does not exist.
// Any other path is a host path (after the separators are mapped).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace os {

// Error numbers of the calls below, as the game's error mapping knows them.
enum : uint32_t {
  FILEERR_NONE = 0,
  FILEERR_FILE_NOT_FOUND = 2,
  FILEERR_PATH_NOT_FOUND = 3,
  FILEERR_TOO_MANY_OPEN = 4,
  FILEERR_ACCESS_DENIED = 5,
  FILEERR_INVALID_HANDLE = 6,
  FILEERR_NOT_READY = 21,
  FILEERR_WRITE_FAULT = 29,
  FILEERR_READ_FAULT = 30,
  FILEERR_HANDLE_EOF = 38,
  FILEERR_FILE_EXISTS = 80,
  FILEERR_INVALID_PARAMETER = 87,
  FILEERR_DISK_FULL = 112,
  FILEERR_NAME_INVALID = 123,
  FILEERR_DIR_NOT_EMPTY = 145,
  FILEERR_ALREADY_EXISTS = 183,
};

// The error number of the calling thread's last failed call of this file.
uint32_t lastfileerror();
// The error number for a host errno value.
uint32_t fileerrorfromerrno(int err);

// Volume labels (at most 11 characters, as the game keeps them).
inline constexpr const char* INSTALL_LABEL = "FAIRMOOR";
inline constexpr const char* DISC_LABEL = "FAIRMOOR_CD";

enum class DriveKind { none, fixed, cdrom };

// The installation folder and the game disc's folder as host paths, without
// a trailing separator. Read from the environment on every call, so that
// tests can point them elsewhere.
std::string installdir();
std::string discdir();

// Drive index 0 = A:, 2 = C:, ...
constexpr int INSTALL_DRIVE = 2;
constexpr int DISC_DRIVE = 3;
// Bit i set for every drive that exists (C: and D:).
uint32_t logicaldrives();
DriveKind drivekind(int drive);
// The host folder of a drive, or "" when the drive does not exist.
std::string drivefolder(int drive);
// The label of the volume in the drive; false for a missing drive or an
// empty disc drive.
bool volumelabel(int drive, std::string& label);
// Bytes per sector: 2048 for the disc, 512 for the installation, 0 when the
// drive has no volume.
uint32_t sectorsize(int drive);
// The drive a path lies on: an "X:" prefix, else the volume whose folder
// holds the host path; -1 for any other path.
int driveofpath(const std::string& name);

// Maps a game path to a host path: "X:" to the drive's folder, "\" and "|"
// to "/", repeated separators to one; every component that exists under
// another case is replaced by the name on disk (the first in name order when
// several fold alike). Case folds A-Z and the accented capitals of Latin-1
// in their UTF-8 form (the characters the game's names hold). Components that do not exist are kept as given, so
// the result also names a file still to be made. "" when the name names a
// drive that does not exist or is empty.
std::string hostpath(const std::string& name);

// Folder listing, sorted by name (case folded as hostpath folds it, then
// byte order).
struct DirEntry {
  std::string name;
  bool folder;
  uint64_t size;
};
// withdots puts "." and ".." first, as the system's own listings of a
// sub-folder do. False when the folder cannot be read.
bool listfolder(const std::string& name, std::vector<DirEntry>& out, bool withdots = false);

bool fileexists(const std::string& name);    // a file (not a folder)
bool folderexists(const std::string& name);
// Anything at the name: a file, a folder, a link (one to nothing too).
bool nameexists(const std::string& name);
bool createfolder(const std::string& name);  // false when it exists or fails
bool deletefile(const std::string& name);
// An empty folder only; false for a folder that holds anything.
bool deletefolder(const std::string& name);
bool renamefile(const std::string& from, const std::string& to);  // replaces "to"
// Last write time in nanoseconds since 1970; false when the file is missing.
bool filetime(const std::string& name, int64_t& ns);
// Free bytes for an unprivileged writer on the volume that holds the path;
// FREESPACE_UNKNOWN on a file system that tells no size at all.
constexpr uint64_t FREESPACE_UNKNOWN = uint64_t(INT64_MAX);
bool freespace(const std::string& name, uint64_t& bytes);

// Open files: a small integer handle, -1 when the call failed.
enum : uint32_t {
  OPEN_READ = 1,
  OPEN_WRITE = 2,
  OPEN_READWRITE = 3,
};
int openfile(const std::string& name, uint32_t access);  // existing file only
// Makes a new file for reading and writing; fails (FILEERR_FILE_EXISTS) when
// the file already exists.
int createnewfile(const std::string& name);
// Makes or empties a file for reading and writing.
int createfile(const std::string& name);
bool closefile(int fd);
// Bytes read (0 at the end or on failure) and bytes written.
size_t readfile(int fd, void* buffer, size_t bytes);
size_t writefile(int fd, const void* buffer, size_t bytes);
// The same read, telling a failure (-1, lastfileerror says why) from the end
// of the file (fewer bytes than asked, or 0).
int64_t readfilechecked(int fd, void* buffer, size_t bytes);
// origin 0 start, 1 current position, 2 end; false when refused.
bool seekfile(int fd, int64_t offset, int origin, int64_t* position = nullptr);
bool filesize(int fd, uint64_t& size);

// The process's current directory as a host path; "" when it cannot be had.
std::string currentdirectory();

// Opens /dev/null on each of the standard input, output and error that is
// closed. A program started with one of them closed hands its number to
// the next file, pipe or socket it opens, and its own traces and messages
// would then be written into that. main calls it before anything opens a
// file. False when a closed one could not be opened.
bool openstandardstreams();

// Whole-file helpers. readwholefile is false for a missing file as for one
// that cannot be read; lastfileerror tells them apart (FILEERR_FILE_NOT_FOUND
// only for a missing one). A file longer than limit is not read at all
// (FILEERR_READ_FAULT): its length comes from outside, and taking it at its
// word would ask for any amount of memory.
bool readwholefile(const std::string& name, std::vector<uint8_t>& out, uint64_t limit = UINT64_MAX);
// The write goes to a temporary name in the same folder and is renamed over
// the old file, so a reader never sees half a file and a failed write (a
// full disk) leaves the old one as it was. A symbolic link is followed while
// its target lies in the installation folder or beside the link: its target
// is replaced and the link stays; a link that leads elsewhere, into a missing
// folder or round in a loop is replaced by the file. The file keeps its mode
// where the file system keeps modes (and, where the process may, its owner);
// the folder is synced after the rename, so that the new name survives a
// power loss.
bool writefileatomic(const std::string& name, const void* data, size_t bytes);

// The temporary files of writefileatomic: "." + the file's name + a number
// + TEMPFILE_SUFFIX. One that a killed run left is removed by the next
// start (removetempfiles, on a folder: how many it removed).
constexpr const char* TEMPFILE_SUFFIX = ".fmtmp";
bool istempfilename(const std::string& name);
int removetempfiles(const std::string& folder);

// Appends bytes to the end of a file as one record: all of them, or, when a
// write fails part-way (a full disk), none, the file being cut back to its
// old length. Appenders in this and other processes take turns through an
// exclusive lock on the file. create: make the file when it is missing.
enum class AppendResult { written, notopened, notwritten };
AppendResult appendrecord(const std::string& name, const void* data, size_t bytes, bool create);

// Tests: the file layer's writes fail as on a full disk once `bytes` more
// bytes have been written, in any file by any thread; a negative count ends
// the fault.
void setwritefault(int64_t bytes);
// Tests: while set, the rename that ends writefileatomic is refused (as in a
// folder the process may not change); the temporary file is removed.
void setrenamefault(bool on);
// Tests: while set, writefileatomic's change of mode fails as on a file
// system that keeps no modes (FAT, exFAT).
void setmodefault(bool on);
// Tests: freespace answers this many bytes on every volume; a negative count
// asks the file system again.
void setfreespace(int64_t bytes);

}  // namespace os
