// Process-wide settings shared by the tool and the library modules; the
// types of their values are those of common/values.h.
//
// The system is single-threaded; these are plain variables.  Their
// program-start values are written once, in the list of globals.cpp from
// which both their definitions and ResetSharedSettings are made.  Integer
// settings that nobody has set hold NotSet.  A flag that still holds NotSet
// counts as set wherever it is tested for non-zero.
#pragma once

#include <cstdint>

#include "common/values.h"

// Camera mount: 0 unguided, 1 guided, 2 drifting; NotSet at start.
extern std::int32_t OperationMode;
// Extent of the field in whole degrees along the vertical centre line.
extern std::int32_t FieldSizeDeg;
// Non-zero: PAL timing (0.04 s per frame); 0: NTSC timing (1/30 s).
extern std::int32_t PalMode;
// Non-zero: observation times after 12h UT belong to the next day's showers.
extern std::int32_t EveningDateFlag;
// Angular margins of the shower assignment, whole degrees.
extern std::int32_t PathAngleMarginDeg;
extern std::int32_t RadiantMarginDeg;

// UT date and time for which positions are computed.
extern DayMonthYear ObservationDate;
extern TimeOfDay ObservationTime;
// Length of the observation, hours.
extern float ObservationDuration;

// UT date and time to which the reference star positions refer.
extern YearMonthDay ReferenceDate;
extern WholeTimeOfDay ReferenceTime;

// Restart and end time of the meteor recognition.
extern WholeTimeOfDay RecognitionRestartTime;
extern WholeTimeOfDay RecognitionEndTime;
// Settings of the observing-night report: a flag, a distance in degrees,
// a flag, a signed altitude in degrees.
extern std::int32_t RestartTimeCheck;
extern std::int32_t MinMoonDistance;
extern std::int32_t SolarAltitudeMode;
extern std::int32_t SunAltitudeLimit;
// UT time of day at which the Sun reaches SunAltitudeLimit, written by the
// observing-night report in solar mode; 0, 0 at start.
extern HourMinute SolarLimitTime;

// Frame size, pixels: 384 x 288 (PAL) or 320 x 240 (NTSC); 0 until the tool sets it.
extern std::int32_t ImageWidth;
extern std::int32_t ImageHeight;

// Text of the next message (code page 437; byte 0xF8 is the degree sign).
extern char MessageBuffer[TextBufferSize];
// Path of the reference star file.
extern char RefStarFileName[TextBufferSize];
// Path of the input mask file.
extern char InputMaskFileName[TextBufferSize];
// Directory of the shower list, the planetary series and the log files;
// empty means the current directory (see DataFilePath).
extern char DataDirectory[TextBufferSize];

// Video brightness and contrast, 0 to 255.
extern std::int32_t VideoBrightness;
extern std::int32_t VideoContrast;
// Gamma of the video signal, 0.4 to 2.0.
extern float GammaCorrection;
// Star detection: noise level; star diameters in pixels.
extern float NoiseLevel;
extern float MinStarDiameter;
extern float MaxStarDiameter;
// Drift frame of a drifting camera: a and b in degrees, c the drift rate.
extern float DriftCorrection[3];
// Gamma-corrected value of each 8-bit pixel value.
extern std::int32_t GammaTable[256];
// RMS of the reference stars' observed-minus-computed positions, arc minutes.
extern float OcRms;
// Sidereal hours from the reference instant to the observation instant, as
// computed by the latest pixel-to-sky conversion that was not in guided mode.
extern double SiderealOffset;
// Reference count of the noise adaptation of the frame analysis.
extern std::int32_t NoiseReferenceCount;
// 2: the projected star list carries local scale and direction.
extern std::int32_t LocalScaleMode;
// Lower bound of the number of points that the meteor path fit keeps.
extern std::int32_t MinPathPoints;

// Puts every setting above back to its program-start value.
void ResetSharedSettings();

// ObservationDate and ObservationTime as one instant.
inline Instant ObservationInstant() {
  return {ObservationDate.Year, ObservationDate.Month,  ObservationDate.Day,
          ObservationTime.Hour, ObservationTime.Minute, ObservationTime.Second};
}

// ReferenceDate and ReferenceTime as one instant.
inline Instant ReferenceInstant() {
  return {ReferenceDate.Year, ReferenceDate.Month,  ReferenceDate.Day,
          ReferenceTime.Hour, ReferenceTime.Minute, static_cast<double>(ReferenceTime.Second)};
}
