#include "round/files/golfer_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/util/file_spec.h"
#include "app/util/memory.h"
#include "course/terrain/terrain.h"
#include "course/view/camera.h"
#include "front/player_name.h"
#include "round/files/record_buffer.h"
#include "round/game/game_queries.h"
#include "round/player/clubs.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"
#include "round/player/roster.h"

namespace {

constexpr uint32_t kStatsWords = kGolferStatsBytes / 4;
constexpr uint32_t kCardWords = kScoreCardBytes / 4;

// The words of a golfer's block, or zeros when it has none.
void WriteBlock(RecordBuffer* out, MemHandle block, uint32_t words) {
  auto* p = block && GetHandleSize(block) >= words * 4 ? static_cast<const uint32_t*>(LockHandle(block)) : nullptr;
  if (!p) {
    out->Zeros(words * 4);
    return;
  }
  for (uint32_t i = 0; i < words; ++i) out->PutU32(p[i]);
  UnlockHandle(block);
}

// Reads the block's words into it, making it first when `make` is set; a
// golfer left without the block skips the bytes.
void ReadBlock(RecordBuffer* in, MemHandle* block, uint32_t words, bool make) {
  if (!*block && make) *block = AllocHandle(words * 4, MEM_ZERO);
  auto* p = *block && GetHandleSize(*block) >= words * 4 ? static_cast<uint32_t*>(LockHandle(*block)) : nullptr;
  if (!p) {
    in->Skip(words * 4);
    return;
  }
  for (uint32_t i = 0; i < words; ++i) p[i] = in->U32();
  UnlockHandle(*block);
}

void WriteHead(Golfer* g, RecordBuffer* out) {
  out->PutU32(g->flags);
  out->PutI32(g->golferId);
  out->PutF32(g->ballLiePoint.x);
  out->PutF32(g->ballLiePoint.y);
  out->PutF32(g->ballLiePoint.z);
  out->PutU32(g->bag);
  out->PutText(g->name, sizeof g->name);
  out->PutText(g->netName, sizeof g->netName);
  for (int32_t v : g->swingKind) out->PutI32(v);
  for (int32_t v : g->swingScale) out->PutI32(v);
  WriteBlock(out, g->stats, kStatsWords);
  WriteBlock(out, g->scoreCard, kCardWords);
}

void ReadHead(Golfer* g, RecordBuffer* in, bool makeCard) {
  g->flags = in->U32();
  g->golferId = in->I32();
  g->ballLiePoint.x = in->F32();
  g->ballLiePoint.y = in->F32();
  g->ballLiePoint.z = in->F32();
  g->bag = in->U32();
  in->Text(g->name, sizeof g->name);
  in->Text(g->netName, sizeof g->netName);
  for (int32_t& v : g->swingKind) v = in->I32();
  for (int32_t& v : g->swingScale) v = in->I32();
  ReadBlock(in, &g->stats, kStatsWords, true);
  ReadBlock(in, &g->scoreCard, kCardWords, makeCard);
}

void WriteTail(Golfer* g, RecordBuffer* out) {
  out->PutU8(g->club);
  out->PutU8(g->level);
  out->PutU8(g->wind);
  out->PutU8(g->fairway);
  out->PutU8(g->green);
  out->PutU8(g->rough);
  out->PutU8(g->shaft);
  out->PutU32(g->viewOptions);
  out->PutU8(g->caddie);
  out->PutU8(g->shotCaddie);
  out->PutU8(g->mulligans);
  out->PutU8(g->teeSet);
  out->PutU8(g->powerGuide);
  out->PutF32(g->cameraSide);
  out->PutF32(g->cameraHeight);
}

void ReadTail(Golfer* g, RecordBuffer* in) {
  g->club = in->U8();
  g->level = in->U8();
  g->wind = in->U8();
  g->fairway = in->U8();
  g->green = in->U8();
  g->rough = in->U8();
  g->shaft = in->U8();
  g->viewOptions = in->U32();
  g->caddie = in->U8();
  g->shotCaddie = in->U8();
  g->mulligans = in->U8();
  g->teeSet = in->U8();
  g->powerGuide = in->U8();
  g->cameraSide = in->F32();
  g->cameraHeight = in->F32();
}

bool ResumedGame() { return CurrentHoleRestarted(); }

// A roster player of another machine in a network game: its golfer file
// is that machine's to write.
bool IsRemoteGolfer(const Golfer* golfer) {
  if (!CurrentGameIsNetwork() || !CurrentRoster()) return false;
  for (int32_t i = 0; i < kRosterSlots; ++i) {
    const Player* p = CurrentRoster()->GetPlayer(i);
    if (p && static_cast<const Golfer*>(p) == golfer) return i != CurrentLocalPlayer();
  }
  return false;
}

constexpr size_t kGolferFileStatsOffset = 24;

// A golfer's name without what could lead its file out of the Players
// folder: the separators, and every run of two dots or more.
static std::string NameOutOfPathCharacters(const char* name) {
  std::string bytes;
  for (const char* p = name; p && *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\\' || c == '/' || c == ':' || c == '|') continue;
    if (c == '.' && p[1] == '.') {
      while (p[1] == '.') ++p;
      continue;
    }
    bytes += char(c);
  }
  return bytes;
}

// The name earlier builds gave a golfer's file: the name's own bytes, only
// A-Z lower-cased, so that the upper half of a Latin-1 name stood in the
// host's folder as bytes that are no UTF-8. Read, moved and deleted, never
// written; empty where it is today's name (a name of ASCII alone).
std::string LegacyGolferFileName(const char* name) {
  std::string stem;
  bool upper = false;
  for (const char ch : NameOutOfPathCharacters(name)) {
    const unsigned char c = static_cast<unsigned char>(ch);
    upper |= c >= 0x80;
    stem += c < 0x80 ? char(std::tolower(c)) : char(c);
  }
  return upper ? "^" + stem + ".amt" : std::string();
}

// Whether bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool WellFormedUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      n = 1, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3, cp = c & 0x07;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;  // cut short
    for (size_t k = 1; k <= n; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += n + 1;
  }
  return true;
}

