// The window of the imaging layer's display (SDL2).
//
// While a display shows a buffer and a graphical display is available, the
// buffer stands in a window of the display's size, redrawn whenever a key is
// awaited, and the window takes the keyboard over: its keys become the byte
// pairs of the console keyboard (an extended key is a 0 byte and its code),
// and closing the window gives Esc.  Only a video driver that shows windows
// on the graphical display counts; SDL's off-screen and console drivers do
// not.  A lost connection to the X display (the window killed, the server
// gone) ends the program through the display-lost action.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/display_connection.h"
#include "platform/extended_keys.h"
#include "platform/imaging.h"
#include "platform/imaging_objects.h"
#include "platform/keyboard.h"

namespace {

constexpr int EscByte = 27;
constexpr int EnterByte = 13;

struct KeyByte {
  int byte;
  int shift;  // Shift flags of the key the byte belongs to
};

struct WindowState {
  SDL_Window* window = nullptr;
  SDL_Surface* frame = nullptr;  // 8-bit grey copy of the shown buffer
  long display = 0;
  std::deque<KeyByte> keys;
  int lastShift = 0;
  int keyShift = 0;          // Shift flags of the latest key press
  bool skipText = false;     // the latest key press was Alt or Ctrl + key
  bool closed = false;
};

WindowState state;

void (*gDisplayLostAction)() = nullptr;

bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] != '\0';
}

// A window is wanted where a graphical display is available, unless
// KESTRIX_HEADLESS forces the headless layer.
bool WindowWanted() {
  const char* headless = std::getenv("KESTRIX_HEADLESS");
  if (headless != nullptr && headless[0] != '\0' && std::strcmp(headless, "0") != 0) return false;
  return Set("DISPLAY") || Set("WAYLAND_DISPLAY");
}

// The video drivers of SDL that show a window on a graphical display: X11
// where DISPLAY is set, Wayland where WAYLAND_DISPLAY is.  SDL tries them in
// this order; SDL_VIDEODRIVER, when set, still takes precedence.
const char* WindowDrivers() {
  if (Set("DISPLAY") && Set("WAYLAND_DISPLAY")) return "x11,wayland";
  return Set("DISPLAY") ? "x11" : "wayland";
}

bool ShowsWindows(const char* driver) {
  return driver != nullptr && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
}

void WarnNoWindow(const char* reason) {
  std::fprintf(stderr, "WARNING: No window can be opened (%s); the image is not shown.\n", reason);
}

// The connection to the X display broke; the window cannot be used any more.
void OnDisplayLost() {
  if (gDisplayLostAction != nullptr) gDisplayLostAction();
  std::fputs("ERROR: The connection to the display was lost!\n", stderr);
}

// Copies the buffer that the display shows into the window.
void Present() {
  if (state.window == nullptr) return;
  const auto display = FindImagingObject(state.display, ImagingKind::Display, "display window");
  if (display == nullptr || display->shown == 0) return;
  const ImagingObject* buffer = FindImagingObject(display->shown, ImagingKind::Buffer, "display window");
  if (buffer == nullptr) return;
  if (SDL_LockSurface(state.frame) != 0) return;
  auto* pixels = static_cast<std::uint8_t*>(state.frame->pixels);
  for (int y = 0; y < buffer->height && y < state.frame->h; ++y) {
    std::memcpy(pixels + static_cast<std::ptrdiff_t>(y) * state.frame->pitch, BufferRow(*buffer, 0, y),
                static_cast<std::size_t>(std::min(buffer->width, state.frame->w)));
  }
  SDL_UnlockSurface(state.frame);
  SDL_Surface* surface = SDL_GetWindowSurface(state.window);
  if (surface == nullptr) return;
  SDL_BlitSurface(state.frame, nullptr, surface, nullptr);
  SDL_UpdateWindowSurface(state.window);
}

void Push(int byte) { state.keys.push_back({byte, state.keyShift}); }

void PushExtended(int code) {
  Push(0);
  Push(code);
}

// The cursor block (and the keypad without Num Lock) as extended codes;
// 0 for other keys.
int CursorBlockCode(SDL_Scancode scancode, bool numLock) {
  switch (scancode) {
    case SDL_SCANCODE_HOME: return ExtendedHome;
    case SDL_SCANCODE_UP: return ExtendedUp;
    case SDL_SCANCODE_PAGEUP: return ExtendedPageUp;
    case SDL_SCANCODE_LEFT: return ExtendedLeft;
    case SDL_SCANCODE_RIGHT: return ExtendedRight;
    case SDL_SCANCODE_END: return ExtendedEnd;
    case SDL_SCANCODE_DOWN: return ExtendedDown;
    case SDL_SCANCODE_PAGEDOWN: return ExtendedPageDown;
    case SDL_SCANCODE_DELETE: return ExtendedDel;
    default: break;
  }
  if (numLock) return 0;
  switch (scancode) {
    case SDL_SCANCODE_KP_7: return ExtendedHome;
    case SDL_SCANCODE_KP_8: return ExtendedUp;
    case SDL_SCANCODE_KP_9: return ExtendedPageUp;
    case SDL_SCANCODE_KP_4: return ExtendedLeft;
    case SDL_SCANCODE_KP_6: return ExtendedRight;
    case SDL_SCANCODE_KP_1: return ExtendedEnd;
    case SDL_SCANCODE_KP_2: return ExtendedDown;
    case SDL_SCANCODE_KP_3: return ExtendedPageDown;
    case SDL_SCANCODE_KP_PERIOD: return ExtendedDel;
    default: return 0;
  }
}

