// Extended codes of the DOS keyboard: the byte that follows the 0 prefix of
// an extended key (cursor block, function keys, Alt+letter) in what the
// keyboard layer reads.
#pragma once

inline constexpr int ExtendedCtrlAt = 3;  // Ctrl-2 (Ctrl-@): INT 16h gives 0300h; a terminal sends NUL
inline constexpr int ExtendedAltS = 31;
inline constexpr int ExtendedF1 = 59;  // F2 to F10 follow: 60 to 68
inline constexpr int ExtendedHome = 71;
inline constexpr int ExtendedUp = 72;
inline constexpr int ExtendedPageUp = 73;
inline constexpr int ExtendedLeft = 75;
inline constexpr int ExtendedCenter = 76;  // keypad 5
inline constexpr int ExtendedRight = 77;
inline constexpr int ExtendedEnd = 79;
inline constexpr int ExtendedDown = 80;
inline constexpr int ExtendedPageDown = 81;
inline constexpr int ExtendedInsert = 82;
inline constexpr int ExtendedDel = 83;
inline constexpr int ExtendedShiftF1 = 84;  // Shift+F2 to Shift+F10 follow: 85 to 93
inline constexpr int ExtendedF11 = 133;
inline constexpr int ExtendedF12 = 134;
inline constexpr int ExtendedShiftF11 = 135;
inline constexpr int ExtendedShiftF12 = 136;
