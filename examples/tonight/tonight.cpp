// Tonight's observing-night report and meteor showers for one camera of a
// video meteor station, computed with the installed Kestrix modules.
//
// Usage: tonight DATA_DIRECTORY [YYYY-MM-DD]
//   DATA_DIRECTORY  a folder with the planetary series files (planets.ndx,
//                   planets.dat) and the meteor shower list (zelvar.shw),
//                   such as the installed <prefix>/share/kestrix
//   YYYY-MM-DD      the evening of the night, UT; today when left out
//
// The camera stands fixed on the ground at 51.5 N, 13.25 E and looks at the
// zenith; the night is watched from 18:00 UT for 12 hours.  Exit status 0
// when the report finds the night fit for observing and the shower list was
// read, 1 otherwise (the reason is printed).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "calibration/calibration.h"
#include "calibration/geometry/sphere.h"
#include "common/globals.h"
#include "ephemeris/night_report.h"
#include "ephemeris/shower_list.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kLatitude = 51.5F;    // degrees north
constexpr float kLongitude = 13.25F;  // degrees east
constexpr int kStartHour = 18;        // UT
constexpr float kHours = 12.0F;       // length of the night's watch

struct PlateDeleter {
  void operator()(PlateSolution* plate) const { FreePlateSolution(plate); }
};

int Usage() {
  std::fprintf(stderr, "usage: tonight DATA_DIRECTORY [YYYY-MM-DD]\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || std::strlen(argv[1]) >= sizeof DataDirectory) return Usage();
  int year = 0, month = 0, day = 0;
  if (argc == 3) {
    char rest = 0;
    if (std::sscanf(argv[2], "%4d-%2d-%2d%c", &year, &month, &day, &rest) != 3) return Usage();
  } else {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    year = utc.tm_year + 1900;
    month = utc.tm_mon + 1;
    day = utc.tm_mday;
  }

  // The shared settings that both calls read.  Integer settings start as
  // NotSet (-999); a flag that is NotSet counts as set.
  std::strcpy(DataDirectory, argv[1]);  // empty: the current directory
  ObservationDate = {day, month, year};
  ObservationTime = {kStartHour, 0, 0.0F};
  ObservationDuration = kHours;

  // The camera: fixed on the ground (OperationMode 0), so the centre of its
  // field, given for the reference instant, moves with the sky; at the start
  // of the watch it is the zenith: right ascension the local sidereal time.
  std::unique_ptr<PlateSolution, PlateDeleter> plate(NewPlateSolution());
  if (!plate) {
    std::fprintf(stderr, "tonight: out of memory\n");
    return 1;
  }
  plate->Latitude = kLatitude;
  plate->Longitude = kLongitude;
  OperationMode = 0;
  ReferenceDate = {year, month, day};
  ReferenceTime = {kStartHour, 0, 0};
  const double siderealHours =
      std::fmod(SiderealTimeAt0h(year, month, day, kLongitude) + kStartHour * 1.00273790935, 24.0);
  plate->CenterRa = static_cast<float>(siderealHours * kPi / 12.0);
  plate->CenterDe = static_cast<float>(kLatitude * kPi / 180.0);

  // The report's own settings.  SolarAltitudeMode and RestartTimeCheck are
  // flags: left NotSet they would ask for the solar mode and for the check
  // of RecognitionRestartTime.
  SolarAltitudeMode = 0;
  RestartTimeCheck = 0;
  SunAltitudeLimit = -12;  // dusk and dawn, degrees
  MinMoonDistance = 20;    // degrees from the centre of the field
  const int fit = ComputeSunAndMoon(plate.get());

  // The showers: EveningDateFlag is a flag too; set, a watch that starts
  // after 12h UT gets the showers of the next date, the night's morning.
  EveningDateFlag = 1;
  ShowerEntry showers[MaxShowerEntries];
  int count = 0;
  const int listed = ReadShowerList(showers, &count, plate.get());

  return fit == 1 && listed == 1 ? 0 : 1;
}
