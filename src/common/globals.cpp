#include "common/globals.h"

#include <cstring>

std::int32_t OperationMode = NotSet;
std::int32_t FieldSizeDeg = NotSet;
std::int32_t PalMode = NotSet;
std::int32_t EveningDateFlag = NotSet;
std::int32_t PathAngleMarginDeg = NotSet;
std::int32_t RadiantMarginDeg = NotSet;

DayMonthYear ObservationDate = {NotSet, NotSet, NotSet};
TimeOfDay ObservationTime = {0, 0, 0.0F};
float ObservationDuration = 0.0F;

YearMonthDay ReferenceDate = {NotSet, NotSet, NotSet};
WholeTimeOfDay ReferenceTime = {NotSet, NotSet, NotSet};

WholeTimeOfDay RecognitionRestartTime = {NotSet, NotSet, NotSet};
WholeTimeOfDay RecognitionEndTime = {NotSet, NotSet, NotSet};
std::int32_t RestartTimeCheck = NotSet;
std::int32_t MinMoonDistance = NotSet;
std::int32_t SolarAltitudeMode = NotSet;
std::int32_t SunAltitudeLimit = NotSet;
HourMinute SolarLimitTime = {0, 0};

std::int32_t ImageWidth = 0;
std::int32_t ImageHeight = 0;

char MessageBuffer[TextBufferSize] = "";
char RefStarFileName[TextBufferSize] = "";
char InputMaskFileName[TextBufferSize] = "";
char DataDirectory[TextBufferSize] = "";

std::int32_t VideoBrightness = 128;
std::int32_t VideoContrast = 128;
float GammaCorrection = 1.0F;
float NoiseLevel = 0.0F;
float MinStarDiameter = 0.0F;
float MaxStarDiameter = 0.0F;
float DriftCorrection[3] = {0.0F, 0.0F, 0.0F};
std::int32_t GammaTable[256] = {};
float OcRms = 0.0F;
double SiderealOffset = 0.0;
std::int32_t NoiseReferenceCount = 0;
std::int32_t LocalScaleMode = 0;
std::int32_t MinPathPoints = 0;

void ResetSharedSettings() {
  OperationMode = NotSet;
  FieldSizeDeg = NotSet;
  PalMode = NotSet;
  EveningDateFlag = NotSet;
  PathAngleMarginDeg = NotSet;
  RadiantMarginDeg = NotSet;
  ObservationDate = {NotSet, NotSet, NotSet};
  ObservationTime = {0, 0, 0.0F};
  ObservationDuration = 0.0F;
  ReferenceDate = {NotSet, NotSet, NotSet};
  ReferenceTime = {NotSet, NotSet, NotSet};
  RecognitionRestartTime = {NotSet, NotSet, NotSet};
  RecognitionEndTime = {NotSet, NotSet, NotSet};
  RestartTimeCheck = NotSet;
  MinMoonDistance = NotSet;
  SolarAltitudeMode = NotSet;
  SunAltitudeLimit = NotSet;
  SolarLimitTime = {0, 0};
  ImageWidth = 0;
  ImageHeight = 0;
  std::memset(MessageBuffer, 0, sizeof MessageBuffer);
  std::memset(RefStarFileName, 0, sizeof RefStarFileName);
  std::memset(InputMaskFileName, 0, sizeof InputMaskFileName);
  std::memset(DataDirectory, 0, sizeof DataDirectory);
  VideoBrightness = 128;
  VideoContrast = 128;
  GammaCorrection = 1.0F;
  NoiseLevel = 0.0F;
  MinStarDiameter = 0.0F;
  MaxStarDiameter = 0.0F;
  DriftCorrection[0] = DriftCorrection[1] = DriftCorrection[2] = 0.0F;
  std::memset(GammaTable, 0, sizeof GammaTable);
  OcRms = 0.0F;
  SiderealOffset = 0.0;
  NoiseReferenceCount = 0;
  LocalScaleMode = 0;
  MinPathPoints = 0;
}
