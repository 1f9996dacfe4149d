// W: writing a new message.
#pragma once

#include <string>

#include "bulletin/activity_log.h"
#include "bulletin/emotions.h"
#include "door/info/door_info.h"
#include "util/bounded_text.h"

// How the composer ended.
struct Composed {
  // The closing key as typed (only a capital Q ends the door); '\0' when the
  // composer ended before its closing prompt.
  char key;
  // The name the caller now goes by in the log: their own, the anonymous
  // wording they signed with, or the alias of the message they saved.
  Text writer;
};

// bbs_alias: the caller's alias on the BBS, which signing offers; drawn:
// the emotion words drawn at the menu. What the caller chooses and saves is
// logged in log.
Composed ComposeMessage(DoorInfo& door, ActivityLog& log, const std::string& bbs_alias, const EmotionWords& drawn);
