// Which names are one file, as the window's list and the console tool take files in: a table of
// steps and what each answered.
#include "distinctfiles.h"
#include "tables.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tarnivo::test {
namespace {

namespace fs = std::filesystem;
using test::operator<<;

#ifdef _WIN32
constexpr bool NamesIgnoreCase = true;
#else
constexpr bool NamesIgnoreCase = false;
#endif

struct DistinctCase {
    const char* name;
    // "add NAME" answers + when it took the file in and - when not; "taken NAME" answers the name
    // under which that file was taken in, or "none"; "remove NAME"; "create NAME", "delete NAME",
    // "replace NAME" (by a new file) and "twin NAME" (a new file whose name differs from another's
    // only in letter case, in a folder that heeds it) act on the test's folder, which holds a.txt,
    // b.txt and "link to a.txt", a second name of a.txt.
    std::vector<std::string> steps;
    std::vector<std::string> answers;
};

class NamesOfFiles : public testing::TestWithParam<DistinctCase> {};

TEST_P(NamesOfFiles, AreOneFileWhenTheSystemSaysSo)
{
    const DistinctCase& distinct = GetParam();
    TempFolder folder;
    for (const char* name : {"a.txt", "b.txt"})
        folder.file(name, name);
    fs::create_hard_link(folder.path() / "a.txt", folder.path() / "link to a.txt");

    DistinctFiles files;
    std::vector<std::string> answers;
    for (const std::string& step : distinct.steps) {
        std::istringstream words(step);
        std::string action, name;
        words >> action;
        std::getline(words >> std::ws, name);
        const fs::path file = folder.path() / name;
        if (action == "add") {
            answers.push_back(files.add(file) ? "+" : "-");
        } else if (action == "taken") {
            const auto taken = files.takenAs(file);
            answers.push_back(taken ? taken->filename().string() : "none");
        } else if (action == "remove") {
            files.remove(file);
        } else if (action == "delete") {
            fs::remove(file);
        } else if (action == "create" || action == "replace") {
            fs::remove(file);
            writeBytes(file, "new");
        } else {
#ifdef _WIN32
            if (!makeCaseTwin(file, "twin"))
                GTEST_SKIP() << "no two names here differ only in letter case";
#else
            writeBytes(file, "twin");
#endif
        }
    }
    EXPECT_EQ(answers, distinct.answers);
}

const DistinctCase DistinctCases[] = {
    {"ANameGivenTwice", {"add a.txt", "add a.txt", "taken a.txt"}, {"+", "-", "a.txt"}},
    {"TwoNamesOfOneFile", {"add a.txt", "add link to a.txt", "taken link to a.txt"}, {"+", "-", "a.txt"}},
    {"TwoFilesWhoseNamesDifferOnlyInLetterCase",
     {"twin A.TXT", "add a.txt", "add A.TXT", "taken A.TXT", "taken a.txt"},
     {"+", "+", "A.TXT", "a.txt"}},
    {"OneFileInOtherLetterCase", {"add b.txt", "add B.TXT"}, {"+", NamesIgnoreCase ? "-" : "+"}},
    {"MissingFilesByTheirNames",
     {"add gone.txt", "add gone.txt", "add GONE.TXT", "taken gone.txt"},
     {"+", "-", NamesIgnoreCase ? "-" : "+", "gone.txt"}},
    {"AMissingFileThatAppears", {"add new.txt", "create new.txt", "add new.txt", "taken new.txt"}, {"+", "-", "new.txt"}},
    {"AFileThatGoesMissing", {"add b.txt", "delete b.txt", "add b.txt", "taken b.txt"}, {"+", "-", "b.txt"}},
    {"AFileReplacedUnderItsName", {"add b.txt", "replace b.txt", "add b.txt"}, {"+", "-"}},
    {"AFileThatMayHaveTheNumberOfOneGone", {"add b.txt", "delete b.txt", "create c.txt", "add c.txt"}, {"+", "+"}},
    {"AFileNeverTakenIn", {"add a.txt", "taken b.txt", "taken gone.txt"}, {"+", "none", "none"}},
    {"ARemovedFileTakenInAgain",
     {"add a.txt", "remove a.txt", "taken a.txt", "add link to a.txt", "taken a.txt"},
     {"+", "none", "+", "link to a.txt"}},
    {"RemovingOneOfTwoNamesAlikeKeepsTheOther",
     {"twin A.TXT", "add a.txt", "add A.TXT", "remove A.TXT", "add a.txt", "add A.TXT"},
     {"+", "+", "-", "+"}},
};

INSTANTIATE_TEST_SUITE_P(DistinctFiles, NamesOfFiles, testing::ValuesIn(DistinctCases), ByName());

} // namespace
} // namespace tarnivo::test
