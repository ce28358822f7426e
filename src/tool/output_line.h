// The field-of-view line in the output file: a run's line stands in the file
// whole or not at all.  The line is built in memory and appended with one
// write when the run ends well, so that a run that ends any other way (an
// error, Ctrl-C, a signal, a lost display) leaves the file as it was.
#pragma once

#include <cstdio>
#include <string>

// file: the output file, open for appending, unbuffered; line: the whole
// line with its line end.  Appends the line with one write; when the file
// cannot take all of it, whatever reached the file is cut off again.
// Returns 1, or 0 when the line could not be written.
int AppendOutputLine(std::FILE* file, const std::string& line);
