// The two emotion words that follow a message's signature.
#pragma once

#include "util/bounded_text.h"

extern Text EmotionAdverb;
extern Text EmotionVerb;

void PickEmotions();
