// Other programs that write a file while it is converted, in the paths where the file's size and
// times alone cannot tell: a rewrite in place, file systems whose times are coarse, and the
// overlay file systems of containers.
#include "childprocess.h"
#include "conversionrun.h"
#include "platformfile.h"
#include "samplerows.h"
#include "tables.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <csignal>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tarnivo::test {
namespace {

namespace fs = std::filesystem;
using test::operator<<;


const std::string Save = "the editor's own save\r\n";

// Saves over a file as an editor does for a file with several names: truncates it and writes.
void saveOver(const fs::path& file)
{
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_TRUNC);
    if (descriptor >= 0 && ::write(descriptor, Save.data(), Save.size()) == static_cast<ssize_t>(Save.size()))
        ::close(descriptor);
}

// That the run said the file may hold a mix of both programs' writes, naming the one copy kept,
// which holds the original.
void expectMixedWithCopyKept(const std::string& report, const fs::path& file, const KeptCopiesHome& kept,
                             const std::string& original)
{
    const auto copies = kept.copies();
    ASSERT_EQ(copies.size(), 1u) << report;
    EXPECT_EQ(report, "0 File " + file.string() + " was changed by another program: Both programs wrote to it at "
                      "once, so it may hold a mix of the two; its original content is kept in " +
                      (kept.folder() / copies[0]).string());
    EXPECT_TRUE(readBytes(kept.folder() / copies[0]) == original);
}

// Whether the system is holding another program's open of a file until a lease holder lets go.
bool aLeaseIsBreaking()
{
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        if (line.find("LEASE") != std::string::npos && line.find("BREAKING") != std::string::npos)
            return true;
    }
    return false;
}

// The editor opens the file once the first part of the new content is over the original; the
// system holds its open until the original is back, so that its save is whole.
TEST(OtherWriters, AnEditorsSaveDuringARewriteInPlaceIsKeptWhole)
{
    TempFolder folder;
    KeptCopiesHome kept;
    const auto file = linkedFile(folder.path(), "big.txt", largeEdl4());
    pid_t editor = -1;
    std::string error;
    {
        const AtPlacement saving(PlacementStep::InPlacePartWritten, file, [&] {
            // Another program, which holds none of this one's files.
            const char* const arguments[] = {"sh", "-c", "printf %s \"$0\" > \"$1\"", Save.c_str(), file.c_str(), nullptr};
            ASSERT_EQ(::posix_spawn(&editor, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(arguments), environ), 0);
            for (int tries = 0; tries < 500 && !aLeaseIsBreaking(); ++tries)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        ScriptedQuestions questions;
        error = errorOf({file}, questions);
    }
    ASSERT_GT(editor, 0);
    ::waitpid(editor, nullptr, 0);

    EXPECT_EQ(error, "File " + file.string() + " was changed by another program");
    EXPECT_EQ(readBytes(file), Save);
    EXPECT_TRUE(kept.copies().empty());
}

// A program that holds the file open (a viewer, a player) keeps the system from granting the lease
// that would hold back other programs' writes: the rewrite waits a moment for it to close the file,
// and when it does not, leaves the file as it was, keeping no copy.
class HeldOpen : public testing::TestWithParam<bool> {};

TEST_P(HeldOpen, TheFileIsRewrittenOnlyOnceClosed)
{
    const bool closedMeanwhile = GetParam();
    TempFolder folder;
    KeptCopiesHome kept;
    const auto file = linkedFile(folder.path(), "edit.txt", Version4);
    std::optional<OtherProgram> viewer;
    viewer.emplace("exec 3<\"$1\"; echo in; exec sleep 60", std::vector<std::string>{file});
    viewer->waitForLine();
    ScriptedQuestions questions;
    {
        const AtPlacement closing(PlacementStep::HeldOpen, file, [&] {
            if (closedMeanwhile)
                viewer.reset();
        });
        errorOf({file}, questions);
    }
    if (closedMeanwhile) {
        EXPECT_EQ(questions.lastOutcome(), "0 Converted");
        EXPECT_EQ(readBytes(file), Version5);
    } else {
        EXPECT_EQ(questions.lastOutcome(), "0 File " + file.string() +
                                               " is in use by another program: It was left as it was; it is open in sleep");
        EXPECT_EQ(readBytes(file), Version4);
    }
    EXPECT_TRUE(kept.copies().empty());
}

INSTANTIATE_TEST_SUITE_P(Viewer, HeldOpen, testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "ClosesItWhileWaitedFor" : "KeepsItOpen");
});

