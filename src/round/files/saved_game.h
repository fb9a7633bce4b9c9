// Saved games: "game%04d.dat" (1 to 9999) in the folder "Games" of the
// installation, and "LastGame.dat", the set-up of the last game, in the
// same format: the game's options, header, the four player records, the
// order of play, the course's score card, description and time, the mode's
// own fields, then a copy of the preferences. The game stream is the same
// game without file header, description or preferences, sent by a network
// host before a round. Files are written whole to a temporary name and
// renamed over the old one; readers check every length, offset and number
// before they use it.
#pragma once
#include <cstdint>

#include "app/util/error_box.h"

struct FileSpec;
class Game;
class RecordBuffer;

// The version word of the saved games this program reads and writes.
constexpr uint32_t kSavedGameVersion = 24;
// LoadSavedGame's answers: a file that cannot be read or holds no game
// this program makes, and a file of another version.
constexpr int kSavedGameUnreadable = 1;
constexpr int kSavedGameOtherVersion = 5;

// The set-up of the last game, in the installation folder.
constexpr const char* kLastGameFile = "LastGame.dat";

// The file's parts: options and header up to the first player record, the
// base body up to the mode's fields, and the largest file (a shoot-out).
constexpr uint32_t kSavedGameHeadBytes = 836;
constexpr uint32_t kSavedGameBaseBytes = 5788;
constexpr uint32_t kSavedGameMaxBytes = 9554;
// The stream of every mode but the tournament.
constexpr uint32_t kGameStreamBytes = 5730;
// Where the stream holds the machine's own player index (after six words).
constexpr uint32_t kGameStreamLocalPlayerOffset = 24;
constexpr uint32_t kCourseScorecardBytes = 1180;
constexpr const char* kSavedGameFolder = "Games";
constexpr const char* kSavedGameName = "game%04d.dat";

// The version word of a saved game's first bytes (u32 little-endian):
// 0 when it is the current one, else kSavedGameOtherVersion (also for fewer
// than four bytes).
int CheckSavedGameVersion(const uint8_t* bytes, uint32_t size);

// A name the "Games" folder keeps games under: "game%04d.dat" (any case),
// numbered 1 to 9999. Its listings see no other file.
bool IsSavedGameFileName(const char* name);

// The installation's "Games" folder, made when missing. 0 or the code.
ErrorCode OpenSavedGameFolder(FileSpec* folder);
// 1 when the drive of "Games" has more than `size` bytes free (or cannot
// say), else 0.
int HasSavedGameSpace(uint64_t size);
// Writes gGame to the file: nothing (0) for a network game, a replay or an
// Internet tournament, nor for the last game's set-up while its file could
// not be read when last loaded (see LoadSavedGame); ERR_DISK_FULL without
// the space, the old file kept; the write's code otherwise. The game's
// description becomes the file's name, except for the last game's set-up.
ErrorCode SaveGame(FileSpec* folder, const char* name);
// Reads a saved game and makes it gGame, a single game: 0;
// kSavedGameUnreadable for a missing, cut or damaged file (the game that was
// there stays); kSavedGameOtherVersion for another version. The preferences
// saved with it are not read. A last game's file that is there but cannot
// be read (no permission, a read error) is noted once and kept from being
// written over until it is read.
int LoadSavedGame(FileSpec* folder, const char* name);
// The same over a whole file's bytes already read.
int LoadSavedGameBytes(RecordBuffer* file);
// Saves the game in "Games" under the next free number (1 and 7 there give
// 8), or with reuse under the name it was last saved to; count is the number
// of saved games afterwards. ERR_DISK_FULL (no box) when every number is
// taken; other failures are shown in the error box and returned.
ErrorCode SaveGameToNewFile(Game* game, int32_t* count, int reuse);
