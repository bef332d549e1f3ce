#include "conversionrun.h"
#include "errorreport.h"
#include "fileerror.h"
#include "keptcopyindex.h"
#include "pathtext.h"
#include "platformfile.h"
#include "samplerows.h"
#include "tables.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tarnivo::test {
namespace {

namespace fs = std::filesystem;
using test::operator<<;

const std::string Other = "some notes\r\nnot an edit list\r\n";

// Three files, the second not a version 4 EDL: Skip converts the third and ends with the closing
// message; Stop leaves the third untouched and shows none.
TEST(ConversionRun, TheAnswerAboutAnotherFileDecidesTheRest)
{
    for (const ConversionResult answer : {ConversionResult::Skip, ConversionResult::Stop}) {
        TempFolder folder;
        const auto first = folder.file("1.txt", Version4), second = folder.file("2.txt", Other),
                   third = folder.file("3.txt", Version4);
        ScriptedQuestions questions(answer);
        const bool skipped = answer == ConversionResult::Skip;

        EXPECT_EQ(RunConversion({first, second, third}, questions), skipped ? ConversionResult::Converted : answer);

        EXPECT_EQ(readBytes(first), Version5);
        EXPECT_EQ(readBytes(second), Other);
        EXPECT_EQ(readBytes(third), skipped ? Version5 : Version4);
        EXPECT_EQ(questions.asked, std::vector{second});
        EXPECT_EQ(questions.doneShown, skipped ? 1 : 0);
        if (skipped) {
            EXPECT_EQ(questions.outcomes, (std::vector<std::string>{"0 Converted", "1 Skipped: not a version 4 EDL", "2 Converted"}));
            EXPECT_EQ(questions.shownCounts.converted, 2u);
            EXPECT_EQ(questions.shownCounts.skipped, 1u);
        } else {
            EXPECT_EQ(questions.outcomes, (std::vector<std::string>{"0 Converted", "1 Stopped here: not a version 4 EDL"}));
        }
    }
}

// Named twice, or once more through a link, a file is converted the first time and, being a
// version 5 file by then, asked about the next.
TEST(ConversionRun, AFileListedTwiceIsConvertedThenAskedAbout)
{
    TempFolder folder;
    const auto file = folder.file("edit.txt", Version4);
    const auto link = folder.path() / "link.txt";
    createSymlink(file, link);
    ScriptedQuestions questions;
    RunConversion({file, file, link}, questions);

    EXPECT_EQ(readBytes(file), Version5);
    EXPECT_EQ(questions.asked, (std::vector<fs::path>{file, link}));
    EXPECT_EQ(questions.shownCounts.converted, 1u);
    EXPECT_EQ(questions.shownCounts.skipped, 2u);
    removeSymlink(link);
}

// A converted file waits a moment to be put in place with others, but not for the whole of a
// large file after it, in which time another program's change to it would end the run.
TEST(ConversionRun, AConvertedFileDoesNotWaitForALargeOneAfterIt)
{
    TempFolder folder;
    const auto small = folder.file("small.txt", Version4);
    const auto large = folder.file("large.txt", edl4(std::vector<std::string>(60000, Rows[0])));
    std::vector<std::string> smallSeen;
    ScriptedQuestions questions;
    questions.onProgress = [&](std::size_t index, std::uint64_t, std::uint64_t) {
        if (index == 1 && smallSeen.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(300)); // as a slow disk would
        if (index == 1)
            smallSeen.push_back(readBytes(small));
    };
    RunConversion({small, large}, questions);

    ASSERT_GE(smallSeen.size(), 3u);
    EXPECT_EQ(smallSeen[0], Version4);
    EXPECT_EQ(smallSeen[1], Version5);
}

// Cancelling ends the run as No would: files before stay converted, the one in work is left as
// it was, and nothing is left behind. The user is not asked about a file of another kind either
// when the cancel came while the files before it were being put in place.
TEST(ConversionRun, CancellingLeavesTheFileInWorkUntouched)
{
    for (const std::string& inWork : {edl4(std::vector<std::string>(60000, Rows[0])), Other}) {
        TempFolder folder;
        const auto first = folder.file("1.txt", Version4), second = folder.file("2.txt", inWork),
                   third = folder.file("3.txt", Version4);
        std::stop_source cancel;
        ScriptedQuestions questions;
        questions.onProgress = [&](std::size_t index, std::uint64_t done, std::uint64_t total) {
            if (index == 1 && done < total)
                cancel.request_stop();
        };
        questions.onFinished = [&](std::size_t index) {
            if (index == 0)
                cancel.request_stop();
        };

        EXPECT_EQ(RunConversion({first, second, third}, questions, cancel.get_token()), ConversionResult::Stop);

        EXPECT_EQ(readBytes(first), Version5);
        EXPECT_TRUE(readBytes(second) == inWork);
        EXPECT_EQ(readBytes(third), Version4);
        EXPECT_EQ(questions.asked, std::vector<fs::path>{});
        EXPECT_EQ(questions.outcomes, (std::vector<std::string>{"0 Converted", "1 Cancelled: left as it was"}));
        EXPECT_EQ(questions.doneShown, 0);
        EXPECT_EQ(folder.names(), (std::vector<std::string>{"1.txt", "2.txt", "3.txt"}));
    }
}

// A cancel that comes once a file's new content is whole but before it takes the file's place
// still leaves the file as it was; the files before it are in place.
TEST(ConversionRun, ACancelJustBeforeAFileIsPutInPlaceLeavesItAsItWas)
{
    TempFolder folder;
    const auto first = folder.file("1.txt", Version4), second = folder.file("2.txt", Version4);
    std::stop_source cancel;
    ScriptedQuestions questions;
    const AtPlacement cancelling(PlacementStep::BeforeCheck, second, [&] { cancel.request_stop(); });

    EXPECT_EQ(RunConversion({first, second}, questions, cancel.get_token()), ConversionResult::Stop);

    EXPECT_EQ(readBytes(first), Version5);
    EXPECT_EQ(readBytes(second), Version4);
    EXPECT_EQ(questions.outcomes, (std::vector<std::string>{"0 Converted", "1 Cancelled: left as it was"}));
    EXPECT_EQ(questions.doneShown, 0);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"1.txt", "2.txt"}));
}