// A program names itself as it likes (here with a line break and a terminal's escape): its name is
// quoted, so that it can neither pass for more of the message nor act on a terminal.
TEST(OtherWriters, TheNameOfAProgramHoldingTheFileIsQuoted)
{
    TempFolder folder;
    KeptCopiesHome kept;
    const auto file = linkedFile(folder.path(), "edit.txt", Version4);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t viewer = ::fork();
    if (viewer == 0) {
        const int held = ::open(file.c_str(), O_RDONLY);
        ::prctl(PR_SET_NAME, "ok\nDone\x1b[2J");
        if (held >= 0 && ::write(ready[1], "x", 1) == 1)
            ::pause();
        ::_exit(1);
    }
    ASSERT_GT(viewer, 0);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ScriptedQuestions questions;
    errorOf({file}, questions);
    ::kill(viewer, SIGKILL);
    ::waitpid(viewer, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);

    EXPECT_EQ(questions.lastOutcome(), "0 File " + file.string() +
                                           " is in use by another program: It was left as it was; it is open in "
                                           "'ok'$'\\n''Done'$'\\033''[2J'");
    EXPECT_EQ(readBytes(file), Version4);
}

// An editor that saves by writing a new file and renaming it over the name is not held back by a
// lease: the name then leads to its save, which is left as it is, and the file that was being
// rewritten, still reached by its other name, gets its original back. The save comes between two
// parts of the rewrite, or once the last is written.
class SaveByRename : public testing::TestWithParam<bool> {};

TEST_P(SaveByRename, IsLeftAndTheOriginalPutBack)
{
    TempFolder folder;
    KeptCopiesHome kept;
    const std::string original = GetParam() ? largeEdl4() : Version4;
    const auto file = linkedFile(folder.path(), "edit.txt", original);
    ScriptedQuestions questions;
    {
        const AtPlacement saving(PlacementStep::InPlacePartWritten, file, [&] {
            writeBytes(folder.path() / "edit.txt~", Save);
            fs::rename(folder.path() / "edit.txt~", file);
        });
        errorOf({file}, questions);
    }
    EXPECT_EQ(questions.lastOutcome(),
              "0 File " + file.string() + " was changed by another program: It was left as the other program made it");
    EXPECT_EQ(readBytes(file), Save);
    EXPECT_TRUE(readBytes(folder.path() / "other-name-of-edit.txt") == original);
    EXPECT_TRUE(kept.copies().empty());
}

INSTANTIATE_TEST_SUITE_P(Editor, SaveByRename, testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "BetweenParts" : "AfterTheLastPart");
});

