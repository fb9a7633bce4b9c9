// The start-up loader and the shutdown of the game objects: the folders,
// the course list, preferences and audio, the title and legal pictures, the
// opening game and the main menu; and, at the end, their release.
#pragma once
#include <cstdint>

struct Brush;
struct FileSpec;

// The x87 control word found at start-up, and the same in single precision.
extern uint16_t gFpuControlSaved;
extern uint16_t gFpuControlSingle;

// The title picture, its version stamp and the legal notice.
constexpr const char* kTitlePicture = "QRFADV.FSH";
constexpr const char* kLegalPicture = "legal.fsh";
constexpr const char* kStampFont = "qrfadv14.ffn";
constexpr const char* kVersionStamp = "19970528";

// 0, or an error code (the process then ends).
int StartUpGame();
// The game objects' clean-up; runs at most once.
void ShutdownGame();
// Set once ShutdownGame has run.
extern int32_t gShutDownDone;
void ClearAppActive();

// Step 3 of the start: the game's two random indices and the run-time
// library's generator, seeded from the machine's clock (os::machineticks).
void SeedGameRandom();

// The data folders from the program folder: MENUS, FONTS and UI must exist
// (ERR_FILE_NOT_FOUND for the first missing one), INTRO may lie on the disc,
// Players is made when missing. 0 or the code; shows nothing.
int SetUpDataFolders();

// Removes what saves that a killed run left half-way (their temporary
// files) in the installation, Players, Games and SAVESHOT folders. The
// single-instance claim is held by then: no save of another run is going on.
void RemoveSaveLeftovers();

// Clears the brush, loads the picture from the menus folder and draws it at
// (0, 0): onto the display itself when toDisplay is set, else into the Drawn
// buffer. The brush is returned.
Brush* DrawBackgroundBrush(Brush* brush, const char* name, int toDisplay);
// The player of the opening pictures: shows nothing, 1 (go on).
int PlayIntroPicture(const char* name);
void StubReturnUi();
int StubReturnZeroUi();

// The title screen: the picture into the Drawn buffer with the version stamp
// right-aligned at its foot, then the whole screen shown.
void ShowTitleScreen();
// Waits, sleeping a little a pass, until the clock reaches the time.
void WaitUntilTime(uint32_t when);
// The legal notice's wait: at least 2 s after t1, then until 4 s after it
// or a key is held down. Returns the time it ended.
uint32_t WaitLegalNotice(uint32_t t1);