// A golfer file's fields but the statistics, which stay in the file's bytes.
struct GolferFileFields {
  int32_t golferId = 0;
  char name[16] = {};
  uint32_t bag = 0, flags = 0, viewOptions = 0;
  uint8_t club = 0, caddie = 0, shotCaddie = 0, powerGuide = 0, rule = 0, teeSet = 0, level = 0, shaft = 0;
  uint8_t wind = 0, fairway = 0, green = 0, rough = 0;
  float cameraSide = 0.0f, cameraHeight = 0.0f;
};

// The golfer file of that name, exactly 164 bytes of this version holding
// that name, whose indices lie in their tables: 0, the open's code, or
// kGolferFileRefused.
// A figure of no profile leaves the tee empty and fails the swing; a club,
// level, tee set or shaft past its table reads past the tables of play. The
// figure's bound is the largest table's, so that a golfer with a
// professional's figure is read also before the profiles are.
ErrorCode ReadGolferFile(const char* name, RecordBuffer* out, GolferFileFields* f) {
  std::vector<uint8_t> bytes;
  const std::string file = GolferFileName(name);
  ErrorCode code = ReadFileHead(&gPlayersDir, file.c_str(), kGolferFileBytes + 1, &bytes);
  const std::string legacy = LegacyGolferFileName(name);
  if (code == ERR_FILE_NOT_FOUND && !legacy.empty())
    code = ReadFileHead(&gPlayersDir, legacy.c_str(), kGolferFileBytes + 1, &bytes);
  if (code != ERR_NONE) return code;
  if (bytes.size() != kGolferFileBytes) return kGolferFileRefused;
  *out = RecordBuffer(std::move(bytes));
  if (out->U32() != GOLFER_FILE_VERSION) return kGolferFileRefused;
  f->golferId = out->I32();
  out->Text(f->name, sizeof f->name);
  out->Skip(kGolferStatsBytes);
  f->bag = out->U32();
  f->club = out->U8();
  f->caddie = out->U8();
  f->shotCaddie = out->U8();
  f->powerGuide = out->U8();
  f->rule = out->U8();
  f->teeSet = out->U8();
  f->level = out->U8();
  f->shaft = out->U8();
  f->flags = out->U32();
  f->wind = out->U8();
  f->fairway = out->U8();
  f->green = out->U8();
  f->rough = out->U8();
  f->viewOptions = out->U32();
  f->cameraSide = out->F32();
  f->cameraHeight = out->F32();
  // The name kept inside names this file: one holding another name (or none)
  // would rename the golfer it is read into, whose own file is then lost.
  if (GolferFileName(f->name) != file) return kGolferFileRefused;
  if (!CameraPlacementInRange(f->cameraSide) || !CameraPlacementInRange(f->cameraHeight)) return kGolferFileRefused;
  if (f->golferId < 0 || f->golferId >= kMaxProfileGolfers || f->club > CLUB_PUTTER || f->level > CUSTOM ||
      f->teeSet >= kTeeSets || f->shaft >= kShaftKinds)
    return kGolferFileRefused;
  return ERR_NONE;
}

