// What only Windows can show: files held by other programs, the read-only attribute, file
// attributes and names that a replacement must keep, and the ways the system can fail to put new
// content in place.
#include "conversionrun.h"
#include "distinctfiles.h"
#include "fileerror.h"
#include "keptcopyindex.h"
#include "pathtext.h"
#include "platformfile.h"
#include "tables.h"
#include "testfiles.h"
#include "windowsfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <windows.h>

namespace tarnivo::test {
namespace {

namespace fs = std::filesystem;
using test::operator<<;

const std::vector<std::string> Rows{"1;    0;    0.0000;    AUDIO;    \"C:\\take 1.wav\""};

std::string errorOf(const fs::path& file)
{
    ScriptedQuestions questions;
    try {
        RunConversion({file}, questions);
    } catch (const FileError& error) {
        return error.what();
    }
    return "no error";
}

std::string outcomeOf(const fs::path& file)
{
    ScriptedQuestions questions;
    test::errorOf({file}, questions);
    return questions.outcomes.empty() ? "none" : questions.outcomes.back();
}

TEST(WindowsFiles, AFileHeldOpenForWritingIsInUseAndUntouched)
{
    TempFolder folder;
    const auto file = folder.file("held.txt", edl4(Rows));
    const HANDLE writer = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    const std::string error = errorOf(file);
    CloseHandle(writer);

    EXPECT_EQ(error, "File " + file.string() + " is in use by another program");
    EXPECT_EQ(readBytes(file), edl4(Rows));
}

TEST(WindowsFiles, AReadOnlyFileIsToldToBeSoAndIsUntouched)
{
    TempFolder folder;
    const auto file = folder.file("read-only.txt", edl4(Rows));
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    const std::string outcome = outcomeOf(file);
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);

    // Said in the user's words rather than as the system's "Access denied".
    EXPECT_EQ(outcome, "0 Cannot create file " + file.string() + ": The file is read-only");
    EXPECT_EQ(readBytes(file), edl4(Rows));
    EXPECT_EQ(folder.names(), std::vector<std::string>{"read-only.txt"});
}

TEST(WindowsFiles, AConvertedFileKeepsItsAttributes)
{
    TempFolder folder;
    const auto file = folder.file("hidden.txt", edl4(Rows));
    constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), kept | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(errorOf(file), "no error");

    EXPECT_EQ(readBytes(file), edl5(Rows));
    EXPECT_EQ(GetFileAttributesW(file.c_str()) & kept, kept);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"hidden.txt"});
}

// The file a link leads to is converted where it lies, and the link still leads to it.
TEST(WindowsFiles, ALinkedFileIsConvertedWhereItLies)
{
    TempFolder folder;
    const auto target = folder.file("target.txt", edl4(Rows));
    const auto link = folder.path() / "link.txt";
    createSymlink(target, link);
    EXPECT_EQ(errorOf(link), "no error");
    EXPECT_EQ(readBytes(target), edl5(Rows));
    std::ofstream(target, std::ios::binary | std::ios::app) << "more";
    EXPECT_EQ(readBytes(link), edl5(Rows) + "more");
    removeSymlink(link);
}

// Every name of a file leads to one identity, a link's as its target's, whatever folder it is in;
// other files have others.
TEST(WindowsFiles, NamesOfOneFileShareItsIdentity)
{
    TempFolder folder, other;
    const auto file = folder.file("edit.txt", "edit");
    const auto beside = folder.file("other.txt", "other");
    fs::create_hard_link(file, folder.path() / "second name.txt");
    fs::create_hard_link(file, other.path() / "third name.txt");
    createSymlink(file, folder.path() / "link.txt");
    const auto identity = identityOf(file);
    ASSERT_TRUE(identity);

    for (const fs::path& name : {folder.path() / "second name.txt", other.path() / "third name.txt",
                                 folder.path() / "link.txt", folder.path() / "." / "EDIT.TXT"})
        EXPECT_EQ(identityOf(name), identity) << name;
    EXPECT_NE(identityOf(beside), identity);
    EXPECT_NE(identityOf(other.path()), identity);
    EXPECT_FALSE(identityOf(folder.path() / "missing.txt"));
    removeSymlink(folder.path() / "link.txt");
}

