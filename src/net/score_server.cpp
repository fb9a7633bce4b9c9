/*
 * Fills a fixed-layout score card, posts it over HTTP, and fetches and keeps a leader board. A
 * caller opens the session first, then clears the players, begins the card, adds rows and uploads;
 * the board getters read only what the last accepted reply left behind. Card and reply are raw
 * byte arrays addressed by offset, with integers stored little-endian. A reply is checked
 * completely before it touches the stored board, so a failed fetch leaves the previous one in
 * place.
 */
#include "net/score_server.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "lib/sys/byteorder.h"
#include "net/comm.h"
#include "net/lobby_link.h"

namespace {

// Offsets of the card.
constexpr size_t kCardRound = 16, kCardLevel = 20, kCardCourse = 24, kCardPars = 56, kCardEventId = 74,
                 kCardEventName = 78, kCardSessionName = 110, kCardSessionId = 142, kCardRowCount = 146,
                 kCardRows = 150;
// The count fills the last four bytes of the 474-byte header, right behind the 18 hole records
// (110 + 18 x 20 = 470).
constexpr size_t kReplyCount = 470;
constexpr size_t kRowEntrant = 4;
// The kept entry is the tail of a row: 92 - 48 = 44.
constexpr size_t kRowEntry = kLeaderBoardRowBytes - kLeaderBoardEntryBytes;

// A text into a fixed field: at most size - 1 bytes and a NUL, the rest zero.
void PutText(uint8_t* field, size_t size, const char* text, size_t length) {
  // Clearing first supplies both the NUL and the padding. The size must be at least 1, since size
  // - 1 is unsigned; a 40-byte text in a 32-byte field keeps 31 bytes.
  std::memset(field, 0, size);
  if (length > size - 1) length = size - 1;
  if (text && length) std::memcpy(field, text, length);
}

// Bounded, so a name that fills its array without a NUL isn't read past its end.
size_t TextLength(const char* text, size_t max) { return text ? strnlen(text, max) : 0; }

}  // namespace

int CheckLeaderBoardReply(const uint8_t* reply, size_t length, uint32_t* count) {
  if (!reply || length < kLeaderBoardHeaderBytes || length > kMaxLeaderBoardReply) return 0;
  // Two rows need 474 + 2 x 92 = 658 bytes: a reply of 657 is refused, one of 700 passes.
  const uint32_t n = getleint(reply + kReplyCount, 4);
  // Bytes after the counted rows are none of the board's (a service may
  // send its whole reply buffer); a reply too short for its rows is refused.
  if (n > uint32_t(kMaxLeaderBoardRows) || length < LeaderBoardReplyBytes(n)) return 0;
  if (count) *count = n;
  return 1;
}

ScoreServerClient* MakeScoreServerClient() { return new (std::nothrow) ScoreServerClient; }

ScoreServerClient::~ScoreServerClient() {
  if (session) NetHttpCloseHandle(session);
}

// Calling again keeps the open session. Without a session ConnectToService gives 0, so uploads and
// fetches fail.
int ScoreServerClient::Open() {
  if (!session) session = NetHttpOpen(kScoreServiceAgent, 0, nullptr, nullptr, 0);
  return session ? 1 : 0;
}

// Runs when the card is begun and again at upload, so the posted card carries the event and
// session current at that moment.
void ScoreServerClient::FillCardIdentity() {
  putleint(card + kCardEventId, gCurrentEvent.eventId, 4);
  PutText(card + kCardEventName, 32, gCurrentEvent.name, TextLength(gCurrentEvent.name, sizeof gCurrentEvent.name));
  PutText(card + kCardSessionName, 32, gCurrentSession.name,
          TextLength(gCurrentSession.name, sizeof gCurrentSession.name));
  putleint(card + kCardSessionId, gCurrentSession.sessionId, 4);
}

