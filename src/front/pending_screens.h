// The front-end screens that the main menu opens and that are not built
// yet: each says so in a box over the menu and leaves the menu as it was.
#pragma once

void OpenSavedGamesScreen();
void OpenSoundPrefsDialog();
