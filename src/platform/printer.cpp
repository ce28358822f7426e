#include "platform/printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const PrinterProvider* gProvider = nullptr;

// PRN, open once the first text has come.
std::FILE* gPrn = nullptr;

std::string DevicePath(int printer) {
  const std::string name = "KESTRIX_LPT" + std::to_string(printer + 1);
  const char* value = std::getenv(name.c_str());
  if (value != nullptr) return value;
  return "/dev/lp" + std::to_string(printer);
}

// A descriptor for writing to the printer, or -1; never waits for the device.
int OpenPrinter(int printer) {
  return open(DevicePath(printer).c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

}  // namespace

int PrinterInitialise(int printer) {
  if (gProvider != nullptr) return gProvider->initialise(printer);
  const int fd = OpenPrinter(printer);
  if (fd < 0) return PrinterTimeOut;
  close(fd);
  return PrinterNotBusy | PrinterSelected;
}

void PrinterWrite(const char* text) {
  if (gProvider != nullptr) {
    gProvider->write(text);
    return;
  }
  if (gPrn == nullptr) {
    const int fd = OpenPrinter(0);
    if (fd < 0) return;
    // Opened without waiting; written to as a device that waits for paper.
    (void)fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    gPrn = fdopen(fd, "a");
    if (gPrn == nullptr) {
      close(fd);
      return;
    }
  }
  std::fputs(text, gPrn);
}

void ResetPrinters() {
  if (gPrn != nullptr) std::fclose(gPrn);
  gPrn = nullptr;
}

void SetPrinterProvider(const PrinterProvider* provider) { gProvider = provider; }
