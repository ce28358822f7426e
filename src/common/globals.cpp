/*
 * Defines every shared setting declared in globals.h and puts them all back to their program-start
 * values. One list macro names each scalar setting with its type and start value, and each array
 * with its element type and size. Expanding the list once with defining macros produces the
 * variable definitions. Expanding it again inside ResetSharedSettings produces one assignment or
 * fill per entry. Because both come from the same list, an entry added there is defined and reset
 * together, while a variable defined outside the list is not reset.
 */
#include "common/globals.h"

#include <algorithm>
#include <iterator>

// Every shared setting of globals.h with its program-start value: the one
// list from which the definitions below and ResetSharedSettings are made.
// SETTING(type, name, start value); ARRAY(element type, name, size), every
// array starting as zeros (empty texts).
#define KESTRIX_SHARED_SETTINGS(SETTING, ARRAY)                                             \
  SETTING(std::int32_t, OperationMode, NotSet)                                              \
  SETTING(std::int32_t, FieldSizeDeg, NotSet)                                               \
  SETTING(std::int32_t, PalMode, NotSet)                                                    \
  SETTING(std::int32_t, EveningDateFlag, NotSet)                                            \
  SETTING(std::int32_t, PathAngleMarginDeg, NotSet)                                         \
  SETTING(std::int32_t, RadiantMarginDeg, NotSet)                                           \
  SETTING(DayMonthYear, ObservationDate, (DayMonthYear{NotSet, NotSet, NotSet}))            \
  SETTING(TimeOfDay, ObservationTime, (TimeOfDay{0, 0, 0.0F}))                              \
  SETTING(float, ObservationDuration, 0.0F)                                                 \
  SETTING(YearMonthDay, ReferenceDate, (YearMonthDay{NotSet, NotSet, NotSet}))              \
  SETTING(WholeTimeOfDay, ReferenceTime, (WholeTimeOfDay{NotSet, NotSet, NotSet}))          \
  SETTING(WholeTimeOfDay, RecognitionRestartTime, (WholeTimeOfDay{NotSet, NotSet, NotSet})) \
  SETTING(WholeTimeOfDay, RecognitionEndTime, (WholeTimeOfDay{NotSet, NotSet, NotSet}))     \
  SETTING(std::int32_t, RestartTimeCheck, NotSet)                                           \
  SETTING(std::int32_t, MinMoonDistance, NotSet)                                            \
  SETTING(std::int32_t, SolarAltitudeMode, NotSet)                                          \
  SETTING(std::int32_t, SunAltitudeLimit, NotSet)                                           \
  SETTING(HourMinute, SolarLimitTime, (HourMinute{0, 0}))                                   \
  SETTING(std::int32_t, ImageWidth, 0)                                                      \
  SETTING(std::int32_t, ImageHeight, 0)                                                     \
  ARRAY(char, MessageBuffer, TextBufferSize)                                                \
  ARRAY(char, RefStarFileName, TextBufferSize)                                              \
  ARRAY(char, InputMaskFileName, TextBufferSize)                                            \
  ARRAY(char, DataDirectory, TextBufferSize)                                                \
  SETTING(std::int32_t, VideoBrightness, 128)                                               \
  SETTING(std::int32_t, VideoContrast, 128)                                                 \
  SETTING(float, GammaCorrection, 1.0F)                                                     \
  SETTING(float, NoiseLevel, 0.0F)                                                          \
  SETTING(float, MinStarDiameter, 0.0F)                                                     \
  SETTING(float, MaxStarDiameter, 0.0F)                                                     \
  ARRAY(float, DriftCorrection, 3)                                                          \
  ARRAY(std::int32_t, GammaTable, 256)                                                      \
  SETTING(float, OcRms, 0.0F)                                                               \
  SETTING(double, SiderealOffset, 0.0)                                                      \
  SETTING(std::int32_t, NoiseReferenceCount, 0)                                             \
  SETTING(std::int32_t, LocalScaleMode, 0)                                                  \
  SETTING(std::int32_t, MinPathPoints, 0)

// Each scalar becomes a definition initialized to its start value; the parentheses around the
// braced start values in the list keep their inner commas from splitting the macro's arguments.
#define KESTRIX_DEFINE_SETTING(type, name, start) type name = start;
// Value-initialization makes every element zero, so numeric arrays start as zeros and character
// buffers start as empty texts.
#define KESTRIX_DEFINE_ARRAY(type, name, size) type name[size] = {};
// At namespace scope, so each setting has static storage and holds its start value from program
// start.
KESTRIX_SHARED_SETTINGS(KESTRIX_DEFINE_SETTING, KESTRIX_DEFINE_ARRAY)

void ResetSharedSettings() {
// The start value is assigned again; for a struct setting, the braced value replaces every member
// at once.
#define KESTRIX_RESET_SETTING(type, name, start) name = start;
// std::begin and std::end span the whole declared array, so every element is overwritten with
// type{}, including all bytes of a text, and not just its first character.
#define KESTRIX_RESET_ARRAY(type, name, size) std::fill(std::begin(name), std::end(name), type{});
  // The same list as the definitions above, so exactly the settings defined in this file are
  // reset, in list order.
  KESTRIX_SHARED_SETTINGS(KESTRIX_RESET_SETTING, KESTRIX_RESET_ARRAY)
}