// The identities of many names of one folder come from one listing of it, and are those that
// opening each name gives, down to the file index: a name elsewhere tells a file listed here.
TEST(WindowsFiles, IdentitiesFromAListingAreThoseOfOpeningEachName)
{
    TempFolder folder;
    const auto file = folder.file("edit.txt", "edit");
    folder.file("other.txt", "other");
    fs::create_hard_link(file, folder.path() / "second name.txt");
    fs::create_directory(folder.path() / "sub");
    createSymlink(file, folder.path() / "link.txt");
    std::vector<fs::path> names;
    for (const char* name : {"edit.txt", "other.txt", "second name.txt", "link.txt", "EDIT.TXT", "missing.txt", "sub"})
        names.push_back(folder.path() / name);

    const std::vector<std::optional<FileIdentity>> identities = identitiesOf(names);

    ASSERT_EQ(identities.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(identities[i], identityOf(names[i])) << names[i];
    ASSERT_TRUE(identities[0]);
    for (std::size_t i : {2, 3, 4})
        EXPECT_EQ(identities[i], identities[0]) << names[i];
    EXPECT_NE(identities[1], identities[0]);
    EXPECT_FALSE(identities[5]);
    removeSymlink(folder.path() / "link.txt");
}

TEST(WindowsFiles, AFileWithTwoNamesStaysOneFile)
{
    TempFolder folder;
    KeptCopiesHome kept;
    const auto file = folder.file("edit.txt", edl4(Rows));
    const auto otherName = folder.path() / "edit-too.txt";
    std::filesystem::create_hard_link(file, otherName);
    EXPECT_EQ(errorOf(file), "no error");
    EXPECT_EQ(readBytes(file), edl5(Rows));
    EXPECT_EQ(readBytes(otherName), edl5(Rows));
    EXPECT_TRUE(kept.copies().empty());
}

// A copy kept for edit.txt, whose rewrite did not finish, and the file a later run meets: one with
// edit.txt's volume and file index is edit.txt itself only where it lies at edit.txt's path.
// Elsewhere it may be edit.txt reached by another name, or a file made after edit.txt was removed
// that took its index (FAT numbers files by their place in the folder, Wine by inode numbers).
struct MetLater {
    const char* name;
    const char* met;
    bool removed;      // edit.txt is removed before `met` is made, and `met` takes its index
    bool firstRelease; // the copy is named as release 1.0.0.0 named copies, without a path
    const char* told;
};

class KeptCopyMetLater : public testing::TestWithParam<MetLater> {};

TEST_P(KeptCopyMetLater, IsTheFilesOnlyWhereItsPathTells)
{
    const MetLater& later = GetParam();
    TempFolder folder;
    KeptCopiesHome kept;
    const auto edit = folder.file("edit.txt", edl4(Rows));
    std::string identity = InputFile(edit).lastingIdentity();
    if (later.firstRelease)
        identity.erase(identity.find("-p"));
    fs::create_directories(kept.folder());
    const fs::path copy = kept.folder() / pathFromText(keptCopyName(edit, identity, 0, 1));
    writeBytes(copy, edl4(Rows));
    const auto index = identityOf(edit);
    const fs::path met = folder.path() / later.met;
    if (later.removed) {
        fs::remove(edit);
        writeBytes(met, edl4(Rows));
        if (identityOf(met) != index)
            GTEST_SKIP() << "no new file here takes a removed one's index";
    } else if (met != edit) {
        fs::create_hard_link(edit, met);
    }

    ScriptedQuestions questions;
    const std::string error = test::errorOf({met}, questions);
    EXPECT_EQ(error, "An earlier rewrite of file " + met.string() + " " + later.told);
    EXPECT_EQ(questions.lastOutcome(), "0 " + error + ": Its original content " +
                                           (later.told == std::string("did not finish") ? "is" : "may be") +
                                           " kept in " + copy.string());
    EXPECT_EQ(readBytes(met), edl4(Rows));
}

INSTANTIATE_TEST_SUITE_P(
    Files, KeptCopyMetLater,
    testing::Values(MetLater{"ItselfAtItsPath", "edit.txt", false, false, "did not finish"},
                    MetLater{"ItselfByAnotherName", "edit-too.txt", false, false, "may not have finished"},
                    MetLater{"AFileThatTookItsIndex", "notes.txt", true, false, "may not have finished"},
                    MetLater{"AFileThatTookItsIndexAndPath", "edit.txt", true, false, "did not finish"},
                    MetLater{"AFileThatTookItsIndexWhenTheFirstReleaseKeptTheCopy", "notes.txt", true, true,
                             "did not finish"}),
    ByName());

// A file in the kept copies' folder as a run meets it: what a run that ended without tidying up
// after itself left there under a temporary name (a power cut: see power-cut.sh) is removed, or
// told of when it cannot be; anything else is left alone.
struct KeptFolderFile {
    const char* name;
    const char* file;
    bool readOnly;
    bool removed;
};

class KeptCopiesFolderFile : public testing::TestWithParam<KeptFolderFile> {};

TEST_P(KeptCopiesFolderFile, IsRemovedOnlyWhenARunLeftIt)
{
    const KeptFolderFile& left = GetParam();
    TempFolder folder;
    KeptCopiesHome kept;
    const auto edit = folder.file("edit.txt", edl4(Rows));
    fs::create_directories(kept.folder());
    const fs::path file = kept.folder() / left.file;
    writeBytes(file, "part of a copy");
    if (left.readOnly) {
        ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    }

    const std::string outcome = outcomeOf(edit);
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);

    EXPECT_EQ(outcome, left.readOnly ? "0 Cannot remove file " + file.string() + ": " + reasonOf(ERROR_ACCESS_DENIED) +
                                           "; a run that did not finish left it there"
                                     : "0 Converted");
    EXPECT_EQ(kept.copies(), left.removed ? std::vector<std::string>{} : std::vector<std::string>{left.file});
}

