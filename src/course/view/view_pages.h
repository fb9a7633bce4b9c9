// The three view pages (Drawn, Aux, Erase) and their changes of role. Only
// the least of it is here yet: the flip the golfer's swing asks for, which
// comes with the view pages.
#pragma once
#include "app/util/error_box.h"

// Makes the view rendered into the Aux page current; the first copy error.
ErrorCode FlipViewPages();
