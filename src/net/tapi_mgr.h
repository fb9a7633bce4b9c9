// TapiMgr: the telephony line manager of the modem games. It opens the
// modem's line (as call owner when this machine answers), dials, answers
// offered calls from its line callback, and reports the outcome of a call
// through its call event and result code; once connected it holds the
// serial port of the call.
//
// Line events reach LineCallback on the thread that called Init, while that
// thread looks at its message queue: that thread must keep pumping while
// another waits on the call event.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "os/phone_line.h"
#include "os/thread.h"

// Result codes of the manager and of ModemTransport::WaitForConnection.
constexpr int32_t MODEM_RESULT_CANCELLED = 5;
constexpr int32_t MODEM_RESULT_READY = 6;
constexpr int32_t MODEM_RESULT_NO_DEVICES = 101;
constexpr int32_t MODEM_RESULT_NO_LINE_SETTING = 102;
constexpr int32_t MODEM_RESULT_CONNECTED = 103;
constexpr int32_t MODEM_RESULT_INIT_FAILED = 104;
constexpr int32_t MODEM_RESULT_DISCONNECTED = 105;
constexpr int32_t MODEM_RESULT_BUSY = 106;
constexpr int32_t MODEM_RESULT_NO_ANSWER = 107;
constexpr int32_t MODEM_RESULT_PICKED_UP = 108;
constexpr int32_t MODEM_RESULT_REQUEST_FAILED = 109;

// A manual-reset event: stays set until reset; every waiter sees it. Its
// waits are on the game's clock.
class ModemEvent {
 public:
  void Set() {
    std::lock_guard<std::mutex> lk(m_);
    set_ = true;
    cv_.notifyall();
  }
  void Reset() {
    std::lock_guard<std::mutex> lk(m_);
    set_ = false;
  }
  bool IsSet() {
    std::lock_guard<std::mutex> lk(m_);
    return set_;
  }
  // True when set within ms milliseconds.
  bool WaitFor(uint32_t ms) {
    std::unique_lock<std::mutex> lk(m_);
    return cv_.waitfor(lk, ms, [&] { return set_; });
  }

 private:
  std::mutex m_;
  os::ClockCondition cv_;
  bool set_ = false;
};

struct TapiDevice {
  uint32_t id;
  char* name;  // owned, zero-terminated
};

constexpr int kMaxTapiDevices = 20;

// The modem's capabilities, once a manager of this process has read them.
extern const os::ModemDevCaps* gModemCaps;

class TapiMgr {
 public:
  TapiMgr();
  ~TapiMgr() { Shutdown(); }
  TapiMgr(const TapiMgr&) = delete;
  TapiMgr& operator=(const TapiMgr&) = delete;

  // 0, or MODEM_RESULT_INIT_FAILED, _NO_DEVICES or _NO_LINE_SETTING (the
  // registry value Modem\LineDevice, the chosen device).
  int32_t Init(int32_t answerCalls);
  // The data-modem devices, at most 20 (further ones are left out); 0 on
  // failure.
  int32_t EnumerateDevices();
  // Null past the list.
  const TapiDevice* GetDevice(int32_t index) const;
  uint32_t GetDevCaps(uint32_t deviceId);
  int OpenLine();
  int ReadModemCaps();
  int ConfigureDevice();
  int MakeCall(const char* number);
  int GetCommHandle();
  void DropCall();
  static void LineCallback(uint32_t device, uint32_t message, uintptr_t instance, uintptr_t param1,
                           uintptr_t param2, uintptr_t param3);
  void Shutdown();

  // The outcome of the call: the result is written before the event is set.
  ModemEvent callEvent;
  std::atomic<int32_t> callResult{0};
  // The connected call's port; the manager closes it when it goes.
  os::CommPort* commPort = nullptr;

  uint32_t deviceCount = 0;
  uint32_t device = 0xFFFFFFFFu;
  uint32_t apiVersion = 0;
  int32_t deviceListCount = 0;
  int32_t answer = 0;
  os::LineDevCaps devCaps{};

 private:
  void Result(int32_t code);

  os::LineApp* lineApp_ = nullptr;
  os::Line* line_ = nullptr;
  std::atomic<os::linecall> call_{0};
  // Held while a call is placed and its handle recorded: the call's first
  // events may come before the placing thread has recorded the handle (a
  // number nobody holds fails at once), and would be taken for another
  // call's and dropped.
  std::mutex placing_;
  TapiDevice devices_[kMaxTapiDevices] = {};
  bool shut_ = false;
};

// This machine's own telephone number, the one an answering line listens
// on: the setting Modem\PhoneNumber, else the line's default
// ($FAIRMOOR_PHONE, else "5550100"). So two installations on one machine,
// each with its own settings, can call each other.
constexpr const char* kPhoneNumberValue = "PhoneNumber";
void GetOwnPhoneNumber(char* out, size_t size);

// Pauses of the line managers and the modem link, in steps of 100 ms with
// the wait cursor; a test may shorten them (scale 0 skips them).
void ModemPause(uint32_t ms);
void SetModemPauseScale(double scale);
// A pause of the link as the scale makes it.
uint32_t ModemScaled(uint32_t ms);
