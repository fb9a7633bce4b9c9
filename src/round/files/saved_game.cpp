#include "round/files/saved_game.h"

#include "os/time.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "app/util/file_spec.h"
#include "app/util/log.h"
#include "app/util/memory.h"
#include "course/load/course_list.h"
#include "course/load/scorecard.h"
#include "lib/sys/byteorder.h"
#include "round/files/golfer_file.h"
#include "round/files/preferences.h"
#include "round/files/record_buffer.h"
#include "round/game/game.h"
#include "round/game/match_modes.h"
#include "round/player/golfer.h"
#include "round/player/player.h"
#include "round/player/roster.h"

namespace {

constexpr uint32_t kScorecardWords = kCourseScorecardBytes / 4;
constexpr int kMaxRounds = 5;  // of a score card
constexpr int kCourseHoleCount = 18;
constexpr int kPinPlacements = 3;

void WriteScorecard(RecordBuffer* out) {
  auto* p = HeldScoreCard() && GetHandleSize(gScorecardData) >= kCourseScorecardBytes
                ? static_cast<const uint32_t*>(LockHandle(gScorecardData))
                : nullptr;
  if (!p) {
    out->Zeros(kCourseScorecardBytes);
    return;
  }
  for (uint32_t i = 0; i < kScorecardWords; ++i) out->PutU32(p[i]);
  UnlockHandle(gScorecardData);
}

int ReadScorecard(RecordBuffer* in) {
  static_assert(sizeof(ScoreCardData) == kCourseScorecardBytes);
  if (!MakeScoreCard()) return ERR_MEMORY_FULL;
  auto* p = GetHandleSize(gScorecardData) >= kCourseScorecardBytes ? static_cast<uint32_t*>(LockHandle(gScorecardData))
                                                                     : nullptr;
  if (!p) return ERR_INVALID_HANDLE;
  for (uint32_t i = 0; i < kScorecardWords; ++i) p[i] = in->U32();
  UnlockHandle(gScorecardData);
  return ERR_NONE;
}

void WriteHeaderFields(const GameHeader& h, RecordBuffer* out) {
  for (uint16_t v : {h.rounds, h.firstHole, h.holeCount, h.pinPlacement, h.currentRound, h.currentHole, h.currentPlayer})
    out->PutU16(v);
  out->PutText(h.courseEntry.folder, kCourseFieldSize);
  out->PutText(h.courseEntry.label, kCourseFieldSize);
  out->PutText(h.courseEntry.name, kCourseFieldSize);
}

void ReadHeaderFields(GameHeader* h, RecordBuffer* in) {
  for (uint16_t* v : {&h->rounds, &h->firstHole, &h->holeCount, &h->pinPlacement, &h->currentRound, &h->currentHole,
                      &h->currentPlayer})
    *v = in->U16();
  in->Text(h->courseEntry.folder, kCourseFieldSize);
  in->Text(h->courseEntry.label, kCourseFieldSize);
  in->Text(h->courseEntry.name, kCourseFieldSize);
}

// The numbers of a header read from outside, before anything uses them. A
// tournament's play-off is scored as one round more than the event's.
bool ValidHeader(const GameHeader& h, bool playoffRound = false) {
  const uint32_t rounds = h.rounds + (playoffRound ? 1u : 0u);
  return h.rounds >= 1 && h.rounds <= kMaxRounds && h.currentRound < rounds && h.currentRound < kMaxRounds && h.holeCount >= 1 &&
         h.holeCount <= kCourseHoleCount && h.firstHole < kCourseHoleCount && h.currentHole < kCourseHoleCount &&
         h.pinPlacement < kPinPlacements && h.currentPlayer < kRosterSlots;
}

bool SameName(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

// The number of a name made by kSavedGameName, else 0. The letters may come
// in any case (a game copied in from a disk that writes capitals), as the
// file is found without regard to case.
int SavedGameNumber(const char* name) {
  if (std::strlen(name) != 12) return 0;
  const std::string s(name);
  if (!SameName(s.substr(0, 4).c_str(), "game") || !SameName(s.substr(8).c_str(), ".dat")) return 0;
  int n = 0;
  for (size_t i = 4; i < 8; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return 0;
    n = n * 10 + (s[i] - '0');
  }
  return n >= 1 && n <= 9999 ? n : 0;
}

// The last game's file was there at its last reading but could not be read
// (no permission, a read error): the player's set-up in it is not known
// here, so it is not written over until a reading succeeds.
bool gLastGameUnread = false;

}  // namespace

bool IsSavedGameFileName(const char* name) { return name && SavedGameNumber(name) != 0; }

int CheckSavedGameVersion(const uint8_t* bytes, uint32_t size) {
  if (!bytes || size < 4) return kSavedGameOtherVersion;
  return getle32(bytes) == kSavedGameVersion ? 0 : kSavedGameOtherVersion;
}

int GameHeader::WriteToFile(RecordBuffer* file) const {
  WriteHeaderFields(*this, file);
  return ERR_NONE;
}

int GameHeader::ReadFromFile(RecordBuffer* file) {
  ReadHeaderFields(this, file);
  const int32_t found = FindCourse(courseEntry.folder);
  if (found >= 0 && !SetCurrentCourseIndex(this, found)) return 1;
  return ERR_NONE;
}

int GameHeader::WriteToStream(RecordBuffer* stream) const {
  WriteHeaderFields(*this, stream);
  return ERR_NONE;
}

int GameHeader::ReadFromStream(RecordBuffer* stream) {
  ReadHeaderFields(this, stream);
  const int32_t found = FindCourse(courseEntry.folder);
  if (found >= 0 && found <= 0xFFFF) courseIndex = uint16_t(found);
  return ERR_NONE;
}

int Game::SaveToFile(RecordBuffer* file) {
  if (!file) return HasSavedGameSpace(GetSaveSize()) ? ERR_NONE : ERR_DISK_FULL;
  if (!roster) return ERR_INVALID_HANDLE;
  file->PutU32(version);
  file->Zeros(16);  // the record offsets, filled in by the roster
  file->PutU16(gameType);
  for (int32_t v : {extraHolePending, playoff, mulligansAllowed, tapInsAllowed, spareOption}) file->PutI32(v);
  header.WriteToFile(file);
  roster->SaveToFile(file);
  WriteScorecard(file);
  file->PutText(description, sizeof description);
  file->PutU32(savedTime);
  return ERR_NONE;
}

int Game::LoadFromFile(RecordBuffer* file) {
  if (!roster || file->Remaining() < kSavedGameBaseBytes - 22) return ERR_READ;
  for (int32_t* v : {&extraHolePending, &playoff, &mulligansAllowed, &tapInsAllowed, &spareOption}) *v = file->I32();
  GameHeader read = header;
  const int code = read.ReadFromFile(file);
  if (code != ERR_NONE) return code;
  if (!ValidHeader(read, gameType == GAME_TYPE_TOURNAMENT && playoff)) return ERR_READ;
  header = read;
  int err = roster->LoadFromFile(file);
  if (err == ERR_NONE) err = ReadScorecard(file);
  if (err != ERR_NONE) return err;
  // A game is saved with its golfers: one without any would resume a hole
  // that nobody plays.
  bool anybody = false;
  for (int32_t i = 0; i < kRosterSlots; ++i)
    if (const Player* p = roster->GetPlayer(i); p && (p->flags & GOLFER_ACTIVE)) anybody = true;
  if (!anybody) return ERR_READ;
  file->Text(description, sizeof description);
  savedTime = file->U32();
  return file->Short() ? ERR_READ : ERR_NONE;
}

int Game::SaveToStream(RecordBuffer* stream) {
  if (!roster) return ERR_INVALID_HANDLE;
  for (int32_t v : {extraHolePending, playoff, mulligansAllowed, tapInsAllowed, spareOption, networkGame})
    stream->PutI32(v);
  stream->PutU32(localPlayer);
  header.WriteToStream(stream);
  roster->SaveToStream(stream);
  WriteScorecard(stream);
  return ERR_NONE;
}

int Game::LoadFromStream(RecordBuffer* stream) {
  if (!roster || stream->Remaining() < kGameStreamBytes) return ERR_READ;
  int32_t words[6];
  for (int32_t& w : words) w = stream->I32();
  const uint32_t local = stream->U32();
  GameHeader read = header;
  read.ReadFromStream(stream);
  if (local >= uint32_t(kRosterSlots) || !ValidHeader(read)) return ERR_READ;
  extraHolePending = words[0];
  playoff = words[1];
  mulligansAllowed = words[2];
  tapInsAllowed = words[3];
  spareOption = words[4];
  networkGame = words[5];
  localPlayer = uint16_t(local);
  header = read;
  int err = roster->LoadFromStream(stream);
  if (err == ERR_NONE) err = ReadScorecard(stream);
  return err;
}

ErrorCode OpenSavedGameFolder(FileSpec* folder) {
  const ErrorCode code = FileSpec::SetProgramFolder(folder);
  if (code != ERR_NONE) return code;
  return FileSpec::CreateFolder(folder, kSavedGameFolder);
}

int HasSavedGameSpace(uint64_t size) {
  FileSpec folder{};
  if (OpenSavedGameFolder(&folder) != ERR_NONE) folder = gInstallDir;
  uint64_t free = 0;
  if (GetFreeSpace(&folder, &free) != ERR_NONE) return 1;
  return free > size ? 1 : 0;
}

ErrorCode SaveGame(FileSpec* folder, const char* name) {
  Game* game = gGame;
  if (!game) return ERR_UNKNOWN;
  if (game->IsNetworkGame() || game->gameType > GAME_TYPE_SHOOTOUT) return ERR_NONE;
  if (gLastGameUnread && SameName(name, kLastGameFile)) return ERR_NONE;
  if (game->SaveToFile(nullptr) == ERR_DISK_FULL) return ERR_DISK_FULL;
  char oldDescription[sizeof game->description];
  std::memcpy(oldDescription, game->description, sizeof oldDescription);
  const uint32_t oldTime = game->savedTime;
  game->savedTime = uint32_t(os::calendarseconds());
  // The last game's set-up is no saved game of the player's: its name
  // would make the next in-round save offer to update it in "Games".
  if (!SameName(name, kLastGameFile)) {
    std::strncpy(game->description, name, sizeof game->description - 1);
    game->description[sizeof game->description - 1] = 0;
  }
  RecordBuffer file;
  ErrorCode code = ErrorCode(game->SaveToFile(&file));
  if (code == ERR_NONE) {
    file.Seek(file.Size());
    WritePrefsRecord(gPrefs, &file);
    if (!HasSavedGameSpace(file.Size())) code = ERR_DISK_FULL;
  }
  if (code == ERR_NONE) code = WriteFileAtomic(folder, name, file.Bytes().data(), uint32_t(file.Size()));
  if (code != ERR_NONE) {
    std::memcpy(game->description, oldDescription, sizeof oldDescription);
    game->savedTime = oldTime;
  }
  return code;
}

int LoadSavedGame(FileSpec* folder, const char* name) {
  std::vector<uint8_t> bytes;
  const ErrorCode read = ReadFileHead(folder, name, kSavedGameMaxBytes + 1, &bytes);
  if (SameName(name, kLastGameFile)) {
    // Only an absent file is a missing one.
    gLastGameUnread = read != ERR_NONE && read != ERR_FILE_NOT_FOUND;
    if (gLastGameUnread)
      NoteOnce("unread last game", "LastGame.dat could not be read; the last game's set-up is not saved in this run");
  }
  if (read != ERR_NONE) return kSavedGameUnreadable;
  // The name may lie in the game the load replaces (its description, say):
  // it is kept before that game goes.
  const std::string fileName(name);
  RecordBuffer file(std::move(bytes));
  const int code = LoadSavedGameBytes(&file);
  // The file keeps the name it was saved under; copied in under another
  // number (or renamed), it would have "Update" write over the game of
  // that number. Its own name is the one to update.
  if (code == 0 && gGame && IsSavedGameFileName(fileName.c_str())) {
    std::snprintf(gGame->description, sizeof gGame->description, "%s", fileName.c_str());
  }
  return code;
}

int LoadSavedGameBytes(RecordBuffer* whole) {
  RecordBuffer& file = *whole;
  file.Seek(0);
  if (CheckSavedGameVersion(file.Bytes().data(), uint32_t(file.Size())) != 0) return kSavedGameOtherVersion;
  const size_t size = file.Size();
  if (size > kSavedGameMaxBytes || size < kSavedGameBaseBytes + kPrefsRecordBytes) return kSavedGameUnreadable;
  file.Skip(4);
  // Every record the offset table names lies wholly before the preferences.
  for (int i = 0; i < kRosterSlots; ++i) {
    const uint32_t at = file.U32();
    if (at < kSavedGameHeadBytes || at > size - kPrefsRecordBytes - kPlayerRecordBytes) return kSavedGameUnreadable;
  }
  const uint16_t type = file.U16();
  if (type > GAME_TYPE_SHOOTOUT) return kSavedGameUnreadable;
  // The new game is read as gGame (the course look-up reaches it there);
  // the game that was there comes back when the file fails.
  Game* previous = gGame;
  gGame = nullptr;
  if (!CreateGame(type) || !gGame) {
    gGame = previous;
    return kSavedGameUnreadable;
  }
  Game* loaded = gGame;
  const int code = loaded->LoadFromFile(&file);
  if (code != ERR_NONE || file.Short() || file.Remaining() != kPrefsRecordBytes) {
    delete loaded;
    gGame = previous;
    return kSavedGameUnreadable;
  }
  delete previous;
  loaded->SetNetworkGame(0);
  return 0;
}

ErrorCode SaveGameToNewFile(Game* game, int32_t* count, int reuse) {
  FileSpec folder{};
  ErrorCode code = OpenSavedGameFolder(&folder);
  if (code != ERR_NONE) {
    ErrorBox(code, 0);
    return code;
  }
  // The files in listing order, to the last one, from one reading of the
  // folder: taking the n-th file for each n read it whole again for every
  // file, and a save into a folder of thousands of games stood for seconds.
  // As by the n-th file's 16-bit number, no more than 32767 are counted.
  std::vector<std::string> listed;
  FileSpec::ListFilesMatching(&folder, nullptr, &listed);
  if (listed.size() > 0x7FFF) listed.resize(0x7FFF);
  char last[kPathSize] = {};
  if (!listed.empty()) std::snprintf(last, sizeof last, "%s", listed.back().c_str());
  int32_t files = int32_t(listed.size());
  char name[32] = {};
  // Only a name of our own numbering is reused: the description came from
  // a file, and must not name a file outside "Games" or of another kind.
  if (reuse && game && SavedGameNumber(game->description)) {
    std::snprintf(name, sizeof name, "%s", game->description);
    // A file removed outside since the last save is a new one again: the
    // count the message gives must hold it.
    if (!FileSpec::FileExists(&folder, name)) ++files;
  } else {
    int number = 1;
    if (files > 0) {
      int n = 0;
      if (std::strlen(last) > 4 && std::sscanf(last + 4, "%04d", &n) == 1 && n >= 0) {
        number = n + 1;
      } else {
        number = 1;
        for (;; ++number) {
          if (number > 9999) return ERR_DISK_FULL;
          std::snprintf(name, sizeof name, kSavedGameName, number);
          if (!FileSpec::NameTaken(&folder, name)) break;
        }
      }
    }
    for (;; ++number) {
      if (number > 9999) return ERR_DISK_FULL;
      std::snprintf(name, sizeof name, kSavedGameName, number);
      // A folder or a dead link at a number blocks it as a file does.
      if (!FileSpec::NameTaken(&folder, name)) break;
    }
    ++files;
  }
  if (count) *count = files;
  Game* current = gGame;
  if (game) gGame = game;
  code = SaveGame(&folder, name);
  gGame = current;
  if (code != ERR_NONE) ErrorBox(code, 0);
  return code;
}

// Practice: the hole mask follows the base body.
int PracticeGame::SaveToFile(RecordBuffer* file) {
  const int code = Game::SaveToFile(file);
  if (!file || code != ERR_NONE) return code;
  file->PutU32(holeMask);
  return ERR_NONE;
}

int PracticeGame::LoadFromFile(RecordBuffer* file) {
  const int code = Game::LoadFromFile(file);
  if (code != ERR_NONE) return code;
  const uint32_t mask = file->U32();
  // Holes 1 to 18 only.
  if (file->Short() || (mask >> kCourseHoleCount) != 0) return ERR_READ;
  holeMask = mask;
  return ERR_NONE;
}

namespace {

void WriteCard(MemHandle card, RecordBuffer* out) {
  const auto* words = card && GetHandleSize(card) >= kScoreCardBytes ? static_cast<const uint32_t*>(LockHandle(card))
                                                                     : nullptr;
  if (!words) {
    out->Zeros(kScoreCardBytes);
    return;
  }
  for (uint32_t i = 0; i < kScoreCardBytes / 4; ++i) out->PutU32(words[i]);
  UnlockHandle(card);
}

}  // namespace

// Skins: stake, purse row, holes played, the halved flags, then each slot's
// kept regulation card behind a word that says whether one follows.
int SkinsGame::SaveToFile(RecordBuffer* file) {
  const int code = Game::SaveToFile(file);
  if (!file || code != ERR_NONE) return code;
  file->PutU16(skinsAtStake);
  file->PutU16(purseRow);
  file->PutU16(holesPlayed);
  for (uint32_t h : halved) file->PutU32(h);
  for (MemHandle card : savedCards) {
    file->PutU32(card ? 1 : 0);
    if (card) WriteCard(card, file);
  }
  return ERR_NONE;
}

int SkinsGame::LoadFromFile(RecordBuffer* file) {
  const int code = Game::LoadFromFile(file);
  if (code != ERR_NONE) return code;
  const uint16_t stake = file->U16(), row = file->U16(), played = file->U16();
  uint32_t flags[kCourseHoleCount];
  for (uint32_t& h : flags) h = file->U32();
  if (file->Short() || row >= kSkinsPurses) return ERR_READ;
  MemHandle cards[kRosterSlots] = {};
  auto drop = [&cards](int err) {
    for (MemHandle& c : cards)
      if (c) FreeHandle(c), c = 0;
    return err;
  };
  for (MemHandle& card : cards) {
    const uint32_t follows = file->U32();
    if (file->Short() || follows > 1) return drop(ERR_READ);
    if (!follows) continue;
    if (file->Remaining() < kScoreCardBytes) return drop(ERR_READ);
    card = AllocHandle(kScoreCardBytes, MEM_ZERO);
    auto* words = card ? static_cast<uint32_t*>(LockHandle(card)) : nullptr;
    if (!words) return drop(ERR_MEMORY_FULL);
    for (uint32_t i = 0; i < kScoreCardBytes / 4; ++i) words[i] = file->U32();
    UnlockHandle(card);
  }
  skinsAtStake = stake;
  purseRow = row;
  holesPlayed = played;
  std::copy(flags, flags + kCourseHoleCount, halved);
  for (int i = 0; i < kRosterSlots; ++i) {
    if (savedCards[i]) FreeHandle(savedCards[i]);
    savedCards[i] = cards[i];
  }
  return ERR_NONE;
}

int SkinsGame::SaveToStream(RecordBuffer* stream) {
  const int code = Game::SaveToStream(stream);
  if (!stream || code != ERR_NONE) return code;
  stream->PutU16(purseRow);
  return ERR_NONE;
}

// A stream that ends with the base, or names a row the table lacks, leaves
// this machine's own row.
int SkinsGame::LoadFromStream(RecordBuffer* stream) {
  const int code = Game::LoadFromStream(stream);
  if (code != ERR_NONE) return code;
  if (stream->Remaining() >= 2) {
    const uint16_t row = stream->U16();
    if (row < kSkinsPurses) purseRow = row;
  }
  return ERR_NONE;
}

// Shoot-out: the tie-breaker flag, the snapshot roster (whose records the
// offset table ends up naming), the shots left.
int ShootoutGame::SaveToFile(RecordBuffer* file) {
  const int code = Game::SaveToFile(file);
  if (!file || code != ERR_NONE) return code;
  if (!snapshot) return ERR_INVALID_HANDLE;
  file->PutU32(tieBreaker);
  snapshot->SaveToFile(file);
  file->PutU16(shotsLeft);
  return ERR_NONE;
}

int ShootoutGame::LoadFromFile(RecordBuffer* file) {
  int code = Game::LoadFromFile(file);
  if (code != ERR_NONE) return code;
  if (!snapshot) return ERR_INVALID_HANDLE;
  const uint32_t flag = file->U32();
  if (file->Short() || flag > 1) return ERR_READ;
  code = snapshot->LoadFromFile(file);
  if (code != ERR_NONE) return code;
  const uint16_t left = file->U16();
  if (file->Short() || left > kRosterSlots) return ERR_READ;
  tieBreaker = flag;
  shotsLeft = left;
  return ERR_NONE;
}

namespace {

void WriteChoices(const uint16_t (&choices)[kTourPatternRounds][kTourFieldPros], RecordBuffer* out) {
  for (const auto& round : choices)
    for (uint16_t k : round) out->PutU16(k);
}

// Every choice names one of the draws, or the buffer is refused.
int ReadChoices(uint16_t (&choices)[kTourPatternRounds][kTourFieldPros], RecordBuffer* in) {
  uint16_t read[kTourPatternRounds][kTourFieldPros];
  for (auto& round : read)
    for (uint16_t& k : round) k = in->U16();
  if (in->Short()) return ERR_READ;
  for (const auto& round : read)
    for (uint16_t k : round)
      if (k >= kTourDraws) return ERR_READ;
  std::memcpy(choices, read, sizeof read);
  return ERR_NONE;
}

}  // namespace

// Tournament: the professionals' pattern choices, then the word that sends
// a resumed game to its first turn.
int TournamentGame::SaveToFile(RecordBuffer* file) {
  const int code = Game::SaveToFile(file);
  if (!file || code != ERR_NONE) return code;
  WriteChoices(patternChoices, file);
  file->PutU32(1);
  return ERR_NONE;
}

int TournamentGame::LoadFromFile(RecordBuffer* file) {
  int code = Game::LoadFromFile(file);
  if (code == ERR_NONE) code = ReadChoices(patternChoices, file);
  if (code != ERR_NONE) return code;
  const uint32_t pending = file->U32();
  if (file->Short()) return ERR_READ;
  firstTurnPending = pending ? 1 : 0;
  for (int32_t r = 0; r < kTourPatternRounds; ++r)
    for (int32_t p = 0; p < kTourFieldPros; ++p) RestoreProPattern(r, p);
  return ERR_NONE;
}

int TournamentGame::SaveToStream(RecordBuffer* stream) {
  for (int32_t p = 0; p < kTourFieldPros; ++p)
    for (int32_t r = 0; r < kTourPatternRounds; ++r) DrawProPattern(r, p);
  return SaveToStreamAsItStands(stream);
}

int TournamentGame::SaveToStreamAsItStands(RecordBuffer* stream) {
  const int code = Game::SaveToStream(stream);
  if (code == ERR_NONE) WriteChoices(patternChoices, stream);
  return code;
}

int TournamentGame::LoadFromStream(RecordBuffer* stream) {
  int code = Game::LoadFromStream(stream);
  if (code == ERR_NONE) code = ReadChoices(patternChoices, stream);
  if (code != ERR_NONE) return code;
  for (int32_t r = 0; r < kTourPatternRounds; ++r)
    for (int32_t p = 0; p < kTourFieldPros; ++p) RestoreProPattern(r, p);
  return ERR_NONE;
}
