// The file list's rules that every window shares, as a table of steps and what the list holds and
// shows after them.
#include "filelist.h"
#include "pathtext.h"
#include "tables.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace tarnivo::test {
namespace {

using test::operator<<;

#ifdef _WIN32
constexpr bool NamesIgnoreCase = true;
#else
constexpr bool NamesIgnoreCase = false;
#endif

const std::map<std::string, FileOutcome> Outcomes{
    {"converted", {FileOutcome::Kind::Converted}},
    {"skipped", {FileOutcome::Kind::Skipped}},
    {"stopped", {FileOutcome::Kind::Stopped}},
    {"cancelled", {FileOutcome::Kind::Cancelled}},
    {"failed", {FileOutcome::Kind::Failed, "Cannot open file x.txt", "Gone"}},
};

struct ListCase {
    const char* name;
    // "add NAME", "remove ROW", "clear", "start" (a run), "finish INDEX OUTCOME" (the run's file
    // INDEX had that outcome; see Outcomes) or "end" (the run); names are of files in the test's
    // folder.
    std::vector<std::string> steps;
    // "+" for each add that listed its file, "-" for each it refused.
    std::string added;
    std::vector<std::string> entries;
    // The row current after the last removal.
    std::size_t current = 0;
    // What each row says of its outcome, "" for an unmarked row; every row unmarked when empty.
    std::vector<std::string> marks = {};
    // "n" for each row that the last run did not reach, "." for any other; all "." when empty.
    std::string notReached = {};
};

class FileListRules : public testing::TestWithParam<ListCase> {};

TEST_P(FileListRules, HoldTheEntriesInOrderOnceAndMarkThem)
{
    const ListCase& rules = GetParam();
    TempFolder folder;
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        folder.file(name, "content");
    std::filesystem::create_hard_link(folder.path() / "a.txt", folder.path() / "link to a.txt");

    FileList list;
    std::string added;
    std::size_t current = 0;
    for (const std::string& step : rules.steps) {
        std::istringstream words(step);
        std::string action, argument;
        words >> action;
        std::getline(words >> std::ws, argument);
        if (action == "add")
            added += list.add(argument.empty() ? std::filesystem::path() : folder.path() / argument) ? '+' : '-';
        else if (action == "remove")
            current = list.remove(std::stoul(argument));
        else if (action == "clear")
            list.clear();
        else if (action == "start")
            list.startRun();
        else if (action == "finish")
            list.finish(std::stoul(argument), Outcomes.at(argument.substr(argument.find(' ') + 1)));
        else
            list.endRun();
    }

    std::vector<std::string> entries;
    for (std::size_t row = 0; row < list.rowCount() && !list.empty(); ++row)
        entries.push_back(list.entry(row).filename().string());
    EXPECT_EQ(added, rules.added);
    EXPECT_EQ(entries, rules.entries);
    EXPECT_EQ(list.empty(), rules.entries.empty());
    // An empty list is one row with no entry.
    ASSERT_EQ(list.rowCount(), std::max<std::size_t>(rules.entries.size(), 1));
    EXPECT_EQ(list.entry(0).empty(), rules.entries.empty());
    EXPECT_EQ(current, rules.current);

    std::vector<std::string> marks;
    for (std::size_t row = 0; row < list.rowCount(); ++row) {
        const std::string mark = list.outcomeText(row);
        marks.push_back(mark);
        // A row not reached has its words, but no outcome to mark it with.
        EXPECT_EQ(list.mark(row).has_value(), !mark.empty() && !list.notReached(row)) << "row " << row;
        // The tooltip: the full path, and the outcome beneath it.
        EXPECT_EQ(list.tipText(row), shownName(list.entry(row)) + (mark.empty() ? "" : "\n" + mark)) << "row " << row;
    }
    EXPECT_EQ(marks, rules.marks.empty() ? std::vector<std::string>(list.rowCount()) : rules.marks);
    std::string notReached;
    for (std::size_t row = 0; row < list.rowCount(); ++row)
        notReached += list.notReached(row) ? 'n' : '.';
    EXPECT_EQ(notReached, rules.notReached.empty() ? std::string(list.rowCount(), '.') : rules.notReached);
}

const ListCase ListCases[] = {
    {"AddsInOrder", {"add a.txt", "add b.txt", "add c.txt"}, "+++", {"a.txt", "b.txt", "c.txt"}},
    {"RefusesTheSameName", {"add a.txt", "add b.txt", "add a.txt"}, "++-", {"a.txt", "b.txt"}},
    {"ComparesLetterCaseAsTheFileSystemDoes",
     {"add a.txt", "add A.TXT"},
     NamesIgnoreCase ? "+-" : "++",
     NamesIgnoreCase ? std::vector<std::string>{"a.txt"} : std::vector<std::string>{"a.txt", "A.TXT"}},
    {"CountsALinkAndItsFileOnce", {"add a.txt", "add link to a.txt", "add b.txt"}, "+-+", {"a.txt", "b.txt"}},
    {"ListsMissingFilesByName", {"add gone.txt", "add also gone.txt", "add gone.txt"}, "++-",
     {"gone.txt", "also gone.txt"}},
    {"NeverListsAnEmptyName", {"add", "add a.txt", "add"}, "-+-", {"a.txt"}},
    {"RemovingTheMiddleKeepsTheRowCurrent", {"add a.txt", "add b.txt", "add c.txt", "remove 1"}, "+++",
     {"a.txt", "c.txt"}, 1},
    {"RemovingTheLastMakesTheNewLastCurrent", {"add a.txt", "add b.txt", "add c.txt", "remove 2"}, "+++",
     {"a.txt", "b.txt"}, 1},
    {"RemovingTheOnlyEntryLeavesTheEmptyRow", {"add a.txt", "remove 0"}, "+", {}, 0},
    {"RemovingFromTheEmptyListDoesNothing", {"remove 0", "add b.txt"}, "+", {"b.txt"}, 0},
    {"ARemovedFileCanBeAddedAgain", {"add a.txt", "add b.txt", "remove 0", "add link to a.txt"}, "+++",
     {"b.txt", "link to a.txt"}, 0},
    {"ClearingEmptiesTheListForNewEntries", {"add a.txt", "add b.txt", "clear", "add b.txt"}, "+++", {"b.txt"}},
    {"EachOutcomeMarksItsRowInTheUsersWords",
     {"add a.txt", "add b.txt", "add c.txt", "add d.txt", "add e.txt", "start", "finish 0 converted",
      "finish 1 skipped", "finish 2 failed", "finish 3 cancelled", "finish 4 stopped", "end"},
     "+++++",
     {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"},
     0,
     {"Converted", "Skipped: not a version 4 EDL", "Cannot open file x.txt: Gone", "Cancelled: left as it was",
      "Stopped here: not a version 4 EDL"}},
    {"TheListStaysAsItIsDuringARun",
     {"add a.txt", "add b.txt", "start", "add c.txt", "remove 0", "clear", "finish 0 converted", "end"},
     "++-",
     {"a.txt", "b.txt"},
     0,
     {"Converted", std::string(NotReachedText)},
     ".n"},
    {"FilesAfterAFailedOneAreNotReached",
     {"add a.txt", "add b.txt", "add c.txt", "start", "finish 0 failed", "end"},
     "+++",
     {"a.txt", "b.txt", "c.txt"},
     0,
     {"Cannot open file x.txt: Gone", std::string(NotReachedText), std::string(NotReachedText)},
     ".nn"},
    {"NothingIsNotReachedWhileTheRunGoesOn",
     {"add a.txt", "add b.txt", "start", "finish 0 cancelled"},
     "++",
     {"a.txt", "b.txt"},
     0,
     {"Cancelled: left as it was", ""}},
    {"RemovingDuringARunLeavesTheCurrentRow", {"add a.txt", "add b.txt", "start", "remove 1"}, "++",
     {"a.txt", "b.txt"}, 1},
    {"AnEmptyListStartsNoRun", {"start", "add a.txt", "finish 0 converted"}, "+", {"a.txt"}},
    {"TheListChangesAgainOnceTheRunHasEnded", {"add a.txt", "start", "end", "add b.txt", "remove 0"}, "++",
     {"b.txt"}},
    {"StartingARunClearsTheLastRunsMarks",
     {"add a.txt", "add b.txt", "start", "finish 0 stopped", "end", "start", "finish 1 converted"},
     "++",
     {"a.txt", "b.txt"},
     0,
     {"", "Converted"}},
    {"AddingKeepsTheMarksAndLeavesTheNewRowsUnmarked",
     {"add a.txt", "start", "finish 0 converted", "end", "add b.txt"}, "++", {"a.txt", "b.txt"}, 0,
     {"Converted", ""}},
    {"AddingNothingKeepsTheMarks",
     {"add a.txt", "start", "finish 0 converted", "end", "add link to a.txt", "add"}, "+--", {"a.txt"}, 0,
     {"Converted"}},
    {"RemovingARowKeepsTheOtherRowsMarks",
     {"add a.txt", "add b.txt", "add c.txt", "start", "finish 0 skipped", "finish 1 converted", "finish 2 failed",
      "end", "remove 1"},
     "+++",
     {"a.txt", "c.txt"},
     1,
     {"Skipped: not a version 4 EDL", "Cannot open file x.txt: Gone"}},
    {"RemovingARowAddedAfterTheRunKeepsTheMarks",
     {"add a.txt", "start", "finish 0 stopped", "end", "add b.txt", "add c.txt", "remove 1"}, "+++",
     {"a.txt", "c.txt"}, 1, {"Stopped here: not a version 4 EDL", ""}},
    {"ClearingClearsTheMarks", {"add a.txt", "start", "finish 0 converted", "end", "clear"}, "+", {}},
    {"OutcomesOutsideARunMarkNothing", {"add a.txt", "finish 0 converted", "start", "end", "finish 0 skipped"},
     "+", {"a.txt"}, 0, {std::string(NotReachedText)}, "n"},
};

INSTANTIATE_TEST_SUITE_P(FileList, FileListRules, testing::ValuesIn(ListCases), ByName());

#ifndef _WIN32
// A name of bytes that are not UTF-8, as files copied from older Windows systems have, is listed
// as those bytes and shown quoted as every message quotes it; so is a line break in a name.
TEST(FileList, ATooltipQuotesANameThatIsNotText)
{
    FileList list;
    const std::vector<std::filesystem::path> names{"/edits/caf\xE9.txt", "/edits/two\nlines.txt"};
    list.add(names);
    list.startRun();
    list.finish(0, {FileOutcome::Kind::Converted});
    list.endRun();
    EXPECT_EQ(list.entry(0).native(), "/edits/caf\xE9.txt");
    EXPECT_EQ(list.tipText(0), "'/edits/caf'$'\\351''.txt'\nConverted");
    EXPECT_EQ(list.tipText(1), "'/edits/two'$'\\n''lines.txt'\n" + std::string(NotReachedText));
}
#endif

} // namespace
} // namespace tarnivo::test
