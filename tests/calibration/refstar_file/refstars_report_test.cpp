// The calibration report of InitRefStars, compared whole against a report
// computed independently for the synthetic camera of
// support/synthetic_camera.h: its tangent point is the plate centre, so
// the centre's right ascension and declination are those of the camera;
// altitude and azimuth follow from the textbook formulas of Meeus,
// "Astronomical Algorithms" (2nd ed.), chapters 7, 12 and 13; the field of
// view from the textbook gnomonic projection; residuals and magnitude
// differences are zero and the photometric equations those of the ladder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "calibration/refstar_file/refstars.h"
#include "common/globals.h"
#include "support/pal_frame_test.h"
#include "support/plate_support.h"
#include "support/refstar_camera.h"
#include "support/refstar_file.h"
#include "support/refstar_read.h"
#include "support/temp_dir.h"
#include "support/textbook_astronomy.h"

using testing::HasSubstr;
using testing::Not;

namespace {

const std::string kDegree = "\xC2\xB0";  // the degree sign as the printer writes it

__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...) {
  char text[512];
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// The report's per-star label: the colon stands in column 25.
std::string StarLabel(int number) {
  std::string label = "O-C RefStar" + std::to_string(number);
  label.resize(24, ' ');
  return label + ": ";
}

struct ReportExpectation {
  std::string mode;
  textbook::Horizontal center;
  std::string nominalLimit;  // "%.1f", worked out by hand for each ladder
};

// The whole expected output of a reading call for the camera's file.
std::string ExpectedReport(const RefStarFileContent& content, const CameraGeometry& camera,
                           const PhotometricLadder& ladder, const ReportExpectation& e) {
  std::string out = "Reading reference star positions ... ok!\nComputing plate constants ... ok!\n\n";
  out += "Operation mode          : " + e.mode + "\n";
  if (e.mode != "guided") {
    out += Format("Reference date          : %04d/%02d/%02d\n", content.date[0], content.date[1], content.date[2]);
    out += Format("Reference time          : %02d:%02d:%02d\n", content.time[0], content.time[1], content.time[2]);
  }
  if (e.mode == "drifting") {
    out += Format("Drift correction        : %.3f%s %.3f%s %.3f%s\n", content.drift[0], kDegree.c_str(),
                  content.drift[1], kDegree.c_str(), content.drift[2], kDegree.c_str());
  }
  out += Format("Site code               : %lld\n", static_cast<long long>(content.siteCode));
  out += Format("Longitude               : %f %s\n", content.longitude, kDegree.c_str());
  out += Format("Latitude                : %f %s\n", content.latitude, kDegree.c_str());
  out += Format("Altitude                : %lld m\n", static_cast<long long>(content.altitude));
  out += Format("Noise Level             : %.1f\n", *content.noiseLevel);
  out += Format("Maximum Star Diameter   : %.1f\n", *content.maxStarDiameter);
  out += Format("Minimum Star Diameter   : %.1f\n", *content.minStarDiameter);
  out += Format("Video brightness        : %lld\n", static_cast<long long>(content.videoBrightness));
  out += Format("Video contrast          : %lld\n", static_cast<long long>(content.videoContrast));
  out += Format("Gamma correction        : %.2f\n", *content.gamma);
  out += Format("Order of plate constants: %lld\n", static_cast<long long>(content.order));
  out += Format("Center of plate RA      : %.4f h\n", camera.raHours);
  out += Format("Center of plate DE      : %.4f %s\n", camera.deDeg, kDegree.c_str());
  out += Format("Center of plate Alt     : %.1f %s\n", e.center.altitude, kDegree.c_str());
  out += Format("Center of plate Az      : %.1f %s\n", e.center.azimuth, kDegree.c_str());
  const textbook::SkyPosition corner = CameraPixelToSky(camera, 0, 0),
                              right = CameraPixelToSky(camera, 384, 0),
                              bottom = CameraPixelToSky(camera, 0, 288);
  out += Format("Size of field of view   : %.1f x %.1f %s\n",
                textbook::SeparationDeg(corner.ra, corner.de, right.ra, right.de),
                textbook::SeparationDeg(corner.ra, corner.de, bottom.ra, bottom.de), kDegree.c_str());
  for (std::size_t i = 0; i < content.stars.size() && i < 300; ++i) {
    const RefStarFileEntry& star = content.stars[i];
    out += StarLabel(static_cast<int>(i) + 1) + "msqe= 0.00'  l1o= 0.00'  " +
           (star.pixelSum ? " 0.00 mag" : " ---- ---") + Format("  (B-V=%5.2f mag)\n", star.colorIndex);
  }
  if (content.stars.size() > 300) out += "...\n";
  out += "Mean Squared O-C        : msqe= 0.00'  l1o= 0.00'   0.00 mag\n\n";
  const double b = ladder.offset;
  out += Format("Photometric equation    : %.3f log(pixelsum) %c %.3f\n", PhotometricLadder::Slope(),
                b < 0 ? '-' : '+', std::fabs(b));
  out += Format("Color index correction  : %.3f (B-V) - %.3f\n", PhotometricLadder::ColorSlope,
                -PhotometricLadder::ColorOffset);
  out += "Nominal lim. magnitude  : " + e.nominalLimit + " mag\n\n";
  return out;
}

// Altitude and azimuth of the camera's tangent point at the file's
// reference instant (Meeus).
textbook::Horizontal CenterAtReference(const RefStarFileContent& content, const CameraGeometry& camera) {
  const double ut = content.time[0] + content.time[1] / 60.0 + content.time[2] / 3600.0;
  const double jd = textbook::JulianDay(content.date[0], content.date[1], content.date[2] + ut / 24.0);
  return textbook::ToHorizontal(textbook::GreenwichSiderealDeg(jd) + content.longitude, camera.raHours,
                                camera.deDeg, content.latitude);
}

class CalibrationReport : public PalReadingTest {
 protected:
  int Read(const RefStarFileContent& content) {
    RefStarRead read = ReadRefStarText(path_, RefStarFileText(content));
    record_ = std::move(read.record);
    output_ = read.output;
    // A magnitude difference that is zero in closed form may print as
    // -0.00 through rounding; its sign is not part of the expectation.
    for (std::size_t at = 0; (at = output_.find("-0.00 mag", at)) != std::string::npos;) output_[at] = ' ';
    return read.result;
  }

  TempDir dir_;
  std::string path_ = dir_.File("camera.ref");
  PlatePtr record_;
  std::string output_;
};

TEST_F(CalibrationReport, UnguidedCameraWith301Stars) {
  const CameraGeometry camera = NarrowFieldCamera();
  const PhotometricLadder ladder;  // offset 4.0, 2^0 .. 2^20, pairs at 2, 5, 8, 11, 14
  RefStarFileContent content;
  content.stars = CameraStars(camera, 301, ladder);
  ASSERT_EQ(Read(content), 1);
  // Nominal limit: -0.33219 log10(15) + 4.0 = 3.609, below the faint-tenth
  // magnitude: 31 measured stars, a tenth is 3, reached at magnitude 3.8
  // (1 + 1 + 3 stars from 4.0 down), one bin brighter 3.7.
  EXPECT_EQ(output_, ExpectedReport(content, camera, ladder, {"unguided", CenterAtReference(content, camera), "3.7"}));
  // The colons line up for one to three digits.
  for (const char* line : {"\nO-C RefStar9            : msqe= 0.00'", "\nO-C RefStar10           : msqe= 0.00'",
                           "\nO-C RefStar99           : msqe= 0.00'", "\nO-C RefStar100          : msqe= 0.00'",
                           "\nO-C RefStar300          : msqe= 0.00'"}) {
    EXPECT_THAT(output_, HasSubstr(line));
  }
  EXPECT_THAT(output_, Not(HasSubstr("RefStar301 ")));
  EXPECT_EQ(OperationMode, 0);
  EXPECT_EQ(FieldSizeDeg, 10);  // 9.54 degrees between (192, 0) and (192, 287)
  EXPECT_NEAR(record_->NominalLimMagnitude, 3.7, 1e-5);
  EXPECT_NEAR(record_->SiderealTime0h * 15.0,
              std::fmod(textbook::GreenwichSiderealDeg(textbook::JulianDay(2020, 3, 15.0)) + 13.25, 360.0),
              0.01);
}

TEST_F(CalibrationReport, UnguidedCameraWith300StarsHasNoEllipsis) {
  const CameraGeometry camera = NarrowFieldCamera();
  const PhotometricLadder ladder;
  RefStarFileContent content;
  content.stars = CameraStars(camera, 300, ladder);
  ASSERT_EQ(Read(content), 1);
  EXPECT_EQ(output_, ExpectedReport(content, camera, ladder, {"unguided", CenterAtReference(content, camera), "3.7"}));
}

TEST_F(CalibrationReport, GuidedCameraUsesTheUnsetDateAndTheMinusForm) {
  const CameraGeometry camera = NarrowFieldCamera();
  PhotometricLadder ladder;
  ladder.offset = -3.3;
  ladder.last = 16;
  ladder.pairSteps = {5, 8, 11};
  RefStarFileContent content;
  content.mode = "guided";
  content.stars = CameraStars(camera, 41, ladder);
  ASSERT_EQ(Read(content), 1);
  // A guided file has no reference instant: the centre's altitude and
  // azimuth come from the date and time -999 as they stand.  The Julian day
  // number of day -999 of month -999 of year -999, by hand through the
  // steps of the calendar algorithm: jy = -999 + 1 - 1 = -999, jm = -999 +
  // 13 = -986; floor(365.25 jy) = -364885, floor(30.6001 jm) = -30172;
  // -364885 - 30172 - 999 + 1720995 = 1324939, a date before the calendar
  // reform.  So 0h UT of that "date" is JD 1324938.5, and the mean sidereal
  // time at Greenwich then is Newcomb's 6h 38m 45.836s + 8640184.542s T +
  // 0.0929s T^2, T in Julian centuries from 1900 January 0.5 (Explanatory
  // Supplement to the Astronomical Ephemeris, 1961).  The time -999 h -999
  // min -999 s of UT passes at 1.00273790935 sidereal hours per hour (IAU
  // 1982).  The centre is at 3.25 h, 41.5 degrees; the site at 51.5 N, 13.25 E.
  const double t = (1324938.5 - 2415020.0) / 36525.0;
  const double greenwich0h = (23925.836 + 8640184.542 * t + 0.0929 * t * t) / 3600.0;
  const double ut = -999.0 - 999.0 / 60.0 - 999.0 / 3600.0;
  const double lstHours = greenwich0h + 13.25 / 15.0 + ut * 1.00273790935;
  const textbook::Horizontal center = textbook::ToHorizontal(lstHours * 15.0, 3.25, 41.5, 51.5);
  // Nominal limit: -3.3 - 0.3907 = -3.69 is below the faint-tenth magnitude:
  // 23 measured stars, a tenth is 2, reached at -3.4, one bin brighter -3.5.
  EXPECT_EQ(output_, ExpectedReport(content, camera, ladder, {"guided", center, "-3.5"}));
  EXPECT_THAT(output_, HasSubstr("Photometric equation    : -0.332 log(pixelsum) - 3.300\n"));
  EXPECT_EQ(OperationMode, 1);
}

TEST_F(CalibrationReport, DriftingCameraWithZeroOffsetAndTheComputedLimit) {
  const CameraGeometry camera = NarrowFieldCamera();
  PhotometricLadder ladder;
  ladder.offset = 0.0;
  ladder.first = 4;
  ladder.pairSteps = {5, 8, 11, 14};
  RefStarFileContent content;
  content.mode = "drifting";
  content.date[0] = 2021, content.date[1] = 11, content.date[2] = 3;
  content.time[0] = 1, content.time[1] = 15, content.time[2] = 30;
  content.stars = CameraStars(camera, 41, ladder);
  ASSERT_EQ(Read(content), 1);
  // Nominal limit: -0.33219 log10(15) + 0 = -0.39 is above the faint-tenth
  // magnitude (25 measured stars, a tenth is 2, reached at -0.5, one bin
  // brighter -0.6), so it stands.
  EXPECT_EQ(output_, ExpectedReport(content, camera, ladder, {"drifting", CenterAtReference(content, camera), "-0.4"}));
  EXPECT_THAT(output_, HasSubstr("Reference date          : 2021/11/03\nReference time          : 01:15:30\n"));
  EXPECT_THAT(output_, HasSubstr("Photometric equation    : -0.332 log(pixelsum) + 0.000\n"));
  EXPECT_EQ(OperationMode, 2);
}

TEST_F(CalibrationReport, MagnitudeTotalIsTheRmsOverTheMeasuredStars) {
  // The ladder's faintest star (magnitude 4.0, pixel sum 1) given the pixel
  // sum 2^10: its corrected magnitude is 4.0 - 0.1 log2(1024) = 3.0, so
  // dm = -1.00.  Its bin (4.0) lies in the faintest fifth of the bins (2.0
  // to 4.0, fitted up to 3.6) and below the colour fit's limit, so the
  // equations stay the ladder's and every other dm is 0.  Of the 41 stars 31
  // are measured (21 steps, 5 pairs): sqrt(1 / 31) = 0.1796.
  const CameraGeometry camera = NarrowFieldCamera();
  const PhotometricLadder ladder;
  RefStarFileContent content;
  content.stars = CameraStars(camera, 41, ladder);
  ASSERT_EQ(content.stars[0].pixelSum.value_or(0), 1);
  content.stars[0].pixelSum = 1024;
  ASSERT_EQ(Read(content), 1);
  EXPECT_THAT(output_, HasSubstr(StarLabel(1) + "msqe= 0.00'  l1o= 0.00'  -1.00 mag  (B-V= 0.50 mag)\n"));
  EXPECT_THAT(output_, HasSubstr("Mean Squared O-C        : msqe= 0.00'  l1o= 0.00'   0.18 mag\n\n"
                                 "Photometric equation    : -0.332 log(pixelsum) + 4.000\n"
                                 "Color index correction  : 0.500 (B-V) - 0.250\n"));
}

TEST_F(CalibrationReport, LeaveOneOutResidualIsTheStarsOwnDisplacement) {
  // 100 exact stars fit the camera without the displaced one, so its
  // leave-one-out residual is its displacement of 3'; under the fit with
  // all stars it pulls the plate towards itself and shows less.
  const CameraGeometry camera = NarrowFieldCamera();
  RefStarFileContent content;
  content.stars = CameraStars(camera, 100, PhotometricLadder{});
  content.stars.push_back(DisplacedStar(camera, 250.0, 100.0, 3.0));
  ASSERT_EQ(Read(content), 1);
  EXPECT_NEAR(OcResiduals[100], 3.0, 0.01);
  EXPECT_THAT(output_, HasSubstr("O-C RefStar101          : msqe= 2."));
  EXPECT_THAT(output_, HasSubstr("l1o= 3.00'   ---- ---  (B-V= 0.50 mag)\n"));
  // OcRms is the root mean square of the leave-one-out residuals.
  double sum = 0.0;
  for (int i = 0; i < 101; ++i) sum += static_cast<double>(OcResiduals[i]) * OcResiduals[i];
  EXPECT_FLOAT_EQ(OcRms, static_cast<float>(std::sqrt(sum / 101)));
}

TEST_F(CalibrationReport, LongListsShowTheAllStarResidualTwice) {
  const CameraGeometry camera = NarrowFieldCamera();
  RefStarFileContent content;
  content.stars = CameraStars(camera, 300, PhotometricLadder{});
  content.stars.push_back(DisplacedStar(camera, 250.0, 100.0, 3.0));
  ASSERT_EQ(Read(content), 1);
  // Star 301 is not listed; the all-star residuals of the others equal
  // their OcResiduals, printed as msqe and again as l1o.
  int lines = 0;
  for (std::size_t at = 0; (at = output_.find("msqe=", at)) != std::string::npos; ++at) {
    const std::string msqe = output_.substr(at + 5, 6);
    const std::size_t l1o = output_.find("l1o=", at);
    if (output_.compare(at - 26, 16, "Mean Squared O-C") == 0) break;
    EXPECT_EQ(output_.substr(l1o + 4, 6), msqe);
    ++lines;
  }
  EXPECT_EQ(lines, 300);
  EXPECT_GT(OcResiduals[300], 1.0F);
  EXPECT_LT(OcResiduals[300], 3.0F);
}

TEST_F(CalibrationReport, ResidualsOfAnExactCameraHaveNoNoiseFloor) {
  // Single-precision unit vectors would leave residuals of up to an arc
  // minute here; the catalogue positions are exact to float rounding.
  for (int count : {300, 301}) {
    const CameraGeometry camera = NarrowFieldCamera();
    RefStarFileContent content;
    content.stars = CameraStars(camera, count, PhotometricLadder{});
    ASSERT_EQ(Read(content), 1);
    for (int i = 0; i < count; ++i) ASSERT_LT(OcResiduals[i], 0.005F) << count << " stars, star " << i;
    EXPECT_GT(OcRms, 0.0F);
    EXPECT_LT(OcRms, 0.005F);
  }
}

TEST_F(CalibrationReport, StarListIsUnchangedByTheLeaveOneOutPass) {
  const CameraGeometry camera = NarrowFieldCamera();
  RefStarFileContent content;
  content.stars = CameraStars(camera, 41, PhotometricLadder{});
  ASSERT_EQ(Read(content), 1);
  for (int i = 0; i < 41; ++i) {
    EXPECT_FLOAT_EQ(record_->RefStars[i].X, static_cast<float>(content.stars[static_cast<std::size_t>(i)].x));
    EXPECT_FLOAT_EQ(record_->RefStars[i].De, static_cast<float>(content.stars[static_cast<std::size_t>(i)].de));
  }
  // The plate centre keeps the file's value; the tangent point is the camera's.
  EXPECT_EQ(record_->CenterOfPlateX, 192.0F);
  EXPECT_EQ(record_->CenterOfPlateY, 144.0F);
  EXPECT_NEAR(record_->CenterRa, CameraRa0(camera), 1e-6);
  EXPECT_NEAR(record_->CenterDe, CameraDe0(camera), 1e-6);
}

}  // namespace
