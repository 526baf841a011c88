/*
 * Runs one frame of the screen named by app.screen. dispatchFrame settles the background and the
 * two colours, runs that screen's logic, handles the background button and ends with drawScreen.
 * The steps share the global app state, so the order matters: the colours are ready before the
 * logic and drawing that follow them.
 */
#include "shell/dispatch.h"

#include "kit/kit.h"
#include "model/app_state.h"
#include "screens/playback_screens.h"
#include "screens/sheet_screens.h"
#include "texts/screen_texts.h"
#include "widgets/screen_widgets.h"

namespace {

constexpr Button kBackgroundButton = placedButton(&ScreenTextTable[DropScreen][kBackgroundButtonColumn], 9, 3, 1);

void runScreenLogic() {
  switch (app.screen) {
    case DropScreen: dropScreenLogic(); break;
    case ConfirmScreen: confirmScreenLogic(); break;
    case SplitScreen: splitScreenLogic(); break;
    case OrderScreen: orderScreenLogic(app.viewLeft, app.viewTop, app.viewRight, app.viewBottom, app.cols, app.rows); break;
    case PlaybackScreen: playbackScreenLogic(app.sequence); break;
    case ReinsertScreen: reinsertScreenLogic(); break;
    case CommentScreen: commentScreenLogic(); break;
    case LoadScreen: loadScreenLogic(); break;
    case TransparentScreen: transparentScreenLogic(); break;
  }
}

}  // namespace

void dispatchFrame() {
  // CommentScreen is left out because it stays white on black whatever the setting.
  if (app.lightBackground == 1 && app.screen != CommentScreen) kitDrawBox(0, 0, 640, 480, app.colorWhite, 1);
  if (app.screen == CommentScreen || app.lightBackground == 0) {
    app.fgColor = app.colorWhite;
    app.bgColor = app.colorBlack;
  } else {
    app.fgColor = app.colorBlack;
    app.bgColor = app.colorWhite;
  }
  runScreenLogic();
  // A screen that takes drops takes them from the moment it is current, so a
  // file dropped right after the button that led there is not lost.
  if (app.screen == DropScreen || app.screen == ReinsertScreen) kitAcceptDrops(1);
  // The fill and the colours above were settled before this click, so they follow the new setting
  // from the next frame.
  if (clicked(kBackgroundButton)) app.lightBackground = app.lightBackground == 0 ? 1 : 0;
  draw(kBackgroundButton);
  // Reads app.screen afresh, so a screen that the logic has just switched to is drawn in this same
  // frame.
  drawScreen();
}

void drawScreen() {
  switch (app.screen) {
    case DropScreen: dropScreenDraw(); break;
    case ConfirmScreen: confirmScreenDraw(); break;
    case SplitScreen: splitScreenDraw(); break;
    case OrderScreen: orderScreenDraw(); break;
    case PlaybackScreen: playbackScreenDraw(); break;
    case ReinsertScreen: reinsertScreenDraw(); break;
    case CommentScreen: commentScreenDraw(); break;
    case LoadScreen: loadScreenDraw(); break;
    case TransparentScreen: transparentScreenDraw(); break;
  }
}
