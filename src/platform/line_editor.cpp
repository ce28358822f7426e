#include "platform/line_editor.h"

namespace {

bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Cells that text[from, to) takes: one per character.
std::size_t Cells(const std::string& text, std::size_t from, std::size_t to) {
  std::size_t cells = 0;
  for (std::size_t i = from; i < to; ++i) {
    if (!IsContinuation(text[i])) ++cells;
  }
  return cells;
}

std::size_t PreviousCharacter(const std::string& text, std::size_t at) {
  do {
    --at;
  } while (at > 0 && IsContinuation(text[at]));
  return at;
}

std::size_t NextCharacter(const std::string& text, std::size_t at) {
  do {
    ++at;
  } while (at < text.size() && IsContinuation(text[at]));
  return at;
}

// Redraws the text from the cursor to its end after a deletion, blanks the
// cell that fell free and brings the terminal's cursor back.
std::string RedrawTail(const EditedLine& line) {
  return line.text.substr(line.cursor) + " " +
         std::string(Cells(line.text, line.cursor, line.text.size()) + 1, '\b');
}

}  // namespace

int Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;  // a continuation byte, or a lead byte that UTF-8 never uses
}

std::string InsertIntoLine(EditedLine* line, std::string_view character) {
  if (character.empty() || line->text.size() + character.size() > line->limit) return "";
  line->text.insert(line->cursor, character);
  line->cursor += character.size();
  // The character, then the rest of the line shifted one cell to the right.
  return std::string(character) + line->text.substr(line->cursor) +
         std::string(Cells(line->text, line->cursor, line->text.size()), '\b');
}

std::string EditLine(EditedLine* line, LineEditKey key) {
  std::string& text = line->text;
  const std::size_t cursor = line->cursor;
  switch (key) {
    case LineEditKey::Backspace:
      if (cursor == 0) return "";
      line->cursor = PreviousCharacter(text, cursor);
      text.erase(line->cursor, cursor - line->cursor);
      // Appended, not "\b" + RedrawTail(...): GCC 12 at -O3 takes an insertion
      // at the front of the temporary for an overlapping copy (-Wrestrict).
      return std::string("\b").append(RedrawTail(*line));
    case LineEditKey::Delete:
      if (cursor == text.size()) return "";
      text.erase(cursor, NextCharacter(text, cursor) - cursor);
      return RedrawTail(*line);
    case LineEditKey::Left:
      if (cursor == 0) return "";
      line->cursor = PreviousCharacter(text, cursor);
      return "\b";
    case LineEditKey::Right:
      if (cursor == text.size()) return "";
      line->cursor = NextCharacter(text, cursor);
      return text.substr(cursor, line->cursor - cursor);
    case LineEditKey::Home:
      line->cursor = 0;
      return std::string(Cells(text, 0, cursor), '\b');
    case LineEditKey::End:
      line->cursor = text.size();
      return text.substr(cursor);
  }
  return "";
}
