/*
 * Checks the byte layout of the lobby's session and status records, and the list that keeps the
 * sessions received. The record tests write a struct to a buffer and compare bytes at fixed
 * offsets, or read a buffer back to see that texts end inside their fields. The list tests add,
 * replace, remove and look up records, and judge SessionList by its return codes: 1 for done or
 * found, 0 for refused or absent.
 */
#include "net/lobby_link.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "lib/sys/byteorder.h"

namespace {

// A sessionId of 0 with an eventId stands for a tournament, and both set stand for a group of that
// event. The default eventId of 0 makes a plain game.
SessionRecord Game(uint32_t id, const char* name, uint32_t eventId = 0) {
  SessionRecord r;
  r.sessionId = id;
  r.eventId = eventId;
  CopyField(r.name, sizeof r.name, name);
  CopyField(r.course, sizeof r.course, "MARVEN");
  return r;
}

TEST(LobbyRecords, SessionRecordHasItsWireLayout) {
  SessionRecord r = Game(0x01020304, "Sunday four", 0x0A0B0C0D);
  r.gameMode = LOBBY_MODE_SKINS_BACK9;
  r.level = 2;
  r.hostAddress[0] = 2;
  r.hostAddress[2] = 0x1F;
  r.hostAddress[7] = 9;
  r.players[3].playerId = 7;
  r.players[3].flags = PLAYER_ENTRY_USED;
  CopyField(r.players[3].name, sizeof r.players[3].name, "ANN");
  uint8_t wire[kSessionRecordSize];
  // Filled with 0xEE so that a byte the writer skips can't pass for a written zero: byte 39 and
  // bytes 40 to 43 read as 0 only if they were really written.
  std::memset(wire, 0xEE, sizeof wire);
  WriteSessionRecord(r, wire);
  EXPECT_EQ(getle32(wire), 0x01020304u);
  EXPECT_EQ(getle32(wire + 4), 0x0A0B0C0Du);
  EXPECT_STREQ(reinterpret_cast<char*>(wire + 8), "Sunday four");
  EXPECT_EQ(wire[39], 0) << "the name field is padded with zeros";
  EXPECT_EQ(getle32(wire + 40), 0u) << "the reserved word goes out as zero";
  EXPECT_EQ(getle16(wire + 44), 5);
  EXPECT_EQ(getle16(wire + 46), 2);
  EXPECT_STREQ(reinterpret_cast<char*>(wire + 48), "MARVEN");
  EXPECT_EQ(wire[80], 2);
  EXPECT_EQ(wire[82], 0x1F);
  EXPECT_EQ(wire[87], 9);
  // The entries start at 96 and lie 24 bytes apart, so entry 3 is at 96 + 72 = 168: its id at 168,
  // its flags at 172 and its name from 176 through 191.
  EXPECT_EQ(getle32(wire + 96 + 72), 7u);
  EXPECT_EQ(getle32(wire + 96 + 76), 1u);
  EXPECT_STREQ(reinterpret_cast<char*>(wire + 96 + 80), "ANN");
  EXPECT_EQ(wire[191], 0);

  SessionRecord back;
  ReadSessionRecord(wire, &back);
  EXPECT_EQ(back.sessionId, r.sessionId);
  EXPECT_EQ(back.eventId, r.eventId);
  EXPECT_STREQ(back.name, "Sunday four");
  EXPECT_EQ(back.gameMode, r.gameMode);
  EXPECT_EQ(back.level, r.level);
  EXPECT_EQ(std::memcmp(back.hostAddress, r.hostAddress, 16), 0);
  EXPECT_EQ(back.players[3].playerId, 7u);
  EXPECT_STREQ(back.players[3].name, "ANN");
}

TEST(LobbyRecords, TextsFromTheWireEndWithinTheirFields) {
  uint8_t wire[kSessionRecordSize];
  // The buffer holds no zero byte, so the terminators found below must come from the reader, which
  // gives up the last byte of a text field for them.
  std::memset(wire, 'A', sizeof wire);
  SessionRecord r;
  ReadSessionRecord(wire, &r);
  EXPECT_EQ(std::strlen(r.name), kSessionNameSize - 1);
  EXPECT_EQ(std::strlen(r.course), kCourseKeySize - 1);
  for (const PlayerEntry& p : r.players) EXPECT_EQ(std::strlen(p.name), kEntryNameSize - 1);
  PlayerStatus s;
  ReadPlayerStatus(wire, &s);
  EXPECT_EQ(std::strlen(s.course), kCourseKeySize - 1);
}

TEST(LobbyRecords, StatusWithALongestCourseKeyStillEndsWithNul) {
  PlayerStatus s;
  s.gameMode = 3;
  s.level = 1;
  // The key has 36 characters and the field 32 bytes: the 26 letters and the digits 0 to 4 stay,
  // 31 in all, and the closing zero lands at wire offset 4 + 31 = 35.
  CopyField(s.course, sizeof s.course, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  EXPECT_EQ(std::strlen(s.course), 31u);
  uint8_t wire[kPlayerStatusSize];
  WritePlayerStatus(s, wire);
  EXPECT_EQ(getle16(wire), 3);
  EXPECT_EQ(getle16(wire + 2), 1);
  EXPECT_EQ(wire[4 + 31], 0);
  EXPECT_EQ(std::memcmp(wire + 4, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", 31), 0);
}

class SessionListTest : public ::testing::Test {
 protected:
  std::unique_ptr<SessionList> list = std::make_unique<SessionList>();
};

TEST_F(SessionListTest, AnUpdateReplacesTheRowOfItsIdAndFindByIdSeesTheNewest) {
  SessionRecord first = Game(0x7F000002, "old name");
  first.hostAddress[4] = 127;
  list->Add(first);
  list->Add(Game(0x7F000003, "other"));
  SessionRecord update = Game(0x7F000002, "new name");
  update.players[0].flags = PLAYER_ENTRY_USED;
  EXPECT_EQ(list->Add(update), 1);
  EXPECT_EQ(list->GetCount(), 2u);
  SessionRecord found;
  ASSERT_EQ(list->FindById(0x7F000002, &found), 1);
  EXPECT_STREQ(found.name, "new name");
  EXPECT_EQ(found.players[0].flags, PLAYER_ENTRY_USED);
  SessionRecord row;
  ASSERT_EQ(list->Get(0, &row), 1);
  EXPECT_STREQ(row.name, "new name") << "the row keeps its place";
}

TEST_F(SessionListTest, AWithdrawalDeletesTheRowAndKeepsTheOrder) {
  for (uint32_t id = 1; id <= 3; ++id) list->Add(Game(id, "g"));
  EXPECT_EQ(list->Remove(2, 0), 1);
  EXPECT_EQ(list->Remove(2, 0), 0);
  ASSERT_EQ(list->GetCount(), 2u);
  SessionRecord r;
  list->Get(0, &r);
  EXPECT_EQ(r.sessionId, 1u);
  list->Get(1, &r);
  EXPECT_EQ(r.sessionId, 3u);
  r.sessionId = 99;
  EXPECT_EQ(list->FindById(2, &r), 0);
  EXPECT_EQ(r.sessionId, 99u) << "absence leaves the output untouched";
  // Two rows are left, so index 2 is one past the end.
  EXPECT_EQ(list->Get(2, &r), 0);
}

TEST_F(SessionListTest, TheLimitCountsLiveRecordsOnly) {
  for (uint32_t id = 1; id <= kMaxSessions; ++id) ASSERT_EQ(list->Add(Game(id, "g")), 1);
  EXPECT_EQ(list->Add(Game(1000, "one too many")), 0);
  EXPECT_EQ(list->GetCount(), kMaxSessions);
  EXPECT_EQ(list->FindById(1000, nullptr), 0) << "a dropped record is never listed";
  // Id 17 is among the ids already listed, so the record replaces a row and needs no new place.
  EXPECT_EQ(list->Add(Game(17, "update of a listed row")), 1) << "a full list still takes updates";
  EXPECT_EQ(list->GetCount(), kMaxSessions);
  list->Remove(5, 0);
  // Removing id 5 frees one place, but the new record goes to the end, at index kMaxSessions - 1,
  // not into the gap.
  EXPECT_EQ(list->Add(Game(1000, "now it fits")), 1);
  SessionRecord r;
  ASSERT_EQ(list->Get(kMaxSessions - 1, &r), 1);
  EXPECT_EQ(r.sessionId, 1000u);
  list->Clear();
  EXPECT_EQ(list->GetCount(), 0u);
}

TEST_F(SessionListTest, ATournamentIsFoundByItsEventOnlyAndItsGroupsApart) {
  list->Add(Game(0, "Spring Open", 44));
  list->Add(Game(12, "Group A", 44));
  list->Add(Game(13, "Group B", 44));
  list->Add(Game(0, "Autumn Open", 45));
  EXPECT_EQ(list->GetCount(), 4u) << "two tournaments with sessionId 0 are two rows";
  SessionRecord r;
  ASSERT_EQ(list->FindGame(44, &r), 1);
  EXPECT_STREQ(r.name, "Spring Open");
  ASSERT_EQ(list->FindGame(45, &r), 1);
  EXPECT_STREQ(r.name, "Autumn Open");
  // 12 is the sessionId of Group A, not an event. Lookups by event don't answer to session ids.
  EXPECT_EQ(list->FindGame(12, &r), 0);
  ASSERT_EQ(list->FindById(13, &r), 1);
  EXPECT_STREQ(r.name, "Group B");
  // The same event with sessionId 0 matches the row of the tournament, not its groups, so one row
  // is replaced and the count stays 4.
  list->Add(Game(0, "Spring Open (final)", 44));
  ASSERT_EQ(list->FindGame(44, &r), 1);
  EXPECT_STREQ(r.name, "Spring Open (final)");
  EXPECT_EQ(list->GetCount(), 4u);
}

}  // namespace
