#include "roundui/mic_button.h"

Control* gMicButton = nullptr;
