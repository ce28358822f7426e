// Dependencies between the parts of src/ point one way: every include of
// every source file is checked against one table of what each part may
// include.  The sources are read as text; only #include lines count.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/case_name.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The parts of src/, by path prefix below src/; the first match wins, so the
// headers that form a layer of their own come before their folder.
struct Part {
  const char* prefix;
  const char* name;
};
constexpr Part kParts[] = {
    {"tool/console/keys.", "keys"},  // the key readers, the tool's only
    {"tool/console/", "messages"},   // message printer, code page, log files, build date
    {"tool/", "tool"},
    // The terminal, the keyboard and its codes, the window: the console's
    // side of the platform layer.
    {"platform/keyboard.", "terminal"},
    {"platform/extended_keys.", "terminal"},
    {"platform/escape_sequences.", "terminal"},
    {"platform/terminal_mode.", "terminal"},
    {"platform/display_window.", "terminal"},
    {"platform/display_connection.", "terminal"},
    {"platform/line_editor.", "terminal"},
    {"platform/", "platform"},  // devices and imaging
    // The rooms of the calibration; its top (records, plate, sky to pixel,
    // drawing) is "calibration".
    {"calibration/geometry/", "geometry"},
    {"calibration/refstar_file/", "refstar_file"},
    {"calibration/frame_analysis/", "frame_analysis"},
    {"calibration/meteor_path/", "meteor_path"},
    {"calibration/charts/", "charts"},
    {"calibration/", "calibration"},
    // The ephemeris core: modules that take what they need as arguments and
    // read no setting.  The rest of the folder is the edge: the night report
    // and the shower list and assignment read settings, the planetary series
    // are loaded from the data directory, and the night events load them.
    {"ephemeris/astro_basics.", "ephemeris_core"},
    {"ephemeris/calendar.", "ephemeris_core"},
    {"ephemeris/nutation.", "ephemeris_core"},
    {"ephemeris/radiant_geometry.", "ephemeris_core"},
    {"ephemeris/radiant_probability.", "ephemeris_core"},
    {"ephemeris/radiant_visibility.", "ephemeris_core"},
    {"ephemeris/rise_set.", "ephemeris_core"},
    {"ephemeris/series_cosine.", "ephemeris_core"},
    {"ephemeris/series_tables.", "ephemeris_core"},
    {"ephemeris/solar_longitude.", "ephemeris_core"},
    {"ephemeris/sun_moon.", "ephemeris_core"},
    {"ephemeris/", "ephemeris"},
    {"station/", "station"},
    {"common/globals.", "settings"},  // the shared settings; their value types are common
    {"common/", "common"},
};

// What each part may include besides itself: the one table of the rules.
// The geometry and the ephemeris core never include the settings: pure
// cores, settings at the edge.
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"common", {}},
    {"settings", {"common"}},
    {"platform", {"terminal"}},
    {"terminal", {"platform"}},
    {"messages", {"settings", "common"}},
    {"keys", {"messages", "settings", "common", "platform", "terminal"}},
    // The calibration from the bottom up: the geometry, then the top of the
    // folder, then the rooms that stand on it; the frame analysis projects
    // the star catalogue of the charts.
    {"geometry", {"messages", "common"}},
    {"calibration", {"geometry", "messages", "settings", "common"}},
    {"refstar_file", {"calibration", "geometry", "messages", "settings", "common"}},
    {"meteor_path", {"calibration", "geometry", "messages", "settings", "common"}},
    {"charts", {"calibration", "geometry", "messages", "settings", "common"}},
    {"frame_analysis", {"charts", "calibration", "geometry", "messages", "settings", "common"}},
    // The core evaluates the planetary series that the edge loads.
    {"ephemeris_core", {"ephemeris", "geometry", "common"}},
    {"ephemeris",
     {"ephemeris_core", "calibration", "geometry", "refstar_file", "frame_analysis", "meteor_path", "charts",
      "messages", "settings", "common"}},
    {"station", {"platform", "messages", "settings", "common"}},
    {"tool",
     {"keys", "messages", "settings", "common", "calibration", "geometry", "refstar_file", "frame_analysis",
      "meteor_path", "charts", "ephemeris_core", "ephemeris", "station", "platform"}},
};

// Part of a path relative to src/, or "" when the table has none.  A folder's
// prefix covers the files directly in it, so that a new subfolder needs a
// row of its own.
std::string PartOf(const std::string& path) {
  for (const Part& part : kParts) {
    const std::string_view prefix = part.prefix;
    if (!path.starts_with(prefix)) continue;
    if (prefix.ends_with('/') && path.find('/', prefix.size()) != std::string::npos) continue;
    return part.name;
  }
  return "";
}

