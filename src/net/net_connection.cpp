/*
 * Drives two menu screens and the choices made on them. A game choice either moves on to the modem
 * screen or starts a connection of the matching type and then enters the lobby. The configuration
 * half fills two lists from the registry and the modems found, and writes the selected rows back.
 * The LAN choice later reads the protocol stored there. Both screens are reached through globals,
 * which the button actions and free functions use instead of a passed screen.
 */
#include "net/net_connection.h"

#include <cstdio>
#include <new>

#include "app/audio/ambience.h"
#include "app/ui/image_button.h"
#include "app/ui/scroll_list.h"
#include "app/ui/shell_animation.h"
#include "app/ui/text_control.h"
#include "app/util/app_globals.h"
#include "app/util/error_box.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "app/util/registry.h"
#include "front/golfer_editor.h"
#include "front/golfers_screen.h"
#include "front/main_menu.h"
#include "front/message_box.h"
#include "net/club_house.h"
#include "net/comm.h"
#include "net/lobby_screen.h"
#include "net/modem_screen.h"
#include "net/net_golfer.h"
#include "net/net_screen_parts.h"
#include "net/tapi_mgr.h"

NetConnectionScreen* gNetConnectionScreen = nullptr;
ConfigurationScreen* gConfigurationScreen = nullptr;
ScrollList* gConfigModemList = nullptr;
ScrollList* gConfigProtocolList = nullptr;
int32_t gNetSetupFromMenu = 0;

namespace {
constexpr uint32_t kShown = CONTROL_ENABLED | CONTROL_VISIBLE;
constexpr uint16_t kCancelId = 99, kGolferSetupId = 103, kConfigurationId = 111, kSaveId = 115;
constexpr const char* kNetBackground = "bgnetgam.uv";
constexpr const char* kConfigBackground = "bgconfig.uv";

bool Add(Screen* screen, GenericControl* c) { return AddNetScreenControl(screen, c); }

// Runs only after StartComm has succeeded. The modem mark is cleared here because an earlier modem
// choice leaves it at 1.
void StartLobby() {
  gModemLink = 0;
  if (gComm) gComm->SetDeliverToQueue(1);
  EnterLobby();
}

// Callers must look at present before using the result, since a 0 can also be a stored value.
uint32_t ReadSetting(const char* subkey, const char* value, bool* present) {
  uint32_t v = 0;
  *present = RegistryMgr(subkey, 1).QueryDword(value, &v);
  return v;
}
}  // namespace

// ---- the Net Connection screen -------------------------------------------

NetConnectionScreen::NetConnectionScreen() : AdvMenu(kNetBackground, "qrfsml.fsh", 34, 5, &gMenusDir) {
  shellAnimation = StartNetShellAnimation();
  AddNetTextButton(this, 25, kCancelId, "Cancel", "Return to the main menu.", KEY_ESCAPE,
          [](GenericControl*) { BackToMainMenu(); });
  AddNetTextButton(this, 355, kGolferSetupId, "Golfer Setup", "Setup the net golfer", 0,
          [](GenericControl*) { OpenNetGolferSetup(0); });
  AddNetTextButton(this, 656, kConfigurationId, "Configuration", "Set preferences for modem and network", 0,
          [](GenericControl*) { OpenConfigurationScreen(); });
  modemButton = AddNetChoiceButton(this, 9, 220, 247, "Host or join a modem game",
            [](GenericControl*) { OnNetModemButton(gNetConnectionScreen); });
  internetButton = AddNetChoiceButton(this, 4, 318, 320, "Host or join an Internet game",
            [](GenericControl*) { OnNetInternetButton(gNetConnectionScreen); });
  lanButton = AddNetChoiceButton(this, 5, 415, 247, "Host or join a game on a Local Area Network",
            [](GenericControl*) { OnNetLanButton(gNetConnectionScreen); });
}

NetConnectionScreen::~NetConnectionScreen() {
  delete shellAnimation;
  // A newer screen may already have taken the global, and its pointer must survive the end of this
  // one.
  if (gNetConnectionScreen == this) gNetConnectionScreen = nullptr;
}

bool NetConnectionScreen::Idle() {
  AdvMenu::Idle();
  if (shellAnimation) shellAnimation->Update();
  return true;
}

