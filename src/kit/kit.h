// The platform layer: window, drawing surface, text, images, input and drops.
// Everything the screens do on the platform goes through these calls; nothing
// else in the program includes SDL. Results follow one rule: 0 for success,
// -1 for failure, and -1 for a handle that could not be made.
#pragma once

#include <cstdint>
#include <string>

using KitColor = std::uint32_t;  // 0x00RRGGBB

// --- start, frame and end ---------------------------------------------------
// The window is always a window, never the full screen, and every drawing call
// writes the back buffer that kitFlip shows: there is no mode to choose.
int kitSetWindowTitle(const char* title);
// Chooses the headless backend (replay): no window, no pacing. Call before kitStart.
void kitUseHeadless();
// The window opens at scale times 640 x 480; 0 (the default) takes the largest
// whole multiple that fits the usable area of its display. Call before kitStart.
void kitSetWindowScale(int scale);
// True after kitStart failed because no Japanese face is installed.
bool kitJapaneseFontMissing();
int kitStart();
int kitEnd();
// 0 normally, -1 once the window has been closed.
int kitProcessMessages();
// Called again and again while a frame waits on another program (a save
// waiting for another's lock): the window keeps answering the system, shows its
// last frame again when uncovered or resized, and takes no input but Escape
// and closing. 0 to go on waiting; -1 once Escape was pressed or the window
// closed, which the next frame then sees.
int kitAnswerWhileWaiting();
int kitClearScreen();
int kitFlip();
// The program's clock: every count of frames (playback, hold counters, the
// caret's blink) is a count of its ticks.
constexpr int kTicksPerSecond = 60;
// The ticks of the program's 60 Hz clock that have come due since the last
// call, a quarter second's at most: always 1 on a 60 Hz display and on the headless
// backend; on another display as many as the time since the last call holds
// (0 or 1 at 144 Hz, 1 or 2 at 50 Hz).
int kitTicksOwed();
// 1: the program keeps running while another window is active (no pause).
int kitSetAlwaysRun(int run);
// Runs pass once a frame until it returns non-zero, then finish, whose result
// is the program's. On the desktop this is a loop and returns finish's result;
// in a web page the browser's frames call pass, and this returns at once
// without a result (the page hears the program's end).
int kitRunFrames(int (*pass)(), int (*finish)());

// --- input --------------------------------------------------------------------
// Fills 256 bytes: byte k is 1 while the key with DirectInput scan code k is down.
int kitGetKeyState(char state[256]);
// The DirectInput scan codes of the keys the program reads by name.
enum KitKey {
  KitKeyEscape = 0x01,
  KitKey1 = 0x02,
  KitKey2 = 0x03,
  KitKey3 = 0x04,
  KitKey4 = 0x05,
  KitKey5 = 0x06,
  KitKey6 = 0x07,
  KitKey7 = 0x08,
  KitKey8 = 0x09,
  KitKey9 = 0x0A,
  KitKey0 = 0x0B,
  KitKeyBackspace = 0x0E,
  KitKeyMinus = 0x0C,   // the main row's "-"
  KitKeyEquals = 0x0D,  // "=", with "+" above it on US keyboards
  KitKeyEnter = 0x1C,
  KitKeySemicolon = 0x27,  // ";", with "+" above it on Japanese keyboards
  KitKeySpace = 0x39,
  KitKeyPad7 = 0x47,
  KitKeyPad8 = 0x48,
  KitKeyPad9 = 0x49,
  KitKeyPad4 = 0x4B,
  KitKeyPad5 = 0x4C,
  KitKeyPadMinus = 0x4A,
  KitKeyPad6 = 0x4D,
  KitKeyPadPlus = 0x4E,
  KitKeyPad1 = 0x4F,
  KitKeyPad2 = 0x50,
  KitKeyPad3 = 0x51,
  KitKeyPad0 = 0x52,
  KitKeyHome = 0xC7,
  KitKeyUp = 0xC8,
  KitKeyLeft = 0xCB,
  KitKeyRight = 0xCD,
  KitKeyDown = 0xD0,
  KitKeyDelete = 0xD3,
};
// The letter keys and the two Shift keys, named by where they sit on the keyboard.
enum KitLetterKey {
  KitKeyQ = 0x10, KitKeyW = 0x11, KitKeyE = 0x12, KitKeyR = 0x13, KitKeyT = 0x14,
  KitKeyY = 0x15, KitKeyU = 0x16, KitKeyI = 0x17, KitKeyO = 0x18, KitKeyP = 0x19,
  KitKeyA = 0x1E, KitKeyS = 0x1F, KitKeyD = 0x20, KitKeyF = 0x21, KitKeyG = 0x22,
  KitKeyH = 0x23, KitKeyJ = 0x24, KitKeyK = 0x25, KitKeyL = 0x26,
  KitKeyZ = 0x2C, KitKeyX = 0x2D, KitKeyC = 0x2E, KitKeyV = 0x2F, KitKeyB = 0x30,
  KitKeyN = 0x31, KitKeyM = 0x32,
  KitKeyLeftShift = 0x2A,
  KitKeyRightShift = 0x36,
};
enum { KitMouseLeft = 1, KitMouseRight = 2 };
int kitGetMouseButtons();
int kitGetMousePosition(int* x, int* y);
// Notches the mouse wheel turned before this frame's message processing
// (positive away from the user), each handed out once: 0 on a second call.
int kitTakeMouseWheel();

