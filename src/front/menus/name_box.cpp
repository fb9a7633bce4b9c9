/*
 * Asks for the player's network name in a box laid over the current screen and stores it in the
 * settings. OpenNameBox records the callbacks and context, makes the box the current screen and
 * shows it. The field's handlers then end in Accept or Cancel, both of which go through Close to
 * restore the owner screen and delete the box. One box exists at a time, with its state in
 * gNameBox and the file's callback variables.
 */
#include "front/menus/name_box.h"

#include <cstdio>
#include <cstring>

#include "app/res/ffn_font.h"
#include "app/ui/edit_text.h"
#include "app/ui/static_graphic.h"
#include "app/util/app_globals.h"
#include "app/util/offscreen.h"
#include "app/util/registry.h"
#include "front/menus/amateur_menu.h"
#include "front/menus/menu_base.h"
#include "front/menus/menu_images.h"
#include "front/message_box.h"
#include "front/player_name.h"
#include "net/net_golfer.h"

NameBox* gNameBox = nullptr;

namespace {

constexpr uint32_t kShown = CONTROL_ENABLED | CONTROL_VISIBLE;
constexpr const char* kNetworkKey = "Network";
constexpr const char* kNetNameValue = "netName";
constexpr Point kBoxAt{196, 150};

NameBoxCallback gAccept = nullptr;
NameBoxCallback gCancel = nullptr;
intptr_t gContext = 0;

// Runs as the picture's query callback: the prompt goes into the drawn offscreen buffer, and the
// picture's area is then copied to the display.
int32_t DrawPrompt(GolfButton* picture, int32_t) {
  SlotFontMetrics m{};
  if (SelectSlotFont(kFontWhiteSlot, &gOffscreens[gDrawnOffscreen], kAlignCentre, nullptr, &m)) {
    const int32_t x = (picture->rect.left + picture->rect.right) / 2;
    DrawText(x, picture->rect.top + 20, "Please enter");
    DrawText(x, picture->rect.top + 20 + m.spacing, "your name.");
  }
  CopyRectToDisplay(picture->rect);
  InvalidateScreenRect(&picture->rect);
  return 0;
}

// Takes the box away and brings back the screen under it.
void Close() {
  NameBox* box = gNameBox;
  if (!box) return;
  // The globals are turned back to the owner before anything is redrawn, and the box is deleted
  // last because its saved pixels and owner are needed until then. Callers must not touch the box
  // after this.
  gNameBox = nullptr;
  gCurrentScreen = box->ownerScreen;
  if (box->saved) box->saved->Restore(0);
  if (gCurrentScreen) gCurrentScreen->Draw(0);
  FlushScreen();
  delete box;
}

void Accept(GolfButton*) {
  NameBox* box = gNameBox;
  if (!box || !box->field) return;
  char text[kEditTextBuffer] = {};
  box->field->GetText(text, sizeof text);
  text[kPlayerNameLongest] = 0;  // the field's length, whatever it holds
  // An empty text and one of spaces alone both count as blank. Blank skips the name check and
  // closes the box without a callback.
  bool blank = true;
  for (const char* p = text; *p; ++p) blank = blank && *p == ' ';
  if (!blank && !IsValidPlayerName(text)) {
    // Only a name that could be a golfer's is kept; the entry goes on.
    MenuMessage(kInvalidNameText);
    // The rejected text is replaced by the last kept name, and the field takes capture, focus and
    // highlight again so that typing can go on.
    box->field->SetText(gNetPlayerName);
    box->SetCapture(1);
    box->SetFocus(box->field);
    box->field->SetHighlight(1);
    return;
  }
  // Reloads the stored name, so a blank entry leaves that one in force; a valid entry overwrites
  // it below.
  ReadNetName(gNetPlayerName, sizeof gNetPlayerName);
  box->ReleaseCapture();
  box->field->Enable(0, 0);
  // Callback and context are copied before Close and used after it. By then gNameBox is null, so
  // the callback may itself open a name box.
  const NameBoxCallback accept = gAccept;
  const intptr_t context = gContext;
  Close();
  if (blank) return;
  std::snprintf(gNetPlayerName, sizeof gNetPlayerName, "%s", text);
  RegistryMgr(kNetworkKey, 1).SetString(kNetNameValue, gNetPlayerName);
  if (accept) accept(context);
}

void Cancel(EditText*) {
  NameBox* box = gNameBox;
  if (!box) return;
  box->ReleaseCapture();
  if (box->field) box->field->Enable(0, 0);
  const NameBoxCallback cancel = gCancel;
  const intptr_t context = gContext;
  Close();
  if (cancel) cancel(context);
}

}  // namespace

