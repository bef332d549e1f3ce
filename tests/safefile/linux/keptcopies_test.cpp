// The copies of originals that a rewrite in place keeps: where they go and who owns that place,
// that a copy that can be found is whole, and that a later run tells of one left behind.
#include "childprocess.h"
#include "conversionrun.h"
#include "platformfile.h"
#include "samplerows.h"
#include "tables.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnivo::test {
namespace {

namespace fs = std::filesystem;
using test::operator<<;


// A file with a second name, which is therefore rewritten in place.
fs::path linkedFile(const TempFolder& folder, const std::string& name, const std::string& content)
{
    const fs::path file = folder.file(name, content);
    fs::create_hard_link(file, folder.path() / ("other-name-of-" + name));
    return file;
}

TEST(KeptCopies, AnUnfinishedRewriteIsToldOfByTheNextRun)
{
    TempFolder folder;
    KeptCopiesHome kept;
    const std::string original = largeEdl4();
    const auto file = linkedFile(folder, "big.txt", original);
    const ChildResult killed = inChild([&] {
        AtPlacement kill(PlacementStep::InPlacePartWritten, file, [] { ::raise(SIGKILL); });
        ScriptedQuestions questions;
        return errorOf({file}, questions);
    });
    ASSERT_EQ(killed.signal(), SIGKILL);
    const auto copies = kept.copies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(copies[0].starts_with("big.txt."));
    const fs::path copy = kept.folder() / copies[0];
    EXPECT_TRUE(readBytes(copy) == original);

    // The next run reaches the file by its other name, and leaves it as it is.
    const std::string left = readBytes(file);
    const fs::path otherName = folder.path() / "other-name-of-big.txt";
    ScriptedQuestions next;
    const std::string error = "An earlier rewrite of file " + otherName.string() + " did not finish";
    EXPECT_EQ(errorOf({otherName}, next), error);
    EXPECT_EQ(next.lastOutcome(), "0 " + error + ": Its original content is kept in " + copy.string());
    EXPECT_TRUE(readBytes(file) == left);
    EXPECT_EQ(kept.copies(), copies);
}

// A disk that comes back as another device: a USB stick plugged in again, or a disk after a
// restart (here a loop device attached anew for the same image), or a FUSE file system mounted
// anew. Shell commands, with $WORK a folder of the test's and $AT where the disk is mounted.
struct Disk {
    const char* name;
    const char* make;
    const char* mount; // as a device not yet in use
    const char* takeAway;
    const char* cleanUp;
    const char* toldByOtherName; // how a run that reaches the file by its other name ends
};

// A loop device's image, attached anew for each mount while the devices before stay attached.
#define LOOP_DISK(makeFileSystem)                                                                             \
    "truncate -s 16M \"$WORK/disk.img\" && " makeFileSystem " \"$WORK/disk.img\"",                            \
        "mount \"$(losetup -f --show \"$WORK/disk.img\")\" \"$AT\"", "umount \"$AT\"",                        \
        "umount \"$AT\"; losetup -n -O NAME -j \"$WORK/disk.img\" | xargs -r -n 1 losetup -d"

const Disk Disks[] = {
    // Its inode numbers and the time each file was made.
    {"Ext4", LOOP_DISK("mkfs.ext4 -q"), "did not finish"},
    // Inodes too small to keep the time a file was made; file handles.
    {"Ext2", LOOP_DISK("mkfs.ext2 -q -I 128"), "did not finish"},
    // Neither: only the path and the inode number tell. A placeholder takes the device number that
    // the file system leaves when it is taken away.
    {"Fuse", "mkdir \"$WORK/store\"", "bindfs \"$WORK/store\" \"$AT\"",
     "umount \"$AT\" && mkdir \"$WORK/placeholder\" && mount -t tmpfs -o size=64k none \"$WORK/placeholder\"",
     "umount \"$AT\"", "may not have finished"},
};

// Runs a disk's shell command; false when it fails.
bool onDisk(const char* command, const fs::path& work, const fs::path& at)
{
    ::setenv("WORK", work.c_str(), 1);
    ::setenv("AT", at.c_str(), 1);
    return std::system(command) == 0;
}

// A file rewritten in place (it has a second name) on a disk, killed part-way.
fs::path killedRewriteOn(const fs::path& disk, const std::string& original)
{
    const fs::path file = disk / "big.txt";
    writeBytes(file, original);
    fs::create_hard_link(file, disk / "big-too.txt");
    inChild([&] {
        AtPlacement kill(PlacementStep::InPlacePartWritten, file, [] { ::raise(SIGKILL); });
        ScriptedQuestions questions;
        return errorOf({file}, questions);
    });
    return file;
}

class DiskComingBack : public testing::TestWithParam<Disk> {};

TEST_P(DiskComingBack, AsAnotherDeviceStillHasItsUnfinishedRewriteToldOf)
{
    TARNIVO_NEEDS_ROOT("to mount and unmount disks");
    const Disk& disk = GetParam();
    TempFolder work;
    KeptCopiesHome kept;
    const fs::path at = work.path() / "disk";
    fs::create_directory(at);
    const ChildResult result = inChild([&] {
        useOwnMounts();
        if (!onDisk(disk.make, work.path(), at) || !onDisk(disk.mount, work.path(), at))
            return std::string("cannot make the disk");
        const fs::path file = killedRewriteOn(at, largeEdl4());
        const auto device = fs::status(file).type() == fs::file_type::regular ? identityOf(file) : std::nullopt;
        std::string report = "cannot mount the disk again";
        if (onDisk(disk.takeAway, work.path(), at) && onDisk(disk.mount, work.path(), at))
            report = "the disk came back as the same device";
        if (report != "cannot mount the disk again" && identityOf(file) != device) {
            ScriptedQuestions next, byOtherName;
            report = errorOf({file}, next);
            report += " | " + errorOf({at / "big-too.txt"}, byOtherName);
        }
        onDisk(disk.cleanUp, work.path(), at);
        return report;
    });
    ASSERT_EQ(kept.copies().size(), 1u) << result.report;
    EXPECT_EQ(result.report, "An earlier rewrite of file " + (at / "big.txt").string() + " did not finish | " +
                                 "An earlier rewrite of file " + (at / "big-too.txt").string() + " " + disk.toldByOtherName);
}

INSTANTIATE_TEST_SUITE_P(Disks, DiskComingBack, testing::ValuesIn(Disks), ByName());

// A file whose rewrite was killed is removed, and another takes its inode number (ext2, whose small
// inodes keep no time of making): the new file is not the one whose original was kept, and is
// converted, under its own name or the removed one's.
class ReusedInodeNumber : public testing::TestWithParam<const char*> {};

TEST_P(ReusedInodeNumber, IsNotTakenForTheRemovedFile)
{
    TARNIVO_NEEDS_ROOT("to mount a disk");
    TempFolder work;
    KeptCopiesHome kept;
    const fs::path at = work.path() / "disk";
    fs::create_directory(at);
    const Disk& ext2 = Disks[1];
    const ChildResult result = inChild([&] {
        useOwnMounts();
        if (!onDisk(ext2.make, work.path(), at) || !onDisk(ext2.mount, work.path(), at))
            return std::string("cannot make the disk");
        const fs::path removed = killedRewriteOn(at, largeEdl4());
        const auto number = fs::status(removed).type() == fs::file_type::regular ? identityOf(removed) : std::nullopt;
        fs::remove(removed);
        fs::remove(at / "big-too.txt");
        const fs::path file = at / GetParam();
        writeBytes(file, Version4);
        std::string report = "the removed file's number was not taken";
        if (identityOf(file) == number) {
            ScriptedQuestions next;
            report = errorOf({file}, next);
            report += " | " + next.lastOutcome() + " | " + (readBytes(file) == Version5 ? "converted" : "left");
        }
        onDisk(ext2.cleanUp, work.path(), at);
        return report;
    });
    EXPECT_EQ(kept.copies().size(), 1u);
    EXPECT_EQ(result.report, "no error | 0 Converted | converted");
}

INSTANTIATE_TEST_SUITE_P(Names, ReusedInodeNumber, testing::Values("new.txt", "big.txt"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param == std::string("big.txt") ? "TheRemovedFilesName" : "ItsOwnName");
                         });