// Leaves the player rows and their count alone; ClearPlayers has to be called separately when a
// new card starts.
void ScoreServerClient::BeginScoreCard(const char* courseTitle, const uint32_t* pars, uint32_t round) {
  putleint(card + 0, 0, 4);
  putleint(card + 4, 1, 4);
  putleint(card + 8, 0, 4);
  putleint(card + 12, 0, 4);
  putleint(card + kCardRound, round, 4);
  putleint(card + kCardLevel, gCurrentSession.level, 4);
  size_t n = TextLength(courseTitle, 4096);
  // The search stops at the measured length, and a null title skips it: "Pine^North" is stored as
  // "Pine".
  if (const char* caret = courseTitle ? static_cast<const char*>(std::memchr(courseTitle, '^', n)) : nullptr)
    n = size_t(caret - courseTitle);
  PutText(card + kCardCourse, 32, courseTitle, n);
  // Each par is cut to one byte; without pars the holes are zero.
  for (int h = 0; h < kScoreCardHoles; ++h) card[kCardPars + h] = pars ? uint8_t(pars[h]) : 0;
  FillCardIdentity();
}

void ScoreServerClient::AddPlayerScores(const char* name, uint32_t holesCompleted, const uint32_t* strokes) {
  if (rowCount < 0 || rowCount >= kScoreCardRows) return;
  // Row 1 starts at 150 + 42 = 192. A row is 16 name bytes, two 4-byte integers and 18 stroke
  // bytes.
  uint8_t* row = card + kCardRows + size_t(rowCount) * kScoreCardRowBytes;
  PutText(row, 16, name, TextLength(name, 16));
  putleint(row + 16, gCommTransport ? gCommTransport->GetPlayerId() : 0, 4);
  putleint(row + 20, holesCompleted, 4);
  for (int h = 0; h < kScoreCardHoles; ++h) row[24 + h] = strokes ? uint8_t(strokes[h]) : 0;
  ++rowCount;
}

// The caller owns the returned handle and must close it.
NetHttpHandle ScoreServerClient::ConnectToService() {
  std::string name;
  uint16_t port = 0;
  if (!session || !SplitServerHost(ScoreServerHost(), kScoreServerPort, &name, &port)) return 0;
  return NetHttpConnect(session, name.c_str(), port, "", "", kNetHttpServiceHttp, 0, 0);
}

int ScoreServerClient::UploadScoreCard() {
  // Refreshed here because the lobby's globals may have changed since BeginScoreCard.
  FillCardIdentity();
  putleint(card + kCardRowCount, uint32_t(rowCount), 4);
  // Rows past the count go out zero.
  for (int r = rowCount; r < kScoreCardRows; ++r)
    std::memset(card + kCardRows + size_t(r) * kScoreCardRowBytes, 0, kScoreCardRowBytes);
  const NetHttpHandle connection = ConnectToService();
  if (!connection) return 0;
  int ok = 0;
  const NetHttpHandle request =
      NetHttpOpenRequest(connection, "POST", kScoreCardPath, "HTTP/1.0", nullptr, nullptr, kNetHttpReloadFlag, 0);
  // The whole 318-byte card is sent whatever the row count, which is why unused rows are cleared
  // above: ClearPlayers resets only the count and leaves old scores in the bytes.
  if (request && NetHttpSendRequest(request, nullptr, 0, card, uint32_t(sizeof card))) {
    int32_t status = 0;
    uint32_t size = sizeof status;
    ok = NetHttpQueryInfo(request, kNetHttpQueryNumber | kNetHttpQueryStatusCode, &status, &size, nullptr) &&
         status == 200;
  }
  NetHttpCloseHandle(request);
  NetHttpCloseHandle(connection);
  return ok ? 1 : 0;
}

