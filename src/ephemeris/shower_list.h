// The meteor shower list: one known shower per line of "zelvar.shw" in the
// data directory.
//
// A line whose first character is '!' is a comment; a line without any field
// is skipped; every other line holds twelve fields separated by white space:
//   code name begin end maximum ra dec dra ddec diameter velocity index
// code: exactly three characters; name: one word, of which 19 characters are
// kept; begin, end, maximum: month/day (two integers); ra, dec: the radiant at
// maximum, degrees, 0 <= ra < 360, -90 <= dec <= 90; dra, ddec: its daily
// drift, degrees per day, -1.5 to 6.0 and -2.5 to 2.5; diameter: degrees, 0 to
// 20; velocity: km/s, 12 to 72; index: population index, 1.5 to 4.0.
// Integers take a base prefix (0x hexadecimal, a leading 0 octal); reals are
// decimal.  Fields after the twelfth are ignored.  Lines are read whole, of
// up to 65,536 bytes each without the line feed (a longer line is a bad
// line), so the line number in an error message is the file's own: every
// line counts, comments and blank lines too, and the first is line 1.
#pragma once

#include "calibration/calibration.h"
#include "calibration/shower_entry.h"

// Name of the list in the data directory.
inline constexpr const char* ShowerListFileName = "zelvar.shw";

// list: the caller's MaxShowerEntries records, filled from entry 0 with the
// showers active on the observation date (the next day for an evening date
// after 12h UT), their radiants moved to that date; count: out, the number of
// entries filled, also after a bad line; plate: site (Longitude, Latitude,
// degrees), whose SiderealTime0h (hours) is rewritten for the date used.
// Prints its progress and a report of the kept showers.  Returns 1 when the
// whole list was read, 0 when it cannot be opened or read (a directory;
// count and plate unchanged when the first read fails), the observation
// date is no valid date (count and plate then unchanged) or a line is bad.
int ReadShowerList(ShowerEntry* list, int* count, PlateSolution* plate);
