// A game server on loopback that speaks the Internet lobby's records, each
// the body of a frame (u32 length, u32 type 0, body). It keeps every
// connection's name, status and id; answers a connection's first LOGIN
// with LOGIN_REPLY and every LOGIN with the course's lobby players and
// session list (cleared and complete); tells the others of a player's
// status (presence 1) and relays presence 0; creates sessions (and, for a
// tournament, the event and the creator's group) with the creator's peer
// address, answers WELCOME and announces SESSION_UPDATE; withdraws a
// session on LEAVE_SESSION or a close; relays CHAT to everyone, the sender
// too; and can send an OPERATOR_MESSAGE. What a connection does not take
// at once waits for it, up to a bound past which it is let go. Faults can
// be scripted.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fmserver {

enum class GameFault {
  None,
  RefuseLogin,       // LOGIN_REPLY accepted 0 with the refusal text
  Stall,             // reads everything, answers nothing
  CloseAfterHello,   // closes the connection when HELLO arrives
  MalformedFrame,    // answers LOGIN with a session list whose count overruns it
  AnswerEveryLogin,  // a LOGIN_REPLY for every LOGIN, not only the first
  HoldWelcomes,      // a slow link: each WELCOME is held until ReleaseWelcomes
};
// "none", "refuse", "stall", "close", "malformed", "every-login", "hold-welcomes".
bool ParseGameFault(const std::string& text, GameFault* out);

struct GamePlayer {
  uint32_t id = 0;
  std::string name;
  std::string course;
  uint16_t gameMode = 0, level = 0;
  int logins = 0, statuses = 0;
  bool present = false;
};

class GameService {
 public:
  GameService() = default;
  ~GameService() { Stop(); }
  GameService(const GameService&) = delete;
  GameService& operator=(const GameService&) = delete;

  bool Start(uint16_t port = 0);
  void Stop();
  uint16_t Port() const { return port_; }
  std::string HostSetting() const;

  void SetFault(GameFault fault) { fault_ = fault; }
  void SetRefusalText(const std::string& text);
  // Session records per SESSION_LIST record (the list goes in parts).
  void SetSessionsPerRecord(uint32_t n) { perRecord_ = n ? n : 1; }
  // A session record of 192 bytes to keep in the directory as it stands.
  void AddSession(const std::vector<uint8_t>& record);
  // To every connection.
  void SendOperatorMessage(const std::string& text);
  // Under HoldWelcomes: the welcomes held so far go out, in order.
  void ReleaseWelcomes();
  int HeldWelcomes();

  std::vector<GamePlayer> Players();
  // Every record kind received, in order, from every connection, and the
  // records themselves.
  std::vector<uint32_t> KindsReceived();
  std::vector<std::vector<uint8_t>> RecordsReceived();
  int Connections();
  // The directory as it stands (192-byte records).
  std::vector<std::vector<uint8_t>> Sessions();

 private:
  struct Conn;
  void Run();
  void Handle(Conn& c, const uint8_t* body, uint32_t length);
  void Send(Conn& c, const std::vector<uint8_t>& body);
  void Flush(Conn& c);
  void SendToCourse(const std::string& course, const std::vector<uint8_t>& body, const Conn* except);
  void SendLobby(Conn& c);
  void Withdraw(Conn& c);
  void MoveToCourse(Conn& c, const std::string& course);
  std::vector<uint8_t> SessionUpdate(uint32_t active, const std::vector<uint8_t>& record);

  int listener_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<GameFault> fault_{GameFault::None};
  std::atomic<uint32_t> perRecord_{300};
  std::mutex mutex_;
  std::vector<Conn*> conns_;
  std::vector<std::vector<uint8_t>> sessions_;
  std::vector<std::vector<uint8_t>> records_;
  std::vector<std::string> operatorQueue_;
  bool releaseWelcomes_ = false;
  std::string refusal_ = "The server is full.";
  uint32_t nextPlayer_ = 100, nextSession_ = 500, nextEvent_ = 900;
};

}  // namespace fmserver
