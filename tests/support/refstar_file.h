// Reference star files for test fixtures: the header items and star entries
// in the order the reader expects, with reals written to full single
// precision (nine significant digits) so that the reader gets back exactly
// the float nearest to the value given.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// One star line of the file, written in the order name, magnitude, colour index, pixel sum, RA,
// Dec, x, y.
struct RefStarFileEntry {
  std::string name;                      // empty: "RefStar" and the running number from 1
  double magnitude = 5.0;
  double colorIndex = 0.5;
  std::optional<std::int64_t> pixelSum;  // none: written as "---"
  double ra = 0.0;                       // hours
  double de = 0.0;                       // degrees
  double x = 0.0, y = 0.0;               // pixels
};

// Header values of a file, each with a default so that a test sets only those it varies.
struct RefStarFileContent {
  std::int64_t siteCode = 42;
  double longitude = 13.25;
  double latitude = 51.5;
  std::int64_t altitude = 120;
  std::string mode = "unguided";  // date and time unless "guided"; drift for "drifting"
  int date[3] = {2020, 3, 15};    // year, month, day
  int time[3] = {20, 40, 0};      // UT hour, minute, second
  double drift[3] = {10.0, 20.0, 0.5};
  // An empty optional here, as for the other optional items, omits the whole header line rather
  // than writing a placeholder.
  std::optional<double> noiseLevel = 12.0;
  std::optional<double> maxStarDiameter = 6.0;
  std::optional<double> minStarDiameter = 2.0;
  std::int64_t videoBrightness = 100;
  std::int64_t videoContrast = 140;
  std::optional<double> gamma = 1.0;
  double centerX = 192.0, centerY = 144.0;
  std::int64_t order = 3;
  // Written as given, not counted from stars, so a test can give a count that disagrees with the
  // entries.
  std::int64_t numOfRefStars = -1;
  std::vector<RefStarFileEntry> stars;
};

// Appends each header group in fixed order, then one line per star; %.9g gives at most nine
// significant digits and drops trailing zeros, so 13.25 comes out as 13.25 and 51.5 as 51.5.
inline std::string RefStarFileText(const RefStarFileContent& content) {
  std::string text;
  // snprintf cuts any formatted group at 511 characters plus the terminator.
  char line[512];
  auto add = [&](const char* s) { text += s; };
  std::snprintf(line, sizeof line, "SiteCode %lld\n", static_cast<long long>(content.siteCode));
  add(line);
  std::snprintf(line, sizeof line, "Longitude %.9g\nLatitude %.9g\nAltitude %lld\n", content.longitude,
                content.latitude, static_cast<long long>(content.altitude));
  add(line);
  std::snprintf(line, sizeof line, "OperationMode %s\n", content.mode.c_str());
  add(line);
  // Only the exact string "guided" skips the date and time; every other mode, unknown ones
  // included, writes both lines.
  if (content.mode != "guided") {
    std::snprintf(line, sizeof line, "ReferenceDate %d %d %d\nReferenceTime %d %d %d\n", content.date[0],
                  content.date[1], content.date[2], content.time[0], content.time[1], content.time[2]);
    add(line);
  }
  // Drifting mode therefore writes date, time and drift correction, in that order.
  if (content.mode == "drifting") {
    std::snprintf(line, sizeof line, "DriftCorrection %.9g %.9g %.9g\n", content.drift[0], content.drift[1],
                  content.drift[2]);
    add(line);
  }
  if (content.noiseLevel) {
    std::snprintf(line, sizeof line, "NoiseLevel %.9g\n", *content.noiseLevel);
    add(line);
  }
  if (content.maxStarDiameter) {
    std::snprintf(line, sizeof line, "MaxStarDiameter %.9g\n", *content.maxStarDiameter);
    add(line);
  }
  if (content.minStarDiameter) {
    std::snprintf(line, sizeof line, "MinStarDiameter %.9g\n", *content.minStarDiameter);
    add(line);
  }
  std::snprintf(line, sizeof line, "VideoBrightness %lld\nVideoContrast %lld\n",
                static_cast<long long>(content.videoBrightness), static_cast<long long>(content.videoContrast));
  add(line);
  if (content.gamma) {
    std::snprintf(line, sizeof line, "GammaCorrection %.9g\n", *content.gamma);
    add(line);
  }
  std::snprintf(line, sizeof line, "CenterOfPlate %.9g %.9g\nOrderOfPlateConstants %lld\nNumOfRefStars %lld\n",
                content.centerX, content.centerY, static_cast<long long>(content.order),
                static_cast<long long>(content.numOfRefStars));
  add(line);
  for (std::size_t i = 0; i < content.stars.size(); ++i) {
    const RefStarFileEntry& star = content.stars[i];
    // The running number is the entry's position from 1, so an unnamed third star is RefStar3
    // whatever the others are called.
    const std::string name = star.name.empty() ? "RefStar" + std::to_string(i + 1) : star.name;
    // std::to_string gives the integer with no padding, e.g. 1024; an empty optional writes the
    // literal ---.
    const std::string pixelSum = star.pixelSum ? std::to_string(*star.pixelSum) : "---";
    std::snprintf(line, sizeof line, "%s %.9g %.9g %s %.9g %.9g %.9g %.9g\n", name.c_str(), star.magnitude,
                  star.colorIndex, pixelSum.c_str(), star.ra, star.de, star.x, star.y);
    add(line);
  }
  return text;
}
