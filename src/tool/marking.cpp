#include "tool/marking.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "common/globals.h"
#include "platform/ending_signals.h"
#include "platform/imaging.h"
#include "tool/console/keys.h"
#include "tool/console/log_files.h"
#include "tool/dialog.h"
#include "tool/field_of_view.h"
#include "tool/output_line.h"

namespace {

// The screen: 1024 x 768 pixels of 8 bits, grey 64 around the image and
// behind the instructions.
constexpr int ScreenWidth = 1024;
constexpr int ScreenHeight = 768;
constexpr double ScreenGrey = 64.0;
// Where the cursor starts, pixels of the image (the centre of a PAL frame,
// for both video norms).
constexpr int CursorStartX = 192;
constexpr int CursorStartY = 144;

// Identifiers of the imaging objects of the marking; 0 for none.
struct MarkingObjects {
  long application;
  long system;
  long image;
  long display;
  long screen;  // the display buffer
  long child;   // the image area of the screen
};

// Takes the screen off the display and frees every object that `objects`
// names, children before parents, buffers before the display, the system
// and the application.
void FreeMarkingObjects(MarkingObjects* objects) {
  if (objects->display != 0 && objects->screen != 0) MdispDeselect(objects->display, objects->screen);
  if (objects->child != 0) MbufFree(objects->child);
  if (objects->image != 0) MbufFree(objects->image);
  if (objects->screen != 0) MbufFree(objects->screen);
  if (objects->display != 0) MdispFree(objects->display);
  if (objects->system != 0) MsysFree(objects->system);
  if (objects->application != 0) MappFree(objects->application);
  *objects = MarkingObjects{};
}

// What decides whether an image can be used: its width and height,
// pixels, its bands and its bits per band; all 0 for a file that cannot be
// loaded.
struct ImageShape {
  int width;
  int height;
  int bands;
  int bits;
};

// The shape as `inquire(item, &value)` answers the four inquiry items.
template <typename Inquire>
ImageShape ShapeBy(Inquire inquire) {
  ImageShape shape{};
  inquire(ImagingSizeX, &shape.width);
  inquire(ImagingSizeY, &shape.height);
  inquire(ImagingSizeBand, &shape.bands);
  inquire(ImagingSizeBit, &shape.bits);
  return shape;
}

// The shape of the image file as its headers give it, read before anything
// else of the file.
ImageShape ShapeOnDisk(const char* imageFileName) {
  return ShapeBy([imageFileName](long item, int* value) { MbufDiskInquire(imageFileName, item, value); });
}

// The shape of a loaded image buffer.
ImageShape ShapeOfBuffer(long image) {
  return ShapeBy([image](long item, int* value) { MbufInquire(image, item, value); });
}

bool IsFrame(const ImageShape& shape) {
  return shape.width == ImageWidth && shape.height == ImageHeight && shape.bands == 1 && shape.bits == 8;
}

// Checks the image against the frame size, one band and 8 bits, first by
// its headers, so that no more of a file that is not a frame (a device, a
// huge image) is read than its headers, then loads it and checks the
// buffer.  On failure frees what it allocated, prints the message with the
// image name (in the .out log and to the person) and returns 0.
int LoadReferenceImage(const char* imageFileName, MarkingObjects* objects) {
  ImageShape shape = ShapeOnDisk(imageFileName);
  if (IsFrame(shape)) {
    objects->image =
        MbufImport(imageFileName, ImagingFileBmp, ImagingImportNewBuffer, objects->system, nullptr);
    shape = objects->image != 0 ? ShapeOfBuffer(objects->image) : ImageShape{};
    if (IsFrame(shape)) return 1;
  }
  FreeMarkingObjects(objects);
  if (shape.width == 0) {
    PrintEndingMessage("ERROR: The specified input file name '%s' is not valid!\n", imageFileName);
  } else if (shape.bands == 1 && shape.bits == 8) {
    PrintEndingMessage("ERROR: The specified input file '%s' has an invalid size!\n", imageFileName);
  } else {
    PrintEndingMessage("ERROR: The specified input file '%s' is not a valid BMP file!\n", imageFileName);
  }
  return 0;
}

// The screen of the marking: grey, the framed image area in the middle, the
// two instruction lines below it; selected on the display.
void SetUpScreen(MarkingObjects* objects) {
  const int w = ImageWidth;
  const int h = ImageHeight;
  objects->display = MdispAlloc(objects->system, M_DEFAULT, "1024x768x8PP", M_DEFAULT, nullptr);
  DisplayNameHook(objects->display, "KESTRIX");
  MbufAlloc2d(objects->system, ScreenWidth, ScreenHeight, ImagingType8Bit, ImagingAttrDisplayable,
              &objects->screen);
  MbufClear(objects->screen, ScreenGrey);
  AllocFramedChild(objects->screen, &objects->child, ScreenWidth / 2 - w / 2, ScreenHeight / 2 - h / 2,
                   w, h);
  MgraBackColor(M_DEFAULT, ScreenGrey);
  MgraText(M_DEFAULT, objects->screen, 336, h / 2 + 406, "Please, mark the edges of the field of view.");
  MgraText(M_DEFAULT, objects->screen, 348, h / 2 + 426, "Press Enter for a marker and ESC to quit!");
  MdispSelect(objects->display, objects->screen);
  DisplayShowHook(objects->display);
}

// Where the operator is: the cursor and the markers set so far (pixels of
// the image; negative: no marker yet).
struct MarkingState {
  int cursorX = CursorStartX;
  int cursorY = CursorStartY;
  int lastX = -1;  // the latest marker
  int lastY = -1;
  int firstX = -1;  // the first marker
  int firstY = -1;
};

// One pass of the screen: the image copy wipes the cross-hair and rubber
// band of the previous pass; the edges between markers live in the image
// and stay.
void DrawMarkingPass(const MarkingObjects& objects, const MarkingState& marks) {
  const int w = ImageWidth;
  const int h = ImageHeight;
  const int cx = marks.cursorX;
  const int cy = marks.cursorY;
  MbufCopy(objects.image, objects.child);
  MgraLine(M_DEFAULT, objects.child, 0, cy, w - 1, cy);
  MgraLine(M_DEFAULT, objects.child, cx, 0, cx, h - 1);
  if (marks.lastX >= 0 && marks.lastY >= 0) {
    MgraLine(M_DEFAULT, objects.child, marks.lastX, marks.lastY, cx, cy);
    MgraLine(M_DEFAULT, objects.child, marks.firstX, marks.firstY, cx, cy);
  }
}

// Sets a marker at the cursor: appends its point to the line and draws the
// edge from the latest marker into the image.
void SetMarker(const PlateSolution* record, const MarkingObjects& objects, MarkingState* marks,
               std::string* line) {
  const int cx = marks->cursorX;
  const int cy = marks->cursorY;
  char point[64];
  FormatLinePoint(point, sizeof point, record, static_cast<float>(cx), static_cast<float>(cy));
  *line += point;
  if (marks->lastX >= 0 && marks->lastY >= 0) {
    MgraLine(M_DEFAULT, objects.image, marks->lastX, marks->lastY, cx, cy);
  } else {
    marks->firstX = cx;
    marks->firstY = cy;
  }
  marks->lastX = cx;
  marks->lastY = cy;
}

// The key loop: redraws, drops keys typed meanwhile, waits for a key and
// moves the cursor or sets a marker, whose point goes into `line`, until Esc
// or the end of the input.  Returns KeyEsc or KeyEndOfInput.
int RunMarkingLoop(const PlateSolution* record, const MarkingObjects& objects, std::string* line) {
  MarkingState marks;
  for (;;) {
    DrawMarkingPass(objects, marks);
    // Keys pressed while the screen was redrawn are dropped, not queued.
    DiscardTypedAhead();
    const int key = GetKeyWithDump(objects.screen);
    if (key == KeyEndOfInput || key == KeyEsc) return key;
    MoveCursor(key, &marks.cursorX, &marks.cursorY);
    if (key == KeyEnter) SetMarker(record, objects, &marks, line);
  }
}

// Closes the log files, deleting those that stayed empty; nothing is left
// for the ending signals to do.
void EndLogging() {
  CloseLogFiles(DataDirectory, MarkingLogName);
  RemoveEndingAction(DeleteEmptyLogFiles);
}

// After the message of an error that ends the run: "Press any key ... ",
// a key, and the log files closed (those that stayed empty deleted).
// Returns -1.
int FailAndEndLogging() {
  const int result = PressAnyKeyAndFail();
  EndLogging();
  return result;
}

// The display of the window is gone (the window killed, the display server
// stopped): the run ends as at the end of the keys, with its message in the
// .out log and nothing written to the output file.  Runs inside the display
// library, which cannot go on, so it ends the program itself.
[[noreturn]] void EndOnLostDisplay() {
  PrintEndingMessage("ERROR: The connection to the display was lost!\n");
  EndLogging();
  AbandonOutputFile();
  std::exit(-1);  // exit status 255, as a failed run returns -1
}

// After the loop: frees the imaging objects and appends the whole line
// (Esc), or reports why the line stays unwritten (end of input, or a write
// that failed).  Closes `output`.  Returns 0, or -1 after the message.
int FinishMarking(MarkingObjects* objects, OutputFile* output, std::string line, int key) {
  FreeMarkingObjects(objects);
  SetDisplayLostAction(nullptr);
  if (key == KeyEndOfInput) {
    (void)CloseOutputFile(output);
    ReportEndOfInput();
    EndLogging();
    return -1;
  }
  line += '\n';
  const int appended = AppendOutputLine(output, line);
  if (CloseOutputFile(output) == 0 && appended == 1) {
    EndLogging();
    return 0;
  }
  if (appended == OutputRefused) {
    PrintInvalidOutputName(output->name);
  } else {
    PrintEndingMessage("ERROR: Could not write the field-of-view line to the output file!\n");
  }
  return FailAndEndLogging();
}

}  // namespace