void ReadNetName(char* buffer, int size) {
  char stored[520] = {};
  if (!RegistryMgr(kNetworkKey, 0).QueryString(kNetNameValue, stored, sizeof stored)) return;
  // The cut comes before the check, so an overlong stored value is judged, and returned, by its
  // first characters only.
  stored[kPlayerNameLongest] = 0;
  if (!IsValidPlayerName(stored)) return;
  std::snprintf(buffer, size_t(size), "%s", stored);
}

NameBox::NameBox(Screen* owner_) : ControlGroup(kShown, 6, 0, owner_), ownerScreen(owner_) {
  // After a failure here picture and field stay null, which is why the other methods test them.
  if (Screen::Open(4) != ERR_NONE) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return;
  }
  picture = static_cast<StaticGraphic*>(AddReported(this, new StaticGraphic(kShown, 1, &kBoxAt, kMenuCardImage, this, 1)));
  if (picture) picture->queryCallback = DrawPrompt;
  // Without the picture the box takes a fixed size, 196 to 444 across and 150 to 320 down, so the
  // field can still be placed.
  rect = picture ? picture->rect : Rect{kBoxAt.x, kBoxAt.y, kBoxAt.x + 248, kBoxAt.y + 170};
  ReadNetName(gNetPlayerName, sizeof gNetPlayerName);
  StaticTextRecord t{};
  t.rect = Rect{rect.left + 20, rect.top + 70, rect.right - 20, rect.top + 94};
  t.style = kAlignCentre;
  t.fontIndex = kFontWhiteSlot;
  std::snprintf(t.text, sizeof t.text, "%s", gNetPlayerName);
  field = static_cast<EditText*>(AddReported(this, new EditText(kShown, 2, 0, &t, kPlayerNameLongest, this)));
  if (field) {
    field->keepCase = 1;
    field->allowAny = 1;  // the apostrophe too; the name check decides
    field->SetHandlers(Accept, Cancel);
  }
}

NameBox::~NameBox() { delete saved; }

bool NameBox::MouseDown(int32_t x, int32_t y, uint8_t buttons) {
  if (picture && field && x >= picture->rect.left && x < picture->rect.right && y >= picture->rect.top &&
      y < picture->rect.bottom)
    return field->KeyDown(KEY_ENTER);
  return ControlGroup::MouseDown(x, y, buttons);
}

void NameBox::ShowBox() {
  // Saved before the first draw; taken later, the pixels would contain the box itself and Close
  // would bring it back.
  saved = new SavedPixels(gOffscreens[gDrawnOffscreen].rect);
  Screen::Draw(1);
  SetCapture(1);
  if (field) {
    SetFocus(field);
    field->SetHighlight(1);
  }
}

void OpenNameBox(NameBoxCallback accept, NameBoxCallback cancel, intptr_t context) {
  // A second request while a box is open is dropped, callbacks included.
  if (gNameBox) return;
  // The current screen becomes the owner, so this must come before gCurrentScreen is changed
  // below.
  auto* box = new NameBox(gCurrentScreen);
  if (!box) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return;
  }
  gNameBox = box;
  gAccept = accept;
  gCancel = cancel;
  gContext = context;
  gCurrentScreen = box;
  box->ShowBox();
}
