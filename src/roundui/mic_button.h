// The push-to-talk button of a network round. Only the least of it is here
// yet: there is none, so the view's widget redraw finds nothing to draw.
#pragma once

class Control;

extern Control* gMicButton;
