/*
 * Allocates the imaging application and system once per process, inside a function-local static's
 * initializer, and aborts through FUZZ_CHECK when either handle comes back 0.
 */
#include "support/imaging_session.h"

#include "platform/imaging.h"
#include "support/fuzz_support.h"

const ImagingSession& TheImagingSession() {
  static const ImagingSession session = [] {
    ImagingSession s{};
    s.application = MappAlloc(M_DEFAULT, nullptr);
    s.system = MsysAlloc(ImagingSystemVga, M_DEFAULT, M_DEFAULT, nullptr);
    FUZZ_CHECK(s.application != 0 && s.system != 0);
    MappControl(ImagingErrorPrint, ImagingPrintDisable);
    // Taken after both allocations and the print switch-off, so later counts compare against this
    // baseline.
    s.alive = ImagingLiveObjects();
    return s;
  }();
  return session;
}
