// PlaybackScreen: plays the cells of the order, with the settings panel on the right.
#include <algorithm>

#include "kit/kit.h"
#include "model/app_state.h"
#include "model/cells.h"
#include "model/input_snapshot.h"
#include "model/play_clock.h"
#include "model/state_animation.h"
#include "screens/playback_screens.h"
#include "sheet/intake.h"
#include "texts/screen_texts.h"
#include "widgets/screen_widgets.h"

namespace {

constexpr int kBarLength = 180;
// The room of a zoomed cell, centred on (160, 240): the left half with the
// cell's triple frame inside it, below the buttons at the top left, and above
// the paused line and the buttons at the bottom.
constexpr int kZoomRoomWidth = 316;
constexpr int kZoomRoomHeight = 270;
// The paused line stands this far below the cell, above the bottom buttons.
constexpr int kPausedLineGap = 4;
constexpr int kPausedLineLowest = 380;
// The ping-pong check row stands under the two of the panel's own, inside it.
constexpr int kPingPongRowY = 340;

// Slots before the first 0: the number of entries of the order.
int orderLength(const int* sequence) {
  int length = 0;
  while (length < kMaxSequenceEntries && sequence[length] != 0) ++length;
  return length;
}

PlayOrder playOrder(const int* sequence) {
  return PlayOrder{app.holds.data(), orderLength(sequence), framesPerCell(), app.pingPong};
}

// Whether holds or ping-pong are in use: the speed line then says the whole loop's length.
bool timedBeyondSpeed(const int* sequence) {
  const int length = orderLength(sequence);
  const auto held = [](int hold) { return hold != 1; };
  return app.pingPong || std::any_of(app.holds.begin(), app.holds.begin() + length, held);
}

// The step of the run that shows entry: near the step on screen, so that a
// ping-pong order that was on its way back goes on back.
int stepShowing(const PlayOrder& order, int entry) {
  const bool onTheWayBack = playsBack(order) && stepAtTick(order, app.frameTick) >= order.length;
  return onTheWayBack && entry > 0 && entry < order.length - 1 ? 2 * order.length - 2 - entry : entry;
}

// The largest whole multiple at which the cell fits the zoom's room; 1 for a
// cell larger than the room, which shows at its own size.
int largestZoom() {
  const int width = app.cellLayout.cellWidth, height = app.cellLayout.cellHeight;
  return std::max(1, std::min(kZoomRoomWidth / width, kZoomRoomHeight / height));
}

// The mouse wheel over the left half, + and - zoom in whole steps; 0 returns
// to the cell's own size.
void zoomControls() {
  int steps = kitTakeMouseWheel();
  if (app.mouseX < 0 || app.mouseX >= 320 || app.mouseY < 0 || app.mouseY >= 480) steps = 0;
  if (wentDown(KitKeyPadPlus) || wentDown(KitKeyEquals) || wentDown(KitKeySemicolon)) ++steps;
  if (wentDown(KitKeyPadMinus) || wentDown(KitKeyMinus)) --steps;
  const long long zoom = static_cast<long long>(app.zoom) + steps;
  app.zoom = static_cast<int>(std::clamp<long long>(zoom, 1, largestZoom()));
  if (wentDown(KitKey0) || wentDown(KitKeyPad0)) app.zoom = 1;
}

// Playing resumes on the entry shown, wherever the ticks stood.
void resumePlaying(const int* sequence) {
  app.paused = 0;
  const PlayOrder order = playOrder(sequence);
  const int step = stepAtTick(order, app.frameTick);
  if (step == stepCount(order) || entryOfStep(order, step) != app.shownEntry) {
    app.frameTick = stepStart(order, stepShowing(order, app.shownEntry));
  }
}

void showEntry(const int* sequence, int entry) {
  const PlayOrder order = playOrder(sequence);
  app.shownEntry = entry;
  app.frameTick = stepStart(order, stepShowing(order, entry));
}

// Up and Down change the hold of the entry shown; the ticks go to the start of
// its step, wherever the new holds put it.
void changeHold(const int* sequence, int change) {
  int& hold = app.holds[app.shownEntry];
  hold = std::clamp(hold + change, kShortestHold, kLongestHold);
  showEntry(sequence, app.shownEntry);
}

// Space pauses playing on the cell shown and resumes it; while paused, Left
// and Right step through the order as written (wrapping), Home goes to its
// start, and Up and Down change the hold of the entry shown.
void pauseControls(const int* sequence) {
  const bool playing = app.playState == PlayingOnce || app.playState == PlayingLoop;
  if (wentDown(KitKeySpace)) {
    if (app.paused == 1) {
      resumePlaying(sequence);
    } else if (playing) {
      app.paused = 1;
    }
  }
  if (app.paused == 0) return;
  const int length = orderLength(sequence);
  if (wentDown(KitKeyRight)) showEntry(sequence, (app.shownEntry + 1) % length);
  if (wentDown(KitKeyLeft)) showEntry(sequence, (app.shownEntry + length - 1) % length);
  if (wentDown(KitKeyHome)) showEntry(sequence, 0);
  if (wentDown(KitKeyUp)) changeHold(sequence, 1);
  if (wentDown(KitKeyDown)) changeHold(sequence, -1);
}

void dragKnob() {
  const bool onGrip =
      pressQuery(thisFrame(), rectBetween(app.sliderX - 10, 220, app.sliderX + 10, 260), LeftSlot) == PressDown;
  if (onGrip && app.sliderDragging == 0) {
    app.dragLastX = app.mouseX;
    app.sliderDragging = 1;
  } else if (app.sliderDragging == 1) {
    app.sliderX += app.mouseX - app.dragLastX;
    app.dragLastX = app.mouseX;
    if (app.sliderX >= app.sliderLeft + kBarLength) {
      app.sliderX = app.sliderLeft + kBarLength - 1;
    } else if (app.sliderX < app.sliderLeft) {
      app.sliderX = app.sliderLeft;
    }
    if (app.keyCounters[kLeftButtonSlot] == 0) app.sliderDragging = 0;
  }
}

// The played cell's rectangle at the zoom: centred on (160, 240).
Rect cellPlace() {
  const int width = app.cellLayout.cellWidth * app.zoom, height = app.cellLayout.cellHeight * app.zoom;
  return Rect{160 - width / 2, 240 - height / 2, width, height};
}

void showCell(int cellNumber) {
  if (cellNumber < 1 || cellNumber > cellCount()) return;
  if (app.zoom == 1) {
    drawCell(cellNumber - 1, app.anchorX, app.layoutY, 1);
  } else {
    const Rect place = cellPlace();
    drawStretchedCell(cellNumber - 1, place.x, place.y, place.right(), place.bottom(), 1);
  }
}

void playCells(const int* sequence) {
  if (app.playState == StoppedLoopOff || app.playState == StoppedLoopOn) {
    app.shownEntry = 0;
    showCell(sequence[0]);
    return;
  }
  if (app.paused == 1) {
    showCell(sequence[app.shownEntry]);
    return;
  }
  bool stopped = false;
  app.shownEntry = playFrame(playOrder(sequence), app.playState == PlayingLoop, app.frameTick, stopped);
  if (stopped) app.playState = StoppedLoopOff;
  showCell(sequence[app.shownEntry]);
}

void startOver() {
  app.commentStep = CommentInputToMake;
  app.writeResult = NoWriteResult;
  app.chosenEntry = 0;
  app.savedSetCount = 0;
  app.noOutline = 0;
  app.playState = StoppedLoopOff;
  app.zoom = 1;
  app.paused = 0;
  app.shownEntry = 0;
  app.editing = 0;
  app.activeField = NoField;
  app.lightBackground = 0;
  app.subState = DropWaiting;
  app.screen = DropScreen;
  // The sheet and its cells go with their graphics: nothing shows them again.
  releaseSheet();
  freeCells();
  for (int& slot : app.sequence) slot = 0;
  app.sequenceCount = 0;
  app.holds = kHeldOnce;
  app.pingPong = false;
  useDefaultGrid(1, 1, 0, 0);
  if (app.softImage != 0) kitDeletePixelImage(app.softImage);
  app.softImage = 0;
}

// The middle of the settings panel, between Play and Back.
int panelMiddle() { return app.panelLeft + (app.panelRight - app.panelLeft) / 2; }

// The buttons of the panel, which stands where the last drawing placed it:
// its three check rows, then Play and Back.
Button loopButton() {
  return centredButton(&ScreenTextTable[PlaybackScreen][3], app.panelLeft, app.panelRight, 270, 2);
}
Button outlineButton() {
  return centredButton(&ScreenTextTable[PlaybackScreen][4], app.panelLeft, app.panelRight, 310, 3);
}
Button pingPongButton() {
  return centredButton(&fixedTexts.pingPong, app.panelLeft, app.panelRight, kPingPongRowY, 10);
}
Button playButton() {
  return centredButton(&ScreenTextTable[PlaybackScreen][5], app.panelLeft, panelMiddle(), 400, 4);
}
Button backButton() {
  return centredButton(&ScreenTextTable[PlaybackScreen][6], panelMiddle(), app.panelRight, 400, 5);
}
// Under the cell, and at the top left below the background button.
constexpr Button kSaveButton = centredButton(&ScreenTextTable[PlaybackScreen][7], 0, 320, 400, 6);
constexpr Button kSwapImageButton = centredButton(&ScreenTextTable[PlaybackScreen][8], 0, 320, 430, 7);
constexpr Button kTransparencyButton = placedButton(&ScreenTextTable[PlaybackScreen][12], 9, 25, 8);
constexpr Button kStartOverButton = placedButton(&ScreenTextTable[PlaybackScreen][11], 9, 47, 9);

// The buttons of the logic pass; a button that leaves the screen ends the pass.
void runButtons(int* sequence) {
  if (clicked(loopButton())) {
    const PlayState loopSwitched[] = {StoppedLoopOn, StoppedLoopOff, PlayingLoop, PlayingOnce};
    app.playState = loopSwitched[app.playState];
  }
  if (clicked(outlineButton())) app.noOutline = app.noOutline == 0 ? 1 : 0;
  if (clicked(pingPongButton()) || wentDown(KitKeyP)) {
    app.pingPong = !app.pingPong;
  }
  if (clicked(playButton())) {
    app.playState = app.playState == StoppedLoopOff ? PlayingOnce : PlayingLoop;
    if (app.paused == 1) resumePlaying(sequence);
  }
  if (clicked(backButton())) {
    app.screen = OrderScreen;
    return;
  }
  if (clicked(kSaveButton)) {
    sequence[kPlaybackEnteredSlot] = 0;
    app.screen = CommentScreen;
    return;
  }
  if (clicked(kSwapImageButton)) {
    openReplacementScreen(sequence);
    return;
  }
  if (clicked(kTransparencyButton)) {
    app.screen = TransparentScreen;
    return;
  }
  if (clicked(kStartOverButton)) startOver();
}

// Which entry of the order is shown, of how many, which cell it is, and its
// hold when it is held.
void drawPausedLine() {
  const int cell = app.sequence[app.shownEntry];
  const int y = std::min(cellPlace().bottom() + kPausedLineGap, kPausedLineLowest);
  const int length = orderLength(app.sequence);
  const int across = (cell - 1) % app.cols + 1, down = (cell - 1) / app.cols + 1;
  const int entry = app.shownEntry + 1, hold = app.holds[app.shownEntry];
  if (hold == 1) {
    const int width = kitFormatTextWidth(fixedTexts.pausedEntry, entry, length, across, down);
    kitDrawFormatText(160 - width / 2, y, app.fgColor, fixedTexts.pausedEntry, entry, length, across, down);
  } else {
    const int width = kitFormatTextWidth(fixedTexts.pausedHeldEntry, entry, length, across, down, hold);
    kitDrawFormatText(160 - width / 2, y, app.fgColor, fixedTexts.pausedHeldEntry, entry, length, across, down, hold);
  }
}

// With holds or ping-pong: the frames per cell, their milliseconds and the
// whole loop's length in seconds, rounded to tenths (whole seconds for a
// loop so long that the tenths would not fit the panel).
void drawLoopSpeedLine(int frames, int milliseconds) {
  constexpr int kLongLoopTenths = 1000;
  const PlayOrder order = playOrder(app.sequence);
  const int loopTicks = stepStart(order, stepCount(order));
  const int tenths = (loopTicks * 10 * 2 + kTicksPerSecond) / (2 * kTicksPerSecond);
  const int left = app.panelLeft + (app.panelRight - app.panelLeft) / 2;
  if (tenths >= kLongLoopTenths) {
    const int seconds = (tenths + 5) / 10;
    const int width = kitFormatTextWidth(fixedTexts.speedLongLoop, frames, milliseconds, seconds);
    drawScreenFormatText(left - width / 2, 200, app.fgColor, fixedTexts.speedLongLoop, frames, milliseconds, seconds);
    return;
  }
  const char* format = frames == 1 ? fixedTexts.speedLoopOneFrame : fixedTexts.speedLoop;
  const int width = kitFormatTextWidth(format, frames, milliseconds, tenths / 10, tenths % 10);
  drawScreenFormatText(left - width / 2, 200, app.fgColor, format, frames, milliseconds, tenths / 10, tenths % 10);
}

// The frames per cell and what they mean at the clock's 60 ticks a second,
// between the speed heading and the knob.
void drawSpeedLine() {
  const int frames = framesPerCell();
  const int milliseconds = (frames * 1000 + kTicksPerSecond / 2) / kTicksPerSecond;
  if (timedBeyondSpeed(app.sequence)) {
    drawLoopSpeedLine(frames, milliseconds);
    return;
  }
  const char* format = frames == 1                       ? fixedTexts.speedOneFrame
                       : kTicksPerSecond % frames == 0 ? fixedTexts.speedWhole
                                                       : fixedTexts.speedTenths;
  const int tenths = (kTicksPerSecond * 10 * 2 + frames) / (2 * frames);  // cells a second, in tenths, rounded
  const int perSecond = kTicksPerSecond % frames == 0 ? kTicksPerSecond / frames : tenths / 10;
  const int width = kitFormatTextWidth(format, frames, milliseconds, perSecond, tenths % 10);
  const int left = app.panelLeft + (app.panelRight - app.panelLeft) / 2 - width / 2;
  drawScreenFormatText(left, 200, app.fgColor, format, frames, milliseconds, perSecond, tenths % 10);
}

// A check row: the button's text in a box, and a tick circle in its leading spaces.
void drawCheckRow(const Button& row, bool ticked) {
  const int y = row.y;
  const int width = drawCentredText(row.left, row.right, row.tableText(), y, app.fgColor);
  kitDrawBox(app.anchorX - 9, y - 3, app.anchorX + width + 8, y + 19, app.fgColor, 0);
  kitDrawCircle(app.anchorX + 5, y + 7, 7, app.fgColor, ticked ? 1 : 0);
}

}  // namespace

