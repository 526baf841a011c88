/*
 * Turns SDL events and polled state into the kit's per-frame input. Between two frames,
 * takeInputEvent collects wheel turns, typing and presses; readKeysAndButtons then merges those
 * presses with what SDL reports as held, writes the result to the kit's input and clears them.
 * startInput must run first, because it fills the table that translates keys. A backend calls
 * beginInputMessages before it hands over a frame's events, and readKeysAndButtons after them. The
 * state is kept in plain file-level variables without a lock, so these calls belong on one thread.
 */
#include "kit/sdl_input.h"

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_mouse.h>

#include <cstring>

#include "kit/kit.h"
#include "kit/kit_state.h"

namespace {

struct KeyPair {
  SDL_Scancode sdl;
  int directInput;
};

// The keys the program reads by name take their codes from kit.h.
constexpr KeyPair kKeys[] = {
    {SDL_SCANCODE_ESCAPE, KitKeyEscape}, {SDL_SCANCODE_1, KitKey1}, {SDL_SCANCODE_2, KitKey2},
    {SDL_SCANCODE_3, KitKey3}, {SDL_SCANCODE_4, KitKey4}, {SDL_SCANCODE_5, KitKey5}, {SDL_SCANCODE_6, KitKey6},
    {SDL_SCANCODE_7, KitKey7}, {SDL_SCANCODE_8, KitKey8}, {SDL_SCANCODE_9, KitKey9}, {SDL_SCANCODE_0, KitKey0},
    {SDL_SCANCODE_MINUS, 0x0C}, {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, KitKeyBackspace},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, KitKeyQ}, {SDL_SCANCODE_W, KitKeyW}, {SDL_SCANCODE_E, KitKeyE}, {SDL_SCANCODE_R, KitKeyR},
    {SDL_SCANCODE_T, KitKeyT}, {SDL_SCANCODE_Y, KitKeyY}, {SDL_SCANCODE_U, KitKeyU}, {SDL_SCANCODE_I, KitKeyI},
    {SDL_SCANCODE_O, KitKeyO}, {SDL_SCANCODE_P, KitKeyP}, {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, KitKeyEnter}, {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, KitKeyA}, {SDL_SCANCODE_S, KitKeyS}, {SDL_SCANCODE_D, KitKeyD}, {SDL_SCANCODE_F, KitKeyF},
    {SDL_SCANCODE_G, KitKeyG}, {SDL_SCANCODE_H, KitKeyH}, {SDL_SCANCODE_J, KitKeyJ}, {SDL_SCANCODE_K, KitKeyK},
    {SDL_SCANCODE_L, KitKeyL}, {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_LSHIFT, KitKeyLeftShift}, {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_Z, KitKeyZ}, {SDL_SCANCODE_X, KitKeyX}, {SDL_SCANCODE_C, KitKeyC}, {SDL_SCANCODE_V, KitKeyV},
    {SDL_SCANCODE_B, KitKeyB}, {SDL_SCANCODE_N, KitKeyN}, {SDL_SCANCODE_M, KitKeyM}, {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_RSHIFT, KitKeyRightShift},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38}, {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A}, {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E}, {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40}, {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42}, {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_KP_7, KitKeyPad7},
    {SDL_SCANCODE_KP_8, KitKeyPad8}, {SDL_SCANCODE_KP_9, KitKeyPad9}, {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, KitKeyPad4}, {SDL_SCANCODE_KP_5, KitKeyPad5}, {SDL_SCANCODE_KP_6, KitKeyPad6},
    {SDL_SCANCODE_KP_PLUS, 0x4E}, {SDL_SCANCODE_KP_1, KitKeyPad1}, {SDL_SCANCODE_KP_2, KitKeyPad2},
    {SDL_SCANCODE_KP_3, KitKeyPad3}, {SDL_SCANCODE_KP_0, KitKeyPad0}, {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70}, {SDL_SCANCODE_INTERNATIONAL1, 0x73},
    {SDL_SCANCODE_INTERNATIONAL4, 0x79}, {SDL_SCANCODE_INTERNATIONAL5, 0x7B},
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D}, {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5}, {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5}, {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_UP, KitKeyUp},
    {SDL_SCANCODE_PAGEUP, 0xC9}, {SDL_SCANCODE_LEFT, KitKeyLeft}, {SDL_SCANCODE_RIGHT, KitKeyRight},
    {SDL_SCANCODE_END, 0xCF}, {SDL_SCANCODE_DOWN, KitKeyDown}, {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2}, {SDL_SCANCODE_DELETE, KitKeyDelete}, {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_RGUI, 0xDC}, {SDL_SCANCODE_APPLICATION, 0xDD},
};

// Indexed by SDL scan code and filled by startInput; until then every entry is 0 and no key
// registers.
int directInputOf[SDL_NUM_SCANCODES];
// Indexed by SDL scan code too; set by noteKeyPressed, cleared as each frame reads the keys.
bool keyPressedSinceFrame[SDL_NUM_SCANCODES];
// Buttons pressed since the last frame: a click between two frames still
// counts as down for one frame, as a key tap does.
int buttonsPressedSinceFrame = 0;
// SDL's buttons that were held when the focus was lost, until SDL reports
// them let go.
Uint32 buttonsReleasedByFocus = 0;

