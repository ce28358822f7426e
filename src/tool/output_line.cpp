#include "tool/output_line.h"

#include <sys/types.h>
#include <unistd.h>

int AppendOutputLine(std::FILE* file, const std::string& line) {
  // Where the line starts, to take a part of it back off (-1: unknown).
  const off_t start = lseek(fileno(file), 0, SEEK_END);
  if (std::fwrite(line.data(), 1, line.size(), file) == line.size() && std::fflush(file) == 0) return 1;
  if (start >= 0) (void)ftruncate(fileno(file), start);
  std::clearerr(file);
  return 0;
}
