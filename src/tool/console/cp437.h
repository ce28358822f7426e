// Text of the system is code page 437 (the degree sign is byte 0xF8); the
// terminal and the log files take UTF-8.
#pragma once

#include <cstdio>
#include <string>

// UTF-8 form of a code page 437 text (bytes below 128 are unchanged).
std::string Cp437ToUtf8(const char* text);

// Writes a zero-terminated code page 437 text to `stream` as UTF-8.
void WriteCp437(const char* text, std::FILE* stream);
