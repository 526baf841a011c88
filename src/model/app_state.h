// The one global state record that every screen reads and writes. Its types
// live here and in the model's other headers, which include only the kit and
// each other: every layer above can name them.
#pragma once

#include <cstdint>

#include "kit/kit.h"
#include "model/animation.h"
#include "model/follow_state.h"
#include "model/grid_rules.h"

enum ScreenId : int {
  DropScreen = 0,
  ConfirmScreen = 1,
  SplitScreen = 2,
  OrderScreen = 3,
  PlaybackScreen = 4,
  ReinsertScreen = 5,
  CommentScreen = 6,
  LoadScreen = 7,
  TransparentScreen = 8,
};

// errorState: while the allocation failure banner shows, the screens are
// suspended until Enter is pressed.
enum ErrorState : int {
  NoError = 0,
  AllocationFailed = 2,
};

// setupLoadState: a saved setup is applied by passing through the split and
// order screens by themselves, in frames that are not presented.
enum SetupLoadState : int {
  NoSetupLoad = 0,
  ApplyingSetup = 1,  // the frames are computed but not presented
  OrderStarted = 2,   // the order screen was left by Start
};

// subState is the current screen's own state. Its values, by screen:
// on DropScreen, and on ReinsertScreen for its message lines, what became of
// the last drop.
enum DropSubState : int {
  DropWaiting = 0,
  DropTooMany = 1,  // more than one file was dropped at once
  DropRefused = 2,  // the dropped file was refused
};
enum ConfirmSubState : int {
  ConfirmEntered = 0,     // the view rectangle is fitted in the first frame
  ConfirmLoadFailed = 1,  // a saved setup could not be loaded: the load button does not react
  ConfirmShown = 2,
};
// On OrderScreen, the page of the order list.
enum OrderSubState : int {
  OrderFirstPage = 0,       // turns to the second page by itself when the 55th entry is added
  OrderSecondPage = 1,      // entries 55 to 108, with the "previous page" button
  OrderFirstPageStays = 2,  // with the "next page" button
};
enum LoadSubState : int {
  LoadListToRead = 0,
  LoadListShown = 1,
  LoadSizeError = 2,   // the list, saying that the entry chosen last is for another size
  LoadConfirming = 3,  // the chosen entry's confirmation page
};
// The split, playback, comment and transparent screens have no sub-states;
// they are entered with this.
constexpr int kNoSubState = 0;

// activeField: the split screen's number field being edited: the counts,
// then the cell size, the offset and the gap, each across and down.
enum ActiveField : int {
  NoField = 0,
  AcrossField = 1,
  DownField = 2,
  CellWidthField = 3,
  CellHeightField = 4,
  OffsetXField = 5,
  OffsetYField = 6,
  GapXField = 7,
  GapYField = 8,
};

// replaceMode: which image ReinsertScreen takes in the sheet's place.
enum ReplaceMode : int {
  ReplaceAny = 0,       // any image of the sheet's size
  ReplaceSameFile = 1,  // after a transparent-colour pick: a file of the sheet's name
  ReplaceMismatch = 2,  // as ReplaceSameFile, and the last drop did not match
};

// playState: whether the order plays, and the loop switch.
enum PlayState : int {
  StoppedLoopOff = 0,  // the first cell of the order shows
  StoppedLoopOn = 1,
  PlayingOnce = 2,  // stops at the end of the order
  PlayingLoop = 3,
};

// sliderX from the order screen's Start until the playback screen's first
// drawing places the speed knob in the middle of its bar.
constexpr int kSliderNotPlaced = -1;

// commentStep: the comment entry, then the save.
enum CommentStep : int {
  CommentInputToMake = 0,
  CommentTyping = 1,
  CommentToSave = 2,  // the input has ended; the setup is saved in the next frame
};

// writeResult: the line the playback screen shows after a save.
enum WriteResult : int {
  NoWriteResult = 0,
  SetupWritten = 1,
  SetupWriteFailed = 2,
};

// One loaded image: the sheet.
struct ImageEntry {
  std::int32_t handle;
  std::int32_t X;
  std::int32_t Y;
  std::int32_t sizeX;
  std::int32_t sizeY;
  std::int32_t flag;  // 1 when the sheet is exactly 640 x 480, the window's size; no screen reads it
  char name[100];
};

// One cell of the sheet. Its rectangle follows from the grid the cells were cut
// with, and it shows that rectangle of the sheet's graphic.
struct CellEntry {
  std::int32_t flag;  // 1 while the cell is registered in the play order
};

