// GUIDs, wide strings, the clocks and the debugger output.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/guid.h"
#include "platform/wide_string.h"
#include "support/fake_platform.h"

namespace qx {
namespace {

// A failed conversion marks the test as failed but still returns, so callers can go on.
std::string Narrow(const std::u16string& text) {
  std::string out;
  EXPECT_TRUE(Utf16ToUtf8(text, &out));
  return out;
}

// "{XXXXXXXX-XXXX-4XXX-YXXX-XXXXXXXXXXXX}" with upper-case hex digits, Y one of 8, 9, A, B.
bool IsVersion4Text(const std::string& t) {
  // 32 digits, 4 dashes and 2 braces make 38.
  if (t.size() != 38 || t.front() != '{' || t.back() != '}') return false;
  for (std::size_t i = 1; i < 37; ++i) {
    // Index 0 is the brace, so groups of 8, 4, 4 and 4 digits put the dashes at 9, 14, 19 and 24.
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    const bool hex = (t[i] >= '0' && t[i] <= '9') || (t[i] >= 'A' && t[i] <= 'F');
    if (dash ? t[i] != '-' : !hex) return false;
  }
  // Index 15 opens the third group and holds the version. Index 20 opens the fourth, where the top
  // two bits are binary 10, leaving 8 to B.
  return t[15] == '4' && (t[20] == '8' || t[20] == '9' || t[20] == 'A' || t[20] == 'B');
}

TEST(GuidTest, FreshGuidsAreRandomVersion4InBracedUpperCaseText) {
  std::set<std::u16string> seen;
  for (int i = 0; i < 64; ++i) {
    Guid guid{};
    ASSERT_TRUE(CreateGuid(&guid));
    const std::u16string text = GuidToString(guid);
    EXPECT_TRUE(IsVersion4Text(Narrow(text))) << Narrow(text);
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 64u);
}

TEST(GuidTest, TextFollowsTheFieldLayout) {
  // The first three fields print as numbers, highest digit first; the eight bytes follow in array
  // order, with a dash after the second.
  const Guid guid{0x01234567, 0x89AB, 0xCDEF, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}};
  EXPECT_EQ(GuidToString(guid), u"{01234567-89AB-CDEF-FEDC-BA9876543210}");
}

TEST(GuidTest, AFailingSourceFailsCreation) {
  SetGuidSource([](Guid*) { return false; });
  Guid guid{};
  EXPECT_FALSE(CreateGuid(&guid));
  // The source is shared by the whole process, so the default must be restored for later tests.
  SetGuidSource(nullptr);
  EXPECT_TRUE(CreateGuid(&guid));
}

TEST(WideStringTest, ConvertsBothWaysAndRejectsMalformedInput) {
  std::u16string wide;
  // Characters of one, two, three and four bytes; the last becomes a surrogate pair, giving five
  // units in all.
  ASSERT_TRUE(Utf8ToUtf16("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5", &wide));
  EXPECT_EQ(wide, u"a\u00e9\u20ac\U0001F3B5");
  EXPECT_EQ(Narrow(wide), "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5");
  // In order: two sequences cut short, an overlong slash, an encoded surrogate, a code point above
  // U+10FFFF and a byte UTF-8 never uses.
  for (const char* bad :
       {"\xc3", "\xe2\x82", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xff"}) {
    EXPECT_FALSE(Utf8ToUtf16(bad, &wide)) << bad;
  }
  std::string narrow;
  EXPECT_FALSE(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00)), &narrow));
  EXPECT_FALSE(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"a", &narrow));
  EXPECT_EQ(WideLength(u"Global"), 6u);
  EXPECT_EQ(WideLength(nullptr), 0u);
}

TEST(ClockTest, InstalledSourceReplacesTheSystemClocks) {
  std::int64_t first = 0;
  std::int64_t second = 0;
  ASSERT_TRUE(QueryPerformanceCounter(&first));
  ASSERT_TRUE(QueryPerformanceCounter(&second));
  // Equality is allowed because two quick reads may fall on the same tick.
  EXPECT_LE(first, second);
  {
    test::FakeClock clock;
    clock.milliseconds = 123;
    clock.ticks = 50;
    EXPECT_EQ(TimeGetTime(), 123u);
    std::int64_t value = -1;
    ASSERT_TRUE(QueryPerformanceCounter(&value));
    EXPECT_EQ(value, 50);
    clock.failCounter = true;
    clock.failFrequency = true;
    EXPECT_FALSE(QueryPerformanceCounter(&value));
    EXPECT_FALSE(QueryPerformanceFrequency(&value));
    // Failed reads must leave the caller's variable alone, so the earlier 50 is still there.
    EXPECT_EQ(value, 50);
  }
  // The fake clock went with its scope, so its failing frequency must no longer apply.
  std::int64_t frequency = 0;
  EXPECT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_GT(frequency, 0);
}

TEST(ClockTest, AHeldTimerStandsStillWhileTheCounterRunsOn) {
  test::FakeClock clock;
  clock.milliseconds = 1000;
  clock.ticksPerRead = 7;
  HoldSystemTimer();
  clock.milliseconds = 1500;
  EXPECT_EQ(TimeGetTime(), 1000u);
  // If a second hold read the clock anew, the timer would now give 1500.
  HoldSystemTimer();  // held again: the first reading stays
  EXPECT_EQ(TimeGetTime(), 1000u);
  std::int64_t first = 0;
  std::int64_t second = 0;
  ASSERT_TRUE(QueryPerformanceCounter(&first));
  ASSERT_TRUE(QueryPerformanceCounter(&second));
  EXPECT_EQ(second - first, 7);
  // One release ends the hold although it was asked for twice.
  ReleaseSystemTimer();
  EXPECT_EQ(TimeGetTime(), 1500u);  // the running time again
}

TEST(DebugOutputTest, CaptureCollectsMessagesInOrder) {
  DebugOutputCapture capture;
  OutputDebugString(u"one\n");
  OutputDebugString(u"two\n");
  EXPECT_EQ(capture.Text(), u"one\ntwo\n");
}

}  // namespace
}  // namespace qx
