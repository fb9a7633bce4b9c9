/*
 * Names folders by volume label and drive-less path, and does the game's file work on them through
 * the os layer. The operations that touch the disk through a FileSpec first call ResolveVolume,
 * which finds the drive carrying the label now and writes it to root; FolderPath and FilePath then
 * build the full path from that root. The path operations only edit the text of the FileSpec and
 * never look at the disk. When an os call fails, LastError maps the error the os layer last
 * recorded, and several callers substitute a code of their own when nothing was recorded. The
 * functions on open files work on the handle alone and need no FileSpec.
 */
#include "app/util/file_spec.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "app/audio/game_audio.h"
#include "app/util/app_globals.h"
#include "os/files.h"
#include "os/time.h"

FileSpec gInstallDir{};
FileSpec gDiscDir{};
FileSpec gUiDir{};
FileSpec gMenusDir{};
FileSpec gFontsDir{};
FileSpec gIntroDir{};
FileSpec gPlayersDir{};

namespace {

// Bounded copy that always terminates.
void CopyText(char* dst, size_t size, const char* src) {
  // Without this return, size - 1 would wrap to the largest size_t and the copy would run past
  // dst.
  if (size == 0) return;
  size_t n = std::strlen(src);
  // One byte is kept for the terminator: with size 12, a 17-character label is cut to its first
  // 11.
  if (n >= size) n = size - 1;
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

void BarsToBackslashes(char* s) {
  for (; *s; ++s)
    if (*s == '|') *s = '\\';
}

// The length test comes first, so the loop can index both strings up to n. The casts matter
// because toupper is undefined for a negative char.
bool EqualNoCase(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Drives count from 0 for A, so "C:\" gives 2. An empty root fails the letter test before root[1]
// matters and gives -1, which LabelMatches refuses.
int DriveOfRoot(const char* root) {
  int c = std::toupper(static_cast<unsigned char>(root[0]));
  return (c >= 'A' && c <= 'Z' && root[1] == ':') ? c - 'A' : -1;
}

bool LabelMatches(int drive, const char* label) {
  if (drive < 0) return false;
  std::string found;
  if (!os::volumelabel(drive, found)) return false;
  return EqualNoCase(found, label);
}

// The FileSpec's folder as a game path: "X:\" + the path.
std::string FolderPath(const FileSpec* spec) {
  // The root may be "C:" as SetProgramFolder leaves it, or "C:\" as ResolveVolume writes it; both
  // end up with the backslash. The path brings its own leading one, so "C:\" and "\DATA" join with
  // two in a row.
  std::string root = spec->root;
  if (!root.empty() && root.back() != '\\') root += '\\';
  return root + spec->path;
}

// Only the file name and extension of a name count.
const char* BaseName(const char* name) {
  // base moves past each separator met, so "any\folder|qrfpro.dat" gives "qrfpro.dat" and a name
  // ending in a separator gives "". The result points into name and lives no longer than it does.
  const char* base = name;
  for (const char* p = name; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == '|' || *p == ':') base = p + 1;
  return base;
}

std::string FilePath(const FileSpec* spec, const char* name) {
  std::string folder = FolderPath(spec);
  // The path "\" already ends in a separator, while "\DATA" needs one before the file name.
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder + BaseName(name);
}

ErrorCode LastError() { return MapWin32Error(os::lastfileerror()); }

// Shared walk behind GetNthFolder, GetNthFile and GetNthFileMatching. It reads the whole folder on
// each call and takes the order of os::listfolder as it comes.
ErrorCode NthEntry(FileSpec* spec, char* name, int16_t index, size_t size, bool folders,
                   bool (*match)(const char*) = nullptr) {
  // Emptied before anything can fail, so that an error leaves "" in the buffer and not the name
  // from an earlier call.
  if (size > 0) name[0] = 0;
  if (!FileSpec::ResolveVolume(spec)) return ERR_VOLUME_NOT_FOUND;
  std::vector<os::DirEntry> entries;
  if (!os::listfolder(FolderPath(spec), entries)) return ERR_FILE_NOT_FOUND;
  // Files: index 0 gives the first, as 1 does. Folders count from 1 only.
  int want = (!folders && index == 0) ? 1 : index;
  int count = 0;
  for (const os::DirEntry& e : entries) {
    if (e.folder != folders) continue;
    if (match && !match(e.name.c_str())) continue;
    // Only entries that passed both filters are counted. The first of them makes count 1, so a
    // wanted number of 0 or less is never met and ends in ERR_FILE_NOT_FOUND.
    if (++count == want) {
      CopyText(name, size, e.name.c_str());
      return ERR_NONE;
    }
  }
  return ERR_FILE_NOT_FOUND;
}

// Disk-rate state.
uint32_t gRateTime = 0;
uint32_t gRate = 0;

}  // namespace

// Finds the drive by label and rewrites the root, so a FileSpec stays valid when its volume turns
// up under another letter.
bool FileSpec::ResolveVolume(FileSpec* spec) {
  // Likely drives are tried before the full scan. The FileSpec's own root comes first, so it stays
  // on its drive when two volumes carry the same label.
  int candidates[3] = {DriveOfRoot(spec->root), DriveOfRoot(gInstallDir.root), DriveOfRoot(gDiscDir.root)};
  int found = -1;
  for (int drive : candidates)
    if (LabelMatches(drive, spec->label)) {
      found = drive;
      break;
    }
  // The scan runs from C: (2) to Z: (25). A: and B: are considered only when one of the three
  // roots above names them.
  for (int drive = 2; found < 0 && drive < 26; ++drive)
    if (LabelMatches(drive, spec->label)) found = drive;
  if (found < 0) {
    // An emptied root keeps a stale letter from being used; the label and path stay, so a later
    // call can still find the volume.
    spec->root[0] = 0;
    return false;
  }
  spec->root[0] = char('A' + found);
  spec->root[1] = ':';
  spec->root[2] = '\\';
  spec->root[3] = 0;
  return true;
}

ErrorCode FileSpec::SetProgramFolder(FileSpec* spec) {
  // The program's folder is the installation folder, the root of its drive.
  if (os::drivefolder(os::INSTALL_DRIVE).empty()) return ERR_FILE_NOT_FOUND;
  // Works the other way round from ResolveVolume: the drive is fixed and the label is read from
  // it, for later lookups to go by.
  spec->root[0] = char('A' + os::INSTALL_DRIVE);
  spec->root[1] = ':';
  // No backslash yet: FolderPath adds it when needed, and the first successful ResolveVolume
  // rewrites the root with one.
  spec->root[2] = 0;
  CopyText(spec->path, sizeof spec->path, "\\");
  std::string label;
  if (!os::volumelabel(os::INSTALL_DRIVE, label)) {
    spec->label[0] = 0;
    return ERR_VOLUME_NOT_FOUND;
  }
  CopyText(spec->label, sizeof spec->label, label.c_str());
  return ERR_NONE;
}

// The caller's buffer must hold kLabelSize bytes.
ErrorCode FileSpec::GetVolumeLabel(const FileSpec* spec, char* label) {
  CopyText(label, kLabelSize, spec->label);
  return ERR_NONE;
}

ErrorCode FileSpec::SetVolumeLabel(FileSpec* spec, const char* label) {
  CopyText(spec->label, sizeof spec->label, label);
  return ERR_NONE;
}

// The stored path starts with a backslash either way: a leading "|" turns into it, otherwise one
// is put in front. "DATA|COURSES" gives "\DATA\COURSES".
ErrorCode FileSpec::SetPath(FileSpec* spec, const char* name) {
  if (name[0] == '|') {
    CopyText(spec->path, sizeof spec->path, name);
  } else {
    spec->path[0] = '\\';
    // The copy starts one character in, so it has one byte less to fill.
    CopyText(spec->path + 1, sizeof spec->path - 1, name);
  }
  BarsToBackslashes(spec->path);
  return ERR_NONE;
}

ErrorCode FileSpec::AppendPath(FileSpec* spec, const char* name) {
  size_t len = std::strlen(spec->path);
  bool endsInSep = len > 0 && spec->path[len - 1] == '\\';
  bool nameFromRoot = name[0] == '|';
  // Both sides bring a separator here, so one is dropped: "\DATA\" and "|UI" give "\DATA\UI".
  if (endsInSep && nameFromRoot) spec->path[--len] = 0;
  // Joined outside the record, so that only CopyText decides where an overlong path is cut.
  std::string joined = spec->path;
  if (!endsInSep && !nameFromRoot) joined += '\\';
  joined += name;
  CopyText(spec->path, sizeof spec->path, joined.c_str());
  BarsToBackslashes(spec->path);
  return ERR_NONE;
}

bool FileSpec::FolderExists(FileSpec* spec) {
  if (!ResolveVolume(spec)) return false;
  return os::folderexists(FolderPath(spec));
}

ErrorCode FileSpec::CreateFolder(FileSpec* spec, const char* name) {
  // The FileSpec keeps the longer path even when the folder cannot be made, so repeating the call
  // on it would append the name a second time.
  AppendPath(spec, name);
  return MakeFolder(spec);
}

ErrorCode FileSpec::MakeFolder(FileSpec* spec) {
  if (!ResolveVolume(spec)) return ERR_VOLUME_NOT_FOUND;
  std::string folder = FolderPath(spec);
  // An existing folder counts as success, but a plain file of that name does not and falls through
  // to the error.
  if (os::createfolder(folder) || os::folderexists(folder)) return ERR_NONE;
  return LastError();
}

ErrorCode FileSpec::GetNthFolder(FileSpec* spec, char* name, int16_t index, size_t size) {
  return NthEntry(spec, name, index, size, true);
}

ErrorCode FileSpec::GetNthFile(FileSpec* spec, char* name, int16_t index, size_t size) {
  return NthEntry(spec, name, index, size, false);
}

ErrorCode FileSpec::GetNthFileMatching(FileSpec* spec, char* name, int16_t index, bool (*match)(const char*),
                                       size_t size) {
  return NthEntry(spec, name, index, size, false, match);
}

ErrorCode FileSpec::ListFilesMatching(FileSpec* spec, bool (*match)(const char*), std::vector<std::string>* names) {
  // Cleared before the first check, so that an error return leaves no names from an earlier
  // listing.
  names->clear();
  if (!ResolveVolume(spec)) return ERR_VOLUME_NOT_FOUND;
  std::vector<os::DirEntry> entries;
  if (!os::listfolder(FolderPath(spec), entries)) return ERR_FILE_NOT_FOUND;
  // The match sees the name before it is moved out; entries is local and is not read again.
  for (os::DirEntry& e : entries)
    if (!e.folder && (!match || match(e.name.c_str()))) names->push_back(std::move(e.name));
  return ERR_NONE;
}

int FileSpec::RemoveTemporaryFiles(FileSpec* spec) {
  if (!ResolveVolume(spec)) return 0;
  return os::removetempfiles(FolderPath(spec));
}

// Does not call ResolveVolume: it uses the root as it stands, which may be empty after a failed
// lookup.
std::string FileSpec::HostPath(const FileSpec* spec, const char* name) {
  if (!spec) return {};
  return os::hostpath(name ? FilePath(spec, name) : FolderPath(spec));
}

bool FileSpec::FileExists(FileSpec* spec, const char* name) {
  if (!ResolveVolume(spec)) return false;
  return os::fileexists(FilePath(spec, name));
}

bool FileSpec::NameTaken(FileSpec* spec, const char* name) {
  if (!ResolveVolume(spec)) return false;
  return os::nameexists(FilePath(spec, name));
}

// Only a strictly later time counts, so equal times give false. A missing first file gives false
// and a missing second one true, but a missing volume on either side gives false.
bool FileSpec::IsNewer(FileSpec* spec, const char* name, FileSpec* other, const char* otherName) {
  if (!ResolveVolume(spec) || !ResolveVolume(other)) return false;
  int64_t a = 0, b = 0;
  if (!os::filetime(FilePath(spec, name), a)) return false;
  if (!os::filetime(FilePath(other, otherName), b)) return true;
  return a > b;
}

ErrorCode FileSpec::DeleteFile(FileSpec* spec, const char* name) {
  // With no volume there is nothing to delete, which counts as success here, unlike in
  // DeleteFolder.
  if (!ResolveVolume(spec)) return ERR_NONE;
  if (os::deletefile(FilePath(spec, name))) return ERR_NONE;
  return LastError();
}

ErrorCode FileSpec::DeleteFolder(FileSpec* spec) {
  if (!ResolveVolume(spec)) return ERR_VOLUME_NOT_FOUND;
  if (os::deletefolder(FolderPath(spec))) return ERR_NONE;
  return LastError();
}

ErrorCode FileSpec::RenameFolder(FileSpec* from, FileSpec* to) {
  if (!ResolveVolume(from) || !ResolveVolume(to)) return ERR_VOLUME_NOT_FOUND;
  if (os::renamefile(FolderPath(from), FolderPath(to))) return ERR_NONE;
  const ErrorCode code = LastError();
  // A failed rename must not come back as ERR_NONE just because no error was recorded.
  return code == ERR_NONE ? ERR_UNKNOWN : code;
}

// "|" is refused along with the real separators because SetPath and AppendPath turn it into one.
// Dots are refused only as the whole name, so "...x" passes.
bool FileSpec::IsPlainName(const char* name) {
  if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  for (const char* p = name; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == '|' || *p == ':') return false;
  return true;
}

ErrorCode FileSpec::CreateFile(FileSpec* spec, const char* name, const char*, const char*, int16_t,
                               FileHandle* handle) {
  *handle = kNoFile;
  if (!ResolveVolume(spec)) return ERR_VOLUME_NOT_FOUND;
  int fd = os::createnewfile(FilePath(spec, name));
  if (fd < 0) {
    ErrorCode code = LastError();
    return code == ERR_NONE ? ERR_DISK_FULL : code;
  }
  *handle = fd;
  return ERR_NONE;
}

ErrorCode FileSpec::OpenFile(FileSpec* spec, const char* name, int16_t mode, FileHandle* handle) {
  *handle = kNoFile;
  if (!ResolveVolume(spec)) return ERR_VOLUME_NOT_FOUND;
  uint32_t access = mode == 2 ? os::OPEN_WRITE : mode == 3 ? os::OPEN_READWRITE : os::OPEN_READ;
  int fd = os::openfile(FilePath(spec, name), access);
  if (fd < 0) {
    ErrorCode code = LastError();
    return code == ERR_NONE ? ERR_UNKNOWN : code;
  }
  *handle = fd;
  return ERR_NONE;
}

ErrorCode FindGameDisc(char* label) {
  for (int drive = 0; drive < 25; ++drive) {
    // The drive kind is tested first, so that a hard disk with the same folder is not taken for
    // the disc.
    if (os::drivekind(drive) != os::DriveKind::cdrom) continue;
    std::string folder = std::string(1, char('a' + drive)) + ":\\QRFPRO\\";
    if (!os::folderexists(folder)) continue;
    std::string found;
    // A disc whose label cannot be read is passed over and the search goes on; label is written
    // only on success.
    if (os::volumelabel(drive, found)) {
      CopyText(label, kLabelSize, found.c_str());
      return ERR_NONE;
    }
  }
  return ERR_VOLUME_NOT_FOUND;
}

ErrorCode GetCurrentVolumeLabel(char* label) {
  label[0] = 0;
  const std::string cwd = os::currentdirectory();
  std::string found;
  if (cwd.empty() || !os::volumelabel(os::driveofpath(cwd), found)) return ERR_VOLUME_NOT_FOUND;
  CopyText(label, kLabelSize, found.c_str());
  return ERR_NONE;
}

ErrorCode CloseFile(FileHandle handle) { return os::closefile(handle) ? ERR_NONE : LastError(); }

ErrorCode GetFileLength(FileHandle handle, uint32_t* size) {
  // The os layer counts in 64 bits. A longer file is reported as 0xFFFFFFFF, where a plain cast
  // would turn exactly 4 GiB into 0.
  uint64_t n = 0;
  if (!os::filesize(handle, n)) {
    *size = 0;
    return LastError();
  }
  *size = n > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(n);
  return ERR_NONE;
}

uint32_t ReadFileBytes(FileHandle handle, void* buffer, uint32_t count) {
  return uint32_t(os::readfile(handle, buffer, count));
}

uint32_t WriteFileBytes(FileHandle handle, const void* buffer, uint32_t count) {
  return uint32_t(os::writefile(handle, buffer, count));
}

ErrorCode SetFilePosition(FileHandle handle, int16_t origin, int32_t offset) {
  if (origin < 0 || origin > 2) return ERR_SEEK;
  return os::seekfile(handle, offset, origin) ? ERR_NONE : ERR_SEEK;
}

// Takes full paths, not FileSpecs. a is looked up first, so two missing files give -1.
int CompareFileTimes(const char* a, const char* b) {
  int64_t ta = 0, tb = 0;
  if (!os::filetime(a, ta)) return -1;
  if (!os::filetime(b, tb)) return 1;
  return ta < tb ? -1 : ta > tb ? 1 : 0;
}

ErrorCode ReturnNoError() { return ERR_NONE; }

ErrorCode ReadFileHead(FileSpec* spec, const char* name, uint32_t limit, std::vector<uint8_t>* out) {
  out->clear();
  FileHandle file = kNoFile;
  const ErrorCode opened = FileSpec::OpenFile(spec, name, 1, &file);
  if (opened != ERR_NONE) return opened;
  uint64_t size = 0;
  // From here on a failure is kept in code instead of returned, so that the file is closed on each
  // way out.
  ErrorCode code = ERR_NONE;
  if (!os::filesize(file, size)) code = ERR_READ;
  if (code == ERR_NONE) {
    // The smaller of size and limit, compared in 64 bits before the cast: a 10000-byte file with
    // limit 512 asks for 512 bytes.
    out->resize(size_t(size < limit ? size : limit));
    const int64_t got = out->empty() ? 0 : os::readfilechecked(file, out->data(), out->size());
    if (got < 0) {
      out->clear();
      code = ERR_READ;
    } else {
      // A read that came up short shrinks the buffer to the bytes that arrived.
      out->resize(size_t(got));
    }
  }
  os::closefile(file);
  return code;
}

ErrorCode WriteFileAtomic(FileSpec* spec, const char* name, const void* data, uint32_t size) {
  if (!FileSpec::ResolveVolume(spec)) return ERR_VOLUME_NOT_FOUND;
  // Gives an empty write a real address, so data may be null when size is 0.
  static const uint8_t kNothing = 0;
  if (os::writefileatomic(FilePath(spec, name), size ? data : &kNothing, size)) return ERR_NONE;
  return LastError() == ERR_DISK_FULL ? ERR_DISK_FULL : ERR_WRITE;
}

ErrorCode GetFreeSpace(FileSpec* spec, uint64_t* bytes) {
  *bytes = 0;
  if (!FileSpec::ResolveVolume(spec)) return ERR_VOLUME_NOT_FOUND;
  if (os::freespace(FolderPath(spec), *bytes)) return ERR_NONE;
  const ErrorCode code = LastError();
  return code == ERR_NONE ? ERR_UNKNOWN : code;
}

void SampleDiskRate() {
  // No disk counters to read: the sample time moves on and the rate is 0.
  if (gTickNow - gRateTime > 1000) {
    gRateTime = gTickNow;
    gRate = 0;
  }
}

bool IsDiskBusy() { return gRate > 4; }

// The loop body runs before the test, so the sounds are updated at least once even when the disk
// is quiet. gTickNow has to be refreshed in each round because SampleDiskRate and the 5000-tick
// limit both read it.
void WaitDiskIdle(int ballDescending) {
  const uint32_t start = os::ticks();
  do {
    gTickNow = os::ticks();
    UpdateAllSoundObjects(1, ballDescending);
    os::yield();
    SampleDiskRate();
  } while (gRate > 4 && gTickNow - start < 5000);
}
