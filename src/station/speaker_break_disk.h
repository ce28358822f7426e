// The PC speaker's gate, a Ctrl-Break guard, and disk tools: writing the
// disk caches back, deleting a directory tree, the free space of the
// current drive.
#pragma once

// Reads the system control port (61h), keeps its value and writes it back
// with bits 0 (gate of timer channel 2) and 1 (speaker on) set.  The tone is
// whatever channel 2 is set to; it is not programmed here.
void SpeakerOn();

// Writes the value that SpeakerOn kept back to port 61h (0 when SpeakerOn
// has not run).
void SpeakerRestore();

// The Ctrl-Break handler that does nothing.
void NullBreakHandler(int signal);

// Keeps the current Ctrl-Break action and installs NullBreakHandler, so that
// Ctrl-Break has no effect.  A further call before RestoreCtrlBreak keeps the
// action that the first one found.
void DisableCtrlBreak();

// Installs the action that DisableCtrlBreak kept and forgets it; nothing when
// none is kept.
void RestoreCtrlBreak();

// Writes every cached disk block back; a failure is ignored.
void FlushDiskCache();

// path: a file or directory, taken literally (no wildcards, no shell, any
// length).  Deletes it with everything below it; links are deleted, never
// followed.  Refuses (deletes nothing) "", the root, the current directory
// and the directories above it.  Failures are ignored.
void DeleteTree(const char* path);

// Returns the free space of the current drive in whole megabytes: available
// clusters x sectors per cluster x bytes per sector / 1024 / 1024 rounded
// down; 0 when the free space is unknown, at most INT_MAX.
int FreeDiskMegabytes();

// Back to the program-start state: no kept port value, no kept action.
void ResetSpeakerBreakDisk();
