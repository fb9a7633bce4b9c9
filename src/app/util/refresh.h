// Shows the whole Drawn buffer at once, after a complete new picture was
// composed; the immediate counterpart of marking the whole screen dirty.
#pragma once

// Arrow cursor, the cursor drawn into the Drawn buffer, the whole screen
// copied to the display, the dirty zones emptied (they are on the display
// now), the cursor taken out of the Drawn buffer again. Returns the copy's
// error code; nothing is reported.
int RefreshScreen();
