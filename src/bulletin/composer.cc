#include "bulletin/composer.h"

#include "bulletin/composer_stages.h"
#include "control/program_flow.h"
#include "door/info/door_info.h"

void ComposeMessage() {
  WriterName = DoorInfo.UserName.str();
  if (!MessageBaseReady()) return;
  MessageDraft draft;
  if (!ChooseColour(draft) || !ChooseBorder(draft) || !EnterLines(draft)) return;
  if (draft.LineTotal == 0) return;
  if (!PreviewMessage(draft)) return;
  bool saved = true;
  if (draft.SaveIt) {
    if (!SignMessage(draft)) return;
    saved = SaveMessage(draft);
  }
  CloseComposer(saved);
}
