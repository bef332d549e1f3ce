// Replacing files as other programs, other users and the system's limits meet it: the file that
// was read is the only one that changes, it changes completely or not at all, and it keeps what
// it was.
#include "childprocess.h"
#include "conversionrun.h"
#include "edlformat.h"
#include "edlreplacement.h"
#include "fileerror.h"
#include "platformfile.h"
#include "samplerows.h"
#include "tables.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <map>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/sysmacros.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tarnivo::test {
namespace {

namespace fs = std::filesystem;
using test::operator<<;


std::map<std::string, std::string> extendedAttributes(const fs::path& file)
{
    std::map<std::string, std::string> attributes;
    std::string names(4096, '\0');
    names.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::listxattr(file.c_str(), names.data(), names.size()))));
    for (std::size_t begin = 0; begin < names.size(); begin = names.find('\0', begin) + 1) {
        const char* name = names.c_str() + begin;
        std::string value(4096, '\0');
        value.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::getxattr(file.c_str(), name, value.data(), value.size()))));
        attributes[name] = value;
    }
    return attributes;
}

int inodeFlags(const fs::path& file)
{
    int flags = 0;
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK);
    ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags);
    ::close(descriptor);
    return flags;
}

bool setInodeFlags(const fs::path& file, int flags)
{
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK);
    const bool set = ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(descriptor);
    return set;
}

TEST(Replacement, KeepsHardLinksPermissionsAccessListsAttributesAndFlags)
{
    TempFolder folder;
    KeptCopiesHome kept;
    const auto flagged = folder.file("flagged.txt", Version4);
    const int flags = inodeFlags(flagged) | FS_NODUMP_FL | FS_NOATIME_FL;
    ASSERT_TRUE(setInodeFlags(flagged, flags));
    const auto linked = folder.file("linked.txt", Version4), described = folder.file("described.txt", Version4);
    const auto shared = folder.path() / "shared";
    fs::create_directory(shared);
    const auto plain = shared / "plain.txt";
    writeBytes(plain, Version4);
    // The folder's default list would pass to a new file, which the original does not have.
    const std::string setDefault = "setfacl -d -m u:" + std::to_string(Editor) + ":rw '" + shared.string() + "'";
    ASSERT_EQ(std::system(setDefault.c_str()), 0);
    const auto otherName = folder.path() / "linked-too.txt";
    fs::create_hard_link(linked, otherName);
    fs::permissions(described, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::string setAccess = "setfacl -m u:" + std::to_string(Editor) + ":rw '" + described.string() + "'";
    ASSERT_EQ(std::system(setAccess.c_str()), 0);
    ASSERT_EQ(::setxattr(described.c_str(), "user.scene", "4b", 2, 0), 0);
    const auto attributesBefore = extendedAttributes(described);
    const auto modeBefore = fs::status(described).permissions();
    ASSERT_TRUE(attributesBefore.contains("system.posix_acl_access"));

    ScriptedQuestions questions;
    EXPECT_EQ(errorOf({linked, described, plain, flagged}, questions), "no error");

    EXPECT_EQ(readBytes(linked), Version5);
    EXPECT_TRUE(fs::equivalent(linked, otherName));
    EXPECT_EQ(readBytes(described), Version5);
    EXPECT_EQ(extendedAttributes(described), attributesBefore);
    EXPECT_EQ(fs::status(described).permissions(), modeBefore);
    EXPECT_EQ(readBytes(plain), Version5);
    EXPECT_TRUE(extendedAttributes(plain).empty());
    EXPECT_EQ(readBytes(flagged), Version5);
    EXPECT_EQ(inodeFlags(flagged), flags);
    EXPECT_TRUE(kept.copies().empty());
    EXPECT_FALSE(hasTemporaryFiles(folder));
}

TEST(FileErrors, AFileThatMayNotBeWrittenIsNotCreatedAndStaysUntouched)
{
    TempFolder folder;
    const auto first = folder.file("1.txt", Version4), locked = folder.file("2.txt", Version4),
               last = folder.file("3.txt", Version4);
    ScriptedQuestions questions;
    std::string error;
    {
        WriteProtection protection(locked);
        error = errorOf({first, locked, last}, questions);
    }
    EXPECT_EQ(error, "Cannot create file " + locked.string());
    EXPECT_EQ(readBytes(first), Version5);
    EXPECT_EQ(readBytes(locked), Version4);
    EXPECT_EQ(readBytes(last), Version4);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"1.txt", "2.txt", "3.txt"}));
}

