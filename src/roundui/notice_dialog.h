// The notice: a title and up to four lines over a picture with one OK
// button, as a screen of its own on top of the current one. Outside a round
// it has the front end's look, inside one the in-round look. A modal notice
// runs its own message loop (with the idle step, so screens, sounds and
// golf messages go on) until it is confirmed; a non-modal one stays current
// and the main loop drives it until its OK fires. Confirming a fatal notice
// ends the program (front end) or the game (in round). A widget of the
// framework's kind, kept here because its look and its end follow the round.
#pragma once
#include <cstdint>

#include "app/ui/screen.h"
#include "app/util/memory.h"

class StaticGraphic;
class CaptionButton;
class GraphicButton;

using NoticeFinishCallback = void (*)();

// Cleared by every new notice, set when one is finished.
extern int32_t gNoticeDone;

// Pictures of the two looks.
constexpr int16_t kNoticePlate = 75, kNoticeTallPlate = 54;            // front end
constexpr int16_t kRoundNoticePlate = 40, kRoundNoticeTallPlate = 37;  // in round
constexpr int16_t kNoticeOkFaces[3] = {87, 88, 89};
constexpr int16_t kRoundNoticeOk = 13;
// The slots the text is drawn in.
constexpr int16_t kNoticeFontSlot = 1, kRoundNoticeFontSlot = 4;

class NoticeDialog : public Screen, public GameAllocated {
 public:
  uint32_t ready = 0;  // 1 once the OK button is in the screen
  Screen* returnScreen;
  uint32_t frontEnd;
  uint32_t fatal;
  uint32_t tall;
  uint32_t modal;
  uint32_t done = 0;
  StaticGraphic* backdrop = nullptr;
  CaptionButton* okText = nullptr;   // the front end's OK
  GraphicButton* okImage = nullptr;  // the in-round OK
  const char* title;
  const char* lines[4];
  NoticeFinishCallback finishCallback;
  uint8_t remapTable[256];

  // Null titles are "SORRY", or "FATAL ERROR" for a fatal notice.
  NoticeDialog(uint32_t fatal, const char* title, const char* line1, const char* line2, const char* line3,
               const char* line4, uint32_t tall, NoticeFinishCallback finishCallback, uint32_t modal);
  ~NoticeDialog() override;

  // The controls, then the title and the lines (a null line keeps its place).
  void DrawNotice();
};

// Makes the notice current and draws it; a modal one is run to its end here.
void RunNoticeDialog(uint32_t fatal, const char* title, const char* line1, const char* line2, const char* line3,
                     const char* line4, uint32_t tall, NoticeFinishCallback finishCallback, uint32_t modal);

// The OK's action: finishes and deletes the notice its button belongs to.
void FinishNotice(NoticeDialog* notice);
