// When a file's times cannot tell whether it changed after it was read, so that its content must.
#include "changetimes.h"
#include "tables.h"

#include <gtest/gtest.h>

namespace tarnivo::test {
namespace {

using test::operator<<;

struct TimesCase {
    const char* name;
    bool fineTimesKept;
    StampTime modified, changed; // a file's two stamps; Windows compares one, given twice here
    StampTime now;
    bool mayHideChanges;
};

class ChangeTimes : public testing::TestWithParam<TimesCase> {};

TEST_P(ChangeTimes, TellWhetherTheContentMustBeCompared)
{
    const TimesCase& times = GetParam();
    EXPECT_EQ(timesMayHideChanges(times.fineTimesKept, {times.modified, times.changed}, times.now), times.mayHideChanges);
}

const TimesCase TimesCases[] = {
    {"FineTimesLongBeforeTheRead", true, {100, 5}, {100, 5}, {101, 0}, false},
    {"AFileSystemNotKnownToKeepFineTimes", false, {100, 5}, {100, 5}, {101, 0}, true},
    {"WholeSeconds", true, {100, 0}, {100, 0}, {200, 0}, true},
    {"OneTimeWithAFraction", true, {100, 0}, {100, 7}, {200, 0}, false},
    {"ChangedLessThanATenthOfASecondBeforeTheRead", true, {100, 950'000'000}, {100, 950'000'000}, {101, 40'000'000}, true},
    {"ChangedATenthOfASecondBeforeTheRead", true, {100, 900'000'000}, {100, 900'000'000}, {101, 0}, false},
    {"OneTimeChangedJustBeforeTheRead", true, {50, 5}, {100, 990'000'000}, {101, 0}, true},
    {"StampedAfterTheRead", true, {105, 5}, {105, 5}, {100, 0}, true},
};

INSTANTIATE_TEST_SUITE_P(Times, ChangeTimes, testing::ValuesIn(TimesCases), ByName());

} // namespace
} // namespace tarnivo::test