// A file the user may not write says so in their words; one that nobody may write (immutable)
// keeps the system's reason.
TEST(FileErrors, AReadOnlyFileIsToldToBeSo)
{
    TARNIVO_NEEDS_ROOT("to give a file to another user and act as one");
    TempFolder folder;
    KeptCopiesHome kept;
    const auto readOnly = folder.file("read-only.txt", Version4), immutable = folder.file("immutable.txt", Version4);
    ASSERT_EQ(::chown(folder.path().c_str(), Editor, Editor), 0);
    ASSERT_EQ(::chown(kept.home().c_str(), Editor, Editor), 0);
    ASSERT_EQ(::chown(readOnly.c_str(), Editor, Editor), 0);
    fs::permissions(readOnly, fs::perms(0444));
    const auto reasonOf = [](const fs::path& file) {
        InputFile input(file);
        try {
            writeEdl5Replacement(input, [](std::uint64_t) { return true; });
        } catch (const FileError& error) {
            return std::string(error.what()) + ": " + error.reason();
        }
        return std::string("created");
    };

    const ChildResult asEditor = inChild([&] {
        becomeUser(Editor, Editor);
        return reasonOf(readOnly);
    });
    EXPECT_EQ(asEditor.report, "Cannot create file " + readOnly.string() + ": The file is read-only");
    EXPECT_EQ(readBytes(readOnly), Version4);
    {
        WriteProtection protection(immutable);
        EXPECT_EQ(reasonOf(immutable), "Cannot create file " + immutable.string() + ": Operation not permitted");
    }
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"immutable.txt", "read-only.txt"}));
}

// A write that fails part-way (here at a file size limit, as at a full disk) must leave the
// original byte for byte as it was, with no temporary file behind.
TEST(FileErrors, AWriteFailingPartWayLeavesTheOriginalIntact)
{
    TempFolder folder;
    std::vector<std::string> rows(20000, Rows[0]);
    const std::string original = edl4(rows);
    const auto file = folder.file("big.txt", original);
    ScriptedQuestions questions;

    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previousLimit{};
    getrlimit(RLIMIT_FSIZE, &previousLimit);
    rlimit limit = previousLimit;
    limit.rlim_cur = original.size() + 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const std::string error = errorOf({file}, questions);
    setrlimit(RLIMIT_FSIZE, &previousLimit);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(error, "Cannot write file " + file.string());
    EXPECT_TRUE(readBytes(file) == original);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"big.txt"});
}

TEST(Replacement, KeepsPermissionBitsAndSymbolicLinks)
{
    TempFolder folder;
    const auto target = folder.file("target.txt", Version4);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const auto link = folder.path() / "link.txt";
    fs::create_symlink("target.txt", link);
    ScriptedQuestions questions;

    RunConversion({link}, questions);

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readBytes(target), Version5);
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(Replacement, AFolderThatTakesNoNewFileStillGetsItsFileConverted)
{
    TempFolder folder;
    const auto sub = folder.path() / "closed";
    fs::create_directory(sub);
    const auto file = sub / "edit.txt";
    writeBytes(file, Version4);
    ScriptedQuestions questions;
    {
        WriteProtection protection(sub);
        RunConversion({file}, questions);
    }
    EXPECT_EQ(readBytes(file), Version5);
    EXPECT_EQ(fs::directory_iterator(sub)->path(), file);
}

