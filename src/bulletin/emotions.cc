/*
 * Draws one verb and one adverb from fixed tables with a generator seeded from the local time of
 * day, so two calls within the same hundredth of a second give the same pair.
 */
#include "bulletin/emotions.h"

#include <random>

#include "os/clock.h"

namespace {

const char* const kVerbs[] = {
    "Murmurs", "Spits",  "Declairs", "Demands",   "Whispers",  "Shouts",       "Hurls",
    "Cries",   "Utters", "Recites",  "Affirms",   "Mentions",  "Expresses",    "Barks",
    "Whines",  "Gurgles", "Chokes",  "Regurgitates", "Snorts", "Burps",        "Sings",
    "Spews",   "Yodles", "Barfs",    "Prays",     "Renounces", "Begs",         "States",
    "Says",    "Spurts"};

const char* const kAdverbs[] = {
    "Affectionally", "Passionately", "Gayly",        "Painfully",     "Happily",
    "Sadly",         "Aggresively",  "Assertively",  "Angrily",       "Sleepily",
    "Forcibly",      "Actively",     "Admirably",    "Fearfully",     "Timidly",
    "Boldly",        "Courageously", "Anguishly",    "Distressfully", "Easily",
    "Hostily",       "Alarmingly",   "Sheepishly",   "Repulsively",   "Joyfully",
    "Quietly",       "Ambishiously", "Hungrily",     "Zestfully",     "Unconciously",
    "Artificially",  "Bogusly",      "Squeemishly",  "Firmly",        "Suddenly",
    "Quickly",       "Recently"};

// A table that changes length stops the build here, because PickEmotions writes the last indexes,
// 29 and 36, as plain numbers.
static_assert(sizeof kVerbs / sizeof kVerbs[0] == 30, "thirty verbs");
static_assert(sizeof kAdverbs / sizeof kAdverbs[0] == 37, "thirty-seven adverbs");

}  // namespace

EmotionWords PickEmotions() {
  const LocalTime t = ClockLocalTime();
  // The seed is hundredths of a second since midnight: 09:05:07.25 gives (545 * 60 + 7) * 100 + 25
  // = 3270725.
  std::mt19937 generator(static_cast<unsigned>(((t.hour * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths));
  // Both bounds are inclusive.
  std::uniform_int_distribution<int> verb(0, 29), adverb(0, 36);
  EmotionWords words;
  words.Verb = kVerbs[verb(generator)];
  words.Adverb = kAdverbs[adverb(generator)];
  return words;
}