INSTANTIATE_TEST_SUITE_P(
    Files, KeptCopiesFolderFile,
    testing::Values(KeptFolderFile{"ACopyNotYetWhole", "copy-0123456789abcdef.tmp", false, true},
                    KeptFolderFile{"NewContent", "new-0123456789abcdef.tmp", false, true},
                    KeptFolderFile{"OneThatCannotBeRemoved", "copy-0123456789abcdef.tmp", true, false},
                    KeptFolderFile{"AnotherProgramsFile", "new-notes.tmp", false, false}),
    ByName());

// A live run's files in the kept copies' folder, which it holds open and which are deleted with
// their handles, are no other run's to remove.
TEST(WindowsFiles, ALiveRunsFilesInTheKeptCopiesFolderAreLeftAlone)
{
    TempFolder folder;
    KeptCopiesHome kept;
    const auto edit = folder.file("edit.txt", edl4(Rows));
    fs::create_directories(kept.folder());
    fs::path copyName, contentName;
    const Handle copy = createTemporary(kept.folder(), L"copy-", copyName);
    const Handle content = createTemporary(kept.folder(), L"new-", contentName);
    ASSERT_TRUE(copy && content);

    EXPECT_EQ(outcomeOf(edit), "0 Converted");
    auto names = std::vector{copyName.filename().string(), contentName.filename().string()};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(kept.copies(), names);
}

// LOCALAPPDATA, or the kept copies' folder in it, as a file rewritten in place meets it, the current
// folder the test's home: the run stops there, saying why in plain words (~ for the home), and
// makes nothing.
struct AppDataPlace {
    const char* name;
    const char* value; // "" for none
    const char* fileThere;
    const char* problem;
};

class LocalAppData : public testing::TestWithParam<AppDataPlace> {};

TEST_P(LocalAppData, ThatGivesNoFolderIsSaidToPlainly)
{
    const AppDataPlace& place = GetParam();
    TempFolder folder, home;
    KeptCopiesHome kept;
    const auto edit = folder.file("edit.txt", edl4(Rows));
    fs::create_hard_link(edit, folder.path() / "edit-too.txt");
    const auto tilde = [&](std::string text) {
        for (std::size_t at; (at = text.find('~')) != std::string::npos;)
            text.replace(at, 1, home.path().string());
        return text;
    };
    if (*place.fileThere)
        writeBytes(home.path() / place.fileThere, "notes");
    const auto names = home.names();
    const fs::path current = fs::current_path();
    fs::current_path(home.path());
    _putenv_s("LOCALAPPDATA", tilde(place.value).c_str());

    const std::string outcome = outcomeOf(edit);
    fs::current_path(current);

    EXPECT_EQ(outcome, "0 Cannot create file " + edit.string() + ": Cannot keep a copy of the original" + tilde(place.problem));
    EXPECT_EQ(readBytes(edit), edl4(Rows));
    EXPECT_EQ(home.names(), names);
}