// One line per include that breaks the rules, for the sources under
// root/src; root/tests holds the test sources, which src/ never includes.
std::vector<std::string> IncludeViolations(const fs::path& root, int* filesRead) {
  static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  const fs::path src = root / "src";
  std::vector<std::string> violations;
  *filesRead = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
    ++*filesRead;
    const std::string file = fs::relative(entry.path(), src).generic_string();
    const std::string from = PartOf(file);
    if (from.empty()) {
      violations.push_back(file + ": its folder is not in the table of parts");
      continue;
    }
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch match;
      if (!std::regex_search(line, match, kInclude)) continue;
      const std::string included = match[2];
      const std::string where = file + ":" + std::to_string(number) + " includes " + included;
      const bool quoted = match[1] == "\"";
      if (included.starts_with("tests/") || included.starts_with("support/") ||
          fs::exists(root / "tests" / included)) {
        violations.push_back(where + ": src/ never includes tests/");
        continue;
      }
      if (!fs::exists(src / included)) {
        // A system or library header; a quoted name must be one of ours.
        if (quoted) violations.push_back(where + ": not a file under src/");
        continue;
      }
      const std::string to = PartOf(fs::path(included).lexically_normal().generic_string());
      if (to == from) continue;
      if (to.empty() || kMayInclude.at(from).count(to) == 0) {
        violations.push_back(where + ": " + from + " may not include " + (to.empty() ? "it" : to));
      }
    }
  }
  return violations;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(IncludeRules, TheSourcesKeepTheTable) {
  int files = 0;
  const std::vector<std::string> violations = IncludeViolations(KESTRIX_SOURCE_DIR, &files);
  EXPECT_GT(files, 50) << "the sources were not found under " << KESTRIX_SOURCE_DIR;
  EXPECT_TRUE(violations.empty()) << Lines(violations);
}

// Every part the table names has its row, and a folder of src/ that the
// table does not know makes the source check fail rather than pass.
TEST(IncludeRules, EveryPartHasItsRow) {
  for (const Part& part : kParts) EXPECT_EQ(kMayInclude.count(part.name), 1U) << part.name;
}

// Every prefix of the table names files of src/, so that a module renamed or
// moved does not slip out of its part (out of the ephemeris core, say)
// unnoticed.
TEST(IncludeRules, EveryPrefixNamesFiles) {
  const fs::path src = fs::path(KESTRIX_SOURCE_DIR) / "src";
  std::set<std::string> used;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
    const std::string file = fs::relative(entry.path(), src).generic_string();
    for (const Part& part : kParts) {
      if (file.starts_with(part.prefix)) {
        used.insert(part.prefix);
        break;
      }
    }
  }
  for (const Part& part : kParts) EXPECT_EQ(used.count(part.prefix), 1U) << part.prefix;
}