void NetConnectionScreen::Draw(int32_t update) {
  Screen::Draw(update);
  DrawNetTitle(this, 350, 185, "Net Connection");
}

// The full draw comes before the animation update, so that the current picture lands on top of the
// fresh background.
void NetConnectionScreen::Enter() {
  AdvMenu::Enter();
  Draw(0);
  if (shellAnimation) shellAnimation->Update();
}

void NetConnectionScreen::Leave() {
  AdvMenu::Leave();
  if (shellAnimation) shellAnimation->Erase();
}

void EnterNetConnection() {
  StopAmbience();
  StartClubhouseAmbience();
  // Set before the search for a golfer: if one is found, OpenNetConnectionScreen clears the mark
  // again at once, so it stays 1 only while the editor is open.
  gNetSetupFromMenu = 1;
  // The search writes the name it finds straight into gNetPlayerName; when it finds none, the name
  // already there stays.
  if (FindNetGolfer(gNetPlayerName, sizeof gNetPlayerName))
    OpenNetConnectionScreen();
  else
    OpenNetGolferSetup(0);
}

void OpenNetConnectionScreen() {
  gNetSetupFromMenu = 0;
  ReplaceNetScreen(&gNetConnectionScreen);
}

// The editor's preview shows the figures' portraits; the golfers screen,
// which loads them otherwise, is not open here. The net golfer there is
// is edited, so that a new name replaces its file; only without one is a
// new golfer made.
void OpenNetGolferSetup(int32_t) {
  LoadGolferPortraits();
  // A local buffer, so that opening the editor does not change gNetPlayerName. It has the same
  // size, so any name that fits there fits here.
  char name[sizeof gNetPlayerName] = {};
  OpenGolferEditor(FindNetGolfer(name, sizeof name) ? name : nullptr);
}

// No connection is started here, unlike the other two choices; only the mark is set for what
// follows.
void OnNetModemButton(NetConnectionScreen*) {
  gModemLink = 1;
  OpenModemScreen();
}

void OnNetInternetButton(NetConnectionScreen*) {
  // A failed start has been reported by the link itself.
  if (!StartComm(CONN_INTERNET)) return;
  StartLobby();
}

uint8_t StoredLanProtocol() {
  bool present = false;
  const uint32_t stored = ReadSetting(kNetworkSubkey, kProtocolValue, &present);
  // Only a stored 2 gives IPX. Nothing stored, 0, 3 or 0xFFFFFFFF all give TCP/IP, so a damaged
  // setting still yields a usable type.
  return present && stored == CONN_IPX_LAN ? CONN_IPX_LAN : CONN_TCPIP_LAN;
}

void OnNetLanButton(NetConnectionScreen*) {
  const uint8_t type = StoredLanProtocol();
  if (!StartComm(type)) {
    ShowMessageBox("Failed to initialize network.", 1);
    // Entering again redraws the screen after the box, but only if it still exists and is the
    // current one.
    if (gNetConnectionScreen && gCurrentScreen == gNetConnectionScreen) gNetConnectionScreen->Enter();
    return;
  }
  StartLobby();
}

// ---- the Configuration screen --------------------------------------------

namespace {
// Returns null when the list could not be made or added; the code that fills and saves the lists
// checks for that.
ScrollList* AddList(ConfigurationScreen* screen, int32_t x, int32_t y, int32_t width) {
  auto* list = new (std::nothrow)
      ScrollList(x, y, 4, screen->font, screen, 0, 0, 0, CONTROL_KIND_CAPTURE, kShown, STYLE_OWN_COPIES);
  if (!list) {
    Add(screen, list);
    return nullptr;
  }
  list->SetWidth(width);
  // A click only selects; a list without an action would be out of play,
  // its rows dimmed and deaf to the pointer.
  list->fireCallback = [](GenericControl*) {};
  return Add(screen, list) ? list : nullptr;
}
}  // namespace

ConfigurationScreen::ConfigurationScreen() : AdvMenu(kConfigBackground, "qrfsml.fsh", 34, 5, &gMenusDir) {
  gConfigurationScreen = this;
  shellAnimation = StartNetShellAnimation();
  AddNetTextButton(this, 25, kCancelId, "Cancel", "Return to previous screen without saving changes.", KEY_ESCAPE,
          [](GenericControl*) { OpenNetConnectionScreen(); });
  AddNetTextButton(this, 656, kSaveId, "Save changes", "Save your configuration.", 0,
          [](GenericControl*) { SaveConfiguration(); });
  // Both list globals must be set before FillConfigurationLists, which works on them and not on
  // the screen.
  gConfigModemList = AddList(this, 200, 400, 400);
  gConfigProtocolList = AddList(this, 300, 200, 200);
  FillConfigurationLists();
}

