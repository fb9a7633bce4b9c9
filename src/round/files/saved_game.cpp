#include "round/files/saved_game.h"

#include "app/util/file_spec.h"
#include "lib/sys/byteorder.h"

int CheckSavedGameVersion(const uint8_t* bytes, uint32_t size) {
  if (!bytes || size < 4) return ERR_READ;
  return getle32(bytes) == kSavedGameVersion ? 0 : kSavedGameOtherVersion;
}

int LoadSavedGame(FileSpec* folder, const char* name, int withPrefs) {
  (void)withPrefs;
  FileHandle file = kNoFile;
  const ErrorCode opened = FileSpec::OpenFile(folder, name, 1, &file);
  if (opened != ERR_NONE || file == kNoFile) return opened != ERR_NONE ? opened : ERR_FILE_NOT_FOUND;
  uint8_t word[4] = {};
  // Never more than the word: a short file is a read error, not a version.
  const uint32_t got = ReadFileBytes(file, word, sizeof word);
  CloseFile(file);
  return CheckSavedGameVersion(word, got);
}
