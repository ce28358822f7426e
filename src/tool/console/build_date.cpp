#include "tool/console/build_date.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The build date in the compiler's __DATE__ form, fixed for this release.
constexpr char kBuildDate[] = "Feb 09 2021";

char buildDateText[20] = "";

}  // namespace

const char* GetBuildDate() {
  if (buildDateText[0] != '\0') return buildDateText;

  static constexpr const char* kMonths[11] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov"};
  int month = 12;
  for (int m = 0; m < 11; ++m) {
    if (std::strncmp(kBuildDate, kMonths[m], 3) == 0) {
      month = m + 1;
      break;
    }
  }
  // "Mmm dd yyyy": the day in the two characters at offset 4, the year in
  // the four at offset 7, each read as a decimal number.
  const auto number = [](const char* digits, std::size_t count) {
    char text[5] = {};
    std::memcpy(text, digits, count);
    return std::atoi(text);
  };
  const int day = number(kBuildDate + 4, 2);
  const int year = number(kBuildDate + 7, 4);
  std::snprintf(buildDateText, sizeof buildDateText, "%04i/%02i/%02i DOS", year, month, day);
  return buildDateText;
}
