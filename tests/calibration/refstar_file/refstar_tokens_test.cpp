/*
 * Tests the token reader. A small Tokens wrapper opens an in-memory text with fmemopen and starts
 * a TokenReader on it. Each test reads words, prefixed integers or reals through that reader, then
 * calls Word to show how much of the token was consumed. Parameterised suites take their case
 * names from the token text through TokenName. ParseDecimalInteger is checked on bare C strings,
 * without a reader.
 */
#include "calibration/refstar_file/refstar_tokens.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

// A token reader over an in-memory text.
class Tokens {
 public:
  // text_ is declared before file_, so it is built first and its buffer already exists when
  // fmemopen receives text_.data().
  explicit Tokens(std::string text) : text_(std::move(text)) {
    file_ = fmemopen(text_.data(), text_.size(), "rb");
    StartTokens(&reader_, file_);
  }
  // fclose runs in the destructor body, before text_ is destroyed, so the stream never outlives
  // its buffer.
  ~Tokens() { std::fclose(file_); }
  // A copy would share file_ and close it a second time.
  Tokens(const Tokens&) = delete;
  Tokens& operator=(const Tokens&) = delete;

  TokenReader* reader() { return &reader_; }
  // The next whole token, or "<end>".
  std::string Word(std::size_t limit = MaxTokenLength) {
    std::string_view word;
    // Any status other than End and TooLong returns the word read, so one string comparison covers
    // every outcome.
    const TokenStatus status = ReadWord(&reader_, limit, &word);
    if (status == TokenStatus::End) return "<end>";
    if (status == TokenStatus::TooLong) return "<too long>";
    return std::string(word);
  }

 private:
  std::string text_;
  std::FILE* file_;
  TokenReader reader_;
};

TEST(ReadWord, WhiteSpaceOfAnyKindSeparatesAndLineEndsCarryNoMeaning) {
  // The text mixes tab, CR LF, blank lines, form feed, vertical tab and a trailing space. The
  // repeated "<end>" shows the end keeps being reported on later reads.
  Tokens tokens("SiteCode\t12\r\nLongitude  13.25\n\n\fLatitude\v51.5 ");
  for (const char* expected : {"SiteCode", "12", "Longitude", "13.25", "Latitude", "51.5", "<end>", "<end>"}) {
    EXPECT_EQ(tokens.Word(), expected);
  }
}

TEST(ReadWord, ByteOneAEndsTheFile) {
  // Nothing after the 0x1A byte is returned, however much text follows it.
  Tokens tokens("first second\x1Athird fourth\n");
  EXPECT_EQ(tokens.Word(), "first");
  EXPECT_EQ(tokens.Word(), "second");
  EXPECT_EQ(tokens.Word(), "<end>");
  EXPECT_EQ(tokens.Word(), "<end>");
}

TEST(ReadWord, TokensOverTheirLimitAreConsumedAndReported) {
  // At the default limit 255 characters pass and 256 do not; at limit 27, 27 pass and 28 do not.
  // The words "next" and "last" come back next, so an overlong token is skipped whole.
  Tokens tokens(std::string(255, 'a') + " " + std::string(256, 'b') + " next " + std::string(27, '1') + " " +
                std::string(28, '2') + " last");
  EXPECT_EQ(tokens.Word(), std::string(255, 'a'));
  EXPECT_EQ(tokens.Word(), "<too long>");
  EXPECT_EQ(tokens.Word(), "next");
  EXPECT_EQ(tokens.Word(27), std::string(27, '1'));
  EXPECT_EQ(tokens.Word(27), "<too long>");
  EXPECT_EQ(tokens.Word(), "last");
}

// A run of a megabyte without white space (a device such as /dev/zero
// gives one without end) is no token of any text: it is reported as too
// long and ends the file.
TEST(ReadWord, ARunWithoutEndOfAnyTextEndsTheFile) {
  // Both a NUL run and a letter run are tried, so NUL bytes are neither white space nor an end
  // mark. "Longitude 13.25" is never read after the report.
  for (const char byte : {'\0', 'x'}) {
    Tokens tokens("SiteCode " + std::string(1 << 20, byte) + " Longitude 13.25");
    EXPECT_EQ(tokens.Word(), "SiteCode");
    EXPECT_EQ(tokens.Word(), "<too long>");
    EXPECT_EQ(tokens.Word(), "<end>");
  }
}