void AllocFramedChild(long parent, long* child, int x, int y, int width, int height) {
  MbufChild2d(parent, x, y, width, height, child);
  MgraRect(M_DEFAULT, parent, x - 1, y - 1, x + width, y + height);
  MbufClear(*child, 0.0);
}

void MoveCursor(int key, int* x, int* y) {
  struct Move {
    int key;
    int dx;
    int dy;
  };
  static constexpr Move moves[] = {
      {KeyHome, -1, -1}, {KeyUp, 0, -1},  {KeyPageUp, 1, -1}, {KeyLeft, -1, 0},
      {KeyRight, 1, 0},  {KeyEnd, -1, 1}, {KeyDown, 0, 1},    {KeyPageDown, 1, 1},
      {'7', -10, -10},   {'8', 0, -10},   {'9', 10, -10},     {'4', -10, 0},
      {'6', 10, 0},      {'1', -10, 10},  {'2', 0, 10},       {'3', 10, 10},
  };
  for (const Move& move : moves) {
    if (move.key != key) continue;
    *x += move.dx;
    *y += move.dy;
    if (*x < 0) *x += ImageWidth;
    if (*x >= ImageWidth) *x -= ImageWidth;
    if (*y < 0) *y += ImageHeight;
    if (*y >= ImageHeight) *y -= ImageHeight;
    return;
  }
}

