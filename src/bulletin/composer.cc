#include "bulletin/composer.h"

#include "bulletin/composer_stages.h"
#include "door/info/door.h"

Composed ComposeMessage(const std::string& bbs_alias, const EmotionWords& drawn) {
  Composed end{'\0', DoorInfo.Caller.UserName.str()};
  if (!MessageBaseReady()) return end;
  MessageDraft draft;
  draft.Writer = end.writer;
  draft.Emotions = drawn;
  if (!ChooseColour(draft) || !ChooseBorder(draft) || !EnterLines(draft)) return end;
  if (draft.LineTotal == 0) return end;
  if (!PreviewMessage(draft)) return end;
  bool saved = true;
  if (draft.SaveIt) {
    const bool signed_off = SignMessage(draft, bbs_alias);
    end.writer = draft.Writer;
    if (!signed_off) return end;
    saved = SaveMessage(draft);
    if (saved && draft.UseAlias) end.writer = draft.Alias.str();
  }
  end.key = CloseComposer(saved);
  return end;
}