// A record's indices and numbers, with golfer ids below `ids`.
bool RecordInRange(const Golfer& g, int32_t ids) {
  for (int32_t kind : g.swingKind)
    if (kind < 0 || kind > kNoSwingKind) return false;
  // A lie point that is no number puts the ball and the camera nowhere.
  return SpotInRange(g.ballLiePoint) && g.club <= CLUB_PUTTER && g.level <= CUSTOM && g.teeSet < kTeeSets &&
         g.shaft < kShaftKinds && g.golferId >= 0 && g.golferId < ids && CameraPlacementInRange(g.cameraSide) &&
         CameraPlacementInRange(g.cameraHeight);
}

}  // namespace

int Golfer::WriteRecord(RecordBuffer* file) {
  WriteHead(this, file);
  file->PutU32(money);
  file->PutU16(skins);
  WriteTail(this, file);
  return 0;
}

int Golfer::ReadRecord(RecordBuffer* file) {
  ReadHead(this, file, true);
  money = file->U32();
  skins = file->U16();
  ReadTail(this, file);
  return 0;
}

int Golfer::RewriteSettings(RecordBuffer* file) {
  file->Skip(kRecordSettingsOffset);
  WriteTail(this, file);
  return 0;
}

int Golfer::WriteToStream(RecordBuffer* stream) {
  WriteHead(this, stream);
  WriteTail(this, stream);
  return 0;
}

int Golfer::ReadFromStream(RecordBuffer* stream) {
  ReadHead(this, stream, false);
  ReadTail(this, stream);
  return 0;
}

std::string GolferFileName(const char* name) {
  std::string stem;
  for (const char ch : NameOutOfPathCharacters(name)) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      stem += char(std::tolower(c));
      continue;
    }
    // Names are Latin-1: the upper half is lower-cased as Latin-1 letters
    // and written as its UTF-8 form, so that the host's folder holds a
    // valid name and the listing reads it back to the same byte.
    const unsigned char lower = (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? c + 0x20 : c;
    stem += char(0xC0 | (lower >> 6));
    stem += char(0x80 | (lower & 0x3F));
  }
  return "^" + stem + ".amt";
}

bool SameGolferFile(const char* a, const char* b) { return GolferFileName(a) == GolferFileName(b); }

std::string GolferNameOfFileStem(const std::string& stem, bool* ok) {
  std::string out;
  *ok = true;
  for (size_t i = 0; i < stem.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(stem[i]);
    if (c < 0x80) {
      out += char(c);
      continue;
    }
    const unsigned char next = i + 1 < stem.size() ? static_cast<unsigned char>(stem[i + 1]) : 0;
    if ((c != 0xC2 && c != 0xC3) || (next & 0xC0) != 0x80) {
      // No name of ours: a byte the table does not give.
      *ok = false;
      return {};
    }
    out += char(((c & 0x03) << 6) | (next & 0x3F));
    ++i;
  }
  return out;
}