// Converts a file as a user other than the superuser, and gives what ended the run.
ChildResult convertAsEditor(const fs::path& file)
{
    return inChild([&] {
        becomeUser(Editor, Editor);
        ScriptedQuestions questions;
        return errorOf({file}, questions);
    });
}

// Another user's file, which the user converting it may write: it stays the other user's.
struct SharedFolder {
    const char* name;
    fs::perms folderMode;
    fs::perms fileMode;
};

class AnotherUsersFile : public testing::TestWithParam<SharedFolder> {};

TEST_P(AnotherUsersFile, KeepsItsOwnerWhenConverted)
{
    TARNIVO_NEEDS_ROOT("to give files to other users and act as one");
    TempFolder folder;
    KeptCopiesHome kept;
    const auto file = folder.file("shared.txt", Version4);
    ASSERT_NO_FATAL_FAILURE(shareWithTheEditor(folder, file, kept, GetParam().folderMode, GetParam().fileMode));

    const ChildResult result = convertAsEditor(file);

    EXPECT_EQ(result.report, "no error");
    EXPECT_EQ(readBytes(file), Version5);
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, Colleague);
    EXPECT_EQ(status.st_gid, Editor);
    EXPECT_EQ(fs::status(file).permissions(), GetParam().fileMode);
    EXPECT_TRUE(kept.copies().empty());
    EXPECT_FALSE(hasTemporaryFiles(folder));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, AnotherUsersFile,
    testing::Values(SharedFolder{"GroupWritable", fs::perms(0775), fs::perms(0664)},
                    SharedFolder{"Sticky", fs::perms(01777), fs::perms(0666)}),
    ByName());

TEST(Replacement, AFolderThatCannotBeReadIsNoFailure)
{
    TARNIVO_NEEDS_ROOT("to give files to other users and act as one");
    TempFolder folder;
    const auto dropBox = folder.path() / "drop-box";
    fs::create_directory(dropBox);
    const auto file = dropBox / "edit.txt";
    writeBytes(file, Version4);
    ASSERT_EQ(::chown(dropBox.c_str(), Editor, Editor), 0);
    ASSERT_EQ(::chown(file.c_str(), Editor, Editor), 0);
    fs::permissions(dropBox, fs::perms(0300));

    const ChildResult result = convertAsEditor(file);

    EXPECT_EQ(result.report, "no error");
    EXPECT_EQ(readBytes(file), Version5);
}

// A folder that takes new names but lets none be removed or replaced would keep a temporary file.
TEST(Replacement, AFolderThatOnlyTakesNewNamesIsLeftWithoutLitter)
{
    TARNIVO_NEEDS_ROOT("to set a folder's append-only flag");
    TempFolder folder;
    KeptCopiesHome kept;
    const auto file = folder.file("edit.txt", Version4);
    const int folderFlags = inodeFlags(folder.path());
    ASSERT_TRUE(setInodeFlags(folder.path(), folderFlags | FS_APPEND_FL));
    ScriptedQuestions questions;
    const std::string error = errorOf({file}, questions);
    const auto names = folder.names();
    setInodeFlags(folder.path(), folderFlags);

    EXPECT_EQ(error, "no error");
    EXPECT_EQ(readBytes(file), Version5);
    EXPECT_EQ(names, std::vector<std::string>{"edit.txt"});
}

TEST(Replacement, AFileMountedOverAnotherIsRewrittenInPlace)
{
    TARNIVO_NEEDS_ROOT("to mount a file over another");
    TempFolder folder;
    KeptCopiesHome kept;
    const auto source = folder.file("source.txt", Version4), mounted = folder.file("mounted.txt", "");
    ASSERT_EQ(::mount(source.c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr), 0) << "bind mounts need root";
    ScriptedQuestions questions;
    const std::string error = errorOf({mounted}, questions);
    const std::string seen = readBytes(mounted);
    ::umount2(mounted.c_str(), 0);

    EXPECT_EQ(error, "no error");
    EXPECT_EQ(seen, Version5);
    EXPECT_EQ(readBytes(source), Version5);
    EXPECT_FALSE(hasTemporaryFiles(folder));
}

