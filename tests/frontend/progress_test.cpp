// What every progress window shows of a run, and when it shows it.
#include "progress.h"
#include "tables.h"

#include <gtest/gtest.h>

namespace tarnivo::test {
namespace {

using test::operator<<;
using namespace std::chrono_literals;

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
    const ProgressDisplay display = progressDisplay(shown.progress);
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

TEST(ProgressWindow, ShowsOnlyOnceARunHasLastedHalfASecondAndNeverOverABox)
{
    EXPECT_FALSE(progressShown(499ms, false));
    EXPECT_TRUE(progressShown(500ms, false));
    EXPECT_FALSE(progressShown(10s, true));
}

} // namespace
} // namespace tarnivo::test