// A write over the original fails part-way (here at a file size limit set once the rewrite has
// begun): the original is put back when it can be, and its copy is kept and named when not.
struct FailedRewrite {
    const char* name;
    std::uint64_t limit; // the file size limit; 0 for the original's size
    bool restored;
};

class InPlaceFailure : public testing::TestWithParam<FailedRewrite> {};

TEST_P(InPlaceFailure, PutsTheOriginalBackOrKeepsItsCopy)
{
    TempFolder folder;
    KeptCopiesHome kept;
    const std::string original = largeEdl4();
    const auto file = linkedFile(folder, "big.txt", original);
    const ChildResult result = inChild([&] {
        AtPlacement fileSizeLimit(PlacementStep::InPlacePartWritten, file, [&] {
            const rlimit limit{GetParam().limit ? GetParam().limit : original.size(), RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        ScriptedQuestions questions;
        errorOf({file}, questions);
        return questions.lastOutcome();
    });

    const std::string failure = "0 Cannot write file " + file.string() + ": File too large";
    if (GetParam().restored) {
        EXPECT_EQ(result.report, failure);
        EXPECT_TRUE(readBytes(file) == original);
        EXPECT_TRUE(kept.copies().empty());
    } else {
        const auto copies = kept.copies();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(result.report, failure + "; its original content is kept in " + (kept.folder() / copies[0]).string());
        EXPECT_TRUE(readBytes(kept.folder() / copies[0]) == original);
    }
    EXPECT_FALSE(hasTemporaryFiles(folder));
}

INSTANTIATE_TEST_SUITE_P(Limits, InPlaceFailure,
                         testing::Values(FailedRewrite{"BeyondTheOriginalSize", 0, true},
                                         FailedRewrite{"WithinTheFirstPart", 1000, false}),
                         ByName());

// The folders from `base` down along `below`, as "name mode" for each, or "name missing".
std::string describeFolders(const fs::path& base, const fs::path& below = ".local/state/tarnivo")
{
    std::string description;
    fs::path folder = base;
    for (const fs::path& part : below) {
        folder /= part;
        struct stat status {};
        description += (description.empty() ? "" : ", ") + part.string();
        if (::lstat(folder.c_str(), &status) != 0)
            return description + " missing";
        if (S_ISLNK(status.st_mode))
            return description + " link";
        char mode[8];
        std::snprintf(mode, sizeof mode, " %o", status.st_mode & 07777);
        description += mode;
    }
    return description;
}

// The superuser's home as the password database names it: the one the copies go to when the home
// in the environment is another user's.
const fs::path SuperusersHome = "/root";

// The kept copies' folder as it is met at the first rewrite in place under a home, with XDG_STATE_HOME
// unset: what the run says, and what it leaves in the home (and in the superuser's own).
struct StatePlace {
    const char* name;
    void (*prepare)(const fs::path& home);
    const char* problem; // how the run ends, "no error", or the problem with the folder, ~ for the home
    const char* inHome;
    const char* inSuperusersHome;
};

class KeptCopiesFolder : public testing::TestWithParam<StatePlace> {};

TEST_P(KeptCopiesFolder, IsTheRunningUsersOwnAndPrivate)
{
    TARNIVO_NEEDS_ROOT("to give folders to other users and mount over the superuser's home");
    const StatePlace& place = GetParam();
    TempFolder folder, home;
    const std::string original = largeEdl4();
    const auto file = linkedFile(folder, "big.txt", original);
    const ChildResult result = inChild([&] {
        useOwnMounts();
        mountEmpty(SuperusersHome, 64 << 20);
        ::setenv("HOME", home.path().c_str(), 1);
        ::unsetenv("XDG_STATE_HOME");
        place.prepare(home.path());
        ScriptedQuestions questions;
        errorOf({file}, questions);
        return questions.lastOutcome() + " | " + describeFolders(home.path()) + " | " +
               describeFolders(SuperusersHome);
    });

    std::string problem = place.problem;
    if (problem != "no error") {
        for (std::size_t at; (at = problem.find('~')) != std::string::npos;)
            problem.replace(at, 1, home.path().string());
        problem = "Cannot create file " + file.string() + ": Cannot keep a copy of the original in " +
                  (home.path() / ".local/state/tarnivo").string() + ": " + problem;
    }
    const std::string outcome = problem == "no error" ? "0 Converted" : "0 " + problem;
    EXPECT_EQ(result.report, outcome + " | " + place.inHome + " | " + place.inSuperusersHome);
    EXPECT_TRUE(readBytes(file) == (problem == "no error" ? edl5(std::vector<std::string>(40000, Rows[0])) : original));
}

void makeStateFolders(const fs::path& home, fs::perms mode, uid_t owner)
{
    fs::create_directories(home / ".local/state/tarnivo");
    fs::permissions(home / ".local/state/tarnivo", mode);
    ASSERT_EQ(::chown((home / ".local/state/tarnivo").c_str(), owner, owner), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Homes, KeptCopiesFolder,
    testing::Values(
        StatePlace{"MadePrivateAtFirstUse", [](const fs::path&) {}, "no error", ".local 700, state 700, tarnivo 700",
                   ".local missing"},
        StatePlace{"MadePrivateWhateverTheUmask", [](const fs::path&) { ::umask(0377); }, "no error",
                   ".local 700, state 700, tarnivo 700", ".local missing"},
        StatePlace{"NeverMadeInAnotherUsersHome",
                   [](const fs::path& home) { ASSERT_EQ(::chown(home.c_str(), Editor, Editor), 0); }, "no error",
                   ".local missing", ".local 700, state 700, tarnivo 700"},
        StatePlace{"ReachedThroughTheUsersOwnLink",
                   [](const fs::path& home) {
                       fs::create_directory(home / "elsewhere");
                       fs::create_directory_symlink(home / "elsewhere", home / ".local");
                   },
                   "no error", ".local link", ".local missing"},
        StatePlace{"NotReachedThroughALinkAnotherUserPlanted",
                   [](const fs::path& home) {
                       fs::create_directory(home / "elsewhere");
                       fs::create_directory_symlink(home / "elsewhere", home / ".local");
                       ASSERT_EQ(::lchown((home / ".local").c_str(), Editor, Editor), 0);
                   },
                   "~/.local is a link that belongs to another user", ".local link", ".local missing"},
        StatePlace{"NotOneOthersMayWrite", [](const fs::path& home) { makeStateFolders(home, fs::perms(0777), 0); },
                   "~/.local/state/tarnivo may be written by others", ".local 755, state 755, tarnivo 777",
                   ".local missing"},
        StatePlace{"NotAnotherUsers", [](const fs::path& home) { makeStateFolders(home, fs::perms(0700), Editor); },
                   "~/.local/state/tarnivo belongs to another user", ".local 755, state 755, tarnivo 700",
                   ".local missing"}),
    ByName());

// XDG_STATE_HOME as the first rewrite in place meets it, the current folder the home: the folders
// it names (~ for the home) as the run leaves them, and those of ~/.local/state/tarnivo.
struct StateHome {
    const char* name;
    const char* value;
    void (*prepare)(const fs::path& home);
    const char* named;
    const char* inLocalState;
    bool asAnotherUser = false;
};

class XdgStateHome : public testing::TestWithParam<StateHome> {};

TEST_P(XdgStateHome, IsMadeWhenMissingBelowAFolderOfTheUsersOwn)
{
    const StateHome& state = GetParam();
    if (state.asAnotherUser)
        TARNIVO_NEEDS_ROOT("to give a folder to another user");
    TempFolder folder, home;
    const auto file = linkedFile(folder, "big.txt", largeEdl4());
    std::string value = state.value, below = state.value;
    if (value.starts_with('~')) {
        value.replace(0, 1, home.path().string());
        below.erase(0, 2);
    }
    if (below.ends_with('/'))
        below.pop_back();
    const ChildResult result = inChild([&] {
        ::setenv("HOME", home.path().c_str(), 1);
        ::setenv("XDG_STATE_HOME", value.c_str(), 1);
        fs::current_path(home.path());
        state.prepare(home.path());
        ::umask(0377);
        ScriptedQuestions questions;
        errorOf({file}, questions);
        return questions.lastOutcome() + " | " + describeFolders(home.path(), fs::path(below) / "tarnivo") + " | " +
               describeFolders(home.path());
    });
    EXPECT_EQ(result.report, std::string("0 Converted | ") + state.named + " | " + state.inLocalState);
}

INSTANTIATE_TEST_SUITE_P(
    Values, XdgStateHome,
    testing::Values(StateHome{"AFolderOfTheUsers", "~/state", [](const fs::path& home) { fs::create_directory(home / "state"); },
                              "state 755, tarnivo 700", ".local missing"},
                    StateHome{"MissingAndMadePrivateWhateverTheUmask", "~/new/state", [](const fs::path&) {},
                              "new 700, state 700, tarnivo 700", ".local missing"},
                    StateHome{"NamedWithATrailingSlash", "~/new/state/", [](const fs::path&) {},
                              "new 700, state 700, tarnivo 700", ".local missing"},
                    StateHome{"MissingBelowAnotherUsersFolder", "~/theirs/state",
                              [](const fs::path& home) {
                                  fs::create_directory(home / "theirs");
                                  ASSERT_EQ(::chown((home / "theirs").c_str(), Editor, Editor), 0);
                              },
                              "theirs 755, state missing", ".local 700, state 700, tarnivo 700", true},
                    StateHome{"RelativeAndIgnored", "relative/state", [](const fs::path&) {}, "relative missing",
                              ".local 700, state 700, tarnivo 700"}),
    ByName());

// Where no unnamed file can be named (no /proc: chroots, small containers), files are converted
// all the same, through temporary names that are gone afterwards.
TEST(KeptCopies, WithoutProcFilesAreConvertedAndNothingIsLeft)
{
    TARNIVO_NEEDS_ROOT("to mount over /proc");
    TempFolder folder;
    KeptCopiesHome kept;
    const auto plain = folder.file("plain.txt", Version4);
    const auto linked = linkedFile(folder, "linked.txt", Version4);
    const ChildResult result = inChild([&] {
        useOwnMounts();
        mountEmpty("/proc");
        ScriptedQuestions questions;
        return errorOf({plain, linked}, questions);
    });
    EXPECT_EQ(result.report, "no error");
    EXPECT_EQ(readBytes(plain), Version5);
    EXPECT_EQ(readBytes(linked), Version5);
    EXPECT_FALSE(hasTemporaryFiles(folder));
    EXPECT_TRUE(kept.copies().empty());
}

// Without /proc, the new content of every file of a batch waits under a temporary name of its own
// in their one folder: more files than names are drawn from the system's randomness at once.
TEST(KeptCopies, WithoutProcABatchOfOneFolderTakesATemporaryNameForEachFile)
{
    TARNIVO_NEEDS_ROOT("to mount over /proc");
    TempFolder folder;
    KeptCopiesHome kept;
    std::vector<fs::path> files;
    for (int i = 0; i < 150; ++i)
        files.push_back(folder.file("edl-" + std::to_string(i) + ".txt", Version4));
    const ChildResult result = inChild([&] {
        useOwnMounts();
        mountEmpty("/proc");
        ScriptedQuestions questions;
        return errorOf(files, questions);
    });
    EXPECT_EQ(result.report, "no error");
    for (const fs::path& file : files)
        EXPECT_EQ(readBytes(file), Version5) << file;
    EXPECT_FALSE(hasTemporaryFiles(folder));
}

// Where the copy cannot be made without a name, it has a temporary one until it is whole: a signal
// while it is copied leaves nothing that looks like a copy, and what SIGKILL leaves, the next run
// removes.
class SignalWhileCopying : public testing::TestWithParam<int> {};

TEST_P(SignalWhileCopying, LeavesNoCopyThatIsNotWhole)
{
    TARNIVO_NEEDS_ROOT("to mount over /proc");
    TempFolder folder;
    KeptCopiesHome kept;
    const std::string original = largeEdl4();
    const auto file = linkedFile(folder, "big.txt", original);
    const int signal = GetParam();
    const ChildResult result = inChild([&] {
        useOwnMounts();
        mountEmpty("/proc");
        AtPlacement interrupt(PlacementStep::OriginalPartCopied, file, [signal] { ::raise(signal); });
        ScriptedQuestions questions;
        return errorOf({file}, questions);
    });
    EXPECT_EQ(result.signal(), signal);
    EXPECT_TRUE(readBytes(file) == original);
    for (const std::string& name : kept.copies())
        EXPECT_TRUE(signal == SIGKILL && name.starts_with(".tarnivo-")) << name;

    // The next run converts the file, and removes what the killed one left.
    const ChildResult next = inChild([&] {
        useOwnMounts();
        mountEmpty("/proc");
        ScriptedQuestions questions;
        return errorOf({file}, questions);
    });
    EXPECT_EQ(next.report, "no error");
    EXPECT_TRUE(kept.copies().empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileCopying, testing::Values(SIGTERM, SIGKILL),
                         [](const testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

// Another program cuts the file short while its original is copied (another user's file, which
// only its owner may take a lease on, so that nothing holds that program back): that program changed
// the file; nothing is wrong with the kept copies' folder.
TEST(KeptCopies, AFileCutShortWhileItIsCopiedWasChangedByAnotherProgram)
{
    TARNIVO_NEEDS_ROOT("to give files to other users and act as one");
    TempFolder folder;
    KeptCopiesHome kept;
    const auto file = linkedFile(folder, "big.txt", largeEdl4());
    ASSERT_NO_FATAL_FAILURE(shareWithTheEditor(folder, file, kept));
    const ChildResult result = inChild([&] {
        becomeUser(Editor, Editor);
        const int other = ::open(file.c_str(), O_RDWR);
        AtPlacement cutting(PlacementStep::OriginalPartCopied, file, [&] { ::ftruncate(other, 100); });
        ScriptedQuestions questions;
        errorOf({file}, questions);
        return questions.lastOutcome();
    });
    EXPECT_EQ(result.report,
              "0 File " + file.string() + " was changed by another program: It was left as the other program made it");
    EXPECT_EQ(readBytes(file).size(), 100u);
    EXPECT_TRUE(kept.copies().empty());
}

TEST(KeptCopies, AFullKeptCopiesDiskIsNamedAsSuch)
{
    TARNIVO_NEEDS_ROOT("to mount a small disk");
    TempFolder folder;
    KeptCopiesHome kept;
    const std::string original = largeEdl4();
    const auto file = linkedFile(folder, "big.txt", original);
    const ChildResult result = inChild([&] {
        useOwnMounts();
        mountEmpty(kept.home().string(), 256 << 10);
        ScriptedQuestions questions;
        errorOf({file}, questions);
        return questions.lastOutcome();
    });
    EXPECT_EQ(result.report, "0 Cannot write file " + file.string() + ": Cannot keep the new content in " +
                                 kept.folder().string() + ": No space left on device");
    EXPECT_TRUE(readBytes(file) == original);
}

} // namespace
} // namespace tarnivo::test
