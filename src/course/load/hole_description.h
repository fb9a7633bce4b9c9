// The hole description ("H%.2d.hnf", or "course.hnf" for every hole of a
// course): a text of directive lines that declares the hole's object types
// and their images, the lie texture bank with its shade palettes and class
// textures, the names and materials of lie classes, the water and lost-ball
// classes, the horizon, the course's ambient sounds and settings of the
// terrain view, the water and the camera.
//
// A line's directive is chosen by the hash of its first word, upper-cased:
// twice the first character plus the others, as signed bytes. Unknown
// hashes are ignored; the word END (or any word of its hash) ends the text.
// Numbers outside the tables they index leave the line without effect.
#pragma once
#include <cstdint>

#include "app/util/error_box.h"
#include "app/util/file_spec.h"
#include "course/terrain/terrain.h"

constexpr uint16_t kHashEnd = 0x11C;

constexpr int kLieNameSize = 16;
// The names the interface shows for each lie class.
extern char gLieClassNames[kLieClasses][kLieNameSize];
extern const char kDefaultLieClassNames[kLieClasses][kLieNameSize];

// Special lie classes, each a class << 4; 0xFF none (gCourseExtraLie: 0 none).
extern uint8_t gWaterLie, gLostBallLieA, gLostBallLieB, gCourseExtraLie;
// 1 when the class may be aimed at on the overhead map.
extern uint8_t gLieTargetable[kLieClasses];
// The highest tee set of the hole (0 front .. 3 back).
extern uint16_t gMaxTeeSet;
extern int32_t gDropAllowed;

// The water effect: the water's shade level in calm, light and strong wind,
// a blend override (1..3, 0 none), glints and ripples.
extern uint8_t gWaterShades[3];
extern int32_t gWaterBlendOverride, gWaterGlint, gWaterRipples;
// The camera's focal override, three 16.16 values; 0 when not set.
extern int32_t gHoleCameraOverride[3];

uint16_t HoleKeywordHash(const char* word);
// The id of an object type's name (TREE_0.., PIN_FLAG1.., TEE_AIM_1..,
// TEE_START_1.., PIN_HOLE; exact case), else the name read as a decimal
// number, else 0. Callers check the range.
int32_t TypeIdFromName(const char* name);

// Reads the description fileName from the course folder through the
// virtual files (a member of the current archive first). Image and bank
// paths are below root; object images not found there are looked for in the
// course folder. The parse stops at the first directive that fails: 7 a
// bank or image not found (or a path that leaves its folder), 4 a lock, 1 a
// palette or texture not in the bank, 2 no memory; the code is returned.
ErrorCode LoadHoleDescription(FileSpec* root, FileSpec* courseFolder, FileSpec* uiFolder, const char* fileName,
                              int hole);
// True when the last LoadHoleDescription failed on an object image and has
// shown that failure in a box of its own (naming the file when it is not
// there): its caller tells the code no further.
bool HoleDescriptionErrorShown();
// Frees the lie texture bank, the palettes and class textures with it.
void FreeLieTextureBank();
// True when the description gave what the ground is drawn with: the
// shade palettes and at least one class texture (the terrain view stands
// any textured class in for a class without one).
bool HoleGroundDescribed();

// True for a path that stays below the folder it is given to: no absolute
// path, no drive, no ".." component.
bool IsContainedDataPath(const char* path);