#ifndef _WIN32
// A file rewritten in place (it has a second name) is untouched while its original is copied,
// which for a large file on a slow disk is most of the wait: a cancel then still leaves it as it was.
TEST(ConversionRun, ACancelWhileTheOriginalIsCopiedLeavesTheFileAsItWas)
{
    TempFolder folder;
    KeptCopiesHome kept;
    const std::string original = largeEdl4();
    const auto file = folder.file("big.txt", original);
    fs::create_hard_link(file, folder.path() / "big-too.txt");
    std::stop_source cancel;
    ScriptedQuestions questions;
    const AtPlacement cancelling(PlacementStep::OriginalPartCopied, file, [&] { cancel.request_stop(); });

    RunConversion({file}, questions, cancel.get_token());

    EXPECT_EQ(questions.lastOutcome(), "0 Cancelled: left as it was");
    EXPECT_TRUE(readBytes(file) == original);
}
#endif

// A file whose earlier rewrite in place did not finish, its original's copy still kept, is left
// alone, and the run ends there naming the copy, whichever name the file is reached by.
TEST(ConversionRun, AFileWithACopyLeftByAnUnfinishedRewriteIsLeftAlone)
{
    TempFolder folder;
    KeptCopiesHome kept;
    const auto first = folder.file("1.txt", Version4), left = folder.file("2.txt", Version4);
    fs::create_directories(kept.folder());
    const fs::path copy = kept.folder() / pathFromText(keptCopyName("other name.txt", InputFile(left).lastingIdentity(), 0, 1));
    writeBytes(copy, Version4);
    ScriptedQuestions questions;

    const std::string error = "An earlier rewrite of file " + pathText(left) + " did not finish";
    EXPECT_EQ(errorOf({first, left}, questions), error);
    EXPECT_EQ(questions.outcomes, (std::vector<std::string>{"0 Converted", "1 " + error + ": Its original content is kept in " + pathText(copy)}));
    EXPECT_EQ(readBytes(first), Version5);
    EXPECT_EQ(readBytes(left), Version4);
}

// A copy that another run keeps or removes while this one is under way, here between its first
// file and its second: the second is told of only when its copy is there as it is reached.
struct CopyMeanwhile {
    const char* name;
    bool thereAtStart;
    bool thereWhenReached;
};

class CopyChangingDuringARun : public testing::TestWithParam<CopyMeanwhile> {};

TEST_P(CopyChangingDuringARun, IsLookedUpWhenItsFileIsReached)
{
    TempFolder folder;
    KeptCopiesHome kept;
    const auto first = folder.file("1.txt", Other), second = folder.file("2.txt", Version4);
    fs::create_directories(kept.folder());
    const fs::path copy = kept.folder() / pathFromText(keptCopyName(second, InputFile(second).lastingIdentity(), 0, 1));
    const auto keepCopy = [&](bool there) {
        if (there)
            writeBytes(copy, Version4);
        else
            fs::remove(copy);
    };
    keepCopy(GetParam().thereAtStart);
    ScriptedQuestions questions;
    questions.onFinished = [&](std::size_t index) {
        if (index == 0)
            keepCopy(GetParam().thereWhenReached);
    };

    const std::string error = "An earlier rewrite of file " + pathText(second) + " did not finish";
    const bool told = GetParam().thereWhenReached;
    EXPECT_EQ(errorOf({first, second}, questions), told ? error : "no error");
    EXPECT_EQ(questions.lastOutcome(), told ? "1 " + error + ": Its original content is kept in " + pathText(copy) : "1 Converted");
    EXPECT_EQ(readBytes(second), told ? Version4 : Version5);
}

