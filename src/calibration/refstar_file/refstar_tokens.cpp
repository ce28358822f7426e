#include "calibration/refstar_file/refstar_tokens.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

namespace {

// End of a DOS text file.
constexpr int kEndOfText = 0x1A;

bool IsSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Value of c as a digit of `base` (8, 10 or 16), or -1.
int DigitValue(char c, int base) {
  int d = -1;
  if (c >= '0' && c <= '9') d = c - '0';
  else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
  return d < base ? d : -1;
}

// Makes the next token current unless part of the current one is left.
// Returns false at the end of the file.
bool FillToken(TokenReader* in) {
  if (in->start < in->length) return true;
  in->start = 0;
  in->length = 0;
  if (in->atEnd) return false;
  int c = 0;
  do {
    c = std::getc(in->file);
  } while (c != EOF && c != kEndOfText && IsSpace(c));
  while (c != EOF && c != kEndOfText && !IsSpace(c)) {
    if (in->length < sizeof in->text) in->text[in->length] = static_cast<char>(c);
    if (++in->length == LongestRun) break;
    c = std::getc(in->file);
  }
  if (c == EOF || c == kEndOfText || in->length == LongestRun) in->atEnd = true;
  return in->length > 0;
}

// Fills the token and checks the overall limit; a token over it is consumed.
TokenStatus CurrentToken(TokenReader* in, std::string_view* rest) {
  if (!FillToken(in)) return TokenStatus::End;
  if (in->length > MaxTokenLength) {
    in->start = in->length;
    return TokenStatus::TooLong;
  }
  *rest = std::string_view(in->text + in->start, in->length - in->start);
  return TokenStatus::Ok;
}

// Adds `digit` to `value` in `base`, saturating at the int64 maximum.
std::int64_t AppendDigit(std::int64_t value, int base, int digit) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  if (value > (kMax - digit) / base) return kMax;
  return value * base + digit;
}

// True when the unsigned decimal real s, which is not zero, is 1 or more in
// magnitude.  Used only for values outside the float range, to tell an
// overflow from an underflow.
bool IsLarge(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && IsDigit(s[i])) ++i;
  const auto integerDigits = static_cast<std::int64_t>(i);
  // Decimal exponent of the first significant digit.
  std::int64_t leading = 0;
  bool found = false;
  for (std::size_t k = 0; k < i && !found; ++k) {
    if (s[k] != '0') {
      leading = integerDigits - 1 - static_cast<std::int64_t>(k);
      found = true;
    }
  }
  if (i < s.size() && s[i] == '.') {
    for (std::int64_t place = -1; ++i < s.size() && IsDigit(s[i]); --place) {
      if (!found && s[i] != '0') {
        leading = place;
        found = true;
      }
    }
  }
  std::int64_t exponent = 0;
  if (i < s.size()) {  // 'e' or 'E' and at least one digit
    ++i;
    const bool negative = s[i] == '-';
    if (s[i] == '+' || s[i] == '-') ++i;
    constexpr std::int64_t kCap = 1000000000;  // far beyond any float exponent
    for (; i < s.size(); ++i) exponent = std::min(kCap, exponent * 10 + (s[i] - '0'));
    if (negative) exponent = -exponent;
  }
  return leading + exponent >= 0;
}

}  // namespace

std::size_t DecimalRealLength(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && IsDigit(s[j])) {
      while (j < s.size() && IsDigit(s[j])) ++j;
      i = j;
    }
  }
  return i;
}

std::size_t PrefixedIntegerLength(std::string_view text, std::int64_t* value) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) ++i;
  int base = 10;
  if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      DigitValue(text[i + 2], 16) >= 0) {
    base = 16;
    i += 2;
  } else if (i < text.size() && text[i] == '0') {
    base = 8;
  }
  std::int64_t v = 0;
  const std::size_t firstDigit = i;
  for (; i < text.size() && DigitValue(text[i], base) >= 0; ++i) {
    v = AppendDigit(v, base, DigitValue(text[i], base));
  }
  if (i == firstDigit) return 0;
  *value = negative ? -v : v;
  return i;
}

void StartTokens(TokenReader* reader, std::FILE* file) {
  reader->file = file;
  reader->length = 0;
  reader->start = 0;
  reader->atEnd = false;
}

TokenStatus ReadWord(TokenReader* reader, std::size_t limit, std::string_view* word) {
  std::string_view rest;
  const TokenStatus status = CurrentToken(reader, &rest);
  if (status != TokenStatus::Ok) return status;
  reader->start = reader->length;
  if (rest.size() > limit) return TokenStatus::TooLong;
  *word = rest;
  return TokenStatus::Ok;
}

TokenStatus ReadReal(TokenReader* reader, float* value) {
  std::string_view rest;
  const TokenStatus status = CurrentToken(reader, &rest);
  if (status != TokenStatus::Ok) return status;
  const std::size_t length = DecimalRealLength(rest);
  if (length == 0) return TokenStatus::NotANumber;

  // std::from_chars takes no leading plus sign.
  std::string_view number = rest.substr(0, length);
  const bool negative = number.front() == '-';
  if (number.front() == '+' || negative) number.remove_prefix(1);
  float v = 0.0F;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), v);
  if (result.ec == std::errc::result_out_of_range) {
    v = IsLarge(number) ? std::numeric_limits<float>::infinity() : 0.0F;
  }
  *value = negative ? -v : v;
  reader->start += length;
  return TokenStatus::Ok;
}

TokenStatus ReadPrefixedInteger(TokenReader* reader, std::int64_t* value) {
  std::string_view rest;
  const TokenStatus status = CurrentToken(reader, &rest);
  if (status != TokenStatus::Ok) return status;
  const std::size_t length = PrefixedIntegerLength(rest, value);
  if (length == 0) return TokenStatus::NotANumber;
  reader->start += length;
  return TokenStatus::Ok;
}

bool ParseDecimalInteger(std::string_view token, std::int64_t* value) {
  std::size_t i = 0;
  const bool negative = !token.empty() && token[0] == '-';
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) ++i;
  if (i >= token.size() || !IsDigit(token[i])) return false;
  std::int64_t v = 0;
  for (; i < token.size() && IsDigit(token[i]); ++i) v = AppendDigit(v, 10, token[i] - '0');
  *value = negative ? -v : v;
  return true;
}