// When the original cannot be put back after such a save (here the file size limit falls below
// what the rewrite wrote), the copy stays, and the run claims no more than that the file may hold a
// mix of the two.
TEST(OtherWriters, ASaveByRenameWhoseOriginalCannotBePutBackKeepsTheCopy)
{
    TempFolder folder;
    KeptCopiesHome kept;
    const std::string original = largeEdl4();
    const auto file = linkedFile(folder.path(), "edit.txt", original);
    const ChildResult result = inChild([&] {
        const AtPlacement saving(PlacementStep::InPlacePartWritten, file, [&] {
            writeBytes(folder.path() / "edit.txt~", Save);
            fs::rename(folder.path() / "edit.txt~", file);
            const rlimit limit{1000, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        ScriptedQuestions questions;
        errorOf({file}, questions);
        return questions.lastOutcome();
    });
    expectMixedWithCopyKept(result.report, file, kept, original);
    EXPECT_EQ(readBytes(file), Save);
}

// Without a lease (another user's file: only its owner may take one), the file is read back once
// rewritten; what another program wrote meanwhile ends the run, and the original's copy stays.
TEST(OtherWriters, WithoutALeaseAWriteDuringTheRewriteIsFoundAndTheCopyKept)
{
    TARNIVO_NEEDS_ROOT("to give files to other users and act as one");
    TempFolder folder;
    KeptCopiesHome kept;
    const std::string original = largeEdl4();
    const auto file = folder.file("shared.txt", original);
    ASSERT_NO_FATAL_FAILURE(shareWithTheEditor(folder, file, kept));

    const ChildResult result = inChild([&] {
        becomeUser(Editor, Editor);
        const AtPlacement saving(PlacementStep::InPlacePartWritten, file, [&] { saveOver(file); });
        ScriptedQuestions questions;
        errorOf({file}, questions);
        return questions.lastOutcome();
    });

    expectMixedWithCopyKept(result.report, file, kept, original);
}

// Without a lease, the original goes back only over this rewrite's own bytes: another program that
// writes to the file (through its other name) while a save by rename sends the original back into
// it keeps its write, and the run says the file may hold both.
TEST(OtherWriters, WithoutALeaseTheOriginalGoesBackOnlyOverTheRewritesOwnBytes)
{
    TARNIVO_NEEDS_ROOT("to give files to other users and act as one");
    constexpr std::size_t Part = 1 << 20;
    TempFolder folder;
    KeptCopiesHome kept;
    const std::string original = largeEdl4(), mark = "the other program's bytes";
    const auto file = linkedFile(folder.path(), "shared.txt", original);
    const fs::path otherName = folder.path() / "other-name-of-shared.txt";
    ASSERT_NO_FATAL_FAILURE(shareWithTheEditor(folder, file, kept));

    const ChildResult result = inChild([&] {
        becomeUser(Editor, Editor);
        int written = 0, checked = 0;
        setPlacementObserver([&](PlacementStep step, const fs::path& placed) {
            if (placed != file)
                return;
            if (step == PlacementStep::InPlacePartWritten && ++written == 2) {
                writeBytes(folder.path() / "shared.txt~", Save);
                fs::rename(folder.path() / "shared.txt~", file);
            }
            // The first part of the original is about to go back; the write lands in the second.
            if (step == PlacementStep::InPlacePartChecked && ++checked == 3) {
                const int descriptor = ::open(otherName.c_str(), O_WRONLY);
                if (descriptor >= 0 && ::pwrite(descriptor, mark.data(), mark.size(), Part + 100) > 0)
                    ::close(descriptor);
            }
        });
        ScriptedQuestions questions;
        errorOf({file}, questions);
        setPlacementObserver({});
        return questions.lastOutcome();
    });

    expectMixedWithCopyKept(result.report, file, kept, original);
    EXPECT_EQ(readBytes(otherName).substr(Part + 100, mark.size()), mark);
    EXPECT_EQ(readBytes(file), Save);
}

// Without a lease, a program that appends to the file while it is rewritten (`>>`, a log-like
// save) writes at its end: the rewrite must not cut that off or write over it and call the file
// converted.
TEST(OtherWriters, WithoutALeaseAnAppendDuringTheRewriteIsNotLost)
{
    TARNIVO_NEEDS_ROOT("to give files to other users and act as one");
    TempFolder folder;
    KeptCopiesHome kept;
    const std::string appended = "the other program's line\r\n";
    for (const std::string& original : {Version4, largeEdl4()}) {
        const auto file = folder.file("shared.txt", original);
        ASSERT_NO_FATAL_FAILURE(shareWithTheEditor(folder, file, kept));

        const ChildResult result = inChild([&] {
            becomeUser(Editor, Editor);
            const AtPlacement appending(PlacementStep::InPlacePartWritten, file, [&] {
                const int descriptor = ::open(file.c_str(), O_WRONLY | O_APPEND);
                if (descriptor >= 0 && ::write(descriptor, appended.data(), appended.size()) > 0)
                    ::close(descriptor);
            });
            ScriptedQuestions questions;
            errorOf({file}, questions);
            return questions.lastOutcome();
        });

        const std::string now = readBytes(file);
        const bool appendKept = now.size() >= appended.size() && now.ends_with(appended);
        EXPECT_TRUE(appendKept || result.report != "0 Converted")
            << original.size() << " bytes: " << result.report << ", the appended line is gone";
        fs::remove(file);
        for (const std::string& copy : kept.copies())
            fs::remove(kept.folder() / copy);
    }
}

// On a FUSE file system (sshfs, GNOME's SMB and SFTP mounts, here bindfs over a local folder) the
// system grants the lease, but it holds back only programs that write through this mount: a
// write that reaches the file behind it (another machine's save) is not held, and the file is not
// read back.
TEST(OtherWriters, OnAFuseFileSystemASaveBehindTheMountIsNotLost)
{
    TempFolder folder;
    KeptCopiesHome kept;
    const fs::path behind = folder.path() / "behind", mounted = folder.path() / "mounted";
    fs::create_directory(behind);
    fs::create_directory(mounted);
    linkedFile(behind, "edit.txt", Version4);
    const fs::path file = mounted / "edit.txt";
    const ChildResult result = inChild([&] {
        useOwnMounts();
        if (std::system(("bindfs '" + behind.string() + "' '" + mounted.string() + "'").c_str()) != 0)
            return std::string("cannot mount bindfs");
        std::string outcome;
        {
            const AtPlacement saving(PlacementStep::InPlacePartWritten, file, [&] { saveOver(behind / "edit.txt"); });
            ScriptedQuestions questions;
            errorOf({file}, questions);
            outcome = questions.lastOutcome();
        }
        std::system(("umount '" + mounted.string() + "'").c_str());
        return outcome;
    });
    if (result.report == "cannot mount bindfs")
        GTEST_SKIP() << "bindfs is not installed";
    const std::string now = readBytes(behind / "edit.txt");
    EXPECT_TRUE(now == Save || result.report != "0 Converted")
        << result.report << "; the file now holds " << now.size() << " bytes, NULs after the save: "
        << (now.starts_with(Save) && now.find_first_not_of('\0', Save.size()) == std::string::npos);
}

// What the run says it left must be what it left: when the other program's save lands after the
// first part, the later parts of the conversion still go over it.
TEST(OtherWriters, WithoutALeaseTheFileIsAsTheRunSaysItWasLeft)
{
    TARNIVO_NEEDS_ROOT("to give files to other users and act as one");
    TempFolder folder;
    KeptCopiesHome kept;
    const auto file = folder.file("shared.txt", largeEdl4());
    ASSERT_NO_FATAL_FAILURE(shareWithTheEditor(folder, file, kept));

    const ChildResult result = inChild([&] {
        becomeUser(Editor, Editor);
        const AtPlacement saving(PlacementStep::InPlacePartWritten, file, [&] { saveOver(file); });
        ScriptedQuestions questions;
        errorOf({file}, questions);
        return questions.lastOutcome();
    });
    const std::string now = readBytes(file);
    const bool saysLeftAsTheOtherMadeIt = result.report.find("It was left as the other program made it") != std::string::npos;
    EXPECT_TRUE(!saysLeftAsTheOtherMadeIt || now == Save)
        << "the run says the file is the other program's save; it holds " << now.size() << " bytes, the save's "
        << Save.size() << " among them";
}

// Runs `body` with a new ext2 file system of whole-second times (small inodes, as FAT and older
// ext file systems keep) mounted at `folder`.
std::string onCoarseTimes(const fs::path& folder, const std::function<std::string()>& body)
{
    return inChild([&] {
               useOwnMounts();
               const fs::path image = folder / "disk.img";
               const std::string make = "truncate -s 16M '" + image.string() + "' && mkfs.ext2 -q -I 128 '" +
                                        image.string() + "' 2>/dev/null && mkdir '" + (folder / "disk").string() +
                                        "' && mount -o loop '" + image.string() + "' '" + (folder / "disk").string() + "'";
               if (std::system(make.c_str()) != 0)
                   return std::string("cannot mount a file system of whole-second times");
               return body();
           })
        .report;
}

// Another program's edit that keeps the size, within the same second as the file's last change,
// leaves the size and times as they were: the content itself tells.
class CoarseTimes : public testing::TestWithParam<bool> {};

TEST_P(CoarseTimes, ASameSizeEditIsNotLost)
{
    TARNIVO_NEEDS_ROOT("to mount a disk");
    TempFolder folder;
    KeptCopiesHome kept;
    const bool inPlace = GetParam();
    std::string edited = Version4;
    edited[edited.size() - 3] = 'X';
    const std::string report = onCoarseTimes(folder.path(), [&] {
        const fs::path disk = folder.path() / "disk";
        // All of it within one second: the file written, read, and edited.
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        std::this_thread::sleep_for(std::chrono::seconds(1) - (now % std::chrono::seconds(1)));
        const fs::path file = inPlace ? linkedFile(disk, "edit.txt", Version4) : disk / "edit.txt";
        if (!inPlace)
            writeBytes(file, Version4);
        const AtPlacement editing(PlacementStep::BeforeCheck, file, [&] { writeBytes(file, edited); });
        ScriptedQuestions questions;
        const std::string error = errorOf({file}, questions);
        return error + " | " + (readBytes(file) == edited ? "edit kept" : "edit lost");
    });
    EXPECT_EQ(report, "File " + (folder.path() / "disk/edit.txt").string() + " was changed by another program | edit kept");
}

INSTANTIATE_TEST_SUITE_P(Replacing, CoarseTimes, testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "InPlace" : "ThroughTheFolder"); });

// In a container's overlay file system, writing to a file of the lower layer copies it up, under
// the name written to alone. A file with one name there is converted (it gets a new change time,
// and may get a new inode); one with several names is left alone, every name as it was and nothing
// copied up, since its other names would keep the old content.
struct LowerLayerFile {
    const char* name;
    bool secondName;
    bool anotherUsers; // the file is another user's, and is therefore rewritten in place
    const char* refusal; // why the file is not written; empty where it is converted
    const char* names;   // in the merged folder afterwards
};

class Overlay : public testing::TestWithParam<LowerLayerFile> {};

TEST_P(Overlay, ALowerLayersFileIsConvertedOnlyWhereAllItsNamesWouldBe)
{
    TARNIVO_NEEDS_ROOT("to mount an overlay and give files to other users");
    TempFolder folder;
    KeptCopiesHome kept;
    for (const char* part : {"lower", "upper", "work", "merged"})
        fs::create_directory(folder.path() / part);
    const fs::path lower = folder.path() / "lower", merged = folder.path() / "merged";
    writeBytes(lower / "edit.txt", Version4);
    if (GetParam().secondName)
        fs::create_hard_link(lower / "edit.txt", lower / "edit-too.txt");
    if (GetParam().anotherUsers) {
        ASSERT_EQ(::chown((lower / "edit.txt").c_str(), Colleague, Editor), 0);
        fs::permissions(lower / "edit.txt", fs::perms(0664));
        ASSERT_EQ(::chown(kept.home().c_str(), Editor, Editor), 0);
    }
    const fs::path file = merged / "edit.txt";
    const ChildResult result = inChild([&] {
        useOwnMounts();
        const std::string mount = "mount -t overlay overlay -o lowerdir=" + lower.string() + ",upperdir=" +
                                  (folder.path() / "upper").string() + ",workdir=" + (folder.path() / "work").string() +
                                  " " + merged.string();
        if (std::system(mount.c_str()) != 0)
            return std::string("cannot mount an overlay");
        if (GetParam().anotherUsers)
            becomeUser(Editor, Editor);
        ScriptedQuestions questions;
        errorOf({file}, questions);
        std::string report = questions.lastOutcome() + " |";
        for (const char* name : {"edit.txt", "edit-too.txt"}) {
            if (fs::exists(merged / name))
                report += std::string(" ") + name + (readBytes(merged / name) == Version5 ? " converted" : " unchanged");
        }
        return report;
    });
    const std::string refusal = GetParam().refusal;
    const std::string outcome = refusal.empty() ? "Converted" : "Cannot write file " + file.string() + ": " + refusal;
    EXPECT_EQ(result.report, "0 " + outcome + " | " + GetParam().names);
    EXPECT_EQ(fs::exists(folder.path() / "upper/edit.txt"), !GetParam().secondName) << "copied up";
}

INSTANTIATE_TEST_SUITE_P(
    LowerLayer, Overlay,
    testing::Values(LowerLayerFile{"OneName", false, false, "", "edit.txt converted"},
                    LowerLayerFile{"OneNameRewrittenInPlace", false, true, "", "edit.txt converted"},
                    LowerLayerFile{"TwoNames", true, false,
                                   "Its other names could keep the old content on this overlay file system",
                                   "edit.txt unchanged edit-too.txt unchanged"}),
    ByName());

} // namespace
} // namespace tarnivo::test