void HandleKeyDown(const SDL_Keysym& key) {
  const Uint16 mod = key.mod;
  state.keyShift = ((mod & KMOD_RSHIFT) != 0 ? 1 : 0) | ((mod & KMOD_LSHIFT) != 0 ? 2 : 0);
  const bool alt = (mod & KMOD_ALT) != 0;
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  state.skipText = alt || ctrl;
  if (const int code = CursorBlockCode(key.scancode, (mod & KMOD_NUM) != 0); code != 0) {
    PushExtended(code);
    return;
  }
  switch (key.scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: Push(EnterByte); return;
    case SDL_SCANCODE_ESCAPE: Push(EscByte); return;
    case SDL_SCANCODE_BACKSPACE: Push(8); return;
    case SDL_SCANCODE_F1:
    case SDL_SCANCODE_F2:
    case SDL_SCANCODE_F3:
    case SDL_SCANCODE_F4: PushExtended(ExtendedF1 + (key.scancode - SDL_SCANCODE_F1)); return;
    default: break;
  }
  if (alt && key.sym == SDLK_s) {
    PushExtended(ExtendedAltS);
  } else if (ctrl && key.sym >= SDLK_a && key.sym <= SDLK_z) {
    Push(static_cast<int>(key.sym - SDLK_a) + 1);
  }
  // Characters arrive as text input.
}

void HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN: HandleKeyDown(event.key.keysym); break;
    case SDL_TEXTINPUT:
      if (state.skipText) break;
      for (const char* c = event.text.text; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte < 128) Push(byte);  // the console has no other characters
      }
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) Present();
      if (event.window.event == SDL_WINDOWEVENT_CLOSE && !state.closed) {
        state.closed = true;
        Push(EscByte);
      }
      break;
    case SDL_QUIT:
      if (!state.closed) {
        state.closed = true;
        Push(EscByte);
      }
      break;
    default: break;
  }
}

void PollEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) HandleEvent(event);
}

int WindowWaiting() {
  PollEvents();
  return state.keys.empty() ? 0 : 1;
}

int WindowReadByte() {
  PollEvents();
  if (state.keys.empty()) Present();
  while (state.keys.empty()) {
    // A closed window goes on answering Esc.
    if (state.closed) return EscByte;
    SDL_Event event;
    if (SDL_WaitEvent(&event) == 0) {
      state.closed = true;
      return EscByte;
    }
    HandleEvent(event);
    PollEvents();
  }
  const KeyByte next = state.keys.front();
  state.keys.pop_front();
  state.lastShift = next.shift;
  return next.byte;
}

int WindowShiftState() { return state.lastShift; }

const KeyboardProvider windowKeyboard{WindowWaiting, WindowReadByte, WindowShiftState};

void CloseWindow() {
  if (state.frame != nullptr) SDL_FreeSurface(state.frame);
  if (state.window != nullptr) SDL_DestroyWindow(state.window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
  UnwatchDisplayConnection();
  state = WindowState{};
}

}  // namespace

void ShowDisplayWindow(long disp) {
  if (state.window != nullptr) {
    if (state.display == disp) Present();
    return;  // one window at a time
  }
  if (!WindowWanted()) return;
  const ImagingObject* display = FindImagingObject(disp, ImagingKind::Display, "MdispSelect");
  if (display == nullptr) return;
  // The console layer handles Ctrl-C itself.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEODRIVER, WindowDrivers());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    WarnNoWindow(SDL_GetError());
    SDL_Quit();
    return;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!ShowsWindows(driver)) {
    char reason[96];
    std::snprintf(reason, sizeof reason, "the video driver '%s' shows no window",
                  driver != nullptr ? driver : "");
    WarnNoWindow(reason);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    return;
  }
  if (std::strcmp(driver, "x11") == 0) WatchDisplayConnection(OnDisplayLost);
  state.window = SDL_CreateWindow("Kestrix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  display->displayWidth, display->displayHeight, SDL_WINDOW_SHOWN);
  state.frame = SDL_CreateRGBSurfaceWithFormat(0, display->displayWidth, display->displayHeight, 8,
                                               SDL_PIXELFORMAT_INDEX8);
  if (state.window == nullptr || state.frame == nullptr) {
    WarnNoWindow(SDL_GetError());
    CloseWindow();
    return;
  }
  SDL_Color grey[256];
  for (int i = 0; i < 256; ++i) {
    const auto level = static_cast<Uint8>(i);
    grey[i] = SDL_Color{level, level, level, 255};
  }
  SDL_SetPaletteColors(state.frame->format->palette, grey, 0, 256);
  state.display = disp;
  SDL_StartTextInput();
  SetKeyboardProvider(&windowKeyboard);
  Present();
}

void HideDisplayWindow(long disp) {
  if (state.window == nullptr || state.display != disp) return;
  SetKeyboardProvider(nullptr);
  SDL_StopTextInput();
  CloseWindow();
}

void SetDisplayLostAction(void (*action)()) { gDisplayLostAction = action; }