void openReplacementScreen(int* sequence) {
  app.writeResult = NoWriteResult;
  app.subState = DropWaiting;
  app.screen = ReinsertScreen;
  sequence[kPlaybackEnteredSlot] = 0;
}

void playbackScreenLogic(int* sequence) {
  int& playbackEntered = sequence[kPlaybackEnteredSlot];
  if (playbackEntered == 0) {
    app.frameTick = 0;
    app.paused = 0;
    app.shownEntry = 0;
    if (app.cells) app.zoom = std::min(app.zoom, largestZoom());  // the cells may be others now
    playbackEntered = 1;
    return;
  }
  dragKnob();
  if (app.cells) {
    zoomControls();
    pauseControls(sequence);
    app.anchorX = 160 - app.cellLayout.cellWidth / 2;
    app.layoutY = 240 - app.cellLayout.cellHeight / 2;
    playCells(sequence);
  }
  runButtons(sequence);
}

void playbackScreenDraw() {
  drawCentredText(0, 640, screenText(PlaybackScreen, 0), 60, app.fgColor);
  if (app.noOutline == 0 && app.cells) {
    drawTripleFrame(thisFrame(), cellPlace());
  }
  if (app.paused == 1 && app.cells) drawPausedLine();
  draw(kSaveButton);
  draw(kSwapImageButton);
  draw(kTransparencyButton);
  draw(kStartOverButton);

  app.layoutY = 120;
  const int headingWidth = drawCentredText(320, 640, screenText(PlaybackScreen, 1), 120, app.fgColor);
  const int headingLeft = app.anchorX;
  kitDrawBox(headingLeft - 9, 117, headingLeft + headingWidth + 8, 139, app.fgColor, 0);
  app.panelLeft = headingLeft - 129;
  app.panelRight = headingLeft + headingWidth + 129;
  kitDrawLine(headingLeft - 9, 127, app.panelLeft, 127, app.fgColor, 1);
  kitDrawLine(app.panelLeft, 127, app.panelLeft, 367, app.fgColor, 1);
  kitDrawLine(headingLeft + headingWidth + 9, 127, app.panelRight, 127, app.fgColor, 1);
  kitDrawLine(app.panelRight, 127, app.panelRight, 367, app.fgColor, 1);
  kitDrawLine(app.panelLeft, 367, app.panelRight, 367, app.fgColor, 1);

  drawCentredText(app.panelLeft, app.panelRight, screenText(PlaybackScreen, 2), 180, app.fgColor);
  const int middle = panelMiddle();
  const int barLeft = middle - 90;
  if (app.sliderX == kSliderNotPlaced) {
    app.sliderX = middle;
    app.sliderLeft = barLeft;
  }
  kitDrawBox(barLeft, 235, barLeft + 179, 244, app.fgColor, 0);
  kitDrawBox(app.sliderX - 10, 220, app.sliderX + 9, 259, app.fgColor, 1);
  drawSpeedLine();

  drawCheckRow(loopButton(), playsInALoop());
  drawCheckRow(outlineButton(), app.noOutline == 1);
  drawCheckRow(pingPongButton(), app.pingPong);

  draw(playButton());
  draw(backButton());
  if (app.writeResult == SetupWritten) {
    drawCentredText(app.panelLeft, app.panelRight, screenText(PlaybackScreen, 9), 450, app.colorRed);
  }
  if (app.writeResult == SetupWriteFailed) {
    drawCentredText(app.panelLeft, app.panelRight, screenText(PlaybackScreen, 10), 450, app.colorRed);
  }
}
