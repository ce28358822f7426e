// A line that the operator types in a terminal, edited in place: UTF-8 text
// with a cursor.  Every edit gives the bytes that make the terminal show the
// line as it now stands: characters, blanks and backspaces, one cell per
// character, starting and ending at the cursor.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct EditedLine {
  std::string text;        // UTF-8
  std::size_t cursor = 0;  // byte offset in text, at the start of a character or at the end
  std::size_t limit = 0;   // most bytes that text may hold
};

// The keys that edit the line besides the characters.
enum class LineEditKey { Backspace, Delete, Left, Right, Home, End };

// lead: first byte of a character.  The length in bytes of the UTF-8
// character it starts (1 to 4), or 0 when it starts none.
int Utf8SequenceLength(unsigned char lead);

// line: edited; character: the bytes of one character.  Inserts it at the
// cursor, which moves behind it, unless the text would grow beyond its
// limit.  Returns the bytes to send to the terminal.
std::string InsertIntoLine(EditedLine* line, std::string_view character);

// line: edited; key: Backspace (deletes the character before the cursor),
// Delete (the one at the cursor), Left, Right, Home, End (move the cursor).
// A key that has nothing to do at the cursor's place changes nothing.
// Returns the bytes to send to the terminal.
std::string EditLine(EditedLine* line, LineEditKey key);