// The rules themselves, on a made-up tree: one source file that includes
// one header.
struct RuleCase {
  const char* name;
  const char* file;      // below src/
  const char* included;  // as written in the include
  bool allowed;
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class IncludeRule : public testing::TestWithParam<RuleCase> {};

TEST_P(IncludeRule, IsFollowed) {
  const RuleCase& c = GetParam();
  TempDir root;
  const auto write = [&](const std::string& path) {
    fs::create_directories((root.path() / path).parent_path());
    WriteFileBytes((root.path() / path).string(), "");
  };
  write(std::string("src/") + c.included);
  write("tests/support/plate_support.h");
  fs::create_directories((root.path() / "src" / c.file).parent_path());
  WriteFileBytes((root.path() / "src" / c.file).string(), std::string("#include \"") + c.included + "\"\n");
  int files = 0;
  const std::vector<std::string> violations = IncludeViolations(root.path(), &files);
  EXPECT_EQ(violations.empty(), c.allowed) << Lines(violations);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IncludeRule,
    testing::Values(
        RuleCase{"CalibrationUsesTheMessages", "calibration/plate.cpp", "tool/console/messages.h", true},
        RuleCase{"CalibrationNotThePlatform", "calibration/plate.cpp", "platform/imaging.h", false},
        RuleCase{"CalibrationNotTheKeyReaders", "calibration/plate.cpp", "tool/console/keys.h", false},
        RuleCase{"CalibrationNotTheEphemeris", "calibration/plate.cpp", "ephemeris/sun.h", false},
        RuleCase{"EphemerisUsesTheCalibration", "ephemeris/sun.cpp", "calibration/sphere.h", true},
        RuleCase{"EphemerisNotTheTerminal", "ephemeris/sun.cpp", "platform/keyboard.h", false},
        RuleCase{"EphemerisNotTheKeyReaders", "ephemeris/sun.cpp", "tool/console/keys.h", false},
        RuleCase{"StationUsesTheImaging", "station/bmp.cpp", "platform/imaging.h", true},
        RuleCase{"StationUsesADevice", "station/clock.cpp", "platform/serial_port.h", true},
        RuleCase{"StationNotTheTerminal", "station/clock.cpp", "platform/terminal_mode.h", false},
        RuleCase{"StationNotTheKeyboard", "station/clock.cpp", "platform/keyboard.h", false},
        RuleCase{"StationNotTheKeyReaders", "station/clock.cpp", "tool/console/keys.h", false},
        RuleCase{"MessagesNotThePlatform", "tool/console/messages.cpp", "platform/imaging.h", false},
        RuleCase{"KeyReadersUseTheKeyboard", "tool/console/keys.cpp", "platform/keyboard.h", true},
        RuleCase{"PlatformNotCommon", "platform/imaging.cpp", "common/globals.h", false},
        RuleCase{"ToolUsesTheKeyReaders", "tool/dialog.cpp", "tool/console/keys.h", true},
        RuleCase{"ToolNotTheKeyboard", "tool/dialog.cpp", "platform/keyboard.h", false},
        RuleCase{"CommonNotTheCalibration", "common/globals.cpp", "calibration/calibration.h", false},
        RuleCase{"NothingFromTests", "calibration/plate.cpp", "support/plate_support.h", false},
        RuleCase{"NewFolderUnknown", "charts/chart.cpp", "common/globals.h", false},
        RuleCase{"CalibrationTopUsesTheGeometry", "calibration/plate.cpp", "calibration/geometry/sphere.h",
                 true},
        RuleCase{"GeometryNotTheCalibrationTop", "calibration/geometry/sphere.cpp", "calibration/plate.h",
                 false},
        RuleCase{"CalibrationTopNotARoom", "calibration/plate.cpp", "calibration/refstar_file/refstars.h",
                 false},
        RuleCase{"RoomUsesTheCalibrationTop", "calibration/refstar_file/refstars.cpp",
                 "calibration/calibration.h", true},
        RuleCase{"RoomUsesTheGeometry", "calibration/meteor_path/path_alt_az.cpp",
                 "calibration/geometry/path_frame.h", true},
        RuleCase{"RefStarFileNotTheFrameAnalysis", "calibration/refstar_file/refstars.cpp",
                 "calibration/frame_analysis/star_detection.h", false},
        RuleCase{"FrameAnalysisUsesTheCatalogue", "calibration/frame_analysis/frame_analysis.cpp",
                 "calibration/charts/star_catalog.h", true},
        RuleCase{"ChartsNotTheFrameAnalysis", "calibration/charts/star_catalog.cpp",
                 "calibration/frame_analysis/star_detection.h", false},
        RuleCase{"MeteorPathNotTheCharts", "calibration/meteor_path/meteor_path.cpp",
                 "calibration/charts/sky_charts.h", false},
        RuleCase{"NewRoomUnknown", "calibration/photometry/gamma.cpp", "calibration/calibration.h", false},
        RuleCase{"GeometryUsesTheValues", "calibration/geometry/sphere.h", "common/values.h", true},
        RuleCase{"GeometryNotTheSettings", "calibration/geometry/sphere.h", "common/globals.h", false},
        RuleCase{"EphemerisCoreUsesTheValues", "ephemeris/calendar.cpp", "common/values.h", true},
        RuleCase{"EphemerisCoreNotTheSettings", "ephemeris/sun_moon.cpp", "common/globals.h", false},
        RuleCase{"EphemerisCoreUsesTheSeries", "ephemeris/sun_moon.cpp", "ephemeris/planet_series.h", true},
        RuleCase{"EphemerisCoreNotTheMessages", "ephemeris/rise_set.cpp", "tool/console/messages.h", false},
        RuleCase{"EphemerisEdgeUsesTheSettings", "ephemeris/night_report.cpp", "common/globals.h", true},
        RuleCase{"EphemerisEdgeUsesTheCore", "ephemeris/night_report.cpp", "ephemeris/calendar.h", true},
        RuleCase{"CommonNotTheSettings", "common/paths.cpp", "common/globals.h", false},
        RuleCase{"SettingsUseTheValues", "common/globals.h", "common/values.h", true}),
    CaseName());

}  // namespace