INSTANTIATE_TEST_SUITE_P(
    Places, LocalAppData,
    testing::Values(AppDataPlace{"Unset", "", "", ": LOCALAPPDATA names no folder"},
                    AppDataPlace{"Relative", "AppData", "", ": LOCALAPPDATA is not a full path"},
                    AppDataPlace{"WithAFileForTheKeptCopiesFolder", "~", "Tarnivo", " in ~\\Tarnivo: ~\\Tarnivo is not a folder"},
                    AppDataPlace{"AFile", "~\\notes", "notes", " in ~\\notes\\Tarnivo: ~\\notes is not a folder"}),
    ByName());

// The name converted must lead to the new content, whatever another name that differs from it only
// in letter case answers.
TEST(WindowsFiles, AFileBesideANameDifferingOnlyInCaseIsReplacedUnderItsOwnName)
{
    TempFolder folder;
    const auto file = folder.file("one.txt", edl4(Rows));
    const auto twin = folder.path() / "ONE.TXT";
    if (!makeCaseTwin(twin, "another file\r\n"))
        GTEST_SKIP() << "no two names here differ only in letter case";

    EXPECT_EQ(errorOf(file), "no error");

    EXPECT_EQ(folder.names(), (std::vector<std::string>{"ONE.TXT", "one.txt"}));
    EXPECT_EQ(readBytes(file), edl5(Rows));
    EXPECT_EQ(readBytes(twin), "another file\r\n");
}

// Gives a file a last write time, in the system's ticks of 100 ns.
void setWriteTime(const fs::path& file, std::uint64_t ticks)
{
    const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    const HANDLE handle = CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool set = handle != INVALID_HANDLE_VALUE && SetFileTime(handle, nullptr, nullptr, &time);
    CloseHandle(handle);
    if (!set)
        throw std::runtime_error("cannot set the write time of " + file.string());
}

std::uint64_t ticksNow()
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

constexpr std::uint64_t TicksPerSecond = 10'000'000;

// A last write time that cannot tell a later change from none, which another program's edit then
// leaves as it was: in whole seconds, as FAT and exFAT keep it, the edit made within the same
// second; or not yet past on the clock, as a change a tick of the clock before the read is stamped.
struct Stamp {
    const char* name;
    std::uint64_t (*ticks)();
};

const Stamp Stamps[] = {
    {"WholeSeconds", [] { return (ticksNow() / TicksPerSecond - 10) * TicksPerSecond; }},
    {"AheadOfTheClock", [] { return ticksNow() + 3600 * TicksPerSecond + TicksPerSecond / 2; }},
};

// Where the size and last write time cannot tell, the content does: another program's same-size
// edit after the file was read is kept, and the run ends at that file, whether it is replaced
// through its folder or rewritten in place (it has a second name); unedited, the file is converted.
class TimesThatCannotTell : public testing::TestWithParam<std::tuple<Stamp, bool, bool>> {};

TEST_P(TimesThatCannotTell, LeaveItToTheContent)
{
    const auto& [stamp, inPlace, edited] = GetParam();
    TempFolder folder;
    KeptCopiesHome kept;
    const auto file = folder.file("edit.txt", edl4(Rows));
    if (inPlace)
        fs::create_hard_link(file, folder.path() / "edit-too.txt");
    const std::uint64_t time = stamp.ticks();
    setWriteTime(file, time);
    std::string edit = edl4(Rows);
    edit[edit.size() - 3] = 'X';
    std::string outcome;
    {
        AtPlacement anotherProgram(PlacementStep::BeforeCheck, file, [&] {
            if (!edited)
                return;
            writeBytes(file, edit);
            setWriteTime(file, time);
        });
        outcome = outcomeOf(file);
    }

    if (edited) {
        EXPECT_EQ(outcome, "0 File " + file.string() + " was changed by another program: It was left as the other program made it");
        EXPECT_EQ(readBytes(file), edit);
    } else {
        EXPECT_EQ(outcome, "0 Converted");
        EXPECT_EQ(readBytes(file), edl5(Rows));
    }
    EXPECT_EQ(folder.names().size(), inPlace ? 2u : 1u);
    EXPECT_TRUE(kept.copies().empty());
}

