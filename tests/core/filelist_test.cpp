// The file list's rules that every window shares, as a table of steps and what the list holds
// after them.
#include "filelist.h"
#include "tables.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tarnivo::test {
namespace {

using test::operator<<;

#ifdef _WIN32
constexpr bool NamesIgnoreCase = true;
#else
constexpr bool NamesIgnoreCase = false;
#endif

struct ListCase {
    const char* name;
    // "add NAME", "remove ROW" or "clear"; names are of files in the test's folder.
    std::vector<std::string> steps;
    // "+" for each add that listed its file, "-" for each it refused.
    std::string added;
    std::vector<std::string> entries;
    // The row current after the last removal.
    std::size_t current = 0;
};

class FileListRules : public testing::TestWithParam<ListCase> {};

TEST_P(FileListRules, HoldTheEntriesInOrderOnce)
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
        else
            list.clear();
    }

    std::vector<std::string> entries;
    for (const std::filesystem::path& file : list.files())
        entries.push_back(file.filename().string());
    EXPECT_EQ(added, rules.added);
    EXPECT_EQ(entries, rules.entries);
    EXPECT_EQ(list.empty(), rules.entries.empty());
    // An empty list is one row with no entry.
    ASSERT_EQ(list.rowCount(), std::max<std::size_t>(rules.entries.size(), 1));
    for (std::size_t row = 0; row < list.rowCount(); ++row)
        EXPECT_EQ(list.entry(row).filename().string(), rules.entries.empty() ? "" : rules.entries[row]);
    EXPECT_EQ(current, rules.current);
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
};

INSTANTIATE_TEST_SUITE_P(FileList, FileListRules, testing::ValuesIn(ListCases), ByName());

} // namespace
} // namespace tarnivo::test
