// File specifications: a folder named by the label of the volume that holds
// it as well as by its drive, so that a folder on the game disc is found
// again whatever drive the disc is in. Every file of the game is a FileSpec
// and a name. Names given to the path operations use "|" between folders;
// a name that begins with "|" starts at the root of the volume.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/util/error_box.h"

constexpr size_t kLabelSize = 12;
constexpr size_t kPathSize = 260;
constexpr size_t kRootSize = 4;

// An open file of the os layer; -1 is none.
using FileHandle = int;
constexpr FileHandle kNoFile = -1;

struct FileSpec {
  char label[kLabelSize];  // at most 11 significant characters
  char path[kPathSize];    // "\DATA\UI": below the drive's root, no drive
  char root[kRootSize];    // "X:\" where the label was last found; "" = none

  // True when a drive with the FileSpec's label was found; its root is kept.
  static bool ResolveVolume(FileSpec* spec);
  static ErrorCode SetProgramFolder(FileSpec* spec);
  static ErrorCode GetVolumeLabel(const FileSpec* spec, char* label);
  static ErrorCode SetVolumeLabel(FileSpec* spec, const char* label);
  static ErrorCode SetPath(FileSpec* spec, const char* name);
  static ErrorCode AppendPath(FileSpec* spec, const char* name);
  static bool FolderExists(FileSpec* spec);
  // Appends the name to the FileSpec's path (it then names the new folder)
  // and creates the folder; one that exists already is no error.
  static ErrorCode CreateFolder(FileSpec* spec, const char* name);
  // Creates the folder the FileSpec names, e.g. one removed while the game
  // runs; one that exists already is no error.
  static ErrorCode MakeFolder(FileSpec* spec);
  // The index-th sub-folder or file (from 1) in name order; size is the
  // buffer's size.
  static ErrorCode GetNthFolder(FileSpec* spec, char* name, int16_t index, size_t size = kPathSize);
  static ErrorCode GetNthFile(FileSpec* spec, char* name, int16_t index, size_t size = kPathSize);
  // As GetNthFile, counting only the files whose name match takes: a
  // listing of one kind of file sees no other (a leftover, a stray file).
  static ErrorCode GetNthFileMatching(FileSpec* spec, char* name, int16_t index, bool (*match)(const char*),
                                      size_t size = kPathSize);
  // Every file that GetNthFileMatching gives for 1, 2, 3, ..., in that
  // order, from one look at the folder: a loop over the whole folder by
  // index would read it once for every file it takes.
  static ErrorCode ListFilesMatching(FileSpec* spec, bool (*match)(const char*), std::vector<std::string>* names);
  // Removes the temporary files that an interrupted save left in the
  // folder; how many it removed.
  static int RemoveTemporaryFiles(FileSpec* spec);

  // File operations: only the file name and extension of the name are used,
  // placed in the FileSpec's folder.
  static bool FileExists(FileSpec* spec, const char* name);
  // Whether anything at all has the name (a folder, a link to nothing): a
  // new file cannot be given it.
  static bool NameTaken(FileSpec* spec, const char* name);
  // Where a file of the folder (or the folder itself, for a null name) is on
  // this machine, for messages.
  static std::string HostPath(const FileSpec* spec, const char* name = nullptr);
  static bool IsNewer(FileSpec* spec, const char* name, FileSpec* other, const char* otherName);
  static ErrorCode DeleteFile(FileSpec* spec, const char* name);
  // The FileSpec's own folder, which must be empty.
  static ErrorCode DeleteFolder(FileSpec* spec);
  // Moves a folder to another name on the same volume; a folder at the new
  // name is an error unless it is empty.
  static ErrorCode RenameFolder(FileSpec* from, FileSpec* to);
  // A name that stays inside its folder: not empty, not "." or "..", and
  // without a separator or drive colon of either system.
  static bool IsPlainName(const char* name);
  // Creates a new file for reading and writing; an existing one is an error.
  // The type and creator codes and the mode have no effect.
  static ErrorCode CreateFile(FileSpec* spec, const char* name, const char* type, const char* creator,
                              int16_t mode, FileHandle* handle);
  // mode 1 read, 2 write, 3 read and write, anything else read.
  static ErrorCode OpenFile(FileSpec* spec, const char* name, int16_t mode, FileHandle* handle);
};

static_assert(sizeof(FileSpec) == 276, "other records embed a FileSpec of 276 bytes");

// The program's folder and the game disc, filled at start-up, and the
// folders DATA\UI, DATA\MENUS and DATA\FONTS below the program's folder.
extern FileSpec gInstallDir;
extern FileSpec gDiscDir;
extern FileSpec gUiDir;
extern FileSpec gMenusDir;
extern FileSpec gFontsDir;
// The installation's intro pictures (the disc's when the installation has
// none) and the players' folder.
extern FileSpec gIntroDir;
extern FileSpec gPlayersDir;

// The label of the first CD-ROM drive that holds "QRFPRO" at its root.
ErrorCode FindGameDisc(char* label);
// The label of the current directory's drive; the buffer is emptied when
// there is none.
ErrorCode GetCurrentVolumeLabel(char* label);

ErrorCode CloseFile(FileHandle handle);
ErrorCode GetFileLength(FileHandle handle, uint32_t* size);
uint32_t ReadFileBytes(FileHandle handle, void* buffer, uint32_t count);
uint32_t WriteFileBytes(FileHandle handle, const void* buffer, uint32_t count);
// origin 0 start, 1 current position, 2 end.
ErrorCode SetFilePosition(FileHandle handle, int16_t origin, int32_t offset);
// -1 when a cannot be opened, 1 when b cannot be opened, else -1, 0 or 1 as
// a was last written earlier than, at the same time as or later than b.
int CompareFileTimes(const char* a, const char* b);
ErrorCode ReturnNoError();

// Small files kept whole in memory while they are read or rewritten.
// ReadFileHead: at most `limit` bytes from the start of the file into out
// (fewer when the file is shorter); the open's code (ERR_FILE_NOT_FOUND for
// a missing file), ERR_READ when the read itself fails.
ErrorCode ReadFileHead(FileSpec* spec, const char* name, uint32_t limit, std::vector<uint8_t>* out);
// WriteFileAtomic: the bytes go to a temporary name beside the file, are
// checked and renamed over it, so that the old file stays as it was when
// anything fails: ERR_DISK_FULL on a full disk, ERR_WRITE for any other
// failed write or rename, ERR_VOLUME_NOT_FOUND without the volume.
ErrorCode WriteFileAtomic(FileSpec* spec, const char* name, const void* data, uint32_t size);
// Free bytes on the volume that holds the folder, as a 64-bit count.
ErrorCode GetFreeSpace(FileSpec* spec, uint64_t* bytes);

// Disk activity. The system's disk counters have no counterpart here, so
// the sampled rate stays 0 and the disk is never busy.
void SampleDiskRate();
bool IsDiskBusy();
// Waits, keeping the sounds going, until the disk is quiet; gives up after
// a few seconds so a busy disk cannot hang the game.
void WaitDiskIdle(int ballDescending);