bool IsGolferFileName(const char* name) {
  const size_t n = name ? std::strlen(name) : 0;
  if (n < 5) return false;
  const char* end = name + n - 4;
  return end[0] == '.' && std::tolower(static_cast<unsigned char>(end[1])) == 'a' &&
         std::tolower(static_cast<unsigned char>(end[2])) == 'm' && std::tolower(static_cast<unsigned char>(end[3])) == 't';
}

void EnumerateGolferFiles(GolferFileCallback callback, void* context) {
  char entry[kPathSize];
  // Files copied in from another installation may stand beside the game's
  // own under the same name in other letter case (^ASHCOMBE.AMT and
  // ^ashcombe.amt): the game reads one of them for that golfer, who is
  // listed once.
  std::vector<std::string> seen;
  // One look at the folder for the whole walk (a look for each file read
  // the folder once a golfer).
  std::vector<std::string> files;
  FileSpec::ListFilesMatching(&gPlayersDir, IsGolferFileName, &files);
  for (size_t i = 0; i < files.size() && i < 0x7FFF; ++i) {
    std::snprintf(entry, sizeof entry, "%s", files[i].c_str());
    // The first character (normally "^") is dropped unseen, and the name
    // ends in ".amt" (a name that only holds it is no golfer's file).
    std::string stem;
    for (const char* p = entry + 1; *p; ++p) stem += char(std::tolower(static_cast<unsigned char>(*p)));
    stem.resize(stem.size() - 4);
    bool mapped = false;
    std::string name = GolferNameOfFileStem(stem, &mapped);
    // A stem that is no UTF-8 at all is an earlier build's Latin-1 name,
    // byte for byte; UTF-8 of a character outside Latin-1 is no name of ours.
    if (!mapped && !WellFormedUtf8(stem)) {
      name = stem;
      mapped = true;
    }
    if (!mapped) continue;
    const std::string key = char(std::tolower(static_cast<unsigned char>(entry[0]))) + GolferFileName(name.c_str());
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(key);
    RecordBuffer file;
    GolferFileFields stored;
    if (ReadGolferFile(name.c_str(), &file, &stored) != ERR_NONE) continue;
    if (stored.name[0] && callback) callback(stored.name, context);
  }
}