INSTANTIATE_TEST_SUITE_P(Copies, CopyChangingDuringARun,
                         testing::Values(CopyMeanwhile{"Appearing", false, true}, CopyMeanwhile{"Going", true, false}),
                         ByName());

TEST(ConversionRun, ASecondRunAsksAboutEveryFileAndChangesNothing)
{
    TempFolder folder;
    const std::vector files{folder.file("1.txt", Version4), folder.file("2.txt", Version4)};
    ScriptedQuestions firstRun, secondRun;
    RunConversion(files, firstRun);
    RunConversion(files, secondRun);

    EXPECT_EQ(secondRun.asked, files);
    EXPECT_EQ(secondRun.doneShown, 1);
    for (const auto& file : files)
        EXPECT_EQ(readBytes(file), Version5);
}

TEST(ConversionRun, AnEmptyListDoesNothing)
{
    ScriptedQuestions questions;
    RunConversion({}, questions);
    EXPECT_EQ(questions.doneShown, 0);
}

TEST(ConversionRun, ALongRunConvertsEveryFile)
{
    TempFolder folder;
    std::vector<fs::path> files;
    for (int i = 0; i < 300; ++i)
        files.push_back(folder.file(std::to_string(i) + ".txt", Version4));
    ScriptedQuestions questions;
    RunConversion(files, questions);
    for (const auto& file : files)
        ASSERT_EQ(readBytes(file), Version5) << file;
    EXPECT_EQ(folder.names().size(), files.size());
}

struct FailingFile {
    const char* name;
    const char* expectedError; // followed by the file's path
    std::string expectedReason;
    void (*prepare)(TempFolder& folder, const fs::path& failing);
};

std::ostream& operator<<(std::ostream& out, const FailingFile& c)
{
    return out << c.name;
}

class FileErrorsEndTheRun : public testing::TestWithParam<FailingFile> {};

// Earlier files stay converted, the failing one and later ones are untouched, nothing is left
// behind and the closing message is not shown.
TEST_P(FileErrorsEndTheRun, AfterConvertingEarlierFilesOnly)
{
    TempFolder folder;
    const auto first = folder.file("1.txt", Version4), failing = folder.file("2.txt", Version4),
               last = folder.file("3.txt", Version4);
    GetParam().prepare(folder, failing);
    const auto namesBefore = folder.names();
    ScriptedQuestions questions;

    EXPECT_EQ(errorOf({first, failing, last}, questions), GetParam().expectedError + failing.string());

    EXPECT_EQ(readBytes(first), Version5);
    EXPECT_EQ(readBytes(last), Version4);
    if (fs::is_regular_file(failing)) {
        EXPECT_EQ(readBytes(failing), Version4);
    }
    EXPECT_EQ(folder.names(), namesBefore);
    EXPECT_EQ(questions.doneShown, 0);
    const std::string failure = "1 " + (GetParam().expectedError + failing.string()) + ": " + GetParam().expectedReason;
    EXPECT_EQ(questions.outcomes, (std::vector<std::string>{"0 Converted", failure}));
}

const FailingFile FailingFiles[] = {
    {"Missing", "Cannot open file ", noSuchFileReason(), [](TempFolder&, const fs::path& file) { fs::remove(file); }},
    {"Folder", "Cannot open file ", "Is a folder",
     [](TempFolder&, const fs::path& file) {
         fs::remove(file);
         fs::create_directory(file);
     }},
#ifndef _WIN32
    {"NamedPipe", "Cannot open file ", "Not a regular file",
     [](TempFolder&, const fs::path& file) {
         fs::remove(file);
         ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
     }},
#endif
};

INSTANTIATE_TEST_SUITE_P(Cases, FileErrorsEndTheRun, testing::ValuesIn(FailingFiles), testing::PrintToStringParamName());

TEST(ErrorReport, AddsAFullStopAfterCharactersAboveIt)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Cannot open file C:\\edit.txt", "Cannot open file C:\\edit.txt."},
        {"Cannot open file /tmp/edit.", "Cannot open file /tmp/edit."},
        {"ends in a dash-", "ends in a dash-"},
        {"ends in a slash/", "ends in a slash/."},
        {"caf\xC3\xA9", "caf\xC3\xA9."},
        {"", ""},
    };
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(errorReportText(message), shown) << message;
}

} // namespace
} // namespace tarnivo::test