// A key pressed: the active text input hears it when it edits.
void editTextInputWithKey(SDL_Scancode scancode) {
  // Only editing keys are passed on; characters come separately, as SDL_TEXTINPUT. The keypad's
  // Enter acts as the main one.
  switch (scancode) {
    case SDL_SCANCODE_BACKSPACE: textInputKey(TextInputKey::Backspace); break;
    case SDL_SCANCODE_DELETE: textInputKey(TextInputKey::Delete); break;
    case SDL_SCANCODE_LEFT: textInputKey(TextInputKey::Left); break;
    case SDL_SCANCODE_RIGHT: textInputKey(TextInputKey::Right); break;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: textInputKey(TextInputKey::Enter); break;
    case SDL_SCANCODE_ESCAPE: textInputKey(TextInputKey::Escape); break;
    default: break;
  }
}

// Gives the kit's bit for a button, or 0 for others such as the middle one, so or'ing the result
// in changes nothing for them.
int kitButton(Uint8 sdlButton) {
  if (sdlButton == SDL_BUTTON_LEFT) return KitMouseLeft;
  if (sdlButton == SDL_BUTTON_RIGHT) return KitMouseRight;
  return 0;
}

// The DirectInput scan code of an SDL key; 0 for keys without one.
int directInputCode(SDL_Scancode scancode) {
  // A linear search is enough here, as startInput asks once per key and later lookups use the
  // table.
  for (const KeyPair& key : kKeys) {
    if (key.sdl == scancode) return key.directInput;
  }
  return 0;
}

}  // namespace

void startInput() {
  // Keys missing from kKeys get 0, which readKeysAndButtons takes to mean "not reported".
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) directInputOf[s] = directInputCode(static_cast<SDL_Scancode>(s));
  std::memset(keyPressedSinceFrame, 0, sizeof keyPressedSinceFrame);
  buttonsPressedSinceFrame = 0;
  buttonsReleasedByFocus = 0;
}

// Must come before the frame's events are taken, since takeInputEvent adds to this count; called
// after them, it would erase the new turns.
void beginInputMessages() { kitState().input.wheelNotches = 0; }

void takeInputEvent(const SDL_Event& event) {
  KitInput& input = kitState().input;
  switch (event.type) {
    case SDL_QUIT:
      input.quitRequested = true;
      break;
    case SDL_TEXTINPUT:
      textInputTypeUtf8(event.text.text);
      break;
    case SDL_KEYDOWN:
      // SDL also sends this event for key repeats, so a held Backspace or arrow goes on editing.
      noteKeyPressed(event.key.keysym.scancode);
      editTextInputWithKey(event.key.keysym.scancode);
      break;
    case SDL_MOUSEWHEEL:
      // With flipped (natural) scrolling SDL reverses the sign; negating it gives a turn of the
      // wheel the same meaning under both settings. Several turns in one frame add up.
      input.wheelNotches += event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
      break;
    case SDL_MOUSEBUTTONDOWN:
      buttonsPressedSinceFrame |= kitButton(event.button.button);
      break;
    case SDL_WINDOWEVENT:
      // The release of a key or button may never reach a window without the focus, which would
      // leave it stuck down.
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) releaseHeldInput();
      break;
    default:
      break;
  }
}

void noteKeyPressed(SDL_Scancode scancode) {
  // The range check keeps an odd scan code from writing outside the array.
  if (scancode >= 0 && scancode < SDL_NUM_SCANCODES) keyPressedSinceFrame[scancode] = true;
}

void releaseHeldInput() {
  // Clears SDL's own record of held keys, which readKeysAndButtons would otherwise still find
  // down.
  SDL_ResetKeyboard();
  std::memset(keyPressedSinceFrame, 0, sizeof keyPressedSinceFrame);
  buttonsPressedSinceFrame = 0;
  // The buttons have no such reset, so those held now are remembered and masked out until SDL
  // reports them up.
  buttonsReleasedByFocus = SDL_GetMouseState(nullptr, nullptr);
}

void readKeysAndButtons(Uint32 sdlButtons) {
  KitInput& input = kitState().input;
  int count = 0;
  const Uint8* held = SDL_GetKeyboardState(&count);
  // Only keys that are down get written below, so last frame's must be cleared first.
  std::memset(input.keys, 0, sizeof input.keys);
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
    // SDL's array holds count entries; the bound is tested before held is read. A press noted
    // since the last frame counts even if the key is already up.
    const bool down = (s < count && held[s]) || keyPressedSinceFrame[s];
    // Keys without a code are skipped, or they would all set entry 0.
    if (down && directInputOf[s]) input.keys[directInputOf[s]] = 1;
    // Used up by this frame: from the next one on, the key is down only while SDL says it is held.
    keyPressedSinceFrame[s] = false;
  }
  // A bit stays masked only while its button is still down. With the left button (bit 1) held at
  // focus loss, reads of 1 give no button; a read of 0 clears the mask, and the next 1 counts as a
  // press.
  buttonsReleasedByFocus &= sdlButtons;
  const Uint32 buttons = sdlButtons & ~buttonsReleasedByFocus;
  // Presses noted since the last frame are added after the masking, so a fresh click is not hidden
  // by it.
  input.mouseButtons = ((buttons & SDL_BUTTON_LMASK) ? KitMouseLeft : 0) |
                       ((buttons & SDL_BUTTON_RMASK) ? KitMouseRight : 0) | buttonsPressedSinceFrame;
  buttonsPressedSinceFrame = 0;
}
