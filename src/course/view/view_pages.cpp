#include "course/view/view_pages.h"

ErrorCode FlipViewPages() { return ERR_NONE; }
