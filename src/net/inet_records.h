// The records of the Internet game server, each the body of a FRAME_SERVER
// frame: what the client sends and the checks every record from the
// server passes before any field of it is read.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t INET_HELLO = 0;
constexpr uint32_t INET_PLAYER_STATUS = 1;
constexpr uint32_t INET_LOGIN = 2;
constexpr uint32_t INET_CREATE_SESSION = 3;
constexpr uint32_t INET_LEAVE_SESSION = 4;
constexpr uint32_t INET_LOGIN_REPLY = 5;
constexpr uint32_t INET_LOBBY_PLAYERS = 7;
constexpr uint32_t INET_SESSION_LIST = 8;
constexpr uint32_t INET_WELCOME = 9;
constexpr uint32_t INET_ADD_SESSION_PLAYER = 0xb;
constexpr uint32_t INET_REMOVE_SESSION_PLAYER = 0xc;
constexpr uint32_t INET_CHAT = 0xd;
constexpr uint32_t INET_PLAYER_PRESENCE = 0xe;
constexpr uint32_t INET_SESSION_UPDATE = 0xf;
constexpr uint32_t INET_OPERATOR_MESSAGE = 0x10;

constexpr size_t kInetHelloBytes = 32;
constexpr size_t kInetPlayerStatusBytes = 68;
constexpr size_t kInetLoginBytes = 46;
constexpr size_t kInetCreateSessionBytes = 196;
constexpr size_t kInetLeaveSessionBytes = 8;
constexpr size_t kInetSessionPlayerBytes = 32;
constexpr size_t kInetPresenceBytes = 76;
constexpr uint32_t kInetChatMax = 80;
constexpr uint16_t kInetServerPort = 7653;

// The server's records: the least size of each kind, and where its
// counted parts start.
constexpr size_t kInetLoginReplyText = 36;
constexpr size_t kInetLobbyPlayersEntries = 48;
constexpr size_t kInetSessionListRecords = 16;
constexpr size_t kInetWelcomeBytes = 80;
constexpr size_t kInetTextRecordText = 8;
constexpr size_t kInetPresenceReadBytes = 40;
constexpr size_t kInetSessionUpdateBytes = 12 + 192;
constexpr size_t kInetPlayerEntryBytes = 24;
constexpr size_t kInetSessionRecordBytes = 192;
// The largest server record a frame may carry: a session list of 300.
constexpr uint32_t kInetMaxServerRecord = uint32_t(kInetSessionListRecords + 300 * kInetSessionRecordBytes);
// Texts from the server are cut to this many characters.
constexpr uint32_t kInetTextCap = 1023;

// 1 when a record from the server may be read: its kind is one the client
// acts on, it is as long as its kind's fixed part, and every length or
// count it holds stays within it. 0 for a record to discard.
int CheckInetServerRecord(const uint8_t* body, uint32_t length);
// The checked record's text (chat, operator and login-reply texts) as a
// new[] NUL-terminated copy of at most kInetTextCap characters; null when
// the record has none or memory ran out.
char* CopyInetText(const uint8_t* body, uint32_t length);
// Terminates the name fields of the checked record's player entries and
// session records in place (names, course keys), so that whoever takes
// the record may read them as texts.
void TerminateInetNames(uint8_t* body, uint32_t length);
