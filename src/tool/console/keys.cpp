/*
 * Reads console keys through the keyboard layer and turns them into the codes of keys.h. A zero
 * first byte announces an extended key whose second byte goes to TranslateExtendedKey; any other
 * byte goes to TranslateKey. GetKeyWithDump and PollKeyWithDump catch the screen-dump key and call
 * DumpScreen, which draws names from ScreenDumpCounter and asks the check set by
 * SetScreenDumpCheck.
 */
#include "tool/console/keys.h"

#include <cstdio>

#include "platform/extended_keys.h"
#include "platform/imaging.h"
#include "platform/keyboard.h"

std::int32_t ScreenDumpCounter = 0;

namespace {

ScreenDumpCheck gDumpCheck = nullptr;

// Names that a dump tries before it gives up; the names refused are a run's
// few files.
constexpr int MaxDumpNameTries = 100;

}  // namespace

int IsShiftDown() { return KeyboardShiftState() & 3; }

int TranslateKey(int c, int shift, int dumpLetters) {
  switch (c) {
    case 8: return KeyBackspace;
    case 13: return KeyEnter;
    case 15: return KeyCtrlO;
    case 18: return KeyCtrlR;
    case 21: return KeyCtrlU;
    case 24: return KeyCtrlX;
    case 27: return KeyEsc;
    case '+': return shift != 0 ? KeyShiftPlus : KeyPlus;
    case '-': return shift != 0 ? KeyShiftMinus : KeyMinus;
    case 'S':
    case 's': return dumpLetters != 0 ? KeyScreenDump : c;
    default: return c;
  }
}

int TranslateExtendedKey(int code, int shift) {
  // Cursor block: the key code without Shift, the keypad digit with it.
  struct CursorKey {
    int extended;
    int key;
    int digit;
  };
  static constexpr CursorKey kCursorBlock[] = {
      {ExtendedHome, KeyHome, '7'},         {ExtendedUp, KeyUp, '8'},
      {ExtendedPageUp, KeyPageUp, '9'},     {ExtendedLeft, KeyLeft, '4'},
      {ExtendedRight, KeyRight, '6'},       {ExtendedEnd, KeyEnd, '1'},
      {ExtendedDown, KeyDown, '2'},         {ExtendedPageDown, KeyPageDown, '3'},
  };
  if (code == ExtendedAltS) return KeyScreenDump;
  if (code >= '1' && code <= '9' && code != '5') return code;
  // F1 to F4 are consecutive in both code sets: ExtendedF1 + 2 gives KeyF1 + 2, that is 264.
  if (code >= ExtendedF1 && code <= ExtendedF1 + 3) return KeyF1 + (code - ExtendedF1);
  for (const CursorKey& entry : kCursorBlock) {
    if (code == entry.extended) return shift != 0 ? entry.digit : entry.key;
  }
  if (code == ExtendedDel) return KeyDel;
  return 0;
}

int ReadKey() {
  const int first = KeyboardReadByte();
  if (first < 0) return KeyEndOfInput;
  if (first != 0) return TranslateKey(first, IsShiftDown(), 0);
  // Shift is sampled before the second byte is read; an input that ends between the two bytes
  // counts as its end.
  const int shift = IsShiftDown();
  const int second = KeyboardReadByte();
  if (second < 0) return KeyEndOfInput;
  return TranslateExtendedKey(second, shift);
}

void DiscardTypedAhead() {
  // Testing for KeyEndOfInput as well stops the loop when keys are reported waiting but reading
  // finds the input ended.
  while (KeyboardWaiting() != 0 && ReadKey() != KeyEndOfInput) {
  }
}

int ReadTypedLine(char* line, int size) { return ReadConsoleLine(line, size); }

void SetScreenDumpCheck(ScreenDumpCheck check) { gDumpCheck = check; }

void DumpScreen(long buffer) {
  char fileName[32];
  bool allowed = false;
  // The counter advances for every name tried, refused or not. With the counter at 3 and
  // screen03.bmp refused, screen04.bmp is written and the counter ends at 5. After 100 refusals
  // nothing is written.
  for (int tries = 0; tries < MaxDumpNameTries && !allowed; ++tries) {
    std::snprintf(fileName, sizeof fileName, "screen%02i.bmp", static_cast<int>(ScreenDumpCounter));
    ++ScreenDumpCounter;
    allowed = gDumpCheck == nullptr || gDumpCheck(fileName);
  }
  // The display buffer exists only while a reference image is shown; before
  // that (buffer 0) there is nothing to write.
  if (buffer == 0 || !allowed) return;
  MbufExport(fileName, ImagingFileBmp, buffer);
}

int GetKeyWithDump(long buffer) {
  for (;;) {
    const int key = ReadKey();
    if (key != KeyScreenDump) return key;
    DumpScreen(buffer);
  }
}

int PollKeyWithDump(long buffer) {
  const int key = ReadKey();
  if (key != KeyScreenDump) return key;
  DumpScreen(buffer);
  // 0 is also what TranslateExtendedKey gives for an unmapped extended key, so a caller sees both
  // alike.
  return 0;
}
