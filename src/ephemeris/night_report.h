// The report on the coming observing night of a video meteor station, and
// the correction of the meteor recognition's end and restart times to it.
#pragma once

#include "calibration/calibration.h"

// plate: the camera's site (Longitude, Latitude, degrees) and the centre of
// its field at the reference instant (CenterRa, CenterDe, radians).
// Reads ObservationDate, ObservationTime and ObservationDuration (the
// window), ReferenceDate and ReferenceTime, OperationMode (0: a camera fixed
// on the ground, whose field the Moon must keep MinMoonDistance degrees
// from), SunAltitudeLimit (degrees, the altitude of dusk and dawn),
// SolarAltitudeMode, RestartTimeCheck and RecognitionRestartTime.
// Night mode (SolarAltitudeMode 0) reports the Moon, the Sun and the span
// below the limit; RecognitionEndTime becomes dawn when the window runs past
// it ("WARNING1" left in MessageBuffer), RecognitionRestartTime becomes dusk
// when the restart lies outside the dark span and RestartTimeCheck is set
// ("WARNING2", or "WARNING3" when both were corrected).
// Solar mode reports the Sun's altitude at the start and writes the time at
// which it reaches the limit into SolarLimitTime, or clears
// SolarAltitudeMode when the Sun is already below it.
// Returns 1 when the report is complete and the night suits the
// observation, 0 otherwise (the reason is printed).
int ComputeSunAndMoon(PlateSolution* plate);
