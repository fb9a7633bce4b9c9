// The way into network play from the main menu: the Net Connection screen
// (modem, Internet or local network, the net golfer's set-up) and the
// Configuration screen that stores the modem and the LAN protocol.
#pragma once
#include <cstdint>

#include "app/ui/advmenu.h"

class ImageButton;
class ScrollList;
class ShellAnimation;

// The value of the placeholder row of a machine without a data modem.
constexpr int32_t NO_MODEM_ITEM = -86;
// Settings of the Configuration screen.
constexpr const char* kNetworkSubkey = "Network";
constexpr const char* kProtocolValue = "Protocol";
constexpr const char* kModemSubkey = "Modem";
constexpr const char* kLineDeviceValue = "LineDevice";

class NetConnectionScreen : public AdvMenu {
 public:
  NetConnectionScreen();
  ~NetConnectionScreen() override;
  bool Idle() override;
  void Draw(int32_t update) override;
  void Enter() override;
  void Leave() override;

  ShellAnimation* shellAnimation = nullptr;  // owned
  // The three game choices (in the control list).
  ImageButton* modemButton = nullptr;
  ImageButton* internetButton = nullptr;
  ImageButton* lanButton = nullptr;
};

class ConfigurationScreen : public AdvMenu {
 public:
  ConfigurationScreen();
  ~ConfigurationScreen() override;
  bool Idle() override;
  void Draw(int32_t update) override;
  void Enter() override;
  void Leave() override;

  ShellAnimation* shellAnimation = nullptr;  // owned
};

extern NetConnectionScreen* gNetConnectionScreen;
extern ConfigurationScreen* gConfigurationScreen;
extern ScrollList* gConfigModemList;
extern ScrollList* gConfigProtocolList;
// 1 while the net golfer set-up started on the way from the main menu is
// open; cleared whenever the Net Connection screen opens.
extern int32_t gNetSetupFromMenu;

// The main menu's Net Connection entry: the screen when a net golfer
// exists, else the golfer editor to make one.
void EnterNetConnection();
// Replaces the current screen with a new Net Connection screen.
void OpenNetConnectionScreen();
// The golfer editor for the net golfer (a new golfer).
void OpenNetGolferSetup(int32_t unused = 0);
// The three game choices.
void OnNetModemButton(NetConnectionScreen* screen);
void OnNetInternetButton(NetConnectionScreen* screen);
void OnNetLanButton(NetConnectionScreen* screen);
// The stored LAN protocol as a connection type: 1 (TCP/IP) unless 2
// (IPX/SPX) is stored.
uint8_t StoredLanProtocol();

// Replaces the current screen with a new Configuration screen.
void OpenConfigurationScreen();
// Fills both lists and selects the stored choices.
void FillConfigurationLists();
// "Save changes".
void SaveConfiguration();