INSTANTIATE_TEST_SUITE_P(Stamps, TimesThatCannotTell,
                         testing::Combine(testing::ValuesIn(Stamps), testing::Bool(), testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_InPlace" : "_ThroughTheFolder") +
                                    (std::get<2>(info.param) ? "_Edited" : "_Unedited");
                         });

// Longer than Windows once allowed a whole path to be.
TEST(WindowsFiles, AFileWithALongPathIsConverted)
{
    TempFolder folder;
    const auto deep = folder.path() / std::wstring(120, L'd') / std::wstring(120, L'e');
    std::filesystem::create_directories(deep);
    const auto file = deep / "edit.txt";
    writeBytes(file, edl4(Rows));
    ASSERT_GT(file.native().size(), 260u);
    EXPECT_EQ(errorOf(file), "no error");
    EXPECT_EQ(readBytes(file), edl5(Rows));
}

// A file in a folder whose path has `length` characters: folders of 48 characters, as deep
// projects have them, then one shorter.
fs::path deepFolder(const fs::path& top, std::size_t length)
{
    std::wstring folder = top.native();
    while (folder.size() + 49 + 2 <= length)
        folder += L'\\' + std::wstring(48, L'f');
    folder += L'\\' + std::wstring(length - folder.size() - 1, L's');
    fs::create_directories(L"\\\\?\\" + folder);
    return folder;
}

// A name longer than any the system can take is said to be too long, whole; nothing is touched.
TEST(WindowsFiles, APathTooLongForTheSystemIsSaidToBe)
{
    TempFolder folder;
    const auto longName = folder.path() / (std::wstring(300, L'n') + L".txt");
    const auto longPath = folder.path() / std::wstring(33000, L'p') / L"edit.txt";
    for (const fs::path& file : {longName, longPath})
        EXPECT_EQ(outcomeOf(file), "0 Cannot open file " + file.string() + ": The path is too long for Windows");
    EXPECT_TRUE(folder.names().empty());
}

// The names in a folder, sorted, read as the system lists them: the standard library's listing
// takes no extended-length path.
std::vector<std::wstring> namesIn(const fs::path& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((L"\\\\?\\" + folder.native() + L"\\*").c_str(), &found);
    for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileW(search, &found)) {
        if (std::wstring_view(found.cFileName) != L"." && std::wstring_view(found.cFileName) != L"..")
            names.push_back(found.cFileName);
    }
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

// Lengths on each side of the 260 characters that once bounded a whole path, for the folder
// itself and with a name in it (250 and the 9 characters of edit.txt after a backslash make 259),
// and well past them, where the system's own name handling has given way: plain and rewritten in
// place.
class DeepFolder : public testing::TestWithParam<std::size_t> {};