ErrorCode SaveGolferFile(Golfer* golfer, int create) {
  if (!golfer || (golfer->flags & GOLFER_COMPUTER) || IsRemoteGolfer(golfer)) return ERR_NONE;
  const std::string name = GolferFileName(golfer->name);
  std::vector<uint8_t> old;
  ErrorCode read = ReadFileHead(&gPlayersDir, name.c_str(), kGolferFileBytes, &old);
  // A golfer whose file an earlier build named is written under today's
  // name, from that file, which then goes. Only the file this save read
  // goes: an old file beside today's may hold statistics today's never had
  // (a golfer made again while the old file stood unlisted), and one that
  // cannot be read is neither replaced by a fresh record nor removed.
  const std::string legacy = LegacyGolferFileName(golfer->name);
  bool fromLegacy = false;
  if (read == ERR_FILE_NOT_FOUND && !legacy.empty()) {
    read = ReadFileHead(&gPlayersDir, legacy.c_str(), kGolferFileBytes, &old);
    fromLegacy = read == ERR_NONE;
    // A name the folder cannot hold (no UTF-8, on a file system that takes
    // only UTF-8) is no old file.
    if (!fromLegacy && !FileSpec::FileExists(&gPlayersDir, legacy.c_str())) read = ERR_FILE_NOT_FOUND;
  }
  if (read == ERR_FILE_NOT_FOUND && !create) return ERR_NONE;
  if (read != ERR_NONE && read != ERR_FILE_NOT_FOUND) return read;
  if (read == ERR_FILE_NOT_FOUND) {
    // The Players folder is made at start-up, but may have been moved or
    // removed by hand since: a golfer created or saved from the editor
    // makes it again rather than failing to write.
    const ErrorCode made = FileSpec::MakeFolder(&gPlayersDir);
    if (made != ERR_NONE) return made;
  }
  old.resize(kGolferFileBytes, 0);
  RecordBuffer file(std::move(old));
  file.PutU32(GOLFER_FILE_VERSION);
  if (!ResumedGame())
    file.PutI32(golfer->golferId);
  else
    file.Skip(4);
  file.PutText(golfer->name, sizeof golfer->name);
  if (golfer->stats)
    WriteBlock(&file, golfer->stats, kStatsWords);
  else
    file.Skip(kGolferStatsBytes);
  if (!ResumedGame()) {
    file.PutU32(golfer->bag);
    file.PutU8(golfer->club);
    file.PutU8(golfer->caddie);
    file.PutU8(golfer->shotCaddie);
    file.PutU8(golfer->powerGuide);
    file.PutU8(golfer->GetMulliganRule());
    file.PutU8(golfer->teeSet);
    file.PutU8(golfer->level);
    file.PutU8(golfer->shaft);
    file.PutU32(golfer->flags);
    file.PutU8(golfer->wind);
    file.PutU8(golfer->fairway);
    file.PutU8(golfer->green);
    file.PutU8(golfer->rough);
    file.PutU32(golfer->viewOptions);
    file.PutF32(golfer->cameraSide);
    file.PutF32(golfer->cameraHeight);
  }
  const ErrorCode wrote = WriteFileAtomic(&gPlayersDir, name.c_str(), file.Bytes().data(), kGolferFileBytes);
  if (wrote == ERR_NONE && fromLegacy) FileSpec::DeleteFile(&gPlayersDir, legacy.c_str());
  return wrote;
}

ErrorCode LoadGolferFile(Golfer* golfer, const char* name) {
  GolferFileFields f;
  RecordBuffer file;
  const ErrorCode code = ReadGolferFile(name, &file, &f);
  if (code != ERR_NONE) return code;
  if (!ResumedGame()) {
    golfer->golferId = f.golferId;
    std::memcpy(golfer->name, f.name, sizeof golfer->name);
    golfer->bag = f.bag;
    golfer->club = f.club;
    golfer->caddie = f.caddie;
    golfer->shotCaddie = f.shotCaddie;
    golfer->powerGuide = f.powerGuide;
    golfer->teeSet = f.teeSet;
    golfer->level = f.level;
    golfer->shaft = f.shaft;
    golfer->flags = f.flags;
    golfer->wind = f.wind;
    golfer->fairway = f.fairway;
    golfer->green = f.green;
    golfer->rough = f.rough;
    golfer->viewOptions = f.viewOptions;
    golfer->cameraSide = f.cameraSide;
    golfer->cameraHeight = f.cameraHeight;
    golfer->SetMulliganRule(f.rule);
  }
  golfer->flags = (golfer->flags | GOLFER_HUMAN) & ~GOLFER_COMPUTER;
  file.Seek(kGolferFileStatsOffset);
  ReadBlock(&file, &golfer->stats, kStatsWords, true);
  return ERR_NONE;
}

ErrorCode ReloadGolferFile(Golfer* golfer, const char* name) {
  constexpr uint32_t kRoundState = GOLFER_ACTIVE | GOLFER_OUT | GOLFER_LEFT;
  const uint32_t state = golfer->flags & kRoundState;
  const ErrorCode code = LoadGolferFile(golfer, name);
  golfer->flags = (golfer->flags & ~kRoundState) | state;
  return code;
}

// A camera placement that is no number, or miles off, leaves the view
// without a course; the dialog moves the camera a few yards at most.
bool CameraPlacementInRange(float v) {
  constexpr float kFarthestPlacement = 100.0f;
  return v == kPlacementNotSet || (std::isfinite(v) && std::fabs(v) <= kFarthestPlacement);
}

