#include "tool/output_line.h"

#include <sys/types.h>
#include <unistd.h>

std::int64_t OutputLineStart(std::FILE* file) { return lseek(fileno(file), 0, SEEK_END); }

void TakeBackOutputLine(std::FILE* file, std::int64_t start) {
  if (start >= 0) (void)ftruncate(fileno(file), static_cast<off_t>(start));
  std::clearerr(file);
}
