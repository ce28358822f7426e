// The parallel printers as the BIOS and the DOS printer device offered them.
//
// Real: printer n (0 for LPT1, 1 for LPT2) is the device that the environment
// variable KESTRIX_LPTn+1 names, /dev/lpn when it is not set.  A printer is
// ready when its device opens for writing without blocking.  Text for PRN
// goes to printer 0 through a buffered stream that is opened on first use
// and flushed when the program ends.
#pragma once

// Status bits as BIOS interrupt 17h reports them.
inline constexpr int PrinterTimeOut = 0x01;
inline constexpr int PrinterSelected = 0x10;
inline constexpr int PrinterNotBusy = 0x80;

// printer: 0 for LPT1.  Initialises the port and returns its status byte:
// real, PrinterNotBusy | PrinterSelected when the device opens, else
// PrinterTimeOut.
int PrinterInitialise(int printer);

// text: zero-terminated, written unchanged to PRN (not flushed).  Dropped
// when the device does not open.
void PrinterWrite(const char* text);

// Flushes and closes the PRN stream; the next text opens the device named
// then (for tests).
void ResetPrinters();

// A replacement for the real printers (both functions required).
struct PrinterProvider {
  int (*initialise)(int printer);
  void (*write)(const char* text);
};

// Routes the two printer functions to `provider`; nullptr gives the real
// printers back.
void SetPrinterProvider(const PrinterProvider* provider);
