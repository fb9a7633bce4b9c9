/*
 * Runs one modem line from start to finish: it picks the device, opens the line, places or answers
 * a call, and ends up holding the call's serial port. Init comes first, then OpenLine, since the
 * later steps need the handles these leave behind. From then on control passes to LineCallback,
 * which turns line events into a result code and wakes whoever waits on the call event. The
 * modem's capabilities and the pause scale are shared by the whole process, not kept per manager.
 */
#include "net/tapi_mgr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/util/cursor.h"
#include "app/util/log.h"
#include "app/util/registry.h"
#include "os/time.h"

namespace {
os::ModemDevCaps gModemCapsStore;
std::atomic<double> gPauseScale{1.0};
}  // namespace

// Stays null until ReadModemCaps succeeds, then points at the stored copy above, so it remains
// valid after the manager that read it is gone.
const os::ModemDevCaps* gModemCaps = nullptr;

void SetModemPauseScale(double scale) { gPauseScale = scale < 0 ? 0 : scale; }

// The product is cut to whole milliseconds: 125 at scale 0.5 gives 62, and a short pause at a tiny
// scale becomes 0.
uint32_t ModemScaled(uint32_t ms) { return uint32_t(ms * gPauseScale.load()); }

// The last step is only what remains, so the total is exact: 250 ms sleeps 100, 100 and 50. The
// cursor moves once per step.
void ModemPause(uint32_t ms) {
  const uint32_t total = ModemScaled(ms);
  if (!total) return;
  BeginWaitCursor();
  for (uint32_t done = 0; done < total; done += 100) {
    os::sleepms(std::min<uint32_t>(100, total - done));
    StepWaitCursor();
  }
}

void GetOwnPhoneNumber(char* out, size_t size) {
  if (!out || !size) return;
  out[0] = 0;
  RegistryMgr reg("Modem", 0);
  // A stored but empty number counts as no setting, so the line's default is used then too. A
  // number too long for the buffer is cut, still terminated.
  if (!reg.QueryString(kPhoneNumberValue, out, size) || !out[0]) std::snprintf(out, size, "%s", os::defaultlinenumber());
}

TapiMgr::TapiMgr() = default;

void TapiMgr::Result(int32_t code) {
  callResult = code;
  callEvent.Set();
}

int32_t TapiMgr::Init(int32_t answerCalls) {
  answer = answerCalls;
  callEvent.Reset();
  callResult = 0;
  if (os::lineinitialize(&lineApp_, &TapiMgr::LineCallback, &deviceCount) != 0) {
    lineApp_ = nullptr;
    return MODEM_RESULT_INIT_FAILED;
  }
  if (deviceCount == 0) return MODEM_RESULT_NO_DEVICES;
  RegistryMgr reg("Modem", 1);
  uint32_t chosen = 0;
  // Without the setting the line system stays up, so EnumerateDevices can still list devices to
  // choose from, while the device number is left as it was.
  if (!reg.QueryDword("LineDevice", &chosen)) return MODEM_RESULT_NO_LINE_SETTING;
  device = chosen;
  return 0;
}

// Rebuilds the list from nothing. The old names are freed first, so a TapiDevice obtained from
// GetDevice before this call must not be used after it.
int32_t TapiMgr::EnumerateDevices() {
  for (int i = 0; i < deviceListCount; ++i) {
    delete[] devices_[i].name;
    devices_[i] = TapiDevice{};
  }
  deviceListCount = 0;
  if (!lineApp_ || deviceCount == 0) return 0;
  for (uint32_t id = 0; id < deviceCount && deviceListCount < kMaxTapiDevices; ++id) {
    uint32_t version = 0;
    if (os::linenegotiateapiversion(lineApp_, id, os::kLineApiVersion, os::kLineApiVersion, &version) != 0)
      continue;
    // Set before GetDevCaps, which asks with this version.
    apiVersion = version;
    if (GetDevCaps(id) != 0) return 0;
    if (!(devCaps.mediaModes & os::LINEMEDIAMODE_DATAMODEM)) continue;
    // The length is bounded by the field, in case a name fills it without a terminator.
    const size_t n = strnlen(devCaps.lineName, sizeof devCaps.lineName);
    char* name = new (std::nothrow) char[n + 1];
    if (!name) return 0;
    std::memcpy(name, devCaps.lineName, n);
    name[n] = 0;
    // The id is kept because skipped devices shift the list: if device 0 is no data modem and
    // device 1 is, list index 0 holds id 1.
    devices_[deviceListCount++] = TapiDevice{id, name};
  }
  return deviceListCount;
}