TEST(ReadWord, ANumberTooLongForAnyTokenIsReported) {
  // The token has 302 characters; ReadReal reports TooLong and still consumes it, so "7" follows.
  Tokens tokens("1." + std::string(300, '0') + " 7");
  float value = 0.0F;
  EXPECT_EQ(ReadReal(tokens.reader(), &value), TokenStatus::TooLong);
  EXPECT_EQ(tokens.Word(), "7");
}

struct IntegerCase {
  const char* text;
  std::int64_t value;
  const char* next;  // what the rest of the token reads as
};

class PrefixedInteger : public testing::TestWithParam<IntegerCase> {};

TEST_P(PrefixedInteger, ReadsItsBaseAndLeavesTheRest) {
  const IntegerCase& c = GetParam();
  // The appended " end" makes Word return "end" exactly when the integer used the whole token.
  Tokens tokens(std::string(c.text) + " end");
  std::int64_t value = -1;
  ASSERT_EQ(ReadPrefixedInteger(tokens.reader(), &value), TokenStatus::Ok);
  EXPECT_EQ(value, c.value);
  EXPECT_EQ(tokens.Word(), c.next);
}

// An overflowing integer reads as this value, and a negative one as its negation rather than the
// int64 minimum.
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

// Names a case after its token: letters and digits as they stand, the
// signs and the point spelt out ("-.5" is MinusPoint5).
std::string TokenName(const char* token) {
  // Test names may hold only letters, digits and underscores. Any other character becomes '_', so
  // "-012" gives "Minus012".
  std::string name;
  for (const char* p = token; *p != '\0'; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p)) != 0) {
      name += *p;
    } else if (*p == '-') {
      name += "Minus";
    } else if (*p == '+') {
      name += "Plus";
    } else if (*p == '.') {
      name += "Point";
    } else {
      name += '_';
    }
  }
  return name;
}

struct TokenCaseName {
  // The template serves suites of structs with a text member; the plain overload serves suites of
  // bare strings.
  template <class Case>
  std::string operator()(const testing::TestParamInfo<Case>& param) const {
    return TokenName(param.param.text);
  }
  std::string operator()(const testing::TestParamInfo<const char*>& param) const {
    return TokenName(param.param);
  }
};

INSTANTIATE_TEST_SUITE_P(
    Cases, PrefixedInteger,
    testing::Values(IntegerCase{"2020", 2020, "end"}, IntegerCase{"08", 0, "8"},  // octal: 8 is no digit
                    IntegerCase{"09", 0, "9"}, IntegerCase{"00", 0, "end"}, IntegerCase{"017", 15, "end"},
                    IntegerCase{"0x1A", 26, "end"}, IntegerCase{"0X1f", 31, "end"},
                    IntegerCase{"-012", -10, "end"}, IntegerCase{"+42", 42, "end"},
                    IntegerCase{"0xg", 0, "xg"}, IntegerCase{"12ab", 12, "ab"}, IntegerCase{"3.5", 3, ".5"},
                    IntegerCase{"65537", 65537, "end"}, IntegerCase{"4294967297", 4294967297, "end"},
                    IntegerCase{"99999999999999999999999", kInt64Max, "end"},
                    IntegerCase{"-99999999999999999999999", -kInt64Max, "end"}),
    TokenCaseName());

class NotAPrefixedInteger : public testing::TestWithParam<const char*> {};

TEST_P(NotAPrefixedInteger, IsNotConsumed) {
  Tokens tokens(std::string(GetParam()) + " end");
  std::int64_t value = 77;
  // On NotANumber the value stays 77 and Word returns the whole token, so nothing was consumed.
  EXPECT_EQ(ReadPrefixedInteger(tokens.reader(), &value), TokenStatus::NotANumber);
  EXPECT_EQ(value, 77);
  EXPECT_EQ(tokens.Word(), GetParam());
}

// ".5" is refused here although ReadReal accepts it.
INSTANTIATE_TEST_SUITE_P(Cases, NotAPrefixedInteger, testing::Values("abc", "-", "+x", "x12", "--1", ".5"),
                         TokenCaseName());

