// The roster's stored forms and the human players' golfer files.
#include <algorithm>
#include <vector>

#include "app/util/file_spec.h"
#include "round/files/golfer_file.h"
#include "round/files/record_buffer.h"
#include "round/files/saved_game.h"
#include "round/game/game_queries.h"
#include "round/player/player.h"
#include "round/player/roster.h"

namespace {

bool IsHumanGolfer(const Player* p) { return p && (p->flags & GOLFER_ACTIVE) && !(p->flags & GOLFER_COMPUTER); }

// Order entries name a slot or none.
bool ValidOrder(const uint16_t* entries) {
  for (int i = 0; i < kRosterSlots; ++i)
    if (entries[i] != kNoOrderEntry && entries[i] >= kRosterSlots) return false;
  return true;
}

void WriteOrder(RecordBuffer* out, const uint16_t* entries) {
  for (int i = 0; i < kRosterSlots; ++i) out->PutU16(entries[i]);
}

void ReadOrder(RecordBuffer* in, uint16_t* entries) {
  for (int i = 0; i < kRosterSlots; ++i) entries[i] = in->U16();
}

}  // namespace

void Roster::ResetHumanTotals() {
  for (int32_t i = 0; i < count; ++i) {
    Player* p = players[i];
    if (!IsHumanGolfer(p)) continue;
    p->skins = 0;
    p->money = 0;
    p->flags &= ~GOLFER_OUT;
    SaveGolferFile(p, 0);
  }
}

void Roster::ReloadGolferFiles() {
  for (int32_t i = 0; i < count; ++i) {
    Player* p = players[i];
    if (!IsHumanGolfer(p)) continue;
    char name[sizeof p->name];
    std::copy(std::begin(p->name), std::end(p->name), name);
    name[sizeof name - 1] = 0;
    ReloadGolferFile(p, name);
  }
}

int Roster::UpdateLastGameFile(FileSpec* folder, const char* fileName) {
  if (!gGame || CurrentGameType() == GAME_TYPE_SAVED_SHOT || CurrentHoleRestarted()) return ERR_NONE;
  if (CurrentGameIsNetwork()) {
    if (Player* local = GetPlayer(CurrentLocalPlayer())) {
      local->skins = 0;
      local->money = 0;
      SaveNetPlayers(local);
    }
    return ERR_NONE;
  }
  std::vector<uint8_t> bytes;
  const ErrorCode code = ReadFileHead(folder, fileName, kSavedGameMaxBytes + 1, &bytes);
  if (code != ERR_NONE) return code;
  RecordBuffer file(std::move(bytes));
  if (file.Size() < kSavedGameHeadBytes || file.U32() != kSavedGameVersion) return kSavedGameOtherVersion;
  uint32_t offsets[kRosterSlots];
  for (uint32_t& at : offsets) {
    at = file.U32();
    // A record lies past the game's settings and wholly inside the file.
    if (at < kSavedGameHeadBytes || at > file.Size() || file.Size() - at < kPlayerRecordBytes) return ERR_READ;
  }
  // A shoot-out's table names its snapshot roster's records, written
  // after the game's own: the game's players are the first four records.
  file.Seek(20);
  if (file.U16() == GAME_TYPE_SHOOTOUT) {
    if (file.Size() < kSavedGameHeadBytes + kRosterSlots * kPlayerRecordBytes) return ERR_READ;
    for (int32_t i = 0; i < kRosterSlots; ++i) offsets[i] = kSavedGameHeadBytes + kPlayerRecordBytes * uint32_t(i);
  }
  for (int32_t i = 0; i < kRosterSlots; ++i) {
    if (!players[i]) continue;
    file.Seek(offsets[i]);
    players[i]->RewriteSettings(&file);
  }
  return WriteFileAtomic(folder, fileName, file.Bytes().data(), uint32_t(file.Size()));
}

namespace {

using RecordOp = void (*)(Player*, RecordBuffer*);

// The file form puts order first, the stream form orderCopy.
int ReadPlayersAndOrder(Roster* r, RecordBuffer* in, size_t each, RecordOp read, bool orderFirst) {
  if (in->Remaining() < kRosterSlots * each + 16) return ERR_READ;
  for (int32_t i = 0; i < kRosterSlots; ++i) {
    if (Player* p = r->GetPlayer(i))
      read(p, in);
    else
      in->Skip(each);
  }
  uint16_t first[kRosterSlots], second[kRosterSlots];
  ReadOrder(in, first);
  ReadOrder(in, second);
  if (!ValidOrder(first) || !ValidOrder(second)) return ERR_READ;
  std::copy(first, first + kRosterSlots, orderFirst ? r->order : r->orderCopy);
  std::copy(second, second + kRosterSlots, orderFirst ? r->orderCopy : r->order);
  return ERR_NONE;
}

}  // namespace

int Roster::SaveToFile(RecordBuffer* file) {
  for (int32_t i = 0; i < kRosterSlots; ++i) {
    const size_t at = file->Size();
    file->Seek(4 + 4 * size_t(i));
    file->PutU32(uint32_t(at));
    file->Seek(at);
    if (players[i])
      players[i]->WriteRecord(file);
    else
      file->Zeros(kPlayerRecordBytes);
  }
  WriteOrder(file, order);
  WriteOrder(file, orderCopy);
  return ERR_NONE;
}

int Roster::LoadFromFile(RecordBuffer* file) {
  const int err = ReadPlayersAndOrder(this, file, kPlayerRecordBytes,
                                      [](Player* p, RecordBuffer* in) { p->ReadRecord(in); }, true);
  if (err != ERR_NONE) return err;
  // A player of the game read out of range would play from nowhere, or
  // with a figure or club the tables lack: the file is refused.
  for (const Player* p : players)
    if (p && (p->flags & GOLFER_ACTIVE) && !StoredGolferInRange(*p)) return ERR_READ;
  return ERR_NONE;
}

// In the stream each player is its golfer stream form followed by its
// network id: the machines that take the game learn from it whose messages
// are whose.
int Roster::SaveToStream(RecordBuffer* stream) {
  for (int32_t i = 0; i < kRosterSlots; ++i) {
    if (players[i]) {
      players[i]->WriteToStream(stream);
      stream->PutU32(players[i]->networkId);
    } else {
      stream->Zeros(kPlayerStreamBytes);
    }
  }
  WriteOrder(stream, orderCopy);
  WriteOrder(stream, order);
  return ERR_NONE;
}

int Roster::LoadFromStream(RecordBuffer* stream) {
  return ReadPlayersAndOrder(
      this, stream, kPlayerStreamBytes,
      [](Player* p, RecordBuffer* in) {
        p->ReadFromStream(in);
        p->networkId = in->U32();
      },
      false);
}
