// What the os layer's sound output and voice capture share. Nothing outside
// src/os includes this.
#pragma once

namespace os {

// Starts SDL's audio. The sound library SDL reaches the machine through
// reports each failed probe on standard error (a machine without a sound
// card gets a dozen lines before SDL tries the next back-end); those reports
// are turned off first, since the program says once itself that it plays
// silent. False when no audio back-end started.
bool startsdlaudio();

}  // namespace os