// A name that leads to something other than a regular file (here through a link named like an
// EDL) is never opened, so that no device acts on an open, as a watchdog or a serial port would.
TEST(Opening, NothingButARegularFileIsOpened)
{
    TARNIVO_NEEDS_ROOT("to make a device");
    TempFolder folder;
    const auto pipe = folder.path() / "pipe", device = folder.path() / "device";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0); // as /dev/null
    const int watch = ::inotify_init1(IN_NONBLOCK);
    for (const auto& target : {pipe, device}) {
        const auto link = folder.path() / ("edit-" + target.filename().string() + ".txt");
        fs::create_symlink(target, link);
        ASSERT_GE(::inotify_add_watch(watch, target.c_str(), IN_OPEN), 0);
        ScriptedQuestions questions;
        EXPECT_EQ(errorOf({link}, questions), "Cannot open file " + link.string());
        EXPECT_EQ(questions.lastOutcome(), "0 Cannot open file " + link.string() + ": Not a regular file");
        EXPECT_THROW(edlKindOfFile(link), FileError);
    }
    inotify_event events[8];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "something was opened";
    ::close(watch);
}

// The same holds when a pipe or a device takes the file's name in the moment before it is put in
// place: the file is rewritten in place (it has a second name), or replaced through its folder on a
// file system whose times cannot tell a change (ramfs), so that its content is read once more.
TEST(Opening, NothingSwappedInJustBeforePlacementIsOpened)
{
    TARNIVO_NEEDS_ROOT("to mount and make devices");
    TempFolder folder;
    const fs::path disk = folder.path() / "disk";
    fs::create_directory(disk);
    const ChildResult result = inChild([&] {
        useOwnMounts();
        if (::mount("ramfs", disk.c_str(), "ramfs", 0, nullptr) != 0)
            return std::string("cannot mount ramfs");
        std::string report;
        for (const bool inPlace : {true, false}) {
            for (const bool pipe : {true, false}) {
                const fs::path file = disk / "edit.txt", swapped = disk / "swapped";
                writeBytes(file, Version4);
                if (inPlace)
                    fs::create_hard_link(file, disk / "other-name.txt");
                const int made = pipe ? ::mkfifo(swapped.c_str(), 0666)
                                      : ::mknod(swapped.c_str(), S_IFCHR | 0666, ::makedev(1, 3)); // as /dev/null
                const int watch = ::inotify_init1(IN_NONBLOCK);
                if (made != 0 || ::inotify_add_watch(watch, swapped.c_str(), IN_OPEN) < 0)
                    return std::string("cannot make a pipe or a device");
                std::string error;
                {
                    AtPlacement swapping(PlacementStep::BeforeCheck, file, [&] { fs::rename(swapped, file); });
                    ScriptedQuestions questions;
                    error = errorOf({file}, questions);
                }
                inotify_event events[8];
                const bool opened = ::read(watch, events, sizeof events) > 0;
                ::close(watch);
                report += std::string(inPlace ? "in place, " : "through the folder, ") + (pipe ? "pipe: " : "device: ") +
                          (error == "File " + file.string() + " was changed by another program" ? "changed" : error) +
                          (opened ? ", opened" : "") + "\n";
                fs::remove(file);
                fs::remove(disk / "other-name.txt");
            }
        }
        return report;
    });
    EXPECT_EQ(result.report, "in place, pipe: changed\nin place, device: changed\n"
                             "through the folder, pipe: changed\nthrough the folder, device: changed\n");
}

