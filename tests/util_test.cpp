// Tests of the text and number helpers of MyFunc.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "util/MyFunc.h"

// glibc's newlocale never frees its copy of LOCPATH; LeakSanitizer, in the
// sanitizer build, would blame the comma-locale test (MyFuncLocale) for it.
extern "C" const char* __lsan_default_suppressions() { return "leak:argz_add_sep\n"; }

namespace {

constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

std::u16string Repeat(char16_t c, int count) { return std::u16string(count, c); }

std::u16string Widen(const char* ascii) {
  std::u16string text;
  for (; *ascii != '\0'; ++ascii) text += static_cast<char16_t>(*ascii);
  return text;
}

// For failure messages: the text with every code unit cut to a char.
std::string Narrow(std::u16string_view text) {
  std::string narrow;
  for (const char16_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
  return narrow;
}

// The exact decimal value of a number text as its significant digits and the power of ten
// of the last one: "-0.00120" and "1.2e-3" both give {"12", -4}.
struct ExactDecimal {
  std::string digits;
  int exponent = 0;
  bool operator==(const ExactDecimal&) const = default;
};

ExactDecimal ExactValue(const std::string& text) {
  ExactDecimal value;
  const std::size_t e = text.find_first_of("eE");
  if (e != std::string::npos) value.exponent = std::atoi(text.c_str() + e + 1);
  bool fraction = false;
  for (std::size_t k = 0; k < std::min(e, text.size()); ++k) {
    const char c = text[k];
    if (c == '.') fraction = true;
    if (c < '0' || c > '9') continue;
    if (fraction) --value.exponent;
    if (c != '0' || !value.digits.empty()) value.digits += c;
  }
  while (!value.digits.empty() && value.digits.back() == '0') {
    value.digits.pop_back();
    ++value.exponent;
  }
  return value;
}

TEST(MyFuncText, TextToBoolAcceptsExactlyTheTrueWords) {
  struct Case {
    std::u16string_view text;
    bool expected;
  };
  const Case kCases[] = {
      {u"true", true},  {u"TRUE", true},   {u"On", true},        {u"on", true},
      {u"t", true},     {u"tR", true},     {u"trU", true},       {u"1", true},
      {u"１", true},    {u"○", true},      {u"真", true},        {u"正", true},
      {u"yes", false},  {u"0", false},     {u"", false},         {u" 1", false},
      {u"1 ", false},   {u"true ", false}, {u"truex", false},    {u"false", false},
      {u"OFF", false},  {u"o", false},     {u"ｔｒｕｅ", false}, {u"ＴＲＵＥ", false},
      {u"ｏｎ", false}, {u"11", false},    {u"Ｔ", false},       {u"●", false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.expected, TextToBool(c.text)) << Narrow(c.text);
  }
}

TEST(MyFuncText, BoolToTextWritesOneAndZero) {
  EXPECT_EQ(u"1", BoolToText(true));
  EXPECT_EQ(u"0", BoolToText(false));
  EXPECT_TRUE(TextToBool(BoolToText(true)));
  EXPECT_FALSE(TextToBool(BoolToText(false)));
}

TEST(MyFuncNumber, TextToIntReadsDecimalAndHexadecimal) {
  struct Case {
    std::u16string text;
    int32_t expected;
  };
  const Case kCases[] = {
      {u"", 0},
      {u" 42", 42},
      {u"   42", 42},
      {u"-7", -7},
      {u"+5", 5},
      {u"007", 7},
      {u"$F", 15},
      {u"$f", 15},
      {u"x1A", 26},
      {u"X1a", 26},
      {u"0x1A", 26},
      {u"0X1a", 26},
      {u"-$F", -15},
      {u" +0x10", 16},
      {u"$00000000FF", 255},
      {u"2147483647", kIntMax},
      {u"-2147483648", kIntMin},
      {u"2147483648", 0},
      {u"-2147483649", 0},
      {u"99999999999999999999", 0},
      {Repeat(u'0', 100) + u"42", 42},
      {u"$7FFFFFFF", kIntMax},
      {u"-$80000000", kIntMin},
      {u"$80000000", 0},
      {u"$FFFFFFFF", 0},
      {u"$100000000", 0},
      // Anything outside the form.
      {u"12a", 0},
      {u"4.0", 0},
      {u"5 ", 0},
      {u"\t5", 0},
      {u"\u30005", 0},
      {u"1e3", 0},
      {u"-", 0},
      {u"+-5", 0},
      {u"- 5", 0},
      {u"$", 0},
      {u"0x", 0},
      {u"x", 0},
      {u"$G", 0},
      {u"1A", 0},
      {u"$ F", 0},
      {u"0x0x1", 0},
      {u"５", 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.expected, TextToInt(c.text)) << Narrow(c.text);
  }
}

TEST(MyFuncNumber, IntToTextWritesDecimalDigits) {
  struct Case {
    int32_t value;
    std::u16string_view expected;
  };
  const Case kCases[] = {
      {0, u"0"}, {42, u"42"}, {-7, u"-7"}, {kIntMax, u"2147483647"}, {kIntMin, u"-2147483648"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.expected, IntToText(c.value));
    EXPECT_EQ(c.value, TextToInt(IntToText(c.value)));
  }
  std::u16string line = u"lc";
  AppendIntText(line, 10);
  AppendIntText(line, -3);
  EXPECT_EQ(u"lc10-3", line);
}

TEST(MyFuncNumber, TextToFloatReadsTheDecimalForm) {
  struct Case {
    std::u16string text;
    double expected;
  };
  const Case kCases[] = {
      {u"", 0.0},
      {u"3", 3.0},
      {u"1.5", 1.5},
      {u"-2e3", -2000.0},
      {u".5", 0.5},
      {u"5.", 5.0},
      {u"5.e1", 50.0},
      {u"  12", 12.0},
      {u"+.25E1", 2.5},
      {u"1E2", 100.0},
      {u"0.1", 0.1},
      {u"1e+06", 1e6},
      {u"-3.2783543701953e-005", -3.2783543701953e-5},
      {u"1.7976931348623157e308", std::numeric_limits<double>::max()},
      {u"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
      {u"1e-310", 1e-310},
      // Correct rounding: 2^53 + 1 lies halfway and goes to the even neighbour; the least bit
      // above halfway goes up.
      {u"9007199254740993", 9007199254740992.0},
      {u"9007199254740993.0000000000000001", 9007199254740994.0},
      // Below the smallest double: rounds to 0.
      {u"1e-400", 0.0},
      // Beyond the largest double: not a double, read as 0.
      {u"1e400", 0.0},
      {u"-1.8e308", 0.0},
      {u"1e99999999999999999999", 0.0},
      {u"1e-99999999999999999999", 0.0},
      // Anything outside the form.
      {u"1,5", 0.0},
      {u"12 ", 0.0},
      {u"\t1", 0.0},
      {u"abc", 0.0},
      {u".", 0.0},
      {u"-", 0.0},
      {u"1e", 0.0},
      {u"1e+", 0.0},
      {u"e5", 0.0},
      {u"1..2", 0.0},
      {u"1.2.3", 0.0},
      {u"- 1", 0.0},
      {u"inf", 0.0},
      {u"nan", 0.0},
      {u"0x10", 0.0},
      {u"1d2", 0.0},
      {u"１", 0.0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.expected, TextToFloat(c.text)) << Narrow(c.text);
  }
}

TEST(MyFuncNumber, TextToFloatReadsLongTexts) {
  const std::u16string halfway = u"9007199254740993." + Repeat(u'0', 900);
  struct Case {
    std::u16string text;
    double expected;
  };
  const Case kCases[] = {
      {u"0." + Repeat(u'0', 300) + u"15", 1.5e-301},
      {u"-1" + Repeat(u'0', 99), -1e99},
      {u"1" + Repeat(u'0', 99) + u"e-99", 1.0},
      {Repeat(u'0', 200) + u"42.5", 42.5},
      {u"1e" + Repeat(u'0', 100) + u"5", 1e5},
      {Repeat(u'0', 100), 0.0},
      {u"  " + Repeat(u'1', 100), 1.1111111111111111e99},
      // The digits after the 780th still decide a tie.
      {halfway, 9007199254740992.0},
      {halfway + u"1", 9007199254740994.0},
      {u"1" + Repeat(u'0', 400), 0.0},
      {u"0." + Repeat(u'0', 400) + u"1", 0.0},
      {Repeat(u'1', 100) + u"x", 0.0},
      {Repeat(u'1', 100) + u"e", 0.0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.expected, TextToFloat(c.text)) << Narrow(c.text);
  }
}

TEST(MyFuncNumber, FloatToTextWritesFifteenSignificantDigits) {
  struct Case {
    double value;
    std::u16string_view expected;
  };
  const Case kCases[] = {
      {2.0, u"2"},
      {0.5, u"0.5"},
      {-2.25, u"-2.25"},
      {1.0 / 3, u"0.333333333333333"},
      {-2.0 / 3, u"-0.666666666666667"},
      {0.1 + 0.2, u"0.3"},
      {100.0, u"100"},
      {123.456, u"123.456"},
      {1.23456789012345678, u"1.23456789012346"},
      {123456789012345.0, u"123456789012345"},
      {1e14, u"100000000000000"},
      {99999999999999.99, u"100000000000000"},
      {1e15, u"1E15"},
      {999999999999999.9, u"1E15"},
      {-2.5e15, u"-2.5E15"},
      {1e20, u"1E20"},
      {1e100, u"1E100"},
      {0.00001, u"0.00001"},
      {1.5e-5, u"0.000015"},
      {9.9999999999999995e-6, u"0.00001"},
      {0.000123, u"0.000123"},
      {0.000001, u"1E-6"},
      {1.5e-7, u"1.5E-7"},
      {-1e-300, u"-1E-300"},
      {std::numeric_limits<double>::max(), u"1.79769313486232E308"},
      {std::numeric_limits<double>::denorm_min(), u"4.94065645841247E-324"},
      {0.0, u"0"},
      {-0.0, u"0"},
      {std::numeric_limits<double>::infinity(), u"0"},
      {-std::numeric_limits<double>::infinity(), u"0"},
      {std::numeric_limits<double>::quiet_NaN(), u"0"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.expected, FloatToText(c.value)) << c.value;
    char buffer[32];
    const int count = FormatFloat(buffer, c.value);
    EXPECT_EQ(c.expected, Widen(std::string(buffer, count).c_str()));
  }
  std::u16string line = u"ci";
  AppendFloatText(line, 1.5);
  line += u' ';
  AppendFloatText(line, -1e20);
  EXPECT_EQ(u"ci1.5 -1E20", line);
}

// Random doubles of every magnitude, subnormals included: the text holds exactly the value of
// x rounded to 15 significant digits by printf, reads back as that value, and is laid out for
// its magnitude with no more than 15 digits and no trailing zeros.
TEST(MyFuncNumber, FloatToTextRoundsEveryMagnitude) {
  std::mt19937_64 random(20240611);
  for (int k = 0; k < 20000; ++k) {
    uint64_t bits = random();
    if (k % 10 == 0) bits &= 0x800FFFFFFFFFFFFFu;  // subnormal: coarser ulps
    double x = 0.0;
    std::memcpy(&x, &bits, sizeof x);
    if (!std::isfinite(x) || x == 0.0) continue;
    char buffer[32];
    const int count = FormatFloat(buffer, x);
    ASSERT_LE(count, 24);
    const std::string text(buffer, count);
    char rounded[40];
    std::snprintf(rounded, sizeof rounded, "%.14e", x);
    ASSERT_EQ(ExactValue(rounded), ExactValue(text)) << text << " for " << rounded;
    ASSERT_EQ(std::strtod(rounded, nullptr), TextToFloat(Widen(text.c_str()))) << text;
    ASSERT_EQ(x < 0, text[0] == '-') << text;
    const int exponent = std::atoi(std::strchr(rounded, 'e') + 1);

    const bool exponent_form = text.find('E') != std::string::npos;
    EXPECT_EQ(exponent < -5 || exponent >= 15, exponent_form) << text;
    const std::string mantissa = text.substr(0, text.find('E'));
    int digits = 0;
    bool leading = true;
    for (const char c : mantissa) {
      if (c >= '1' && c <= '9') leading = false;
      if (c >= '0' && c <= '9' && !leading) ++digits;
    }
    EXPECT_LE(digits, 15) << text;
    if (mantissa.find('.') != std::string::npos) {
      EXPECT_NE('0', mantissa.back()) << text;
      EXPECT_NE('.', mantissa.back()) << text;
    }
    EXPECT_EQ(std::string::npos, text.find_first_of("+e,")) << text;
  }
}

// Where drawings keep their numbers, 10^-8 to 10^15, every value is rounded to 15 digits as
// printf rounds it (exactly, ties to even): random values of every binary exponent there,
// coordinates as a fan of triangles makes them, values at the powers of ten, and ties.
TEST(MyFuncNumber, FloatToTextRoundsExactlyWhereDrawingsKeepTheirNumbers) {
  std::vector<double> values;
  std::mt19937_64 random(20261217);
  for (int k = 0; k < 40000; ++k) {
    const int exponent = -30 + static_cast<int>(random() % 83);  // 2^-30 .. 2^52
    values.push_back(std::ldexp(1.0 + static_cast<double>(random() >> 12) * 0x1p-52, exponent) *
                     (random() % 2 ? 1 : -1));
  }
  for (int k = 0; k < 20000; ++k) {
    const double centre = static_cast<double>(random() % 2000000) / 100.0 - 10000.0;
    const double radius = static_cast<double>(random() % 100000) / 10.0;
    const double angle = 6.283185307179586 * static_cast<double>(k) / 24.0;
    values.push_back(centre + radius * std::cos(angle));
    values.push_back(centre + radius * std::sin(angle));
  }
  for (int p = -8; p <= 15; ++p) {
    const double power = std::pow(10.0, p);
    for (double v = power, n = 0; n < 4; ++n, v = std::nextafter(v, 0.0)) values.push_back(v);
    for (double v = power, n = 0; n < 4; ++n, v = std::nextafter(v, 1e300)) values.push_back(v);
  }
  // Exactly halfway between two 15-digit decimals: an odd multiple of 2^-13 has 13 decimals.
  for (const double tie : {100.0 + 0x1p-13, 100.0 + 3 * 0x1p-13, 900.0 + 5 * 0x1p-13,
                           999.0 + 0x1p-13, 0.5 + 0x1p-50, 999999999999999.5, 99999999999999.95}) {
    values.push_back(tie);
    values.push_back(-tie);
  }
  // Seeded ties and their neighbours: from 10^14 on, every d + 0.5 is a double exactly
  // halfway between two 15-digit decimals (both parities of d); below, the doubles nearest
  // a halfway decimal and the two on each side of it, at every decimal exponent of the
  // fixed notation.
  for (int k = 0; k < 20000; ++k) {
    const auto d = static_cast<double>(100000000000000 + random() % 900000000000000);
    double x = d + 0.5;
    for (int n = 0; n < 2; ++n) x = std::nextafter(x, 0.0);
    for (int n = 0; n < 5; ++n, x = std::nextafter(x, 1e300)) values.push_back(x);
    const int scale = 1 + static_cast<int>(random() % 19);  // d + 0.5 over 10^1 .. 10^19
    x = (d + 0.5) / std::pow(10.0, scale);
    for (int n = 0; n < 2; ++n) x = std::nextafter(x, 0.0);
    for (int n = 0; n < 5; ++n, x = std::nextafter(x, 1e300)) values.push_back(-x);
  }
  // Where one way of rounding hands over to another: the binary exponents -11 and -12 (the
  // fraction then no longer fits one word of x 10^s), and just below 10^15.
  for (const double edge : {0x1p-11, 0x1p-12, 0x1p-10, 0x1p52, 0x1p53, 999999999999999.4,
                            999999999999999.6, 99999999999999.94, 0.000099999999999999995}) {
    double x = edge;
    for (int n = 0; n < 8; ++n) x = std::nextafter(x, 0.0);
    for (int n = 0; n < 16; ++n, x = std::nextafter(x, 1e300)) values.push_back(x);
  }
  for (const double x : values) {
    char buffer[32];
    const std::string text(buffer, FormatFloat(buffer, x));
    char rounded[40];
    std::snprintf(rounded, sizeof rounded, "%.14e", x);
    ASSERT_EQ(ExactValue(rounded), ExactValue(text)) << text << " for " << rounded;
    ASSERT_EQ(x < 0, text[0] == '-') << text;
  }
}

// The binade [2^-12, 2^-11) lies below the coordinates' quick rounding (there x 10^18, which
// holds the fifteen digits, no longer splits between the words of one product) and takes the
// general path: every value is written as printf rounds it, "0.000" and the fifteen digits of
// "%.14e" without trailing zeros. Random values of both signs, and values whose fifteen-digit
// scaling x 10^18 lies just above a whole number (its fraction below 2^-14): m 10^18 for the
// significand m is m 5^18 2^18, so m 5^18 mod 2^46 below 2^32 gives a fraction below 2^-14.
TEST(MyFuncNumber, FloatToTextBetweenTwoToTheMinusTwelveAndMinusEleven) {
  std::vector<double> values;
  std::mt19937_64 random(20261218);
  for (int k = 0; k < 200000; ++k) {
    const double x = std::ldexp(1.0 + static_cast<double>(random() >> 12) * 0x1p-52, -12);
    values.push_back(k % 2 ? x : -x);
  }
  constexpr uint64_t kMask46 = (uint64_t{1} << 46) - 1;
  uint64_t fiveToThe18 = 1;
  for (int k = 0; k < 18; ++k) fiveToThe18 *= 5;
  uint64_t inverse = 1;  // of 5^18 modulo 2^64, by Newton's iteration
  for (int k = 0; k < 6; ++k) inverse *= 2 - fiveToThe18 * inverse;
  for (int k = 0; k < 20000; ++k) {
    const uint64_t below = random() >> 32;  // m 5^18 mod 2^46
    const uint64_t m = ((below * inverse) & kMask46) | ((64 + random() % 64) << 46);
    ASSERT_EQ(below, (m * fiveToThe18) & kMask46);
    const double x = std::ldexp(static_cast<double>(m), -64);
    ASSERT_TRUE(x >= 0x1p-12 && x < 0x1p-11) << x;
    values.push_back(k % 2 ? x : -x);
  }
  int wrong = 0;
  for (const double x : values) {
    char buffer[32];
    const std::string text(buffer, FormatFloat(buffer, x));
    char rounded[40];
    std::snprintf(rounded, sizeof rounded, "%.14e", x);  // "-d.dddddddddddddde-04"
    ASSERT_STREQ("e-04", std::strchr(rounded, 'e'));
    std::string digits;
    for (const char* p = rounded + (x < 0); *p != 'e'; ++p) {
      if (*p != '.') digits += *p;
    }
    while (digits.back() == '0') digits.pop_back();
    const std::string expected = (x < 0 ? "-0.000" : "0.000") + digits;
    if (text != expected && ++wrong <= 5) {
      ADD_FAILURE() << std::hexfloat << x << ": " << text << ", not " << expected;
    }
  }
  EXPECT_EQ(0, wrong) << "of " << values.size();
}

// A value of at most 15 significant digits is written so that it reads back exactly, across
// the switch between fixed and exponent notation.
TEST(MyFuncNumber, FloatToTextRoundTripsFifteenDigitValues) {
  std::mt19937_64 random(7);
  std::uniform_int_distribution<int> digit_count(1, 15);
  std::uniform_int_distribution<int> exponent(-25, 25);
  for (int k = 0; k < 20000; ++k) {
    const int digits = digit_count(random);
    long long mantissa = 0;
    for (int d = 0; d < digits; ++d)
      mantissa = mantissa * 10 + static_cast<long long>(random() % 10);
    if (random() % 2 == 0) mantissa = -mantissa;
    char text[48];
    std::snprintf(text, sizeof text, "%llde%d", mantissa, exponent(random));
    const double x = std::strtod(text, nullptr);
    EXPECT_EQ(x, TextToFloat(FloatToText(x))) << text << " written " << Narrow(FloatToText(x));
    EXPECT_EQ(x, TextToFloat(Widen(text))) << text;
  }
}

// Restores the locale a test changed.
class LocaleGuard {
 public:
  LocaleGuard() : saved_(std::setlocale(LC_ALL, nullptr)) {}
  ~LocaleGuard() {
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, saved_.c_str());
  }

 private:
  std::string saved_;
};

// Points LOCPATH, the folders glibc loads locales from whenever one is set, at
// `folders` for the guard's lifetime; an empty `folders` leaves it as it is.
class LocalePathGuard {
 public:
  explicit LocalePathGuard(const std::string& folders) : changed_(!folders.empty()) {
    if (!changed_) return;
    const char* old = std::getenv("LOCPATH");
    had_ = old != nullptr;
    if (had_) saved_ = old;
    setenv("LOCPATH", folders.c_str(), 1);
  }
  ~LocalePathGuard() {
    if (!changed_) return;
    if (had_) {
      setenv("LOCPATH", saved_.c_str(), 1);
    } else {
      unsetenv("LOCPATH");
    }
  }

 private:
  bool changed_;
  bool had_ = false;
  std::string saved_;
};

// Where the build put its own de_DE.UTF-8 (few machines have one installed);
// empty when it could not build one, and the system's is used.
#ifdef TAMSU_TEST_LOCALE_DIR
const std::string kTestLocaleDir = TAMSU_TEST_LOCALE_DIR;
#else
const std::string kTestLocaleDir;
#endif

void ExpectPeriodAsSeparator() {
  EXPECT_EQ(u"2.5", FloatToText(2.5));
  EXPECT_EQ(u"-1.5E-7", FloatToText(-1.5e-7));
  std::u16string line;
  AppendFloatText(line, 0.25);
  EXPECT_EQ(u"0.25", line);
  EXPECT_EQ(2.5, TextToFloat(u"2.5"));
  EXPECT_EQ(0.0, TextToFloat(u"2,5"));
}

TEST(MyFuncLocale, NumbersUseThePeriodInACommaLocale) {
  LocalePathGuard path(kTestLocaleDir);  // outlives the locale: restored after it
  LocaleGuard guard;
  try {
    std::locale::global(std::locale("de_DE.UTF-8"));
  } catch (const std::runtime_error& error) {
    FAIL() << "the locale de_DE.UTF-8 could not be loaded (LOCPATH: '" << kTestLocaleDir
           << "'): " << error.what();
  }
  ASSERT_STREQ(",", std::localeconv()->decimal_point);
  ExpectPeriodAsSeparator();
}

TEST(MyFuncLocale, NumbersUseThePeriodInTheCLocale) {
  LocaleGuard guard;
  ASSERT_NE(nullptr, std::setlocale(LC_ALL, "C"));
  ExpectPeriodAsSeparator();
}

TEST(MyFuncText, LengthAndCharAtCountCodeUnits) {
  EXPECT_EQ(0, TextLength(u""));
  EXPECT_EQ(3, TextLength(u"abc"));
  EXPECT_EQ(2, TextLength(u"日本"));
  EXPECT_EQ(2, TextLength(u"\U0001F600"));
  EXPECT_EQ(u"b", CharAt(u"abc", 1));
  EXPECT_EQ(u"本", CharAt(u"日本", 1));
  EXPECT_EQ(u"\xD83D", CharAt(u"\U0001F600", 0));
  EXPECT_EQ(u"\xDE00", CharAt(u"\U0001F600", 1));
  EXPECT_EQ(u"", CharAt(u"abc", 3));
  EXPECT_EQ(u"", CharAt(u"abc", -1));
}

TEST(MyFuncText, TextPosFindsTheFirstOccurrence) {
  struct Case {
    std::u16string_view sub, text;
    int expected;
  };
  const Case kCases[] = {
      {u"lg", u"lgn1", 0}, {u"gn", u"lgn1", 1},     {u"b", u"abcb", 1}, {u"zz", u"lgn1", -1},
      {u"", u"abc", -1},   {u"a", u"", -1},         {u"", u"", -1},     {u"abc", u"ab", -1},
      {u"本", u"日本", 1}, {u"file=", u"file=", 0},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.expected, TextPos(c.sub, c.text));
}

TEST(MyFuncText, TextFromAndTextCopyTakeParts) {
  EXPECT_EQ(u"C:\\jww\\a.jww", TextFrom(u"file=C:\\jww\\a.jww", 5));
  EXPECT_EQ(u"abc", TextFrom(u"abc", 0));
  EXPECT_EQ(u"c", TextFrom(u"abc", 2));
  EXPECT_EQ(u"", TextFrom(u"abc", 3));
  EXPECT_EQ(u"", TextFrom(u"abc", 10));
  EXPECT_EQ(u"abc", TextFrom(u"abc", -2));

  struct Case {
    std::u16string_view text;
    int index, count;
    std::u16string_view expected;
  };
  const Case kCases[] = {
      {u"hp12ln", 2, 2, u"12"}, {u"abc", 1, 10, u"bc"}, {u"abc", 0, 0, u""},
      {u"abc", 1, -1, u""},     {u"abc", 3, 1, u""},    {u"abc", 0, kIntMax, u"abc"},
      {u"abc", -1, 2, u"ab"},   {u"", 0, 1, u""},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.expected, TextCopy(c.text, c.index, c.count));
}

TEST(MyFuncText, StripBlanksRemovesBlanksAndControls) {
  struct Case {
    std::u16string_view text, expected;
  };
  const Case kCases[] = {
      {u"", u""},
      {u" \u3000\t  \u3000", u""},
      {u"\r\n\x01\x1F", u""},
      {u" a\u3000b\tc\r\n", u"abc"},
      {u"日本 語", u"日本語"},
      {u"\x7F", u"\x7F"},
      {u"\u00A0", u"\u00A0"},
      {u"\U0001F600 ", u"\U0001F600"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.expected, StripBlanks(c.text));
    EXPECT_EQ(c.expected.empty(), IsBlankText(c.text));
  }
}

TEST(MyFuncText, IsHalfWidthComparesTheWholeText) {
  struct Case {
    std::u16string_view text;
    bool expected;
  };
  const Case kCases[] = {
      {u"~", true},   {u" ", true},   {u"A", true},       {u"｡", true},
      {u"ｱ", true},   {u"ﾟ", true},   {u"\t", false},     {u"\x7F", false},
      {u"ア", false}, {u"Ａ", false}, {u"\u3000", false}, {u"\xD83D", false},
      {u"", false},   {u"ab", true},  {u"~a", false},     {u"ﾟa", false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.expected, IsHalfWidth(c.text)) << Narrow(c.text);
  }
}

TEST(MyFuncText, SurrogateKindLooksAtTheFirstCodeUnit) {
  struct Case {
    std::u16string_view text;
    int expected;
  };
  const Case kCases[] = {
      {u"\xD83D", 1}, {u"\xD800", 1}, {u"\xDBFF", 1},  {u"\U0001F600", 1},
      {u"\xDC00", 2}, {u"\xDFFF", 2}, {u"\xDE00x", 2}, {u"a", 0},
      {u"\xD7FF", 0}, {u"\xE000", 0}, {u"", 0},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.expected, SurrogateKind(c.text));
}

TEST(MyFuncNumber, MakeRGBPacksWithoutMasking) {
  struct Case {
    int32_t r, g, b, expected;
  };
  const Case kCases[] = {
      {0, 0, 255, 16711680}, {255, 128, 0, 33023}, {1, 2, 3, 197121},
      {0, 256, 0, 65536},    {-1, 0, 0, -1},       {0, 0, 32768, kIntMin},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.expected, MakeRGB(c.r, c.g, c.b));
}

}  // namespace

// Numbers of up to 15 significant digits with a small exponent take a shorter road than
// others; both must give the correctly rounded double, bit for bit (the sign of zero too).
// std::from_chars on the same ASCII text is the reference.
TEST(MyFuncNumber, TextToFloatIsCorrectlyRoundedOnEitherSideOfItsShortcut) {
  const auto reference = [](const std::string& text) {
    double value = 0.0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(r.ec == std::errc() && r.ptr == text.data() + text.size()) << text;
    return value;
  };
  const auto check = [&](const std::string& text) {
    const double expected = reference(text);
    const double got = TextToFloat(Widen(text.c_str()));
    EXPECT_EQ(expected, got) << text;
    EXPECT_EQ(std::signbit(expected), std::signbit(got)) << text;
  };
  const char* const kTexts[] = {
      // 15 and 16 significant digits; leading zeros do not count, trailing ones do.
      "123456789012345",
      "1234567890123456",
      "0.123456789012345",
      "0.1234567890123456",
      "000000123456789012345",
      "1.00000000000000",
      "1.000000000000000",
      "-9007199254740993",
      "0.000000000000000000001",
      "0.0000000000000000000001",
      "0.00000000000000000000001",
      // Exponents at and beyond 10^22 either way, written and implied by the point.
      "1e22",
      "1e23",
      "1e-22",
      "1e-23",
      "999999999999999e22",
      "999999999999999e-22",
      "123456789012345e-37",
      "1.5e-300",
      "2.5e307",
      "1234.5e-25",
      "12345e18",
      "0.5e-22",
      // Zeros keep their sign, whatever the exponent.
      "0",
      "-0",
      "-0.0",
      "-0e999",
      "0.000e-5000",
      "-00.00",
      // Values whose halves and thirds round.
      "0.1",
      "0.2",
      "0.3",
      "2.675",
      "1.0000000000000002",
      "0.30000000000000004",
      "-1708.37156940965",
      "6.28318530717959",
      "4.94065645841247e-324",
      "2.2250738585072e-308",
  };
  for (const char* text : kTexts) check(text);

  // Random texts around the limits: 1 to 17 digits, the point anywhere, and an exponent
  // of up to 30 either way or none.
  std::mt19937_64 random(20240611);
  for (int k = 0; k < 20000; ++k) {
    const int count = 1 + static_cast<int>(random() % 17);
    std::string digits;
    for (int d = 0; d < count; ++d) digits += static_cast<char>('0' + random() % 10);
    const size_t point = random() % (digits.size() + 1);
    std::string text;
    if (random() % 2) text += '-';
    text.append(digits, 0, point);
    if (point < digits.size() || random() % 2) {
      text += '.';
      text.append(digits, point);
    }
    if (random() % 3 != 0) {
      text += 'e';
      text += std::to_string(static_cast<int>(random() % 61) - 30);
    }
    check(text);
  }
}

TEST(MyFuncNumber, ScanQuickNumberStopsWhereTheNumberEnds) {
  // A number inside a longer text, as a reader meets it: whatever follows, and whatever
  // lies beyond the end it is given, the scan takes the number and nothing else.
  struct Case {
    const char16_t* text;
    size_t end;  // the end the scan is given
    int taken;   // code units taken, -1 for none
  } kCases[] = {
      {u"-1802.48370118842 -1793", 17, 17},  // fifteen digits and the point
      {u"-1802.48370118842", 17, 17},
      {u"1802.483701188421 1", 17, -1},  // sixteen significant digits
      {u"12345678901234567890", 5, 5},   // digits beyond the end are not read
      {u"12.5\"text", 9, 4},
      {u"3464\u30003", 6, 4},  // the ideographic space is no digit
      {u"7\uFF10", 2, 1},      // nor is the full-width zero
      {u"1.5E-7x", 7, 6},
      {u"12e x", 5, -1},  // an exponent needs digits
      {u"-.5 ", 4, 3},
      {u"5. ", 3, 2},
      {u". ", 2, -1},
      {u"- 1", 3, -1},
      {u"00000000000000000000001.5 ", 26, 25},
      {u"0.000000000000000000000000001 ", 30, -1},  // beyond 10^-22
  };
  for (const Case& c : kCases) {
    const std::u16string_view text(c.text);
    double value = -1.0;
    const char16_t* q = ScanQuickNumber(text.data(), text.data() + c.end, value);
    const std::string shown = Narrow(text.substr(0, c.end));
    if (c.taken < 0) {
      EXPECT_EQ(nullptr, q) << shown;
      continue;
    }
    ASSERT_NE(nullptr, q) << shown;
    EXPECT_EQ(c.taken, q - text.data()) << shown;
    EXPECT_EQ(TextToFloat(text.substr(0, static_cast<size_t>(c.taken))), value) << shown;
  }

  // Random numbers of up to fifteen digits with the point anywhere, followed by what may
  // follow a field, cut anywhere: the scan takes the longest number the cut text begins
  // with, and its value is the correctly rounded one.
  const std::u16string kFollowers[] = {u" 1", u"\t", u"\"", u"=", u"x", u"9", u"\u3000", u"\uFF11"};
  std::mt19937_64 random(20261217);
  for (int k = 0; k < 20000; ++k) {
    const int count = 1 + static_cast<int>(random() % 15);
    std::string number;
    if (random() % 2) number += '-';
    const int point = static_cast<int>(random() % (count + 1));
    for (int d = 0; d < count; ++d) {
      if (d == point) number += '.';
      number += static_cast<char>('0' + random() % 10);
    }
    std::u16string text = Widen(number.c_str());
    const size_t numberEnd = text.size();
    text += kFollowers[random() % std::size(kFollowers)];
    text += u"123456789012345678901234567890";  // more digits past any end
    const size_t end = random() % 4 == 0 ? random() % (numberEnd + 1) : numberEnd + 1;
    // The longest number at the start of the cut text.
    std::string cut = number.substr(0, std::min(end, numberEnd));
    if (end > numberEnd && text[numberEnd] >= u'0' && text[numberEnd] <= u'9') {
      cut += static_cast<char>(text[numberEnd]);
    }
    double expected = 0.0;
    const bool hasDigit = cut.find_first_of("0123456789") != std::string::npos;
    if (hasDigit) std::from_chars(cut.data(), cut.data() + cut.size(), expected);
    double value = -1.0;
    const char16_t* q = ScanQuickNumber(text.data(), text.data() + end, value);
    if (!hasDigit) {
      EXPECT_EQ(nullptr, q) << cut;
      continue;
    }
    // A digit that follows may make sixteen: those are refused, never misread.
    if (q == nullptr) {
      EXPECT_EQ(16, std::count_if(cut.begin(), cut.end(), [](char c) { return c >= '0'; })) << cut;
      continue;
    }
    EXPECT_EQ(cut.size(), static_cast<size_t>(q - text.data())) << cut;
    EXPECT_EQ(expected, value) << cut;
    EXPECT_EQ(std::signbit(expected), std::signbit(value)) << cut;
  }
}
