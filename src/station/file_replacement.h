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
// (every name of it shows the new content).  A read-only file of the user's
// own gets its owner's write permission, through a descriptor of the very
// file that was looked at (a file put in its place meanwhile is refused,
// and gets nothing); every failure gives it its old mode back, unless the
// new content was already complete and cut to its size (only the final
// close failed).  A symbolic link there is not written through (the
// temporary-file road replaces a link, never its target), nor a FIFO or a
// device.
//
// Before the first byte is written in place, the room of the whole new
// content is reserved for the file (fallocate, keeping its size).  Where it
// cannot be had (no room, a quota, a size beyond the process's file-size
// limit, which is checked first, so that no SIGXFSZ comes), the replacement
// fails with the file as it was: its content, size and mode.  What part of
// the room a file system gave before it ran out is given back, by a cut of
// the file at its own end (which sets the file's modification time).  Where
// the file system cannot reserve room at all (EOPNOTSUPP, or ENOSYS from a
// kernel without fallocate), the write goes on without a reservation, and a
// disk or quota that fills up then leaves the destination part-written, as
// any failed write does (an I/O error, say).  HandOverReplacement empties the
// file, which frees the reserved room, and the writer's own writes take it
// again: should another program take it in between, the destination is left
// empty or part-written.  Even with its room reserved a write in place is not
// atomic: a signal that ends the program part-way leaves the destination
// part-written.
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
  // In place, when the owner's write permission was added: the file's
  // permission bits before, given back on failure; else -1.
  int OldMode = -1;
};

// destName: path of the file to be replaced; size: bytes the new content
// will hold; replacement: out.  Creates the temporary file empty, with mode
// 0666 less the umask (as a new file of that name would get), or opens the
// destination in place and reserves the room of `size` bytes (see above),
// and gives the stream in replacement->File.  False, with nothing created or
// changed, when neither can be done (in place also when the room cannot be
// reserved), or when the destination exists and this user may neither write
// it nor make it writable (another user's file).  A read-only destination
// of this user's own is replaced.
bool BeginReplacement(const char* destName, std::uint64_t size, Replacement* replacement);

// data, bytes: what to append; written: in/out, set to false when the write
// fails, so that a sequence of writes needs one test at the end.
void WriteReplacement(std::FILE* file, const void* data, std::size_t bytes, bool* written);

// Closes the stream, for a writer that writes the new content itself, by
// the name replacement->Path, into an empty file: in place the old content
// is dropped now, and the room reserved for the new content freed for the
// writer's writes (see above).  False when the close or the emptying fails; the new
// content must then not be written.
bool HandOverReplacement(Replacement* replacement);

// written: false when any write failed; size: bytes the new content must
// hold.  Closes the stream (when still open), checks, and renames the
// temporary file over destName, or in place cuts the old content's tail.
// Returns 1 when the destination was replaced; 0 otherwise, with the
// temporary file removed, or in place with the destination's old mode
// given back.
int FinishReplacement(Replacement* replacement, bool written, const char* destName, std::uint64_t size);

// Closes what is open and removes the temporary file; in place the
// destination keeps what was written to it so far, and the room reserved
// for it, and gets its old mode back.
void AbandonReplacement(Replacement* replacement);
