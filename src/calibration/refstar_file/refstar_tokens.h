// Tokens of a reference star file.
//
// The file is a sequence of tokens separated by white space (blank, tab,
// line feed, carriage return, vertical tab, form feed); line ends carry no
// meaning and a byte 0x1A ends the file, as in DOS text mode.  Numbers are
// read from the start of a token and only as far as they go: what follows
// them in the token is the next token, and a token that does not begin with
// a number is left for the next read.  Nothing here depends on the locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

// Longest token of the file, characters.
inline constexpr std::size_t MaxTokenLength = 255;

// Longest run of characters without white space that is read as one token
// (too long); a longer run is no text, such as what /dev/zero gives without
// end, and ends the file there.
inline constexpr std::size_t LongestRun = 65536;

enum class TokenStatus {
  Ok,
  End,         // no token left before the end of the file
  TooLong,     // the token exceeds its limit; it is consumed (a run beyond
               // LongestRun ends the file)
  NotANumber,  // the token does not begin with a number of the kind asked for; not consumed
};

// Read position in a reference star file.  `length` counts every character
// of the current token, also those beyond what `text` holds, so that a token
// over the limit is recognised as such.
struct TokenReader {
  std::FILE* file;
  char text[MaxTokenLength + 1];
  std::size_t length;  // characters of the current token
  std::size_t start;   // first character of it not yet consumed
  bool atEnd;          // end of file or 0x1A seen
};

// reader: filled for reading `file` from its current position.
void StartTokens(TokenReader* reader, std::FILE* file);

// limit: longest accepted token, characters (at most MaxTokenLength); word:
// out, the token, valid until the next read.  Consumes the token.
TokenStatus ReadWord(TokenReader* reader, std::size_t limit, std::string_view* word);

// value: out, a decimal real (optional sign, digits with an optional
// fraction, optional exponent) rounded to single precision; a value beyond
// the float range becomes an infinity of its sign, one below it a zero.
// No "nan", "inf" or hexadecimal forms.
TokenStatus ReadReal(TokenReader* reader, float* value);

// value: out, an integer with base prefix: optional sign, then hexadecimal
// after 0x or 0X, octal after a leading 0, decimal otherwise; the number ends
// at the first character that is not a digit of its base.  Values beyond the
// int64 range saturate.
TokenStatus ReadPrefixedInteger(TokenReader* reader, std::int64_t* value);

// text: any characters; returns the length of the decimal real at its start
// (optional sign, digits with an optional fraction, optional exponent), 0
// when there is none.  Shared by the readers of other text files.
std::size_t DecimalRealLength(std::string_view text);

// text: any characters; value: out, the integer with base prefix at its start
// (as ReadPrefixedInteger reads it, saturating at the int64 range), left
// alone when there is none.  Returns its length, 0 when there is none.
std::size_t PrefixedIntegerLength(std::string_view text, std::int64_t* value);

// token: a whole token; value: out, its leading decimal integer (optional
// sign, decimal digits; the conversion stops at the first other character;
// saturating at the int64 range).  Returns false, leaving value alone, when
// the token does not begin with a digit after the optional sign.
bool ParseDecimalInteger(std::string_view token, std::int64_t* value);
