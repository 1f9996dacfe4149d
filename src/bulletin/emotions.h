// The two emotion words that follow a message's signature.
#pragma once

#include "util/bounded_text.h"

struct EmotionWords {
  Text Adverb, Verb;
};

// A pair drawn by the time of day: one of 37 adverbs, one of 30 verbs.
EmotionWords PickEmotions();
