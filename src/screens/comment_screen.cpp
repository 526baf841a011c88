// CommentScreen: a comment typed into a one-line input, then the setup saved.
#include <cstring>

#include "kit/kit.h"
#include "list/setup_list.h"
#include "model/app_state.h"
#include "screens/playback_screens.h"
#include "texts/screen_texts.h"
#include "widgets/screen_widgets.h"

namespace {

constexpr int kCommentBytes = 50;

constexpr Button kBackButton = centredButton(&ScreenTextTable[CommentScreen][2], 0, 640, 400, 2);

// The text is read out before the input is deleted, because the handle is of no use afterwards. A
// comment left empty is replaced by fixedTexts.noComment before saveSetup runs. Success and
// failure both lead back to PlaybackScreen; only app.writeResult tells them apart.
void saveWithComment() {
  std::memset(app.commentText, 0, sizeof app.commentText);
  kitTextInputText(app.commentInput, app.commentText, sizeof app.commentText);
  kitDeleteTextInput(app.commentInput);
  app.commentInput = 0;
  if (app.commentText[0] == '\0') std::strcpy(app.commentText, fixedTexts.noComment);
  app.writeResult = saveSetup() == 0 ? SetupWritten : SetupWriteFailed;
  app.screen = PlaybackScreen;
  // Rewound so that the next visit makes a new input; Back does the same.
  app.commentStep = CommentInputToMake;
}

}  // namespace

// Runs one step per call, so text finished in one call is saved in the next.
void commentScreenLogic() {
  switch (app.commentStep) {
    case CommentInputToMake:
      app.commentInput = kitMakeTextInput(kCommentBytes, 0, 0, 0);
      kitActivateTextInput(app.commentInput);
      app.commentStep = CommentTyping;
      return;
    case CommentTyping:
      // Tested before the input's state, so a click on Back drops the text even if typing ended at
      // the same moment.
      if (clicked(kBackButton)) {
        kitDeleteTextInput(app.commentInput);
        app.commentInput = 0;
        app.screen = PlaybackScreen;
        app.commentStep = CommentInputToMake;
        return;
      }
      // Whatever state is not editing counts as finished and leads to saving.
      if (kitTextInputState(app.commentInput) != KitTextInputEditing) {
        app.commentStep = CommentToSave;
      } else {
        kitDrawTextInput(90, 270, app.commentInput);
      }
      return;
    case CommentToSave:
      saveWithComment();
      return;
  }
}

void commentScreenDraw() {
  drawCentredText(0, 640, screenText(CommentScreen, 0), 180, app.fgColor);
  drawCentredText(0, 640, screenText(CommentScreen, 1), 200, app.fgColor);
  kitDrawLine(80, 300, 580, 300, app.colorWhite, 1);
  kitDrawLine(80, 305, 580, 305, app.colorWhite, 1);
  draw(kBackButton);
}