// Relative names are resolved a step at a time, so a working folder too deep for one whole path
// is no obstacle.
TEST(Replacement, ALinkUnderAVeryDeepWorkingFolder)
{
    TempFolder folder;
    const ChildResult result = inChild([&] {
        const std::string step(200, 'd');
        fs::current_path(folder.path());
        for (int depth = 0; depth < 25; ++depth) {
            fs::create_directory(step);
            fs::current_path(step);
        }
        writeBytes("target.txt", Version4);
        fs::create_symlink("target.txt", "link.txt");
        ScriptedQuestions questions;
        std::string report = errorOf({"link.txt"}, questions);
        report += fs::is_symlink("link.txt") && readBytes("target.txt") == Version5 ? "; converted" : "; not converted";
        fs::remove("link.txt");
        fs::remove("target.txt");
        for (int depth = 0; depth < 25; ++depth) {
            fs::current_path("..");
            fs::remove(step);
        }
        return report;
    });
    EXPECT_EQ(result.report, "no error; converted");
}

std::size_t openDescriptors()
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator())) - 1;
}

// Descriptors that the process holds already (inherited, or the window's own) leave the run
// fewer; it must fit in what is left.
struct DescriptorLimit {
    const char* name;
    std::size_t alreadyOpen; // opened before the run
    std::size_t free;        // under the limit, beyond those
    int files;
};

class FewDescriptors : public testing::TestWithParam<DescriptorLimit> {};

TEST_P(FewDescriptors, StillConvertEveryFile)
{
    TempFolder folder;
    std::vector<fs::path> files;
    for (int i = 0; i < GetParam().files; ++i)
        files.push_back(folder.file(std::to_string(i) + ".txt", Version4));
    const ChildResult result = inChild([&] {
        for (std::size_t i = 0; i < GetParam().alreadyOpen; ++i)
            ::dup(0);
        const rlimit limit{openDescriptors() + GetParam().free, RLIM_INFINITY};
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ScriptedQuestions questions;
        return errorOf(files, questions);
    });
    EXPECT_EQ(result.report, "no error");
    for (const auto& file : files)
        ASSERT_EQ(readBytes(file), Version5) << file;
}

INSTANTIATE_TEST_SUITE_P(Limits, FewDescriptors,
                         testing::Values(DescriptorLimit{"ManyInherited", 600, 420, 500},
                                         DescriptorLimit{"JustEnoughForOneFile", 0, 3, 20}),
                         ByName());

#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSanitizer = true;
#else
constexpr bool addressSanitizer = false;
#endif

// A regular file that is found but cannot be opened is told with the system's reason, not as
// something else: the user must know whether to fix permissions, close programs or the file.
TEST(Opening, AFileThatCannotBeOpenedIsToldWhy)
{
    TARNIVO_NEEDS_ROOT("to act as another user");
    TempFolder folder;
    const auto secret = folder.file("secret.txt", Version4);
    ::chmod(secret.c_str(), 0600);
    fs::create_symlink("loop-b.txt", folder.path() / "loop-a.txt");
    fs::create_symlink("loop-a.txt", folder.path() / "loop-b.txt");
    fs::create_symlink("gone.txt", folder.path() / "dangling.txt");
    struct Case {
        const char* name;
        fs::path file;
        std::function<void()> prepare;
        std::string reason;
    };
    const Case cases[] = {
        {"another user's private file", secret, [] { becomeUser(Editor, Editor); }, "Permission denied"},
        // The sanitizers need descriptors of their own to check the error thrown then.
        {"no descriptor left once the file is found", addressSanitizer ? fs::path() : secret,
         [] {
             // One for the folder, one to look at the name: none for the file itself.
             const rlimit limit{openDescriptors() + 16, RLIM_INFINITY};
             ::setrlimit(RLIMIT_NOFILE, &limit);
             int last = -1, beforeLast = -1;
             for (int spare; (spare = ::dup(0)) >= 0; last = spare)
                 beforeLast = last;
             ::close(last);
             ::close(beforeLast);
         },
         "Too many open files"},
        {"a loop of links", folder.path() / "loop-a.txt", [] {}, "Too many levels of symbolic links"},
        {"a link to nothing", folder.path() / "dangling.txt", [] {}, noSuchFileReason()},
    };
    for (const Case& c : cases) {
        if (c.file.empty())
            continue;
        const ChildResult result = inChild([&] {
            c.prepare();
            try {
                InputFile file(c.file);
                return std::string("opened");
            } catch (const FileError& error) {
                return std::string(error.what()) + ": " + error.reason();
            }
        });
        EXPECT_EQ(result.report, "Cannot open file " + c.file.string() + ": " + c.reason) << c.name;
    }
    EXPECT_EQ(readBytes(secret), Version4);
}

