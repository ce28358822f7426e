// Replacing a file.  Where the destination's directory allows a new file,
// the new content is written to a fresh temporary file there
// ("kestrix-XXXXXX.tmp", a short name, so that a destination name of any
// allowed length works), which is renamed over the destination only after
// every write and the close succeeded and the file has the expected size.
// A failure removes the temporary file and leaves the destination (and a
// source of the same name) as it was; so does a signal that ends the program
// meanwhile (SIGINT, SIGTERM, SIGHUP, SIGQUIT, see platform/ending_signals.h).
//
// Where the directory allows no new file (the user may not write it), an
// existing regular file that the user may write, or owns, is written in
// place instead: it stays the same file, with its owner, mode and hard links
// (every name of it shows the new content); a read-only file of the user's
// own gets its owner's write permission.  Such a write is not atomic: a
// failure, or a signal that ends the program part-way, leaves the
// destination part-written.  A symbolic link there is not written through
// (the temporary-file road replaces a link, never its target).
//
// One replacement at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// A replacement under way.
struct Replacement {
  std::FILE* File = nullptr;  // stream of the new content, binary; nullptr once closed
  // The name under which a writer that opens files itself writes the new
  // content after HandOverReplacement: the temporary file, or, in place,
  // the destination as it was opened.
  std::string Path;
  int InPlace = -1;  // in place: the destination's descriptor, open until the end; else -1
};

// destName: path of the file to be replaced; replacement: out.  Creates the
// temporary file empty, with mode 0666 less the umask (as a new file of that
// name would get), or opens the destination in place (see above), and gives
// the stream in replacement->File.  False, with nothing created or changed,
// when neither can be done, or when the destination exists and this user
// may neither write it nor make it writable (another user's file).  A
// read-only destination of this user's own is replaced.
bool BeginReplacement(const char* destName, Replacement* replacement);

// data, bytes: what to append; written: in/out, set to false when the write
// fails, so that a sequence of writes needs one test at the end.
void WriteReplacement(std::FILE* file, const void* data, std::size_t bytes, bool* written);

// Closes the stream, for a writer that writes the new content itself, by
// the name replacement->Path, into an empty file: in place the old content
// is dropped now.  False when the close or the emptying fails; the new
// content must then not be written.
bool HandOverReplacement(Replacement* replacement);

// written: false when any write failed; size: bytes the new content must
// hold.  Closes the stream (when still open), checks, and renames the
// temporary file over destName, or in place cuts the old content's tail.
// Returns 1 when the destination was replaced; 0 otherwise, with the
// temporary file removed.
int FinishReplacement(Replacement* replacement, bool written, const char* destName, std::uint64_t size);

// Closes what is open and removes the temporary file; in place the
// destination keeps what was written to it so far.
void AbandonReplacement(Replacement* replacement);
