#include "sheet/follow.h"

#include <cstring>

#include "app/app_state.h"
#include "kit/files.h"
#include "kit/kit.h"
#include "sheet/intake.h"
#include "sheet/replace_sheet.h"
#include "ui/screen_texts.h"
#include "ui/widgets.h"

namespace {

// An editor's save is over once the file has stayed the same this many frames
// (about 170 ms at 60 Hz); counted in frames so that a replay is exact.
constexpr int kSettleFrames = 10;
constexpr int kMessageX = 9;
constexpr int kMessageY = 460;


// Screens whose cells the reload keeps: only a same-size image fits them.
bool keepsCells(int screen) {
  return screen == OrderScreen || screen == PlaybackScreen || screen == TransparentScreen;
}

// Screens that show the sheet before it is cut: any image can take its place.
bool showsUncutSheet(int screen) { return screen == ConfirmScreen || screen == SplitScreen; }

void showMessage(FollowMessage message) {
  app.follow.message = message;
  app.follow.messageScreen = app.screen;
}

// Takes the settled file as the sheet, or says why it cannot.
void takeSettledFile() {
  FollowState& f = app.follow;
  const FileStamp tried = f.seen;
  // A name that cannot be looked at is as good as missing to the program.
  if (tried.kind == FileKind::Missing || tried.kind == FileKind::Unreachable) {
    f.taken = tried;
    showMessage(FollowMissing);
    return;
  }
  if (tried.kind != FileKind::Regular) {
    f.taken = tried;
    showMessage(FollowUnreadable);
    return;
  }
  DropInfo drop{};
  int pixelImage = -1;
  const bool loaded = loadImageFile(f.path.c_str(), drop, pixelImage);
  // Written to while it was read: not shown; the new writes settle first.
  const FileStamp after = fileStamp(f.path.c_str());
  if (after != tried) {
    if (loaded) {
      kitDeleteGraphic(drop.handle);
      kitDeletePixelImage(pixelImage);
    }
    f.seen = after;
    f.steadyFrames = 0;
    return;
  }
  f.taken = tried;
  if (!loaded) {
    showMessage(FollowUnreadable);
    return;
  }
  const bool cut = keepsCells(app.screen);
  if (cut && (drop.sizeX != app.sheet->sizeX || drop.sizeY != app.sheet->sizeY)) {
    kitDeleteGraphic(drop.handle);
    kitDeletePixelImage(pixelImage);
    f.differingSizeX = drop.sizeX;
    f.differingSizeY = drop.sizeY;
    showMessage(FollowSizeDiffers);
    return;
  }
  drop.X = app.sheet->X;
  drop.Y = app.sheet->Y;
  std::memcpy(drop.name, app.sheet->name, sizeof drop.name);
  // Without memory the old sheet stays and the banner shows, as for a drop.
  if (!replaceSheet(drop)) {
    kitDeletePixelImage(pixelImage);
    return;
  }
  adoptSoftImage(pixelImage);
  if (!cut) fitView();
  ++f.reloads;
  f.message = FollowNoMessage;
}

// The file the current sheet came from; what it holds now counts as taken.
void followSheetFile(const char* path) {
  FollowState& f = app.follow;
  f.path = path;
  f.seen = fileStamp(path);
  f.taken = f.seen;
  f.steadyFrames = 0;
  f.message = FollowNoMessage;
}

}  // namespace

void startFollowing() {
  app.follow.active = 1;
  listenForSheetFiles(followSheetFile);
  kitSetAlwaysRun(1);
}

void followFrame() {
  FollowState& f = app.follow;
  if (!f.active || f.path.empty() || !app.sheet) return;
  const FileStamp now = fileStamp(f.path.c_str());
  if (now != f.seen) {
    f.seen = now;
    f.steadyFrames = 0;
    return;
  }
  if (f.steadyFrames < kSettleFrames) ++f.steadyFrames;
  if (f.steadyFrames < kSettleFrames || f.seen == f.taken) return;
  // Other screens wait; the newest content is taken once one of these shows.
  if (app.setupLoadState == ApplyingSetup || !(keepsCells(app.screen) || showsUncutSheet(app.screen))) return;
  takeSettledFile();
}

bool followPending() { return app.follow.seen != app.follow.taken; }

void drawFollowMessage() {
  FollowState& f = app.follow;
  // The line belongs to the screen it was raised on.
  if (f.message != FollowNoMessage && app.screen != f.messageScreen) f.message = FollowNoMessage;
  if (!f.active || f.message == FollowNoMessage) return;
  if (f.message == FollowSizeDiffers) {
    drawScreenFormatText(kMessageX, kMessageY, app.colorRed, fixedTexts.followSizeDiffers, f.differingSizeX,
                         f.differingSizeY);
  } else {
    const char* line = f.message == FollowUnreadable ? fixedTexts.followUnreadable : fixedTexts.followMissing;
    drawScreenText(kMessageX, kMessageY, line, app.colorRed);
  }
}