std::uint64_t addressSpaceInUse()
{
    std::ifstream status("/proc/self/status");
    for (std::string key; status >> key;) {
        std::uint64_t kilobytes = 0;
        if (key == "VmSize:" && status >> kilobytes)
            return kilobytes * 1024;
    }
    return 0;
}

std::string underAddressSpaceLimit(std::uint64_t headroom, const fs::path& file)
{
    // Large blocks from fresh address space, none from what the test freed before.
    ::mallopt(M_MMAP_THRESHOLD, 64 << 10);
    ::malloc_trim(0);
    const rlimit limit{addressSpaceInUse() + headroom, RLIM_INFINITY};
    ::setrlimit(RLIMIT_AS, &limit);
    ScriptedQuestions questions;
    errorOf({file}, questions);
    return questions.lastOutcome();
}

// A file whose rows are many times a part: `unit` written `count` times after the header, and
// what each becomes, then what ends the converted file.
struct LargeBody {
    const char* name;
    std::string unit;
    std::size_t count;
    std::string convertedUnit;
    std::string convertedEnd;
    std::uint64_t headroom; // address space the conversion may take beyond what the process has
};

class Memory : public testing::TestWithParam<LargeBody> {};

// Converted in a few megabytes whatever the rows: not held whole, and not many times their size.
TEST_P(Memory, StaysBoundedWhateverTheRows)
{
    if (addressSanitizer)
        GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
    const LargeBody& body = GetParam();
    TempFolder folder;
    const auto file = folder.path() / "large.txt";
    {
        std::ofstream out(file, std::ios::binary);
        out << Edl4Header << "\r\n";
        for (std::size_t i = 0; i < body.count; ++i)
            out << body.unit;
    }
    const ChildResult result = inChild([&] { return underAddressSpaceLimit(body.headroom, file); });

    EXPECT_EQ(result.report, "0 Converted");
    const std::string head = std::string(Edl4Header) + std::string(Edl5HeaderSuffix) + "\r\n";
    ASSERT_EQ(fs::file_size(file), head.size() + body.count * body.convertedUnit.size() + body.convertedEnd.size());
    std::ifstream in(file, std::ios::binary);
    const auto expectNext = [&in](const std::string& expected) {
        std::string read(expected.size(), '\0');
        in.read(read.data(), static_cast<std::streamsize>(read.size()));
        return read == expected;
    };
    EXPECT_TRUE(expectNext(head));
    for (std::size_t i = 0; i < body.count; ++i)
        ASSERT_TRUE(expectNext(body.convertedUnit)) << "unit " << i;
    EXPECT_TRUE(expectNext(body.convertedEnd));
}

const std::string Row5End = std::string(Edl5RowSuffix) + "\r\n";

INSTANTIATE_TEST_SUITE_P(
    Rows, Memory,
    testing::Values(LargeBody{"OneRowOf300Megabytes", std::string(1 << 20, 'x'), 300, std::string(1 << 20, 'x'),
                              Row5End, 64 << 20},
                    LargeBody{"TwoMillionEmptyRows", std::string(1 << 16, '\n'), 32, [] {
                                  std::string rows;
                                  for (int i = 0; i < (1 << 16); ++i)
                                      rows += Row5End;
                                  return rows;
                              }(),
                              "", 16 << 20}),
    ByName());

} // namespace
} // namespace tarnivo::test
