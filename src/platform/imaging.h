// The imaging services: an application, an imaging system, displays and
// 8-bit image buffers named by integer identifiers, BMP file import and
// export, and a little graphics (lines, rectangles, text).
//
// Identifiers are `long`; 0 names nothing and is what every allocation
// returns on failure.  A child buffer is a window into its parent's pixels.
// Objects are freed in the reverse order of their dependencies: children
// before parents, buffers before their display and system, displays before
// their system, systems before the application.  A free that breaks this
// order is refused and the object stays alive, so that ImagingLiveObjects()
// shows it.
//
// Errors (bad identifiers, refused frees, sizes that do not fit) are printed
// to standard error as "Imaging error: ..." until
// MappControl(ImagingErrorPrint, ImagingPrintDisable) switches that off.
//
// Display: where a graphical display is available (DISPLAY or
// WAYLAND_DISPLAY set) and KESTRIX_HEADLESS is not set to a non-empty value
// other than "0", selecting a buffer on a display shows it in a window of the
// display's size, redrawn before every key wait, and the window takes the
// keyboard over while it is shown (closing it gives Esc).  Only a driver
// that shows a window on that display counts; where none can be used (the
// display names no working server, for example), a warning goes to standard
// error and the layer is headless: selecting only records the selection.
#pragma once

#include <cstdint>

// The default value of an argument.
inline constexpr long M_DEFAULT = 0x10000000L;

// MappControl: control type and value that switch the printing of errors.
inline constexpr long ImagingErrorPrint = 0x40000000L;
inline constexpr long ImagingPrintDisable = 0;
inline constexpr long ImagingPrintEnable = 1;

// MsysAlloc: the descriptor of the one system there is, a VGA-like display
// system in main memory.
inline constexpr const char* ImagingSystemVga = "VGA";

// MbufAlloc2d: pixel type (unsigned, 8 bits) and buffer attributes.
inline constexpr long ImagingType8Bit = 8;
inline constexpr long ImagingAttrImage = 4;
inline constexpr long ImagingAttrDisplayable = 0x24;  // image that can be shown

// MbufImport / MbufExport: file format.  MbufImport: the one operation, a
// new buffer.
inline constexpr long ImagingFileBmp = 4;
inline constexpr long ImagingImportNewBuffer = 0;

// MbufInquire items.
inline constexpr long ImagingSizeX = 1002;     // width, pixels
inline constexpr long ImagingSizeY = 1003;     // height, pixels
inline constexpr long ImagingSizeBand = 1005;  // bands: 1 grey or palette, 3 colour (red, green, blue)
inline constexpr long ImagingSizeBit = 1007;   // bits per pixel of one band (1, 4 or 8)

// initFlag: M_DEFAULT; appId: optional out.  Returns the application, 0 on failure.
long MappAlloc(long initFlag, long* appId);
// controlType: ImagingErrorPrint; value: ImagingPrintDisable or ImagingPrintEnable.
void MappControl(long controlType, long value);
// app: application without live systems.
void MappFree(long app);

// descriptor: ImagingSystemVga; deviceNumber, initFlag: M_DEFAULT; sysId:
// optional out.  Needs a live application.  Returns the system, 0 on failure.
long MsysAlloc(const char* descriptor, long deviceNumber, long initFlag, long* sysId);
// sys: system without live displays or buffers.
void MsysFree(long sys);

// sys: system; deviceNumber: M_DEFAULT; format: "<width>x<height>x8..."
// (for example "1024x768x8PP"); initFlag: M_DEFAULT; dispId: optional out.
// Returns the display, 0 on failure.
long MdispAlloc(long sys, long deviceNumber, const char* format, long initFlag, long* dispId);
// disp: display; buf: displayable buffer (ImagingAttrDisplayable) of the
// display's size, which replaces any buffer shown before.
void MdispSelect(long disp, long buf);
// disp, buf: the display and the buffer it shows; takes the buffer off.
void MdispDeselect(long disp, long buf);
// disp: display that shows no buffer.
void MdispFree(long disp);