const TapiDevice* TapiMgr::GetDevice(int32_t index) const {
  return index >= 0 && index < deviceListCount ? &devices_[index] : nullptr;
}

uint32_t TapiMgr::GetDevCaps(uint32_t deviceId) {
  return os::linegetdevcaps(lineApp_, deviceId, apiVersion ? apiVersion : os::kLineApiVersion, &devCaps);
}

int TapiMgr::OpenLine() {
  if (device == 0xFFFFFFFFu || !lineApp_) return 0;
  uint32_t version = 0;
  if (os::linenegotiateapiversion(lineApp_, device, os::kLineApiVersion, os::kLineApiVersion, &version) != 0)
    return 0;
  apiVersion = version;
  const uint32_t privileges = answer == 1 ? os::LINECALLPRIVILEGE_OWNER : os::LINECALLPRIVILEGE_NONE;
  char own[64];
  GetOwnPhoneNumber(own, sizeof own);
  // This object's address goes along as the instance value, and LineCallback casts it back, so the
  // manager must stay in place while the line is open.
  if (os::lineopen(lineApp_, device, &line_, version, reinterpret_cast<uintptr_t>(this), privileges,
                   os::LINEMEDIAMODE_DATAMODEM, own) != 0) {
    line_ = nullptr;
    return 0;
  }
  // Configuring is skipped until some manager has read the capabilities; a line opened after that
  // gets its settings here. A failure in this block does not fail the open.
  if (gModemCaps) {
    ConfigureDevice();
    if (GetDevCaps(device) == 0) os::linesetstatusmessages(line_, devCaps.lineStates, 0);
  }
  return 1;
}

int TapiMgr::ReadModemCaps() {
  if (!line_) return 0;
  os::CommPort* port = nullptr;
  if (os::linegetid(line_, 0, "comm/datamodem", &port) != 0) return 0;
  os::CommProperties props;
  const bool ok = os::getcommproperties(port, &props);
  if (ok) {
    // Copied out because props ends with this function.
    gModemCapsStore = props.modem;
    gModemCaps = &gModemCapsStore;
  }
  os::closecomm(port);
  return ok ? 1 : 0;
}

int TapiMgr::ConfigureDevice() {
  os::ModemSettings settings;
  if (os::linegetdevconfig(device, &settings) != 0) {
    CommTrace("lineGetDevConfig failed", __FILE__, __LINE__);
    return 0;
  }
  // Only these option bits change; the rest go back as they were read. Error control is asked for
  // only where the modem reports it.
  settings.preferredOptions &= ~(os::MDM_COMPRESSION | os::MDM_FORCED_EC);
  if (gModemCaps && (gModemCaps->modemOptions & os::MDM_ERROR_CONTROL))
    settings.preferredOptions |= os::MDM_ERROR_CONTROL;
  if (os::linesetdevconfig(device, settings) != 0) {
    CommTrace("lineSetDevConfig failed\n", __FILE__, __LINE__);
    return 0;
  }
  return 1;
}

int TapiMgr::MakeCall(const char* number) {
  if (!number || !*number || !line_) return 0;
  std::lock_guard<std::mutex> lk(placing_);
  os::linecall call = 0;
  const int32_t r = os::linemakecall(line_, &call, number);
  if (r < 0) {
    // A refused request is also reported through the event, so a thread waiting there wakes at
    // once.
    Result(MODEM_RESULT_REQUEST_FAILED);
    return 0;
  }
  call_ = call;
  return 1;
}

