// Text of the system is code page 437 (the degree sign is byte 0xF8); the
// terminal and the log files take UTF-8, as do the names that the person
// types.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

// UTF-8 form of a code page 437 text (bytes below 128 are unchanged).
std::string Cp437ToUtf8(const char* text);

// UTF-8 form of a message: the system's own text in code page 437 with, in
// it, names as the person typed them (file names, the camera name), which
// are UTF-8 on this system.  Every valid UTF-8 sequence of two to four
// bytes stays as it is; every other byte above 127 is code page 437.  The
// system's own texts use no byte above 127 but 0xF8 (the degree sign),
// which can neither start nor continue a UTF-8 sequence, so they come out
// as before.
std::string MessageTextToUtf8(const char* text);

// text: a zero-terminated message (see MessageTextToUtf8), not at its end.
// The bytes of the one character that starts it, as MessageTextToUtf8 reads
// it: 2 to 4 for a well-formed UTF-8 sequence (no overlong form, no
// surrogate, nothing above U+10FFFF), else 1 (a byte below 128, or one read
// as code page 437).
int MessageCharacterLength(const char* text);

// Writes a zero-terminated message (see MessageTextToUtf8) to `stream` as
// UTF-8.
void WriteMessageText(const char* text, std::FILE* stream);

// The message that `format` and `args` give as printf formats them, of any
// length, in its UTF-8 form (MessageTextToUtf8).
std::string FormatMessageText(const char* format, std::va_list args) __attribute__((format(printf, 1, 0)));

// Formats a message like printf and writes it to standard output as UTF-8
// (MessageTextToUtf8): every message that shows a name, such as a file name
// or the camera name, so that the name is shown as typed.
void PrintMessageText(const char* format, ...) __attribute__((format(printf, 1, 2)));
