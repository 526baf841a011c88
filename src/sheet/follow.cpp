#include "sheet/follow.h"

#include <cstring>

#include "kit/file_watch.h"
#include "kit/files.h"
#include "kit/kit.h"
#include "model/app_state.h"
#include "sheet/background_read.h"
#include "sheet/intake.h"
#include "sheet/replace_sheet.h"
#include "texts/screen_texts.h"
#include "widgets/widgets.h"

namespace {

// A file nobody was heard finishing is taken once it has stayed the same this
// many frames (about 170 ms at 60 Hz), as is the line for a file that cannot
// be taken; counted in frames so that a replay is exact.
constexpr int kSettleFrames = 10;
constexpr int kMessageX = 9;
constexpr int kMessageY = 460;

// Screens whose cells the reload keeps: only a same-size image fits them.
bool keepsCells(int screen) {
  return screen == OrderScreen || screen == PlaybackScreen || screen == TransparentScreen;
}

// Screens that show the sheet before it is cut: any image can take its place.
bool showsUncutSheet(int screen) { return screen == ConfirmScreen || screen == SplitScreen; }

// Other screens wait; the newest content is taken once one of these shows.
bool screenTakesReloads() {
  return app.setupLoadState != ApplyingSetup && (keepsCells(app.screen) || showsUncutSheet(app.screen));
}

void showMessage(FollowMessage message) {
  app.follow.message = message;
  app.follow.messageScreen = app.screen;
}

// The decoded file becomes the sheet, or the line says why it cannot.
void takeDecoded(KitDecodedImage& image) {
  FollowState& f = app.follow;
  const bool cut = keepsCells(app.screen);
  if (cut && (image.width != app.sheet->sizeX || image.height != app.sheet->sizeY)) {
    f.differingSizeX = image.width;
    f.differingSizeY = image.height;
    kitFreeDecodedImage(&image);
    showMessage(FollowSizeDiffers);
    return;
  }
  DropInfo drop{};
  drop.sizeX = image.width;
  drop.sizeY = image.height;
  int pixelImage = -1;
  if (kitMakeGraphicFromDecoded(&image, &drop.handle, &pixelImage) != 0) return;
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

// Takes in the running read, waiting for it if it has not finished. What was
// read counts only when the file is still as it was when the read began (a
// file written to meanwhile is read again after its next close or settling)
// and no writer was heard done with it since (it is read again at once), it
// is still the followed file, and the screen still takes it.
void finishRead() {
  FollowState& f = app.follow;
  FinishedRead read = takeBackgroundRead();
  FileStamp after = fileStamp(f.path.c_str());
  bool overtaken = f.readOvertaken;
  f.readOvertaken = false;
  // An unchanged stamp does not prove an unchanged file: on a clock of whole
  // seconds (FAT, exFAT, network mounts) a same-size rewrite keeps it, and
  // only its writer's close or move is heard. Heard first, then looked at
  // again, as at the frame's start.
  if (after == f.reading && watchedFileCompleted()) {
    overtaken = true;
    after = fileStamp(f.path.c_str());
    f.completed = after;
  }
  if (after != f.seen) {
    f.seen = after;
    f.steadyFrames = 0;
  }
  if (read.path != f.path || after != f.reading || overtaken || !screenTakesReloads()) {
    kitFreeDecodedImage(&read.image);
    return;
  }
  if (!read.decoded) {
    // Said only once the file has settled: an editor may be between two writes.
    f.undecodable = f.reading;
    return;
  }
  f.taken = f.reading;
  takeDecoded(read.image);
}

void startRead() {
  app.follow.reading = app.follow.seen;
  app.follow.readOvertaken = false;
  startBackgroundRead(app.follow.path);
}

// The file read at once when its writer is done with it, else once it has
// settled; a file that cannot be taken is reported once it has settled.
void readOrReport() {
  FollowState& f = app.follow;
  if (f.seen == f.taken || !screenTakesReloads()) return;
  const bool regular = f.seen.kind == FileKind::Regular;
  if (regular && f.seen == f.completed && f.seen != f.undecodable) {
    startRead();
    return;
  }
  if (f.steadyFrames < kSettleFrames) return;
  if (regular && f.seen != f.undecodable) {
    startRead();
    return;
  }
  f.taken = f.seen;
  // A name that cannot be looked at is as good as missing to the program.
  const bool missing = f.seen.kind == FileKind::Missing || f.seen.kind == FileKind::Unreachable;
  showMessage(missing ? FollowMissing : FollowUnreadable);
}

// The file the current sheet came from; what it holds now counts as taken.
void followSheetFile(const char* path) {
  FollowState& f = app.follow;
  f.path = path;
  f.seen = fileStamp(path);
  f.taken = f.seen;
  f.steadyFrames = 0;
  f.completed = FileStamp{};
  f.undecodable = FileStamp{};
  f.message = FollowNoMessage;
  // Where the folder cannot be watched, no completion comes: changes settle.
  if (f.watchForSaves) static_cast<void>(watchFile(path));
}

}  // namespace

void startFollowing(const FollowOptions& options) {
  app.follow.active = 1;
  app.follow.framesWaitForReads = options.framesWaitForReads;
  app.follow.watchForSaves = options.watchForSaves;
  listenForSheetFiles(followSheetFile);
  kitSetAlwaysRun(1);
}

void stopFollowing() {
  abandonBackgroundRead();
  stopWatchingFile();
}

void followFrame() {
  FollowState& f = app.follow;
  if (!f.active) return;
  // The news first, then the look: the look sees the file as its writer left it, or later.
  const bool completed = watchedFileCompleted();
  if (f.path.empty() || !app.sheet) return;
  const FileStamp now = fileStamp(f.path.c_str());
  if (now != f.seen) {
    f.seen = now;
    f.steadyFrames = 0;
  } else if (f.steadyFrames < kSettleFrames) {
    ++f.steadyFrames;
  }
  if (completed) f.completed = now;
  if (completed && backgroundReadRunning()) f.readOvertaken = true;
  if (backgroundReadFinished()) finishRead();
  if (!backgroundReadRunning()) readOrReport();
  while (f.framesWaitForReads && backgroundReadRunning()) {
    finishRead();
    readOrReport();
  }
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