// --- drawing --------------------------------------------------------------------
KitColor kitColor(int red, int green, int blue);
// Rectangles and lines use exclusive end coordinates.
int kitDrawBox(int x1, int y1, int x2, int y2, KitColor color, int fill);
int kitDrawLine(int x1, int y1, int x2, int y2, KitColor color, int thickness);
int kitDrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, KitColor color, int fill);
int kitDrawCircle(int x, int y, int radius, KitColor color, int fill);
enum { KitBlendNone = 0, KitBlendAlpha = 1 };
int kitSetBlendMode(int mode, int param);

// --- text (cp932 bytes) ---------------------------------------------------------
int kitDrawText(int x, int y, const char* text, KitColor color);
int kitTextWidth(const char* text, int byteCount);
int kitDrawFormatText(int x, int y, KitColor color, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int kitFormatTextWidth(const char* format, ...) __attribute__((format(printf, 1, 2)));
int kitCreateFont(int size, int thickness);
int kitDrawTextWithFont(int x, int y, const char* text, KitColor color, int font);

// --- graphics -------------------------------------------------------------------
// A graphic is drawn from shared pixels; the transparent colour in force when it
// was made is left out when it is drawn with transparency on.
int kitLoadGraphic(const char* path);
int kitGraphicSize(int graphic, int* width, int* height);
int kitDrawGraphic(int x, int y, int graphic, int transparent);
int kitDrawStretchedGraphic(int x1, int y1, int x2, int y2, int graphic, int transparent);
// The same for the rectangle of width x height pixels at (rectX, rectY) in a
// graphic, drawn as if it were a graphic of its own: -1 when the rectangle is
// not wholly inside the graphic.
int kitDrawGraphicRect(int x, int y, int rectX, int rectY, int width, int height, int graphic, int transparent);
int kitDrawStretchedGraphicRect(int x1, int y1, int x2, int y2, int rectX, int rectY, int width, int height,
                                int graphic, int transparent);
int kitDeleteGraphic(int graphic);
int kitSetTransparentColor(int red, int green, int blue);
// Pixels read in place: 0xAARRGGBB, rows from the top, stride pixels from one
// row to the next. What the guess, the sheet's cells and the exports read.
struct KitPixelView {
  const std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};
// A graphic's pixels in place, and the transparent colour it was made with.
// They stay valid while the graphic exists.
int kitGraphicView(int graphic, KitPixelView* view, KitColor* transparent);
// The colour a pixel (0xAARRGGBB) shows when drawn over background, mixed by
// its alpha as the screen mixes it.
KitColor kitPixelOver(KitColor background, std::uint32_t pixel);

// A pixel image: the decoded pixels of a file, readable by coordinates.
int kitLoadPixelImage(const char* path);
int kitPixelImageColor(int image, int x, int y, int* red, int* green, int* blue, int* alpha);
int kitDeletePixelImage(int image);

// An image file decoded apart from the frame loop. kitDecodeImageFile is the
// one kit call that any thread may make: it reads the file and touches nothing
// the kit keeps. The graphic is then made on the main thread from the pixels.
struct KitDecodedImage {
  std::uint32_t* pixels = nullptr;  // 0xAARRGGBB, width * height, rows from the top
  int width = 0;
  int height = 0;

  KitPixelView view() const { return KitPixelView{pixels, width, height, width}; }
};
int kitDecodeImageFile(const char* path, KitDecodedImage* image);
// A graphic of the whole image and a pixel image, sharing the decoded pixels,
// which they own from then on; image is left empty.
int kitMakeGraphicFromDecoded(KitDecodedImage* image, int* graphic, int* pixelImage);
// Frees decoded pixels that are not to become a graphic; image is left empty.
void kitFreeDecodedImage(KitDecodedImage* image);
// The calling thread (a worker's, such as a reload's decode) gives way to the
// frame loop when both want a processor, so frames keep their pace on a busy
// machine. Where the system cannot say so for one thread, nothing changes.
void kitYieldToFrameLoop();

// --- dropped files ----------------------------------------------------------------
int kitAcceptDrops(int accept);
int kitDropCount();
// Copies the most recently queued path (UTF-8) and removes it; -1 when none waits.
int kitTakeDropPath(char* buffer, int bufferSize);
int kitForgetDrops();
// Queues a path as if it had been dropped, whether or not drops are accepted yet
// (a file named on the command line).
int kitQueueDropPath(const char* path);
int kitShowPointer(int show);

// --- one-line text input ------------------------------------------------------------
int kitMakeTextInput(int maxBytes, int cancelAllowed, int singleByteOnly, int digitsOnly);
int kitActivateTextInput(int input);
enum { KitTextInputEditing = 0, KitTextInputEnded = 1, KitTextInputCancelled = 2 };
// KitTextInputEditing, KitTextInputEnded (with Enter) or KitTextInputCancelled;
// -1 for no such input.
int kitTextInputState(int input);
int kitDrawTextInput(int x, int y, int input);
// Copies the text (cp932, zero-terminated) into a buffer of bufferSize bytes.
int kitTextInputText(int input, char* buffer, int bufferSize);
int kitDeleteTextInput(int input);

// --- the user's language ------------------------------------------------------------
// The locale the user names for messages: the first named entry of LANGUAGE, else
// LC_ALL, else LC_MESSAGES, else LANG, whichever is first set and not empty. On
// Windows, where these are seldom set, the user's display language follows
// them ("de-DE"). Empty when nothing names one.
std::string kitMessageLocale();
