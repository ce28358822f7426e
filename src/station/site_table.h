// The family's observing sites, listed in the dBase table "xombsite.dbf" in
// the current directory, and the distance from a position to a listed site.
//
// The table as read here (little-endian): a 2-byte signed header length H
// at byte 8; records of 112 bytes from byte H on, each a deletion flag (not
// examined: deleted records are searched too) and the fields
//   1  code (5 characters)      46 longitude degrees (3)  49 minutes (2)
//   51 seconds (4, may carry a fraction)  55 latitude degrees (2)
//   57 minutes (2)  59 seconds (4)  67 "E" or "W"  68 "N" or "S"
// with numbers as decimal text, blanks before them allowed.
#pragma once

// Opened by this bare name in the current directory.
inline constexpr char SiteTableFileName[] = "xombsite.dbf";
inline constexpr int SiteRecordLength = 112;

// code: the site code; its first five characters (fewer when it is shorter:
// it ends at its NUL) are compared with the records' codes; longitude,
// latitude: out, degrees, east and north positive, written only when found.
// Returns 0 found; -1 the table cannot be opened or read (a directory, a
// failing device); -2 the site is not listed (or the header length is
// negative or cannot be reached).
int LookupSite(const char* code, float* longitude, float* latitude);

// siteNumber: the site, looked up as its code "%05i"; position: longitude
// (degrees, east positive) and latitude (degrees), the order of the first two
// fields of PlateSolution.  Returns -1 or -2 as LookupSite; otherwise the
// great-circle distance on a sphere of radius 6371 km in whole kilometres
// (rounded), 0 for 25 km or less.
int SiteDistance(int siteNumber, const float* position);
