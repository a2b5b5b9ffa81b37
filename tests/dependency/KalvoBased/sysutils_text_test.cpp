/*
 * Checks the KalvoBased text helpers on table rows and direct cases: searching, cutting,
 * replacing, upper-casing, splitting, conversion between UTF-8 and wide text, and the recursive
 * lock, whose null handle must raise a CBaseException.
 */
#include "base_exception.h"
#include "sysutils.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace KalvoBased;

TEST(SysutilsText, StringFind)
{
    // Each row gives a start offset, and matches before it are skipped: "abcabc" from 1 finds the
    // second "abc" at 3, while an empty pattern or a start past every match yields -1.
    struct {
        int start;
        const char* text;
        const char* pattern;
        int expected;
    } cases[] = {
        {0, "", "a", -1},         {0, "abc", "", -1},        {0, "abc", "abcd", -1},
        {1, "abcabc", "abc", 3},  {3, "abc", "c", -1},       {0, "aab", "ab", 1},
        {2, "abcd", "cd", 2},     {1, "ab", "bc", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(string_find(c.start, c.text, c.pattern), c.expected) << c.text << " / " << c.pattern;
}

TEST(SysutilsText, PiecesOfText)
{
    EXPECT_EQ(left_string("hello", 0), "");
    EXPECT_EQ(left_string("hello", 2), "he");
    EXPECT_EQ(left_string("hello", 99), "hello");
    EXPECT_EQ(string_from("hello", 0), "hello");
    EXPECT_EQ(string_from("hello", 5), "");
    EXPECT_EQ(substring("hello", 1, 3), "ell");
    // Lengths past the end are clamped, so from index 3 only "lo" remains although ten characters
    // are asked for.
    EXPECT_EQ(substring("hello", 3, 10), "lo");
    EXPECT_EQ(int_to_string(-12), "-12");
}

TEST(SysutilsText, ReplaceText)
{
    EXPECT_EQ(replace_text("a-b-c", "-", ""), "abc");
    EXPECT_EQ(replace_text("xxab", "xx", "y"), "yab");
    // Matches are taken left to right without overlap, so "aaaa" gives two replacements, not
    // three.
    EXPECT_EQ(replace_text("aaaa", "aa", "b"), "bb");
    EXPECT_EQ(replace_text("abc", "", "z"), "abc");
    EXPECT_EQ(replace_text("$time", "$time", "00:01:02"), "00:01:02");
}

TEST(SysutilsText, UpperCaseTouchesOnlyAsciiLetters)
{
    EXPECT_EQ(upper_case("abc-09_z\xC3\xA9"), "ABC-09_Z\xC3\xA9");
}

TEST(SysutilsText, SplitByChars)
{
    // Every listed character separates, and the empty pieces from the doubled backslash and the
    // trailing slash are dropped.
    EXPECT_EQ(split_by_chars("C:\\\\dvd\\menu/", "\\/"), (std::vector<std::string>{"C:", "dvd", "menu"}));
    EXPECT_TRUE(split_by_chars("", "/").empty());
}

TEST(SysutilsText, Utf8AndWideRoundTrip)
{
    const char* text = "Men\xC3\xBC \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xAC";
    std::wstring wide = utf8_to_wstring(text);
    EXPECT_EQ(wide.size(), 9u);
    EXPECT_EQ(wide[3], L'\u00FC');
    // The round trip must return the exact bytes, so nothing may be lost or replaced on the way.
    EXPECT_EQ(wide_to_utf8(wide.c_str()), text);
    EXPECT_EQ(utf8_to_ansi(text), text);
    wchar_t* raw = utf8_to_wide("ab");
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(std::wstring(raw), L"ab");
    free(raw);
    EXPECT_EQ(utf8_to_wide(nullptr), nullptr);
}

TEST(SysutilsLock, RecursiveAndNullChecked)
{
    mutex_handle lock = mutex_init();
    mutex_lock(lock);
    // The second lock from the same thread must not block, because the lock counts recursive
    // entries.
    mutex_lock(lock);
    mutex_unlock(lock);
    mutex_unlock(lock);
    mutex_destroy(lock);
    try {
        mutex_lock(nullptr);
        FAIL();
    } catch (CBaseException& e) {
        EXPECT_EQ(e.code(), 10021003);
        EXPECT_EQ(e.message(), "Bad pointer");
    }
}