// sys: system; width, height: pixels, at least 1; type: ImagingType8Bit;
// attribute: ImagingAttrImage or ImagingAttrDisplayable; bufId: optional
// out.  Returns a one-band buffer cleared to 0, 0 on failure.
long MbufAlloc2d(long sys, long width, long height, long type, long attribute, long* bufId);
// parent: buffer; x, y: top-left pixel in the parent; width, height: at
// least 1, the rectangle inside the parent; bufId: optional out.  Returns a
// buffer that shares the parent's pixels, 0 on failure.
long MbufChild2d(long parent, long x, long y, long width, long height, long* bufId);
// fileName: path; format: ImagingFileBmp; operation: ImagingImportNewBuffer;
// sys: system; bufId: optional out.  Loads an uncompressed BMP file of 1, 4
// or 8 bits (palette indices as pixel values, one band) or 24 bits (three
// bands) stored bottom-up or top-down.  Returns the new buffer, or 0 when the
// file is missing, damaged, truncated or of another kind.  The headers are
// read and checked first; then no more of the file is read than its pixel
// rows (at most 1 GiB from the start of the file).
long MbufImport(const char* fileName, long format, long operation, long sys, long* bufId);
// fileName: path of a BMP file; item: ImagingSizeX, ImagingSizeY,
// ImagingSizeBand or ImagingSizeBit; value: optional out.  Reads the file's
// headers only and returns what MbufInquire would give for the buffer that
// MbufImport makes of the file, or 0 when the headers are not those of a
// file that MbufImport loads (for a regular file, also when it is too short
// for the pixel rows that its headers give).
long MbufDiskInquire(const char* fileName, long item, int* value);
// fileName: path; format: ImagingFileBmp; buf: buffer.  Writes a one-band
// buffer as an 8-bit BMP with a grey palette and a three-band buffer as a
// 24-bit BMP, bottom-up.  A file that cannot be written in full is removed.
void MbufExport(const char* fileName, long format, long buf);
// buf: buffer; item: ImagingSize*; value: optional out.  Returns the answer,
// 0 for an unknown buffer or item.
long MbufInquire(long buf, long item, int* value);
// buf: buffer; memory: width x height x bands bytes, rows top-down, band after
// band.  Copies the buffer's pixels into memory.
void MbufGet(long buf, std::uint8_t* memory);
// buf: buffer; memory: as for MbufGet.  Copies memory into the buffer.
void MbufPut(long buf, const std::uint8_t* memory);
// source, destination: buffers; copies the area and bands they have in
// common, from the top-left corner (all of it for buffers of the same size).
void MbufCopy(long source, long destination);
// buf: buffer; value: grey level, rounded and limited to 0 to 255.
void MbufClear(long buf, double value);
// buf: buffer without live children that no display shows.
void MbufFree(long buf);

// Graphics draw into the first band in the foreground colour 255 and clip at
// the buffer's border.  graphicsContext: M_DEFAULT.
// value: grey level of the cells behind text, rounded and limited to 0 to 255
// (0 at start).
void MgraBackColor(long graphicsContext, double value);
// buf: buffer; x, y: top-left pixel of the first character cell; text:
// printable ASCII in cells of ImagingCharWidth x ImagingCharHeight pixels
// (other characters are blank cells).
void MgraText(long graphicsContext, long buf, long x, long y, const char* text);
// buf: buffer; (x1, y1) to (x2, y2): pixels, both ends drawn.
void MgraLine(long graphicsContext, long buf, long x1, long y1, long x2, long y2);
// buf: buffer; (x1, y1), (x2, y2): opposite corners of the outline, pixels.
void MgraRect(long graphicsContext, long buf, long x1, long y1, long x2, long y2);

// Size of one character cell of MgraText, pixels.
inline constexpr int ImagingCharWidth = 8;
inline constexpr int ImagingCharHeight = 12;

// action: called when the connection to the graphical display of the window
// breaks (the window killed, the display server gone); nullptr for none.
// The display library cannot go on, so the action must end the program;
// without one, or when it returns, the program ends with a message on
// standard error and exit status 255.
void SetDisplayLostAction(void (*action)());

// Number of live objects of every kind (application, systems, displays,
// buffers): 0 once everything allocated has been freed.
long ImagingLiveObjects();
