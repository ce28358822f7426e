// The field-of-view line in the output file: a run's line stands in the file
// whole or not at all.  The line writers note where the line starts before
// they write, and take an unfinished line back off the file again.
#pragma once

#include <cstdint>
#include <cstdio>

// file: the output file, open for appending.  Returns the offset at which a
// line written now starts (the end of the file), or -1 when it cannot be
// told.
std::int64_t OutputLineStart(std::FILE* file);

// file: the output file; start: of OutputLineStart before the line was
// begun.  Cuts the file back to `start`, taking off whatever reached it of
// the line (nothing for -1), and clears the stream's error state.
void TakeBackOutputLine(std::FILE* file, std::int64_t start);