TEST_P(DeepFolder, HoldsAFileThatIsConverted)
{
    TempFolder folder;
    KeptCopiesHome kept;
    const fs::path deep = deepFolder(folder.path(), GetParam());
    ASSERT_EQ(deep.native().size(), GetParam());
    for (const bool inPlace : {false, true}) {
        const auto file = deep / (inPlace ? L"linked.txt" : L"edit.txt");
        writeBytes(L"\\\\?\\" + file.native(), edl4(Rows));
        if (inPlace)
            fs::create_hard_link(L"\\\\?\\" + file.native(), L"\\\\?\\" + deep.native() + L"\\other name.txt");
        EXPECT_EQ(outcomeOf(file), "0 Converted") << (inPlace ? "in place" : "replaced");
        EXPECT_EQ(readBytes(L"\\\\?\\" + file.native()), edl5(Rows));
    }
    EXPECT_TRUE(kept.copies().empty());
    EXPECT_EQ(namesIn(deep), (std::vector<std::wstring>{L"edit.txt", L"linked.txt", L"other name.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Lengths, DeepFolder,
                         testing::Values<std::size_t>(250, 251, 252, 257, 258, 259, 260, 261, 262, 280, 300, 320));

// A link in a deep folder, at lengths on both sides of those at which the system no longer tells
// where a link leads (Wine, past 260 characters): the file it leads to is converted where it lies,
// and the link stays a link.
TEST(WindowsFiles, ALinkInADeepFolderStaysALink)
{
    for (const std::size_t length : {200u, 258u, 300u}) {
        TempFolder folder;
        KeptCopiesHome kept;
        const std::wstring deep = L"\\\\?\\" + deepFolder(folder.path(), length).native();
        const fs::path target = deep + L"\\target.txt", link = deep + L"\\link.txt";
        writeBytes(target, edl4(Rows));
        createSymlink(target, link);

        EXPECT_EQ(outcomeOf(link.native().substr(4)), "0 Converted") << length;
        EXPECT_EQ(readBytes(target), edl5(Rows)) << length;
        std::ofstream(target, std::ios::binary | std::ios::app) << "more";
        EXPECT_EQ(readBytes(link), edl5(Rows) + "more") << length;
        EXPECT_TRUE(kept.copies().empty()) << length;
        removeSymlink(link);
    }
}

// A name that ends with a dot or a space, in the file's path, given as an extended-length path:
// the only way to it. Anything else would take it for the name trimmed, which here leads to
// another file. Both stay as they were, and the run says why.
struct TrimmedName {
    const char* name;
    const wchar_t* file;
    const wchar_t* trimmed;
};

class NameEndingInADotOrASpace : public testing::TestWithParam<TrimmedName> {};

TEST_P(NameEndingInADotOrASpace, IsRefusedPlainly)
{
    const TrimmedName& name = GetParam();
    TempFolder folder;
    KeptCopiesHome kept;
    const std::wstring top = L"\\\\?\\" + folder.path().native() + L"\\";
    const fs::path file = top + name.file, trimmed = top + name.trimmed;
    // The standard library's folders take no extended-length path.
    CreateDirectoryW(file.parent_path().c_str(), nullptr);
    CreateDirectoryW(trimmed.parent_path().c_str(), nullptr);
    writeBytes(file, edl4(Rows));
    writeBytes(trimmed, "another file\r\n");
    ASSERT_EQ(readBytes(file), edl4(Rows)) << "no such name here";

    EXPECT_EQ(outcomeOf(file), "0 Cannot open file " + pathText(file) + ": " + TrimmedNameReason);
    EXPECT_EQ(readBytes(file), edl4(Rows));
    EXPECT_EQ(readBytes(trimmed), "another file\r\n");
    EXPECT_EQ(namesIn(file.parent_path().native().substr(4)).size(), file.parent_path() == trimmed.parent_path() ? 2u : 1u);
    EXPECT_TRUE(kept.copies().empty());
    // The standard library cannot remove what it cannot name.
    DeleteFileW(file.c_str());
    RemoveDirectoryW(file.parent_path().c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameEndingInADotOrASpace,
    testing::Values(TrimmedName{"ADot", L"edit.txt.", L"edit.txt"}, TrimmedName{"ASpace", L"edit.txt ", L"edit.txt"},
                    TrimmedName{"ADotInItsFolder", L"takes.\\edit.txt", L"takes\\edit.txt"},
                    TrimmedName{"ASpaceInItsFolder", L"takes \\edit.txt", L"takes\\edit.txt"}),
    ByName());

// Names outside the system's code page reach the file through the wide-character interface.
TEST(WindowsFiles, ANameOutsideTheCodePageIsConverted)
{
    TempFolder folder;
    const auto file = folder.path() / std::filesystem::path(u8"\u7de8\u96c6 \u2702 \u0160ablona.txt");
    writeBytes(file, edl4(Rows));
    EXPECT_EQ(errorOf(file), "no error");
    EXPECT_EQ(readBytes(file), edl5(Rows));
}

// NTFS takes names that hold half of a surrogate pair alone. Such a name comes back from its text
// as it was, wherever the halves lie, and names that differ there stay two files: each is
// converted under its own name where the file system keeps it (Wine does not, and the run tells of
// each by its own name, escaped).
TEST(WindowsFiles, NamesWithAHalfSurrogateKeepTheirOwnNames)
{
    const std::vector<std::wstring> names{L"edit \xD800.txt", L"edit \xD801.txt", L"edit \xDC00.txt",
                                          L"\xDBFF\xDFFF \xDC00\xD800.txt", L"\xD83D\xDE00 \xD83D.txt"};
    TempFolder folder;
    KeptCopiesHome kept;
    DistinctFiles distinct;
    std::vector<std::string> texts;
    for (const std::wstring& name : names) {
        const fs::path file = folder.path() / name;
        texts.push_back(pathText(file));
        EXPECT_TRUE(pathFromText(texts.back()) == file) << texts.back();
        EXPECT_TRUE(distinct.add(file)) << texts.back();
    }
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(std::unique(texts.begin(), texts.end()), texts.end());
    EXPECT_EQ(shownName(names[0]), "'edit '$'\\355\\240\\200''.txt'");

    for (const std::wstring& name : names) {
        const fs::path file = folder.path() / name;
        writeBytes(file, edl4(Rows));
        const bool onDisk = namesIn(folder.path()) == std::vector{name};
        const std::string outcome = outcomeOf(file);
        if (onDisk) {
            EXPECT_EQ(outcome, "0 Converted");
            EXPECT_EQ(readBytes(file), edl5(Rows));
            EXPECT_EQ(namesIn(folder.path()), std::vector{name});
            fs::remove(file);
        } else {
            EXPECT_TRUE(outcome.starts_with("0 Cannot open file " + shownName(file) + ": ")) << outcome;
        }
    }
    EXPECT_TRUE(kept.copies().empty());
}

// Another program, run as a process of its own, that holds a file open for reading.
class Holder {
public:
    // Holds `file`, letting others do what `share` says (as fileholder.cpp reads it), for
    // `milliseconds`, or until released when 0; returns once the file is held.
    Holder(const fs::path& file, const std::wstring& share, DWORD milliseconds)
    {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        HANDLE output = nullptr, ourOutput = nullptr, input = nullptr;
        if (!CreatePipe(&ourOutput, &output, &inherited, 0) || !CreatePipe(&input, &input_, &inherited, 0))
            throw std::runtime_error("cannot make pipes");
        SetHandleInformation(ourOutput, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        const fs::path program = fs::path(self).parent_path() / "tarnivo-file-holder.exe";
        std::wstring command = L"\"" + program.wstring() + L"\" \"" + file.wstring() + L"\" " + share + L" " +
                               std::to_wstring(milliseconds);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input;
        startup.hStdOutput = output;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION process{};
        const bool started = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                            nullptr, &startup, &process);
        CloseHandle(output);
        CloseHandle(input);
        if (!started)
            throw std::runtime_error("cannot start " + program.string());
        CloseHandle(process.hThread);
        process_ = process.hProcess;
        char said[8] = {};
        DWORD done = 0;
        ReadFile(ourOutput, said, sizeof said, &done, nullptr);
        CloseHandle(ourOutput);
        if (std::string(said, done) != "holding\n")
            throw std::runtime_error("the holder could not open " + file.string());
    }

    ~Holder()
    {
        CloseHandle(input_);
        WaitForSingleObject(process_, INFINITE);
        CloseHandle(process_);
    }

    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

private:
    HANDLE input_ = nullptr;
    HANDLE process_ = nullptr;
};

// Another program holds the file open, in a way that keeps a replacement out, when the run opens
// it or puts its new content in place. A moment's hold is waited out; one that lasts is reported
// as such, the file as it was, nothing left behind.
struct Hold {
    const char* name;
    bool whenPlaced; // else from before the run opens it
    const wchar_t* share;
    DWORD milliseconds; // 0: until the run has ended
    bool inPlace;       // the file has a second name, so it is rewritten in place
    bool converted;
};

class AnotherProgramHolding : public testing::TestWithParam<Hold> {};

TEST_P(AnotherProgramHolding, IsWaitedOutForAMomentOnly)
{
    const Hold& hold = GetParam();
    TempFolder folder;
    KeptCopiesHome kept;
    const auto file = folder.file("held.txt", edl4(Rows));
    if (hold.inPlace)
        fs::create_hard_link(file, folder.path() / "held-too.txt");
    const auto names = folder.names();
    std::unique_ptr<Holder> holder;
    if (!hold.whenPlaced)
        holder = std::make_unique<Holder>(file, hold.share, hold.milliseconds);
    std::string outcome;
    {
        AtPlacement anotherProgram(PlacementStep::BeforeCheck, file, [&] {
            if (hold.whenPlaced)
                holder = std::make_unique<Holder>(file, hold.share, hold.milliseconds);
        });
        outcome = outcomeOf(file);
    }
    holder.reset();

    if (hold.converted) {
        EXPECT_EQ(outcome, "0 Converted");
        EXPECT_EQ(readBytes(file), edl5(Rows));
    } else {
        const std::string inUse = "0 File " + file.string() + " is in use by another program: It was left as it was";
        EXPECT_TRUE(outcome.starts_with(inUse)) << outcome;
        EXPECT_EQ(readBytes(file), edl4(Rows));
    }
    EXPECT_EQ(folder.names(), names);
    EXPECT_TRUE(kept.copies().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Holds, AnotherProgramHolding,
    testing::Values(Hold{"BrieflyWhenTheRunOpensIt", false, L"-", 300, false, true},
                    Hold{"BrieflyWhenItIsPutInPlace", true, L"-", 300, false, true},
                    Hold{"BrieflyWhenItIsRewrittenInPlace", true, L"-", 300, true, true},
                    Hold{"ByAReaderThatLetsOthersWriteAndDelete", true, L"rwd", 0, false, true},
                    Hold{"LongerWhenTheRunOpensIt", false, L"-", 0, false, false},
                    Hold{"LongerWhenItIsPutInPlace", true, L"r", 0, false, false},
                    Hold{"LongerWhenItIsRewrittenInPlace", true, L"r", 0, true, false}),
    ByName());

// The system's rename that puts new content in place over the file fails in each way it can.
// However it fails, the file ends converted, or as it was with the system's reason, never without
// its content, and nothing is left behind.
struct RenameFault {
    const char* name;
    RenameFailure failure;
    int times; // how many renames fail so; -1 for every one
    bool converted;
};

class FailingRename : public testing::TestWithParam<RenameFault> {};

TEST_P(FailingRename, NeverCostsTheFileItsContent)
{
    const RenameFault& fault = GetParam();
    TempFolder folder;
    KeptCopiesHome kept;
    const auto file = folder.file("edit.txt", edl4(Rows));
    int failed = 0;
    setRenameFailures([&]() -> std::optional<RenameFailure> {
        if (fault.times >= 0 && failed == fault.times)
            return std::nullopt;
        ++failed;
        return fault.failure;
    });
    const std::string outcome = outcomeOf(file);
    setRenameFailures({});

    if (fault.converted) {
        EXPECT_EQ(outcome, "0 Converted");
        EXPECT_EQ(readBytes(file), edl5(Rows));
    } else {
        EXPECT_EQ(outcome, "0 Cannot write file " + file.string() + ": " + reasonOf(fault.failure.error));
        EXPECT_EQ(readBytes(file), edl4(Rows));
    }
    EXPECT_EQ(folder.names(), std::vector<std::string>{"edit.txt"});
    EXPECT_TRUE(kept.copies().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailingRename,
    testing::Values(RenameFault{"HeldForAMoment", {ERROR_SHARING_VIOLATION, false}, 3, true},
                    RenameFault{"RefusedWhileAnotherProgramHasItOpen", {ERROR_ACCESS_DENIED, false}, -1, true},
                    RenameFault{"FailsForAnotherReason", {ERROR_NOT_SAME_DEVICE, false}, -1, false},
                    RenameFault{"RenamedButTheAnswerWasLost", {ERROR_UNEXP_NET_ERR, true}, 1, true}),
    ByName());

} // namespace
} // namespace tarnivo::test
