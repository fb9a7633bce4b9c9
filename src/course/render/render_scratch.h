// The terrain view's per-hole scratch. Only the least of it is here yet: the
// hole loader frees it before a load and asks for it after one.
#pragma once
#include "app/util/error_box.h"

ErrorCode AllocRenderScratch();
void FreeRenderScratch();
