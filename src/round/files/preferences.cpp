#include "round/files/preferences.h"

#include <cstring>
#include <vector>

#include "app/util/file_spec.h"
#include "app/util/log.h"
#include "lib/sys/byteorder.h"
#include "round/files/record_buffer.h"

namespace {

// A preferences file longer than this keeps only this much when rewritten;
// the game itself writes 26 bytes.
constexpr uint32_t kKeptBytes = 64 * 1024;

// The file is there but could not be read (no permission, a read error):
// what it holds is not known here, so this run never writes over it.
bool gPrefsUnreadable = false;

}  // namespace

void WritePrefsRecord(const PrefsRecord& prefs, RecordBuffer* out) {
  out->PutU32(prefs.options);
  for (uint16_t level : prefs.levels) out->PutU16(level);
  out->PutU8(prefs.setting);
  out->Write(prefs.zero, sizeof prefs.zero);
  out->PutU32(prefs.reserved[0]);
  out->PutU32(prefs.reserved[1]);
}

void ReadPrefsRecord(PrefsRecord* prefs, const uint8_t* bytes, uint32_t count) {
  RecordBuffer image;
  WritePrefsRecord(*prefs, &image);
  std::vector<uint8_t> merged = image.Bytes();
  if (count > kPrefsRecordBytes) count = kPrefsRecordBytes;
  if (count) std::memcpy(merged.data(), bytes, count);
  RecordBuffer in(std::move(merged));
  prefs->options = in.U32();
  for (uint16_t& level : prefs->levels) level = in.U16();
  prefs->setting = in.U8();
  in.Read(prefs->zero, sizeof prefs->zero);
  prefs->reserved[0] = in.U32();
  prefs->reserved[1] = in.U32();
}

ErrorCode OpenPreferencesFile() {
  if (FileSpec::FileExists(&gInstallDir, kPrefsFile)) return ERR_NONE;
  return WriteFileAtomic(&gInstallDir, kPrefsFile, nullptr, 0);
}

void LoadPreferences() {
  gPrefsUnreadable = false;
  const ErrorCode opened = OpenPreferencesFile();
  SetDefaultPreferences();
  if (opened != ERR_NONE) return;
  std::vector<uint8_t> file;
  const ErrorCode read = ReadFileHead(&gInstallDir, kPrefsFile, kPrefsFileBytes, &file);
  if (read != ERR_NONE) {
    // Only a file that has gone since is a missing one.
    if (read != ERR_FILE_NOT_FOUND) {
      gPrefsUnreadable = true;
      LogError("qrfpro.dat could not be read; the preferences are the defaults and are not saved");
    }
    return;
  }
  if (file.size() < 2 || getle16(file.data()) != PREFS_FILE_VERSION) return;
  ReadPrefsRecord(&gPrefs, file.data() + 2, uint32_t(file.size() - 2));
}

ErrorCode SavePreferences() {
  if (gPrefsUnreadable) return ERR_NONE;
  std::vector<uint8_t> old;
  // What the file holds beyond the record is kept; a missing or unreadable
  // file has nothing to keep.
  ReadFileHead(&gInstallDir, kPrefsFile, kKeptBytes, &old);
  RecordBuffer file(std::move(old));
  file.Seek(0);
  file.PutU16(PREFS_FILE_VERSION);
  WritePrefsRecord(gPrefs, &file);
  const ErrorCode code = WriteFileAtomic(&gInstallDir, kPrefsFile, file.Bytes().data(), uint32_t(file.Size()));
  if (code != ERR_NONE) ErrorBox(code, 0);
  return code;
}
