#include "course/render/render_scratch.h"

// The view keeps no scratch of its own yet.
ErrorCode AllocRenderScratch() { return ERR_NONE; }
void FreeRenderScratch() {}