// One dropped file while it is taken.
struct DropInfo {
  std::int32_t handle;
  std::int32_t X;
  std::int32_t Y;
  std::int32_t sizeX;
  std::int32_t sizeY;
  char name[100];
};

// One row of the saved-setup list.
struct SavedSet {
  char name[100];
  char comment[100];
  char sizeXText[6];
  char sizeYText[6];
  char colsText[4];
  char rowsText[4];
};

constexpr int kKeyCounterCount = 258;
constexpr int kLeftButtonSlot = 256;
constexpr int kRightButtonSlot = 257;
constexpr int kSequenceSlots = 110;
// The order's last slot is a flag, whose meaning is the screen's:
// on OrderScreen, 1 while the order is empty (Start does nothing);
constexpr int kSequenceEmptySlot = 109;
// on PlaybackScreen, 1 once its first frame has started the play afresh.
constexpr int kPlaybackEnteredSlot = 109;
constexpr int kMaxSavedSets = 20;

struct AppState {
  // Shell
  ScreenId screen = DropScreen;
  int subState = 0;
  ErrorState errorState = NoError;
  int lightBackground = 0;
  KitColor fgColor = 0;
  KitColor bgColor = 0;
  KitColor colorWhite = 0;
  KitColor colorBlack = 0;
  KitColor colorBlue = 0;
  KitColor colorRed = 0;
  int rowFont = -1;
  SetupLoadState setupLoadState = NoSetupLoad;

  // Input
  int keyCounters[kKeyCounterCount] = {};
  int mouseX = 0;
  int mouseY = 0;

  // Widgets
  int anchorX = 0;
  int armedLeft = 0;
  int lastTextWidth = 0;

  // Sheet and cells
  ImageEntry* sheet = nullptr;
  int softImage = 0;
  int viewLeft = 0;
  int viewTop = 0;
  int viewRight = 0;
  int viewBottom = 0;
  int cols = 1;
  int rows = 1;
  // With the counts, the grid the cells are cut with (model/grid_geometry.h),
  // and which of counts and cell size the other follows.
  CellLayout cellLayout;
  GridLead gridLead = CountsLead;
  int noGridFound = 0;  // 1 while the split screen says that the last guess found no grid
  // The grids the split screen's last guess offered, best first, and the one
  // shown (from 0): while the grid is still that one, the guess button shows
  // the next. Forgotten when the screen is left.
  GridGeometry guessCandidates[kMaxGridCandidates] = {};
  int guessCandidateCount = 0;
  int shownCandidate = 0;
  int typedDigit = -1;
  ActiveField activeField = NoField;
  int editing = 0;
  int caretX = 0;
  int layoutY = 0;
  // The cells, row by row, cut with the grid above (model/cells.h).
  CellEntry* cells = nullptr;
  int cellArrayCount = 0;  // records in cells
  int sequence[kSequenceSlots] = {};
  int sequenceCount = 0;
  // Entry i of the order shows for holds[i] times the frames per cell
  // (model/play_clock.h); pingPong 1: the order plays forward and back.
  EntryHolds holds = kHeldOnce;
  bool pingPong = false;
  ReplaceMode replaceMode = ReplaceAny;
  int pickedRed = 0;
  int pickedGreen = 0;
  int pickedBlue = 0;

  // Playback, saving and loading
  PlayState playState = StoppedLoopOff;
  int noOutline = 0;
  int sliderX = 0;
  int frameTick = 0;
  int sliderLeft = 0;
  int sliderDragging = 0;
  int dragLastX = 0;
  int panelLeft = 0;
  int panelRight = 0;
  // The view of the played cell: its whole-multiple zoom, whether playing is
  // paused, and the entry of the order on screen.
  int zoom = 1;
  int paused = 0;
  int shownEntry = 0;
  WriteResult writeResult = NoWriteResult;
  CommentStep commentStep = CommentInputToMake;
  int commentInput = 0;
  char commentText[100] = {};
  SavedSet savedSets[kMaxSavedSets] = {};
  int savedSetCount = 0;
  int chosenEntry = 0;
  int chosenSizeX = 0;
  int chosenSizeY = 0;
  int chosenCols = 0;
  int chosenRows = 0;
  char chosenName[100] = {};
  char chosenComment[100] = {};
  int* loadedCellFlags = nullptr;
  int loadedCellFlagCount = 0;

  // Following the sheet's file
  FollowState follow;
};

extern AppState app;
