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
// Solar mode reports the Sun's altitude at the start (from its position at
// that very instant) and writes the first time after the start at which it
// sinks to the limit into SolarLimitTime, or clears SolarAltitudeMode when
// the Sun is already below the limit at the start.
// Times are UT, minutes cut; an event on another date than the window's
// middle, the day before or the day after (such as the far end of a polar
// night), has its date after its time: "10:22 on 2026-01-17".  The
// corrected recognition times are times of day only.
// Refused after the progress line, before any work and with nothing
// changed but MessageBuffer, each with its "\nERROR: Invalid ... in
// ComputeSunAndMoon.\n": an invalid ObservationDate, or one of a year
// outside -9999 to 9999 ("observation date");
// an ObservationTime second that is not finite, or a time that puts the
// window's start outside the night engine's day numbers 0 to 99 of the
// month of the window's middle ("observation time"); an ObservationDuration
// that is negative or not finite, or that puts the window's end past day
// number 99 ("observation duration"); a plate Longitude that is not finite
// ("site longitude"), a Latitude that is not finite or beyond 90 degrees
// ("site latitude"), a CenterRa or CenterDe that is not finite ("field
// centre").
// Returns 1 when the report is complete and the night suits the
// observation, 0 otherwise (the reason is printed).
int ComputeSunAndMoon(PlateSolution* plate);
