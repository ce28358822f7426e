// Replacing a file in one step.  The new content is written to a fresh
// temporary file in the destination's directory ("kestrix-XXXXXX.tmp", a
// short name, so that a destination name of any allowed length works), which
// is renamed over the destination only after every write and the close
// succeeded and the file has the expected size.  A failure removes the
// temporary file and leaves the destination (and a source of the same name)
// as it was; so does a signal that ends the program meanwhile (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, see platform/ending_signals.h).  One
// replacement at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// destName: path of the file to be replaced; tempName: out, path of the
// temporary file.  Creates the temporary file empty, with mode 0666 less
// the umask (as a new file of that name would get), and returns it open for
// binary writing; nullptr when it cannot be created, or when the
// destination exists and this user may neither write it nor make it
// writable (another user's file); *tempName is then empty.  A read-only
// destination of this user's own is replaced, by a file of the new mode.
std::FILE* BeginReplacement(const char* destName, std::string* tempName);

// data, bytes: what to append; written: in/out, set to false when the write
// fails, so that a sequence of writes needs one test at the end.
void WriteReplacement(std::FILE* file, const void* data, std::size_t bytes, bool* written);

// file: the stream of BeginReplacement, or nullptr when it was closed
// already; written: false when any write failed; size: bytes the temporary
// file must hold.  Closes the stream, checks, and renames tempName over
// destName.  Returns 1 when the destination was replaced; 0 otherwise, with
// the temporary file removed.
int FinishReplacement(std::FILE* file, bool written, const std::string& tempName, const char* destName,
                      std::uint64_t size);

// Closes the stream (when not nullptr) and removes the temporary file.
void AbandonReplacement(std::FILE* file, const std::string& tempName);