struct RealCase {
  const char* text;
  float value;
  const char* next;
};

class Real : public testing::TestWithParam<RealCase> {};

TEST_P(Real, ReadsTheNumberAtTheStartOfTheToken) {
  const RealCase& c = GetParam();
  Tokens tokens(std::string(c.text) + " end");
  float value = -1.0F;
  ASSERT_EQ(ReadReal(tokens.reader(), &value), TokenStatus::Ok);
  EXPECT_EQ(value, c.value);
  // EXPECT_EQ treats -0 and 0 as equal, so signbit checks the sign of zero.
  EXPECT_EQ(std::signbit(value), std::signbit(c.value));
  EXPECT_EQ(tokens.Word(), c.next);
}

constexpr float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, Real,
    testing::Values(RealCase{"13.25", 13.25F, "end"}, RealCase{"-.5", -0.5F, "end"},
                    RealCase{"5.", 5.0F, "end"}, RealCase{"+1e3", 1000.0F, "end"},
                    RealCase{"2E-2x", 0.02F, "x"}, RealCase{"0.4", 0.4F, "end"},
                    RealCase{"1.5abc", 1.5F, "abc"}, RealCase{"1e", 1.0F, "e"}, RealCase{"1e+", 1.0F, "e+"},
                    RealCase{"0x1p3", 0.0F, "x1p3"}, RealCase{"-0", -0.0F, "end"},
                    // Beyond the float range: an infinity of the sign, or zero.
                    RealCase{"1e39", kInf, "end"}, RealCase{"-1e39", -kInf, "end"},
                    RealCase{"123456789e300", kInf, "end"}, RealCase{"0.00001e45", kInf, "end"},
                    RealCase{"1e-50", 0.0F, "end"}, RealCase{"-1e-400", -0.0F, "end"},
                    RealCase{"100000e-60", 0.0F, "end"}, RealCase{"1e99999999999999999999", kInf, "end"}),
    TokenCaseName());

class NotAReal : public testing::TestWithParam<const char*> {};

TEST_P(NotAReal, IsNotConsumed) {
  Tokens tokens(std::string(GetParam()) + " end");
  float value = 7.0F;
  EXPECT_EQ(ReadReal(tokens.reader(), &value), TokenStatus::NotANumber);
  EXPECT_EQ(value, 7.0F);
  EXPECT_EQ(tokens.Word(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, NotAReal,
                         testing::Values("nan", "NaN", "inf", "-inf", "infinity", ".", "-", "+.", "e5", "abc",
                                         "---"),
                         TokenCaseName());

TEST(ReadReal, EndOfFileIsReported) {
  // A text of only white space gives End, not NotANumber.
  Tokens tokens("  \n");
  float value = 0.0F;
  EXPECT_EQ(ReadReal(tokens.reader(), &value), TokenStatus::End);
}

struct DecimalCase {
  const char* text;
  std::int64_t value;
};

class DecimalInteger : public testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalInteger, ConvertsTheLeadingDigits) {
  std::int64_t value = -1;
  ASSERT_TRUE(ParseDecimalInteger(GetParam().text, &value));
  EXPECT_EQ(value, GetParam().value);
}

// The base is always ten here: "007" is 7 and "0x10" stops at the x, giving 0.
INSTANTIATE_TEST_SUITE_P(Cases, DecimalInteger,
                         testing::Values(DecimalCase{"12", 12}, DecimalCase{"12abc", 12},
                                         DecimalCase{"-5", -5}, DecimalCase{"+7", 7},
                                         DecimalCase{"007", 7},  // no octal here
                                         DecimalCase{"0x10", 0}, DecimalCase{"4294967296", 4294967296},
                                         DecimalCase{"99999999999999999999", kInt64Max}),
                         TokenCaseName());

TEST(ParseDecimalInteger, ATokenWithoutLeadingDigitsIsNoNumber) {
  // " 5" fails, so no white space is skipped. Every failure leaves the value at 77.
  for (const char* text : {"abc", "", "-", "+", "--5", "---", " 5"}) {
    std::int64_t value = 77;
    EXPECT_FALSE(ParseDecimalInteger(text, &value)) << text;
    EXPECT_EQ(value, 77);
  }
}

}  // namespace
