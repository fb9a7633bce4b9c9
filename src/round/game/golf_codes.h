// The codes of the round: the golf message and its states, the round's
// window timers, the game types and the ways a shot is closed. What the
// rooms that post to the round or ask its mode need, without the game
// object itself (game.h).
#pragma once
#include <cstdint>

constexpr uint32_t WM_GOLF_MESSAGE = 0x0700;

// The golf-message states (the first parameter of WM_GOLF_MESSAGE); the same
// codes travel between the machines of a network game.
constexpr uint32_t GM_CONNECTION_LOST = 0x0701;
constexpr uint32_t GM_PLAYER_LEFT = 0x0702;
constexpr uint32_t GM_CHAT = 0x0703;
constexpr uint32_t GM_START_ROUND = 0x0705;
constexpr uint32_t GM_CLOSE_FRONT_END = 0x0706;
constexpr uint32_t GM_LOAD_HOLE = 0x0707;
constexpr uint32_t GM_SETUP_HOLE = 0x0708;
constexpr uint32_t GM_LOAD_FAILED = 0x0709;
constexpr uint32_t GM_SYNC_TURN = 0x070A;
constexpr uint32_t GM_SHOW_TURN = 0x070B;
constexpr uint32_t GM_TURN_READY = 0x070C;
constexpr uint32_t GM_TAKE_TURN = 0x070D;
constexpr uint32_t GM_QUIT = 0x070E;
constexpr uint32_t GM_REMOTE_SHOT = 0x070F;
constexpr uint32_t GM_STATUS = 0x0710;
constexpr uint32_t GM_TAP_IN = 0x0711;
constexpr uint32_t GM_SHOT_DONE = 0x0712;
constexpr uint32_t GM_NEXT_HOLE = 0x0713;
constexpr uint32_t GM_GAME_OVER = 0x0714;
constexpr uint32_t GM_END_GAME = 0x0715;
constexpr uint32_t GM_ACK = 0x0716;
constexpr uint32_t GM_ACK_REQUEST = 0x0717;
constexpr uint32_t GM_BALL_POSITION = 0x0718;
constexpr uint32_t GM_SHOT_FINISHED = 0x071C;
constexpr uint32_t GM_MULLIGAN = 0x071D;
constexpr uint32_t GM_REHIT = 0x071E;
constexpr uint32_t GM_DROP = 0x071F;
constexpr uint32_t GM_OK = 0x0720;
constexpr uint32_t GM_SEND_POSITION = 0x0721;
constexpr uint32_t GM_CONTINUE = 0x0722;
constexpr uint32_t GM_AFTER_HOLE = 0x0723;
constexpr uint32_t GM_PLAYOFF_START = 0x0724;
constexpr uint32_t GM_PLAYOFF_SETUP = 0x0725;
constexpr uint32_t GM_PLAYOFF_HOST = 0x0726;
constexpr uint32_t GM_PLAYOFF_TURN = 0x0727;
constexpr uint32_t GM_SET_WIND = 0x0728;
constexpr uint32_t GM_PLAYER_LOST = 0x0729;
constexpr uint32_t GM_SKIP_HOLE = 0x072A;
constexpr uint32_t GM_RELAYED_BLOCK = 0x072B;
constexpr uint32_t GM_PING = 0x072C;
constexpr uint32_t GM_PING_REPLY = 0x072D;
constexpr uint32_t GM_CONCEDE = 0x072F;

// The window timers of the round: the barriers' retry and the keep-alive.
constexpr uint32_t kAckTimerId = 0x0717;
constexpr uint32_t kKeepAliveTimerId = 0x072C;

enum GameType : uint16_t {
  GAME_TYPE_STROKE = 0,
  GAME_TYPE_PRACTICE = 1,
  GAME_TYPE_TOURNAMENT = 2,
  GAME_TYPE_SKINS = 3,
  GAME_TYPE_SHOOTOUT = 4,
  GAME_TYPE_SAVED_SHOT = 5,
  GAME_TYPE_NET_TOURNAMENT = 6,
};

// How the last shot was closed (Game::lastOutcome).
enum ShotOutcome : int32_t {
  OUTCOME_ACCEPTED = 0,
  OUTCOME_TAP_IN = 1,
  OUTCOME_MULLIGAN = 2,
  OUTCOME_REHIT = 3,
  OUTCOME_CONCEDED = 4,
};

constexpr uint16_t kGameVersion = 24;
// The holes of a course, numbered from 0 in the game.
constexpr uint16_t kCourseHoles = 18;

// The states whose second parameter is a received block, which the golf
// message handler frees.
bool CarriesBlock(uint32_t state);
