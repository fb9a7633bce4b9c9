#include "roundui/club_panel.h"

#include "round/player/player.h"

ClubPanel* gClubPanel = nullptr;

void ClubPanel::ShowCurrentClub() {
  if (gCurPlayer) shownClub = gCurPlayer->club;
}