void DisplayNameHook(long /*display*/, const char* /*name*/) {}

void DisplayShowHook(long /*display*/) {}

int MarkFieldOfView(PlateSolution* record, const char* imageFileName, OutputFile* output,
                    const char* header) {
  // What waits for standard output is written before the signals are held
  // (a pipe may keep the write waiting).
  std::fflush(stdout);
  std::fflush(stderr);
  {
    // A signal that ends the run leaves no empty log file behind, also one
    // that comes as the files are made.
    const EndingSignalsHeld held;
    OpenLogFiles(DataDirectory, MarkingLogName);
    (void)AddEndingAction(DeleteEmptyLogFiles);
  }

  MarkingObjects objects{};
  objects.application = MappAlloc(M_DEFAULT, nullptr);
  objects.system = MsysAlloc(ImagingSystemVga, M_DEFAULT, M_DEFAULT, nullptr);
  MappControl(ImagingErrorPrint, ImagingPrintDisable);
  if (LoadReferenceImage(imageFileName, &objects) == 0) {
    (void)CloseOutputFile(output);
    return FailAndEndLogging();
  }
  SetDisplayLostAction(EndOnLostDisplay);
  SetUpScreen(&objects);

  // The line grows in memory and reaches the file only at the end.
  std::string line = header;
  const int key = RunMarkingLoop(record, objects, &line);
  return FinishMarking(&objects, output, std::move(line), key);
}
