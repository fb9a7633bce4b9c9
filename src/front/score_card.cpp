#include "front/score_card.h"

void OpenScoreCardDialog(int32_t afterHole) { (void)afterHole; }