int ScoreServerClient::GetLeaderBoard() {
  const NetHttpHandle connection = ConnectToService();
  if (!connection) return 0;
  int ok = 0;
  const NetHttpHandle request =
      NetHttpOpenRequest(connection, "POST", kLeaderBoardPath, "HTTP/1.0", nullptr, nullptr, kNetHttpReloadFlag, 0);
  uint8_t ask[kLeaderBoardRequestBytes] = {};
  putleint(ask + 4, 1, 4);
  putleint(ask + 8, gCurrentEvent.eventId, 4);
  if (request && NetHttpSendRequest(request, nullptr, 0, ask, uint32_t(sizeof ask))) {
    int32_t status = 0, length = 0;
    // Handed to both queries by pointer and set back to 4 before the second, so that one doesn't
    // depend on what the first left in it.
    uint32_t size = 4;
    // The whole reply is read into a fresh buffer and checked before any of
    // it replaces the board held, so a short reply never shows old bytes.
    if (NetHttpQueryInfo(request, kNetHttpQueryNumber | kNetHttpQueryStatusCode, &status, &size, nullptr) &&
        status == 200 &&
        (size = 4, NetHttpQueryInfo(request, kNetHttpQueryNumber | kNetHttpQueryContentLength, &length, &size,
                                    nullptr)) &&
        length >= int32_t(kLeaderBoardHeaderBytes) && length <= int32_t(kMaxLeaderBoardReply)) {
      std::vector<uint8_t> reply(kMaxLeaderBoardReply, 0);
      uint32_t got = 0;
      // The length was limited to the buffer's size above; a read that delivers fewer bytes than
      // announced is dropped.
      if (NetHttpReadData(request, reply.data(), uint32_t(length), &got) && got == uint32_t(length))
        ok = TakeLeaderBoardReply(reply.data(), size_t(length));
    }
  }
  NetHttpCloseHandle(request);
  NetHttpCloseHandle(connection);
  return ok;
}

int ScoreServerClient::TakeLeaderBoardReply(const uint8_t* reply, size_t length) {
  if (!reply || length < kLeaderBoardHeaderBytes || length > kMaxLeaderBoardReply) return 0;
  // More rows than a board holds: none is taken and the board held stays,
  // but the exchange itself went through.
  if (getleint(reply + kReplyCount, 4) > uint32_t(kMaxLeaderBoardRows)) return 1;
  uint32_t count = 0;
  if (!CheckLeaderBoardReply(reply, length, &count)) return 0;
  // Nothing stored changes before this point. Rows are zeroed before the copy so that a shorter
  // board leaves none of the longer one's rows behind.
  std::memcpy(header, reply, kLeaderBoardHeaderBytes);
  std::memset(rows, 0, sizeof rows);
  std::memcpy(rows, reply + kLeaderBoardHeaderBytes, size_t(count) * kLeaderBoardRowBytes);
  boardCount = count;
  return 1;
}

// Not const, because the is-me word is written into the stored row before copying. An index past
// the count leaves the destination untouched.
void ScoreServerClient::GetLeaderBoardEntry(uint32_t index, uint8_t* destination) {
  if (index >= boardCount || !destination) return;
  uint8_t* row = rows[index];
  // Worked out on every call, so it follows the current session id. The word lies at 44 + 16 = 60
  // in the row.
  putleint(row + kRowEntry + 16, getleint(row + kRowEntrant, 4) == gCurrentSession.sessionId ? 1 : 0, 4);
  std::memcpy(destination, row + kRowEntry, kLeaderBoardEntryBytes);
  // The name is the service's text: terminated within its field.
  destination[15] = 0;
}

void ScoreServerClient::GetLeaderBoardHole(uint32_t index, uint8_t* destination) const {
  if (index >= uint32_t(kScoreCardHoles) || !destination) return;
  // Hole 17 starts at 110 + 340 = 450 and ends at 470, just before the row count. Before the first
  // accepted board the bytes are zero.
  std::memcpy(destination, header + 110 + size_t(index) * kLeaderBoardHoleBytes, kLeaderBoardHoleBytes);
}
