// What every progress window shows of a run, and when it shows it; the counts of the closing
// message, written as the progress window writes its own.
#include "progress.h"
#include "tables.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#endif

#ifdef __SANITIZE_ADDRESS__
// glibc's newlocale() never frees the list it splits LOCPATH into, which these tests set to reach
// the locales they make.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:__argz_add_sep\n";
}
#endif

namespace tarnivo::test {
namespace {

using test::operator<<;
using namespace std::chrono_literals;

const DigitGrouping English{",", "\3"};

struct ProgressCase {
    const char* name;
    RunProgress progress;
    std::string heading;
    std::string fileAmount; // "" when the file has no bar of its own
    int fileSteps;
};

class Progress : public testing::TestWithParam<ProgressCase> {};

TEST_P(Progress, IsShownInTheSameWordsEverywhere)
{
    const ProgressCase& shown = GetParam();
    const ProgressDisplay display = progressDisplay(shown.progress, English);
    EXPECT_EQ(display.heading, shown.heading);
    EXPECT_EQ(display.filesDone, shown.progress.file);
    EXPECT_EQ(display.files, shown.progress.files);
    EXPECT_EQ(display.largeFile, !shown.fileAmount.empty());
    EXPECT_EQ(display.fileAmount, shown.fileAmount);
    EXPECT_EQ(display.largeFile ? display.fileSteps : 0, shown.fileSteps);
    EXPECT_EQ(display.cancellable, !shown.progress.cancelling);
}

const ProgressCase ProgressCases[] = {
    {"TheFirstFile", {0, 3, 0, 0, false}, "Converting file 1 of 3", "", 0},
    {"ThousandsApart", {1234, 12345, 10, 20, false}, "Converting file 1,235 of 12,345", "", 0},
    {"ASmallFileHasNoBarOfItsOwn", {0, 1, 8 << 20, (16 << 20) - 1, false}, "Converting file 1 of 1", "", 0},
    {"ALargeFileHasABarOfItsOwn", {1, 2, 256ull << 20, 1024ull << 20, false}, "Converting file 2 of 2",
     "256 of 1,024 MB", 250},
    {"Cancelling", {4, 9, 1 << 20, 64 << 20, true}, "Cancelling...", "1 of 64 MB", 15},
};

INSTANTIATE_TEST_SUITE_P(ProgressWindow, Progress, testing::ValuesIn(ProgressCases), ByName());

struct RunBarCase {
    const char* name;
    RunProgress progress;
    int runSteps;
};

// The run's bar moves within a large file, by the bytes converted of all the run's; with no bytes
// to weigh, by files.
TEST(ProgressWindow, TheRunsBarIsWeighedByBytes)
{
    constexpr std::uint64_t MB = 1 << 20;
    const RunBarCase cases[] = {
        {"a large first file all but done", {0, 11, 95 * MB, 100 * MB, false, 0, 100 * MB + 10 * 1024}, 949},
        {"the small files after it", {5, 11, 512, 1024, false, 100 * MB + 4096, 100 * MB + 10 * 1024}, 999},
        {"a file grown since the run started", {0, 1, 3 * MB, 3 * MB, false, 0, 2 * MB}, 1000},
        {"empty files, by files", {2, 4, 0, 0, false, 0, 0}, 500},
    };
    for (const RunBarCase& c : cases)
        EXPECT_EQ(progressDisplay(c.progress, English).runSteps, c.runSteps) << c.name;
}

TEST(ProgressWindow, ShowsOnlyOnceARunHasLastedHalfASecondAndNeverOverABox)
{
    EXPECT_FALSE(progressShown(499ms, false));
    EXPECT_TRUE(progressShown(500ms, false));
    EXPECT_FALSE(progressShown(10s, true));
}

struct GroupingCase {
    const char* name;
    DigitGrouping grouping;
    std::string twentyThousand;
    std::string counts; // of 20,000 converted and 1,234,567 skipped
};

class Counts : public testing::TestWithParam<GroupingCase> {};

// The closing message and the progress window write a count alike, in every locale's way.
TEST_P(Counts, AreGroupedAsTheProgressWindowGroupsThem)
{
    const GroupingCase& locale = GetParam();
    EXPECT_EQ(countsText({20000, 1234567}, locale.grouping), locale.counts);
    EXPECT_EQ(progressDisplay({19999, 20000, 0, 0, false}, locale.grouping).heading,
              "Converting file " + locale.twentyThousand + " of " + locale.twentyThousand);
}

const GroupingCase GroupingCases[] = {
    {"English", English, "20,000", "20,000 converted, 1,234,567 skipped"},
    {"German", {".", "\3\3"}, "20.000", "20.000 converted, 1.234.567 skipped"},
    {"French", {"\u202F", "\3"}, "20\u202F000", "20\u202F000 converted, 1\u202F234\u202F567 skipped"},
    {"Indian", {",", "\3\2"}, "20,000", "20,000 converted, 12,34,567 skipped"},
    {"OnlyTheFirstGroup", {",", std::string{3, CHAR_MAX}}, "20,000", "20,000 converted, 1234,567 skipped"},
    {"TheCLocale", {"", ""}, "20000", "20000 converted, 1234567 skipped"},
};

INSTANTIATE_TEST_SUITE_P(ClosingMessage, Counts, testing::ValuesIn(GroupingCases), ByName());

TEST(ClosingMessage, LeavesOutTheSkippedWhenNoneWas)
{
    EXPECT_EQ(countsText({3, 0}, English), "3 converted");
    EXPECT_EQ(countsText({0, 1}, English), "0 converted, 1 skipped");
}

#ifdef _WIN32
// Sets one of the user's regional formats for as long as it lives.
class ScopedLocaleInfo {
public:
    ScopedLocaleInfo(LCTYPE item, const wchar_t* value) : item_(item)
    {
        wchar_t before[16]{};
        ::GetLocaleInfoW(LOCALE_USER_DEFAULT, item, before, 16);
        before_ = before;
        ::SetLocaleInfoW(LOCALE_USER_DEFAULT, item, value);
    }
    ~ScopedLocaleInfo() { ::SetLocaleInfoW(LOCALE_USER_DEFAULT, item_, before_.c_str()); }

private:
    LCTYPE item_;
    std::wstring before_;
};

// The windows take the user's grouping from the regional format, where "3;2;0" repeats the 2 and
// "3" groups only once.
TEST(ClosingMessage, FollowsTheUsersRegionalFormat)
{
    const ScopedLocaleInfo separator(LOCALE_STHOUSAND, L"\u00A0");
    {
        const ScopedLocaleInfo grouping(LOCALE_SGROUPING, L"3;2;0");
        EXPECT_EQ(countsText({1234567, 20000}), "12\u00A034\u00A0567 converted, 20\u00A0000 skipped");
    }
    const ScopedLocaleInfo grouping(LOCALE_SGROUPING, L"3");
    EXPECT_EQ(countsText({1234567, 0}), "1234\u00A0567 converted");
}
#else
// Sets an environment variable for as long as it lives.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name)
    {
        if (const char* before = std::getenv(name))
            before_ = before;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (before_)
            ::setenv(name_, before_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> before_;
};

// The windows take the user's grouping from the locale their environment names.
TEST(ClosingMessage, FollowsTheUsersLocale)
{
    TempFolder locales;
    const std::string german = (locales.path() / "de_DE.UTF-8").string();
    ASSERT_EQ(std::system(("localedef -i de_DE -f UTF-8 '" + german + "' 2>/dev/null").c_str()), 0);
    const ScopedVariable path("LOCPATH", locales.path().string());
    {
        const ScopedVariable locale("LC_ALL", "de_DE.UTF-8");
        EXPECT_EQ(countsText({20000, 1}), "20.000 converted, 1 skipped");
        EXPECT_EQ(progressDisplay({1023, 20000, 0, 0, false}).heading, "Converting file 1.024 of 20.000");
    }
    // A locale of another character set gives its no-break space as one byte, which is shown as text.
    const std::string french = (locales.path() / "fr_FR.ISO-8859-1").string();
    ASSERT_EQ(std::system(("localedef -i fr_FR -f ISO-8859-1 '" + french + "' 2>/dev/null").c_str()), 0);
    {
        const ScopedVariable locale("LC_ALL", "fr_FR.ISO-8859-1");
        EXPECT_EQ(countsText({1234567, 1}), "1\u00A0234\u00A0567 converted, 1 skipped");
    }
    const ScopedVariable locale("LC_ALL", "C");
    EXPECT_EQ(countsText({20000, 1}), "20000 converted, 1 skipped");
    const ScopedVariable missing("LC_ALL", "xx_XX.UTF-8");
    EXPECT_EQ(countsText({20000, 1}), "20000 converted, 1 skipped");
}
#endif

} // namespace
} // namespace tarnivo::test
