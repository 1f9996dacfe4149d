/*
 * Runs the composer's stages in order over one local MessageDraft. A refused stage or an empty
 * draft returns early with key '\0', but a failed save still goes on to CloseComposer.
 */
#include "bulletin/composer.h"

#include "bulletin/composer_stages.h"
#include "door/info/door_info.h"

Composed ComposeMessage(DoorInfo& door, ActivityLog& log, const std::string& bbs_alias, const EmotionWords& drawn) {
  Composed end{'\0', door.Caller.UserName.str()};
  if (!WritingAllowed(door, log) || !MessageBaseReady(door, log)) return end;
  MessageDraft draft;
  draft.Writer = end.writer;
  draft.Emotions = drawn;
  if (!ChooseColour(door, draft) || !ChooseBorder(door, draft) || !EnterLines(door, draft)) return end;
  if (draft.LineTotal == 0) return end;
  if (!PreviewMessage(door, draft)) return end;
  bool saved = true;
  if (draft.SaveIt) {
    const bool signed_off = SignMessage(door, log, draft, bbs_alias);
    // Copied before the check, so a name set while signing is reported even when signing fails.
    end.writer = draft.Writer;
    if (!signed_off) return end;
    saved = SaveMessage(door, log, draft);
    if (saved && draft.UseAlias) end.writer = draft.Alias.str();
  }
  end.key = CloseComposer(door, saved);
  return end;
}
