// The pictures of the game's dialogs: the archive kDialogArchive in DATA/UI
// with the push buttons of the message, prompt and help boxes, the archives
// of the camera position and rotate view dialogs with their move buttons,
// the confirm panel, its buttons and the hole overview's Play button that
// the front end loads on their own, and the score-card archive
// kScoreCardArchive with the printed card, its six buttons and the
// statistics panel. The one list that the writer follows and that the tests walk.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkdata/writers/fontwriter.h"
#include "tools/mkdata/writers/shapewriter.h"

namespace mkdata {

constexpr const char* kDialogArchive = "gamedlog.viv";
constexpr const char* kCameraPositionArchive = "campos.viv";
constexpr const char* kRotateViewArchive = "rotatevw.viv";
constexpr const char* kScoreCardArchive = "scoredlg.viv";

enum class DialogArtLook {
  button,  // three frames: normal, pressed, highlighted, with a label
  panel,   // the confirm dialog's backdrop
  cardbutton,  // a score-card button: three labelled frames placed by their top-left corner
  scorecard,   // the printed score card behind the grid the game writes on it
  previewcard, // the same card as the saved-games screen previews a game on it
  statspanel,  // the statistics dialog's backdrop
};

struct DialogArtEntry {
  const char* folder;   // below the installation root
  const char* archive;  // the archive in that folder holding it, or null
  const char* name;
  DialogArtLook look;
  const char* label;  // buttons: the word on their face
  int width, height;
};
extern const DialogArtEntry kDialogArt[];
extern const int kDialogArtCount;

// Frames of a button bank, by the game's image-button numbering.
constexpr int kDialogButtonFrames = 3;

// The card is laid out for the score-card dialog centred on the 800 x 600
// screen: the game writes the grid's figures from (116, 98) of the screen,
// that is from kCardGridX, kCardGridY of the card, in columns and rows
// kCardColumnX and kCardRowY apart from that origin.
constexpr int kCardWidth = 620, kCardHeight = 380;
constexpr int kCardGridX = 116 - (800 - kCardWidth) / 2, kCardGridY = 98 - (600 - kCardHeight) / 2;
constexpr int kCardColumnX[13] = {115, 148, 181, 214, 247, 280, 313, 346, 379, 418, 464, 504, 543};
constexpr int kCardFirstRowY = 65, kCardRowStep = 22, kCardRows = 12;
// The saved-games screen shows its card with the top-left corner at (110,
// 113) and writes the grid from (131, 73) of the screen.
constexpr int kPreviewCardWidth = 600, kPreviewCardHeight = 300;
constexpr int kPreviewCardGridX = 131 - 110, kPreviewCardGridY = 73 - 113;

// The images of an entry's bank; empty, with a message in error, when the
// label cannot be lettered (no font to letter it with).
std::vector<ShapeImage> dialogart(const DialogArtEntry& entry, std::string* error);

// Letters a word in white, centred, onto the opaque pixels of a w x h
// 16-bit face (one pixel lower for frame 1, the pressed look), in the bold
// DejaVu face the dialogs' buttons use; false when it cannot be lettered.
bool letterface(std::vector<uint16_t>& px, int w, int h, const char* label, int frame);

// The same in a font of the caller's (frame 1 the pressed look).
bool letter(std::vector<uint16_t>& px, int w, int h, const char* label, int frame, const FontImage& font);

// Writes every entry below root; false after a message on standard error.
bool writedialogart(const std::string& root);

}  // namespace mkdata
