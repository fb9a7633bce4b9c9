// Golfer files and the network player file. Every golfer a person made
// lives in "^" + name + ".amt" (lower case) in the Players folder: 164 bytes
// of its identity, settings and lifetime statistics. "NetPlayr.dat" in the
// installation folder holds the local player's record after a network game,
// which the network form of the golfer menu reads back. Files are rewritten through a temporary file, so a
// failed write leaves the old one whole.
#pragma once
#include <cstdint>
#include <string>

#include "app/util/error_box.h"

struct Golfer;
struct Vec3;
class Player;
class RecordBuffer;

constexpr uint32_t GOLFER_FILE_VERSION = 0x17;
constexpr uint32_t kGolferFileBytes = 164;
constexpr uint32_t kPlayerRecordBytes = 930;
constexpr uint32_t kGolferStreamBytes = 924;
// A player in the game stream: the golfer stream form and the network id.
constexpr uint32_t kPlayerStreamBytes = kGolferStreamBytes + 4;
// Where the settings tail begins in a player record, and its length.
constexpr uint32_t kRecordSettingsOffset = 906;
constexpr uint32_t kRecordSettingsBytes = 24;
constexpr uint16_t NET_PLAYER_FILE_VERSION = 4;
constexpr const char* kNetPlayerFile = "NetPlayr.dat";
// LoadGolferFile's answer for a file of another version or size.
constexpr ErrorCode kGolferFileRefused = 1;

// The golfer file's name for a golfer's name: "^" + name + ".amt" in lower
// case. Folder separators, drive colons and ".." are left out of the name,
// so that a name from a peer or a file can only ever name a file in the
// Players folder.
// Bytes 0x80 to 0xFF (Latin-1) are lower-cased as Latin-1 letters and
// written in their UTF-8 form.
std::string GolferFileName(const char* name);
// Whether two golfer names name one golfer file: the same name in other
// letter case (accented letters too) or with what the file name leaves out.
bool SameGolferFile(const char* a, const char* b);
// The golfer name a file stem (the name without "^" and ".amt", lower case)
// stands for: UTF-8 read back to Latin-1 bytes. ok false for a stem that
// holds a character outside Latin-1 or a broken sequence.
std::string GolferNameOfFileStem(const std::string& stem, bool* ok);

// Calls back once for every golfer file of the Players folder that loads,
// with the name stored in it (also while a resumed saved game is the game);
// files whose names differ in letter case alone are one file. A file whose
// name is no UTF-8 is one an earlier build named by the Latin-1 bytes of
// the golfer's name: it is read (and deleted) as the golfer's, and the
// golfer's next save moves it to today's name.
using GolferFileCallback = void (*)(const char* name, void* context);
void EnumerateGolferFiles(GolferFileCallback callback, void* context);
// A golfer file's name: one that ends in ".amt" (any case), after at least
// the one character the listing drops.
bool IsGolferFileName(const char* name);

// Writes the golfer's file. create 0 updates only a file that exists (a
// missing one is no error and nothing is written); create 1 makes it. A
// computer professional, and in a network game any other machine's player,
// is never written (0). While a resumed saved game is the game only the
// version, name and statistics are updated. 0 or the file's code (a failed
// write is ERR_WRITE or ERR_DISK_FULL, and the old file stays).
ErrorCode SaveGolferFile(Golfer* golfer, int create);
// Reads the golfer file of that name into the golfer: the file's code
// (ERR_FILE_NOT_FOUND for none), kGolferFileRefused for another version or
// size, for one that holds another golfer's name, for one whose golfer id,
// club, level, tee set or shaft lies outside its table and for one whose
// camera placement is no number or far off (the golfer unchanged). A resumed saved game keeps the golfer's name,
// settings and flags and takes only the statistics.
ErrorCode LoadGolferFile(Golfer* golfer, const char* name);
// LoadGolferFile for a golfer of the game's roster: its place in the round
// (active, out, left) stays as the round has it, whatever the file's flags
// word says, so that a file cannot take a golfer out of the game it plays.
ErrorCode ReloadGolferFile(Golfer* golfer, const char* name);
// Deletes the golfer's file, and any copy of it under the same name in
// other letter case; the code is the first delete's.
ErrorCode DeleteGolferFile(const char* name);

// A golfer's camera placement as the files may hold it: unset
// (kPlacementNotSet), or a number within 100 yards.
bool CameraPlacementInRange(float v);
// A spot of the hole (a lie, a ball) as the files may hold it: a number on
// every axis, not miles off.
bool SpotInRange(const Vec3& v);
// The shafts a golfer may choose: stiff, regular, flex.
constexpr uint8_t kShaftKinds = 3;
// A golfer record from another machine is used only with its indices in
// range: club up to the putter, level up to custom, a tee set of the
// course's four, a shaft of three, a golfer id of the profile table and
// each swing kind up to "none"; and with its numbers: a camera placement
// the golfer file would take and a lie point that is a number and not
// miles off.
bool GolferRecordInRange(const Golfer& golfer);
// The same for a record of a saved game, whose golfer ids may be those of
// another course's profiles (any of the largest table); an active person's
// name also must be a name: not blank, no control characters.
bool StoredGolferInRange(const Golfer& golfer);

// Writes "NetPlayr.dat" from the player, without its statistics and score
// card (both blocks are let go first), active and not out. Failures are
// silent.
void SaveNetPlayers(Player* player);
// Reads "NetPlayr.dat" into the player: ERR_FILE_NOT_FOUND for none, and
// kGolferFileRefused, the player unchanged, for a file of another version
// or size. A name that is blank, holds control characters or names the
// operator (NamesTheOperator), or a record out of range
// (GolferRecordInRange), refuses the file; accented letters, "@" and the
// like are names the net golfer's editor takes.
constexpr uint32_t kNetPlayerFileBytes = 2 + kPlayerRecordBytes;
ErrorCode LoadNetPlayers(Player* player);
