// The modem screen, where a modem game is hosted or joined.
#pragma once

// Opens the modem screen over the Net Connection screen. Not built yet: a
// box says so and the Net Connection screen stays as it was.
void OpenModemScreen();
