// The name entry box: asks for the player's network name over the current
// screen and keeps it as "netName" of the settings' "Network" key. The
// name is bounded by its field and checked as every golfer name is.
#pragma once
#include <cstdint>

#include "app/ui/control_group.h"

class EditText;
class SavedPixels;
class StaticGraphic;

using NameBoxCallback = void (*)(intptr_t context);

class NameBox : public ControlGroup {
 public:
  Screen* ownerScreen;
  StaticGraphic* picture = nullptr;
  EditText* field = nullptr;
  SavedPixels* saved = nullptr;

  explicit NameBox(Screen* owner);
  ~NameBox() override;
  // A press on the picture accepts the name, as Enter does.
  bool MouseDown(int32_t x, int32_t y, uint8_t buttons) override;
  // Saves what the box covers, draws it and takes the keys for its field.
  void ShowBox();
};

extern NameBox* gNameBox;

// The box over the current screen, which comes back when it closes. The
// callbacks get the context: accept after a valid name was kept, cancel
// after Esc. An empty name closes the box with neither.
void OpenNameBox(NameBoxCallback accept, NameBoxCallback cancel, intptr_t context);
// The network name of the settings: at most 15 characters, and only a name
// the golfer-name check takes; else the buffer is left as it is.
void ReadNetName(char* buffer, int size);
