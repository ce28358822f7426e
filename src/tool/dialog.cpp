#include "tool/dialog.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "common/globals.h"
#include "tool/console/cp437.h"
#include "tool/console/keys.h"
#include "tool/console/log_files.h"

const ColorEntry ColorTable[ColorCount] = {
    {"Red", "ff0000"},          {"Turquoise", "00ffff"},    {"Light Blue", "0000ff"},
    {"Dark Blue", "0000a0"},    {"Light Purple", "ff0080"}, {"Dark Purple", "800080"},
    {"Yellow", "ffff00"},       {"Pastel Green", "00ff00"}, {"Pink", "ff00ff"},
    {"White", "ffffff"},        {"Light Grey", "c0c0c0"},   {"Dark Grey", "808080"},
    {"Black", "000000"},        {"Orange", "ff8040"},       {"Brown", "804000"},
    {"Burgundy", "800000"},     {"Forest Green", "808000"}, {"Grass Green", "408080"},
};

void ReportEndOfInput() { PrintEndingMessage("\nERROR: The input ended while a key was awaited!\n"); }

namespace {

void Prompt(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

// Shows `prompt` and reads keys until one is `first` or `second` (upper-case
// letters; a lower-case key counts as upper case; other keys are ignored
// without echo), then prints that answer's text.  Returns the letter, or
// KeyEndOfInput after the end-of-input message.
int AskLetter(const char* prompt, int first, const char* firstText, int second,
              const char* secondText) {
  Prompt(prompt);
  for (;;) {
    int key = GetKeyWithDump(0);
    if (key == KeyEndOfInput) {
      ReportEndOfInput();
      return KeyEndOfInput;
    }
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    if (key == first || key == second) {
      std::fputs(key == first ? firstText : secondText, stdout);
      return key;
    }
  }
}

// The bytes of `name` that are shown of it when at most `limit` are: its
// whole characters as a message reads them (MessageCharacterLength), so that
// the cut never splits a UTF-8 sequence, which would show as other
// characters, and counts every other byte as the character it shows.
int ShownLength(const char* name, int limit) {
  int length = 0;
  while (name[length] != '\0') {
    const int next = length + MessageCharacterLength(name + length);
    if (next > limit) break;
    length = next;
  }
  return length;
}

}  // namespace

void StartupHook() {}

void PrintUsage() {
  std::fputs("usage: Kestrix reffile [refimage] [txtfile]\n", stdout);
  std::fputs("with : reffile  ... reference star file\n", stdout);
  std::fputs("       refimage ... reference image [optional]\n", stdout);
  std::fputs("       txtfile  ... output file name other than Kestrix.txt [optional]\n", stdout);
}

int PressAnyKeyAndFail() {
  PrintEndingMessage("Press any key ... ");
  (void)ReadKey();
  return -1;
}

int ChooseFileNames(int argc, char** argv, ToolRun* run) {
  run->RefFileName = argv[1];
  run->ImageFileName = nullptr;
  run->OutputFileName = DefaultOutputFileName;
  if (argc == 3) {
    const std::size_t length = std::strlen(argv[2]);
    if (length >= 3 && strcasecmp(argv[2] + length - 3, "BMP") == 0) {
      run->ImageFileName = argv[2];
    } else {
      run->OutputFileName = argv[2];
    }
  } else if (argc == 4) {
    run->ImageFileName = argv[2];
    run->OutputFileName = argv[3];
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strlen(argv[i]) >= TextBufferSize) {
      PrintMessageText("ERROR: The file name '%.*s...' is longer than %zu characters!\n",
                       ShownLength(argv[i], 40), argv[i], TextBufferSize - 1);
      return 0;
    }
  }
  return 1;
}

int RunDialog(ToolRun* run) {
  Prompt("Camera Name: ");
  // At the end of the input the name is empty, and the next prompt ends the dialog.
  (void)ReadTypedLine(run->CameraName, static_cast<int>(sizeof run->CameraName));

  const int norm = AskLetter("PAL / NTSC (P/N): ", 'P', "PAL\n", 'N', "NTSC\n");
  if (norm == KeyEndOfInput) return 0;
  ImageWidth = norm == 'P' ? 384 : 320;
  ImageHeight = norm == 'P' ? 288 : 240;

  const int station =
      AskLetter("Temporary / Permanent Station (T/P): ", 'T', "Temporary\n", 'P', "Permanent\n");
  if (station == KeyEndOfInput) return 0;
  run->StationType = station == 'P' ? 'f' : '7';

  OperationMode = 0;
  EveningDateFlag = 0;

  int index = 0;
  for (;;) {
    // Blank the line, then show the current colour on it.
    std::printf("%c%51s", 13, "");
    std::printf("%cColor (Cursor up / down / Enter): %s", 13, ColorTable[index].Name);
    std::fflush(stdout);
    const int key = GetKeyWithDump(0);
    if (key == KeyEndOfInput) {
      ReportEndOfInput();
      return 0;
    }
    if (key == KeyEnter) break;
    if (key == KeyUp) index = (index + ColorCount - 1) % ColorCount;
    if (key == KeyDown) index = (index + 1) % ColorCount;
  }
  run->ColorIndex = index;
  std::fputs("\n\n", stdout);
  return 1;
}
