// Another program changes a file in the moment before the run puts it in place: its work is kept,
// and the run ends at that file, whether the file is replaced through its folder or rewritten in
// place.
#include "conversionrun.h"
#include "samplerows.h"
#include "tables.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tarnivo::test {
namespace {

namespace fs = std::filesystem;
using test::operator<<;

const std::string Appended = "3;    2;    9.0000;    AUDIO\r\n";

// What another program does to a file in the moment before the run puts it in place, and what
// the run must leave of it.
struct Race {
    const char* name;
    void (*act)(const fs::path& file);
    void (*check)(const fs::path& file);
};

fs::path victimOf(const fs::path& file)
{
    return file.parent_path() / "private.conf";
}

const Race Races[] = {
    {"NameSwappedForALink",
     [](const fs::path& file) {
         fs::remove(file);
         createSymlink(victimOf(file), file);
     },
     [](const fs::path& file) {
         EXPECT_EQ(readBytes(file), "secret=1\n"); // still the link
         EXPECT_EQ(readBytes(victimOf(file)), "secret=1\n");
         removeSymlink(file);
     }},
    {"AppendedTo", [](const fs::path& file) { std::ofstream(file, std::ios::binary | std::ios::app) << Appended; },
     [](const fs::path& file) { EXPECT_EQ(readBytes(file), Version4 + Appended); }},
    {"Deleted", [](const fs::path& file) { fs::remove(file); }, [](const fs::path& file) { EXPECT_FALSE(fs::exists(file)); }},
    {"RenamedAway", [](const fs::path& file) { fs::rename(file, file.string() + ".moved"); },
     [](const fs::path& file) {
         EXPECT_FALSE(fs::exists(file));
         EXPECT_EQ(readBytes(file.string() + ".moved"), Version4);
     }},
    {"SavedOverByAnEditor",
     [](const fs::path& file) {
         writeBytes(file.string() + ".new", Version4 + Appended);
         fs::rename(file.string() + ".new", file);
     },
     [](const fs::path& file) { EXPECT_EQ(readBytes(file), Version4 + Appended); }},
};

// Each race is run on a file replaced through its folder and on one rewritten in place (it has a
// second name); the file is the second of three.
class AnotherProgramFirst : public testing::TestWithParam<std::tuple<Race, bool>> {};

TEST_P(AnotherProgramFirst, KeepsItsWorkAndEndsTheRunAtThatFile)
{
    const auto& [race, inPlace] = GetParam();
    TempFolder folder;
    KeptCopiesHome kept;
    const auto first = folder.file("1.txt", Version4), raced = folder.file("2.txt", Version4),
               last = folder.file("3.txt", Version4);
    writeBytes(victimOf(raced), "secret=1\n");
    if (inPlace)
        fs::create_hard_link(raced, folder.path() / "2-other-name.txt");
    ScriptedQuestions questions;
    std::string error;
    {
        AtPlacement anotherProgram(PlacementStep::BeforeCheck, raced, [&] { race.act(raced); });
        error = errorOf({first, raced, last}, questions);
    }

    EXPECT_EQ(error, "File " + raced.string() + " was changed by another program");
    EXPECT_EQ(readBytes(first), Version5);
    race.check(raced);
    EXPECT_EQ(readBytes(last), Version4);
    EXPECT_EQ(questions.outcomes, (std::vector<std::string>{"0 Converted", "1 " + error + ": It was left as the other program made it"}));
    EXPECT_FALSE(hasTemporaryFiles(folder));
    EXPECT_TRUE(kept.copies().empty());
}

INSTANTIATE_TEST_SUITE_P(Races, AnotherProgramFirst, testing::Combine(testing::ValuesIn(Races), testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_InPlace" : "_ThroughTheFolder");
                         });

} // namespace
} // namespace tarnivo::test