int TapiMgr::GetCommHandle() {
  os::CommPort* port = nullptr;
  if (os::linegetid(line_, call_, "comm/datamodem", &port) != 0) return -1;
  // The former port is closed only once the new one is in hand, so a failed lookup leaves the old
  // one untouched.
  if (commPort) os::closecomm(commPort);
  commPort = port;
  return 0;
}

void TapiMgr::DropCall() {
  if (call_) os::linedrop(call_);
}

void TapiMgr::LineCallback(uint32_t device, uint32_t message, uintptr_t instance, uintptr_t param1,
                           uintptr_t param2, uintptr_t) {
  auto* self = reinterpret_cast<TapiMgr*>(instance);
  if (!self || self->shut_) return;
  if (message == os::LINE_REPLY) {
    // The top bit marks a negative, failed reply. A good reply sets no result, as the outcome
    // arrives later as a call state.
    if (param2 & 0x80000000u) self->Result(MODEM_RESULT_REQUEST_FAILED);
    return;
  }
  if (message != os::LINE_CALLSTATE) return;
  const uint32_t state = uint32_t(param1);
  if (state == os::LINECALLSTATE_OFFERING) {
    // Only the answering line is offered calls; a second offer while one
    // call is recorded is not taken.
    if (self->answer != 1 || self->call_) return;
    // Recorded before answering, so later events of this call match the handle. If answering fails
    // it is cleared, leaving the line free for the next offer.
    self->call_ = device;
    if (os::lineanswer(device) < 0) self->call_ = 0;
    return;
  }
  // Events of a call we no longer hold are stale; a call being placed is
  // recorded first.
  { const std::lock_guard<std::mutex> lk(self->placing_); }
  if (device != self->call_) return;
  switch (state) {
    case os::LINECALLSTATE_IDLE:
      os::linedeallocatecall(device);
      self->call_ = 0;
      break;
    case os::LINECALLSTATE_BUSY:
      self->Result(MODEM_RESULT_BUSY);
      break;
    case os::LINECALLSTATE_CONNECTED:
      // Without the port nothing can be carried: the call counts as lost.
      self->Result(self->GetCommHandle() == 0 ? MODEM_RESULT_CONNECTED : MODEM_RESULT_DISCONNECTED);
      break;
    case os::LINECALLSTATE_DISCONNECTED:
      // The answering line's caller hung up before the call connected (it
      // rang while this machine was too busy to answer): a missed call.
      // The call goes and the line waits on for the next one; ending the
      // wait here left the host waiting for a call it would never answer.
      if (self->answer == 1 && self->callResult != MODEM_RESULT_CONNECTED) {
        os::linedeallocatecall(device);
        self->call_ = 0;
        break;
      }
      switch (uint32_t(param2)) {
        case os::LINEDISCONNECTMODE_PICKUP:
          self->Result(MODEM_RESULT_PICKED_UP);
          break;
        case os::LINEDISCONNECTMODE_BUSY:
          self->Result(MODEM_RESULT_BUSY);
          break;
        case os::LINEDISCONNECTMODE_NOANSWER:
          self->Result(MODEM_RESULT_NO_ANSWER);
          break;
        default:
          // A connection that ends later keeps its result: the port's
          // carrier tells the link.
          if (self->callResult != MODEM_RESULT_CONNECTED) self->Result(MODEM_RESULT_DISCONNECTED);
          break;
      }
      break;
    default:
      break;
  }
}

void TapiMgr::Shutdown() {
  if (shut_) return;
  ModemPause(1000);
  // Set before the teardown, so events raised by the steps below return early from LineCallback.
  // It also makes a second call, such as the destructor's, do nothing.
  shut_ = true;
  if (call_) {
    os::linedrop(call_);
    os::linedeallocatecall(call_);
    call_ = 0;
  }
  if (line_) os::lineclose(line_);
  line_ = nullptr;
  if (commPort) os::closecomm(commPort);
  commPort = nullptr;
  for (int i = 0; i < deviceListCount; ++i) delete[] devices_[i].name;
  deviceListCount = 0;
  // Last, after the call, line and port that were obtained through it.
  if (lineApp_) os::lineshutdown(lineApp_);
  lineApp_ = nullptr;
}