ConfigurationScreen::~ConfigurationScreen() {
  delete shellAnimation;
  // The list pointers go together with their screen. If a newer screen has replaced the global,
  // they already point to its lists and are left alone.
  if (gConfigurationScreen == this) {
    gConfigurationScreen = nullptr;
    gConfigModemList = nullptr;
    gConfigProtocolList = nullptr;
  }
}

bool ConfigurationScreen::Idle() {
  AdvMenu::Idle();
  if (shellAnimation) shellAnimation->Update();
  return true;
}

void ConfigurationScreen::Draw(int32_t update) {
  Screen::Draw(update);
  DrawNetTitle(this, 370, 360, "Modem");
  DrawNetTitle(this, 355, 160, "LAN Protocol");
}

void ConfigurationScreen::Enter() {
  AdvMenu::Enter();
  Draw(0);
  if (shellAnimation) shellAnimation->Update();
}

void ConfigurationScreen::Leave() {
  AdvMenu::Leave();
  if (shellAnimation) shellAnimation->Erase();
}

void OpenConfigurationScreen() { ReplaceNetScreen(&gConfigurationScreen); }

void FillConfigurationLists() {
  if (ScrollList* protocols = gConfigProtocolList) {
    // Selected first as the default: it stays chosen when nothing is stored or the value is
    // neither protocol, such as 7.
    ScrollListItem::Select(protocols->AddItem("TCP/IP", CONN_TCPIP_LAN, nullptr));
    protocols->AddItem("IPX/SPX", CONN_IPX_LAN, nullptr);
    bool present = false;
    const uint32_t stored = ReadSetting(kNetworkSubkey, kProtocolValue, &present);
    if (present && (stored == CONN_TCPIP_LAN || stored == CONN_IPX_LAN))
      ScrollListItem::Select(protocols->FindByData(int32_t(stored)));
  }
  ScrollList* modems = gConfigModemList;
  if (!modems) return;
  TapiMgr tapi;
  const int32_t init = tapi.Init(0);
  // Devices are counted only after a successful start. The placeholder row is selected so that
  // SaveConfiguration finds a selection and can still save the protocol.
  if (init == MODEM_RESULT_INIT_FAILED || init == MODEM_RESULT_NO_DEVICES || tapi.EnumerateDevices() <= 0) {
    ScrollListItem::Select(modems->AddItem("<no modem detected>", NO_MODEM_ITEM, nullptr));
    return;
  }
  // Each row carries the device id, not its position, so the stored choice can be found again by
  // value.
  for (int32_t i = 0; const TapiDevice* d = tapi.GetDevice(i); ++i)
    modems->AddItem(d->name ? d->name : "", int32_t(d->id), nullptr);
  bool present = false;
  const uint32_t chosen = ReadSetting(kModemSubkey, kLineDeviceValue, &present);
  // If the stored device is gone, no row is selected, and saving then asks for a modem.
  if (present)
    if (ScrollListItem* row = modems->FindByData(int32_t(chosen))) ScrollListItem::Select(row);
}

// The protocol is written before the modem is checked, so it stays stored even when the box
// appears and the screen remains open.
void SaveConfiguration() {
  if (gConfigProtocolList && gConfigProtocolList->selected)
    RegistryMgr(kNetworkSubkey, 1).SetDword(kProtocolValue, uint32_t(gConfigProtocolList->selected->value));
  ScrollListItem* modem = gConfigModemList ? gConfigModemList->selected : nullptr;
  if (!modem) {
    ShowMessageBox("Select a modem to use.", 1);
    if (gConfigurationScreen && gCurrentScreen == gConfigurationScreen) gConfigurationScreen->Enter();
    return;
  }
  // The placeholder's -86 is not a device id; skipping it leaves any device stored earlier as it
  // was.
  if (modem->value != NO_MODEM_ITEM) RegistryMgr(kModemSubkey, 1).SetDword(kLineDeviceValue, uint32_t(modem->value));
  OpenNetConnectionScreen();
}
