// Finding a golfer's swing art: the profile table's art entries and the
// folders they are looked for in.
#pragma once
#include <cstdint>

#include "app/util/file_spec.h"
#include "round/player/golfer_profiles.h"

class Player;
struct Camera;

// A swing entry of the profile table (eight i32 per golfer id).
constexpr int kSwingRateBack = 0, kSwingRateFront = 1;
constexpr int kSwingImpactBack = 2, kSwingImpactFront = 3;
constexpr int kSwingFrameHeight = 4, kSwingGolferHeight = 5;
constexpr int kSwingHoledPuttRadius = 6, kSwingPuttRadius = 7;

// Impact effects a swing starts: in the shown view, and in the other.
constexpr int32_t IMPACT_NONE = -1;
constexpr int32_t IMPACT_DIVOT = 0, IMPACT_SAND = 1, IMPACT_DIVOT_SECOND = 3, IMPACT_SAND_SECOND = 4;

// Group of a swing kind: kinds 0 to 9 in pairs, any other the normal swing.
int32_t SwingGroupOf(int32_t kind);
// The art entry (0 back, 1 front, 2 the single back view) of a golfer id's
// group; null outside the table.
const SwingImageEntry* GetSwingArtEntry(int32_t id, int32_t group, int32_t entry);
// Looks for the file in the installation's golfer folder (the pip folder
// for the second view), then on the game disc, then, with prompt set, asks
// for the course's disc until it is there. The folder that holds it, or
// ERR_READ when it is not to be had (the prompt cancelled with Escape).
ErrorCode FindSwingArt(const char* name, int secondView, int prompt, FileSpec* folder);
// The depth a shot's figure is drawn with: the ball's less 92, and for
// putts on the green less 92 more (in the second view 184 more), by the
// depth marks of the view the figure stands in.
int32_t SwingDepthBias(const Player& player, const Camera* camera, int32_t kind, int secondView);
