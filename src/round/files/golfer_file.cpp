#include "round/files/golfer_file.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "app/util/file_spec.h"
#include "app/util/memory.h"
#include "course/terrain/terrain.h"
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

// The golfer file of that name, exactly 164 bytes of this version: 0, the
// open's code, or kGolferFileRefused.
ErrorCode ReadGolferFile(const char* name, RecordBuffer* out) {
  std::vector<uint8_t> bytes;
  const std::string file = GolferFileName(name);
  const ErrorCode code = ReadFileHead(&gPlayersDir, file.c_str(), kGolferFileBytes + 1, &bytes);
  if (code != ERR_NONE) return code;
  if (bytes.size() != kGolferFileBytes) return kGolferFileRefused;
  *out = RecordBuffer(std::move(bytes));
  if (out->U32() != GOLFER_FILE_VERSION) return kGolferFileRefused;
  return ERR_NONE;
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
  for (const char* p = name; p && *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\\' || c == '/' || c == ':' || c == '|') continue;
    if (c == '.' && p[1] == '.') {
      while (p[1] == '.') ++p;
      continue;
    }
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
  for (int16_t n = 1; n > 0; ++n) {
    if (FileSpec::GetNthFileMatching(&gPlayersDir, entry, n, IsGolferFileName, sizeof entry) != ERR_NONE) break;
    // The first character (normally "^") is dropped unseen, and the name
    // ends in ".amt" (a name that only holds it is no golfer's file).
    std::string stem;
    for (const char* p = entry + 1; *p; ++p) stem += char(std::tolower(static_cast<unsigned char>(*p)));
    stem.resize(stem.size() - 4);
    bool mapped = false;
    const std::string name = GolferNameOfFileStem(stem, &mapped);
    RecordBuffer file;
    if (!mapped || ReadGolferFile(name.c_str(), &file) != ERR_NONE) continue;
    file.Skip(4);
    char stored[16];
    file.Text(stored, sizeof stored);
    if (stored[0] && callback) callback(stored, context);
  }
}

ErrorCode SaveGolferFile(Golfer* golfer, int create) {
  if (!golfer || (golfer->flags & GOLFER_COMPUTER) || IsRemoteGolfer(golfer)) return ERR_NONE;
  const std::string name = GolferFileName(golfer->name);
  std::vector<uint8_t> old;
  const ErrorCode read = ReadFileHead(&gPlayersDir, name.c_str(), kGolferFileBytes, &old);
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
  return WriteFileAtomic(&gPlayersDir, name.c_str(), file.Bytes().data(), kGolferFileBytes);
}

ErrorCode LoadGolferFile(Golfer* golfer, const char* name) {
  RecordBuffer file;
  const ErrorCode code = ReadGolferFile(name, &file);
  if (code != ERR_NONE) return code;
  if (!ResumedGame()) {
    golfer->golferId = file.I32();
    file.Text(golfer->name, sizeof golfer->name);
  } else {
    file.Skip(4 + sizeof golfer->name);
  }
  const size_t statsAt = file.Position();
  file.Skip(kGolferStatsBytes);
  if (!ResumedGame()) {
    golfer->bag = file.U32();
    golfer->club = file.U8();
    golfer->caddie = file.U8();
    golfer->shotCaddie = file.U8();
    golfer->powerGuide = file.U8();
    const uint8_t rule = file.U8();
    golfer->teeSet = file.U8();
    golfer->level = file.U8();
    golfer->shaft = file.U8();
    golfer->flags = file.U32();
    golfer->wind = file.U8();
    golfer->fairway = file.U8();
    golfer->green = file.U8();
    golfer->rough = file.U8();
    golfer->viewOptions = file.U32();
    golfer->cameraSide = file.F32();
    golfer->cameraHeight = file.F32();
    golfer->SetMulliganRule(rule);
  }
  golfer->flags = (golfer->flags | GOLFER_HUMAN) & ~GOLFER_COMPUTER;
  file.Seek(statsAt);
  ReadBlock(&file, &golfer->stats, kStatsWords, true);
  return ERR_NONE;
}

bool GolferRecordInRange(const Golfer& g) {
  constexpr uint8_t kShaftKinds = 3;  // stiff, regular, flex
  for (int32_t kind : g.swingKind)
    if (kind < 0 || kind > kNoSwingKind) return false;
  return g.club <= CLUB_PUTTER && g.level <= CUSTOM && g.teeSet < kTeeSets && g.shaft < kShaftKinds &&
         g.golferId >= 0 && g.golferId < GetProfileGolferCount();
}

ErrorCode DeleteGolferFile(const char* name) {
  const std::string file = GolferFileName(name);
  return FileSpec::DeleteFile(&gPlayersDir, file.c_str());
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
  if (file.Short() || !IsValidPlayerName(read.name)) return kGolferFileRefused;
  player->Assign(read);
  return ERR_NONE;
}