bool SpotInRange(const Vec3& v) {
  constexpr float kFarthestSpot = 100000.0f;
  for (float c : {v.x, v.y, v.z})
    if (!std::isfinite(c) || std::fabs(c) > kFarthestSpot) return false;
  return true;
}

bool GolferRecordInRange(const Golfer& g) { return RecordInRange(g, GetProfileGolferCount()); }

namespace {
// A person's name as a record stores it: what the golfer file and the board
// go by, so neither blank nor holding control characters. Any other byte of
// the code page is a name the golfer editor takes (accents, "@", brackets).
bool StoredPersonName(const Golfer& g) {
  bool blank = true;
  for (const char* p = g.name; p < g.name + sizeof g.name && *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F) return false;
    if (c != ' ') blank = false;
  }
  return !blank;
}
}  // namespace

bool StoredGolferInRange(const Golfer& g) {
  if (!RecordInRange(g, kMaxProfileGolfers)) return false;
  if (!(g.flags & GOLFER_ACTIVE) || (g.flags & GOLFER_COMPUTER)) return true;
  return StoredPersonName(g);
}

namespace {
// Deletes a file of the Players folder and every copy of it under the same
// name in other letter case: a copy is the same golfer's, and left behind
// it would bring the deleted golfer back. Each delete takes the next such
// file; the bound keeps a folder that refuses to change from holding the
// loop. The first delete's result.
ErrorCode DeleteEveryCopy(const std::string& file) {
  const ErrorCode code = FileSpec::DeleteFile(&gPlayersDir, file.c_str());
  for (int more = 0; code == ERR_NONE && more < 64 && FileSpec::FileExists(&gPlayersDir, file.c_str()); ++more)
    if (FileSpec::DeleteFile(&gPlayersDir, file.c_str()) != ERR_NONE) break;
  return code;
}
}  // namespace

ErrorCode DeleteGolferFile(const char* name) {
  const ErrorCode code = DeleteEveryCopy(GolferFileName(name));
  // So are the files an earlier build named for the golfer.
  const std::string legacy = LegacyGolferFileName(name);
  if (!legacy.empty() && FileSpec::FileExists(&gPlayersDir, legacy.c_str())) {
    const ErrorCode old = DeleteEveryCopy(legacy);
    if (code == ERR_FILE_NOT_FOUND) return old;
  }
  return code;
}

void SaveNetPlayers(Player* player) {
  if (!player) return;
  player->FreeBlocks();
  player->flags = (player->flags | GOLFER_ACTIVE) & ~GOLFER_OUT;
  RecordBuffer file;
  file.PutU16(NET_PLAYER_FILE_VERSION);
  player->WriteRecord(&file);
  WriteFileAtomic(&gInstallDir, kNetPlayerFile, file.Bytes().data(), uint32_t(file.Size()));
}

ErrorCode LoadNetPlayers(Player* player) {
  if (!player) return ERR_INVALID_HANDLE;
  std::vector<uint8_t> bytes;
  const ErrorCode err = ReadFileHead(&gInstallDir, kNetPlayerFile, kNetPlayerFileBytes + 1, &bytes);
  if (err != ERR_NONE) return err;
  if (bytes.size() != kNetPlayerFileBytes) return kGolferFileRefused;
  RecordBuffer file(std::move(bytes));
  if (file.U16() != NET_PLAYER_FILE_VERSION) return kGolferFileRefused;
  Player read;
  read.ReadRecord(&file);
  // The net golfer's name is one the golfer editor took, so the typed-name
  // rule of the golfers screen (ASCII letters only) would refuse accented
  // ones; the word the network service keeps is never a net golfer's.
  if (file.Short() || !StoredPersonName(read) || NamesTheOperator(read.name) || !GolferRecordInRange(read))
    return kGolferFileRefused;
  player->Assign(read);
  return ERR_NONE;
}
