// Naming, renaming and flushing failing at a chosen file, as a disk or file system fails, with no root: a
// failure is told of the file it concerns, and the files after it are left as they were.
#include "callseams.h"
#include "durability.h"
#include "platformfile.h"
#include "replacementbatch.h"
#include "tables.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tarnivo::test {
namespace {

namespace fs = std::filesystem;
using test::operator<<;

// What the calls behind the seams answer while a test runs; the system's own again afterwards.
struct Failing {
    static inline fs::path linkIn;          // the folder in which new names fail
    static inline int linkError = 0;
    static inline std::string renameTo;     // the name whose rename fails
    static inline int renameError = 0;
    static inline int fsyncDescriptor = -1;  // the descriptor whose fsync fails, or:
    static inline fs::path fsyncFolder;      // a regular file in this folder whose fsync fails
    static inline int fsyncError = 0;
    static inline int syncfsError = 0;       // every flush of a whole file system fails with it

    Failing()
    {
        seams::linkat = [](int fromFolder, const char* from, int toFolder, const char* to, int flags) {
            std::error_code error;
            if (linkError != 0 && fs::read_symlink("/proc/self/fd/" + std::to_string(toFolder), error) == linkIn)
                return errno = linkError, -1;
            return ::linkat(fromFolder, from, toFolder, to, flags);
        };
        seams::renameat = [](int fromFolder, const char* from, int toFolder, const char* to) {
            if (renameError != 0 && renameTo == to)
                return errno = renameError, -1;
            return ::renameat(fromFolder, from, toFolder, to);
        };
        seams::fsync = [](int file) {
            if (fsyncError != 0 && (file == fsyncDescriptor || isFileIn(file, fsyncFolder)))
                return errno = fsyncError, -1;
            return ::fsync(file);
        };
        seams::syncfs = [](int onFileSystem) {
            if (syncfsError != 0)
                return errno = syncfsError, -1;
            return ::syncfs(onFileSystem);
        };
    }
    ~Failing()
    {
        seams::linkat = ::linkat;
        seams::renameat = ::renameat;
        seams::fsync = ::fsync;
        seams::syncfs = ::syncfs;
        seams::memoryInfo = "/proc/meminfo";
        linkIn.clear();
        renameTo.clear();
        linkError = renameError = fsyncError = syncfsError = 0;
        fsyncDescriptor = -1;
        fsyncFolder.clear();
    }
    Failing(const Failing&) = delete;
    Failing& operator=(const Failing&) = delete;

    // Whether `file` is a regular file in `folder`, named or not (an unnamed one shows as
    // "#number (deleted)" there).
    static bool isFileIn(int file, const fs::path& folder)
    {
        struct stat status;
        std::error_code error;
        const fs::path at = fs::read_symlink("/proc/self/fd/" + std::to_string(file), error);
        return !folder.empty() && !error && ::fstat(file, &status) == 0 && S_ISREG(status.st_mode) &&
               at.parent_path() == folder;
    }
};

// Files that take their new names together, each in a folder of its own, "0" to "n-1".
struct Files {
    TempFolder top;
    std::vector<fs::path> paths;
    Batch batch;

    explicit Files(std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i) {
            fs::create_directory(top.path() / std::to_string(i));
            paths.push_back(top.path() / std::to_string(i) / (std::to_string(i) + ".bin"));
            writeBytes(paths.back(), "old " + std::to_string(i));
            batch.add(paths.back(), "new " + std::to_string(i));
        }
    }
    // The files' contents once every replacement is dropped, "new" or "old" each.
    std::string contents()
    {
        batch = {};
        std::string found;
        for (const fs::path& path : paths)
            found += readBytes(path).substr(0, 3) + " ";
        return found;
    }
    bool leftTemporaries() const
    {
        for (const auto& entry : fs::recursive_directory_iterator(top.path())) {
            if (entry.path().filename().string().starts_with(".tarnivo-"))
                return true;
        }
        return false;
    }
};

// The first `k` of `n` files placed, as commitAll tells them, and the contents with them placed.
std::string placedBefore(std::size_t k)
{
    std::string placed;
    for (std::size_t i = 0; i < k; ++i)
        placed += std::to_string(i) + " ";
    return placed;
}
std::string contentsPlacedBefore(std::size_t k, std::size_t n)
{
    std::string contents;
    for (std::size_t i = 0; i < n; ++i)
        contents += (i < k ? "new " : "old ");
    return contents;
}

enum class Naming { Link, Rename };

struct NamingCase {
    const char* name;
    Naming failing; // giving the new content a name beside the file, or that name the file's
    int error;
    bool rewrittenInPlace; // the error is one where writing over the file works
};

class NamingFailing : public testing::TestWithParam<NamingCase> {};

// Naming the new content of the k-th of n files, or renaming it into place, fails: an error of the
// disk fails that file, with those before it in place and it and those after it as they were, and
// nothing written over it; a folder or mount point that refuses the name has the file written over
// in place instead, keeping the file that was there.
TEST_P(NamingFailing, AtTheKthFileFailsItOrRewritesItInPlace)
{
    const NamingCase& c = GetParam();
    constexpr std::size_t n = 3;
    for (std::size_t k = 0; k < n; ++k) {
        KeptCopiesHome kept;
        Files files(n);
        const auto before = identityOf(files.paths[k]);
        std::string told;
        {
            Failing failing;
            if (c.failing == Naming::Link) {
                Failing::linkIn = files.paths[k].parent_path();
                Failing::linkError = c.error;
            } else {
                Failing::renameTo = std::to_string(k) + ".bin";
                Failing::renameError = c.error;
            }
            told = files.batch.commit();
        }
        if (c.rewrittenInPlace) {
            EXPECT_EQ(told, placedBefore(n)) << "failing at " << k;
            EXPECT_EQ(identityOf(files.paths[k]), before) << "failing at " << k;
        } else {
            EXPECT_EQ(told, placedBefore(k) + "threw: Cannot write file " + files.paths[k].string()) << "failing at " << k;
            EXPECT_EQ(files.batch.reason, std::generic_category().message(c.error)) << "failing at " << k;
        }
        EXPECT_EQ(files.contents(), contentsPlacedBefore(c.rewrittenInPlace ? n : k, n)) << "failing at " << k;
        EXPECT_FALSE(files.leftTemporaries()) << "failing at " << k;
        EXPECT_EQ(kept.copies(), std::vector<std::string>{}) << "failing at " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Errors, NamingFailing,
    testing::Values(NamingCase{"LinkDiskFails", Naming::Link, EIO, false},
                    NamingCase{"LinkDiskFull", Naming::Link, ENOSPC, false},
                    NamingCase{"LinkReadOnlyFileSystem", Naming::Link, EROFS, false},
                    // Without /proc an unnamed file cannot be linked by its descriptor.
                    NamingCase{"LinkWithoutProc", Naming::Link, ENOENT, true},
                    NamingCase{"LinkRefused", Naming::Link, EPERM, true},
                    NamingCase{"RenameDiskFails", Naming::Rename, EIO, false},
                    NamingCase{"RenameDiskFull", Naming::Rename, ENOSPC, false},
                    NamingCase{"RenameStickyFolderRefuses", Naming::Rename, EPERM, true},
                    NamingCase{"RenameMountPointRefuses", Naming::Rename, EBUSY, true},
                    NamingCase{"RenameOtherFileSystem", Naming::Rename, EXDEV, true}),
    ByName());

// A large file whose times tell any change has its pages let go behind the reading; refused its
// rename as it is put in place, it is rewritten in place all the same, its original read once more
// from the disk for the copy kept meanwhile. Either way the new content is found whole.
class LargeFileLetGo : public testing::TestWithParam<int> {}; // the rename's error; 0: none

TEST_P(LargeFileLetGo, IsReplacedWhole)
{
    constexpr std::size_t size = 20 << 20; // past two of the steps at which pages are let go
    const std::string old = patterned(size, 'a'), content = patterned(size + 3, 'A');
    KeptCopiesHome kept;
    TempFolder folder;
    const fs::path file = folder.file("large.bin", old);
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // so that its times tell a change
    const auto before = identityOf(file);
    Batch batch;
    batch.add(file, content);
    {
        Failing failing;
        Failing::renameTo = "large.bin";
        Failing::renameError = GetParam();
        EXPECT_EQ(batch.commit(), "0 ");
    }
    batch = {};
    EXPECT_TRUE(readBytes(file) == content);
    EXPECT_EQ(identityOf(file) == before, GetParam() != 0); // rewritten in place, it is the same file
    EXPECT_FALSE(hasTemporaryFiles(folder));
    EXPECT_EQ(kept.copies(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Ways, LargeFileLetGo, testing::Values(0, EPERM),
                         [](const auto& info) { return info.param == 0 ? "ThroughTheFolder" : "InPlaceOnceRefused"; });

struct FlushCase {
    const char* name;
    int fileError;        // what the flush of the k-th answers, 0 when it works
    bool cannotBeOpened;  // the k-th is a folder that cannot be read, flushed only with its file system
    int fileSystemError;  // what every flush of the whole file system answers
    int alone;            // the k-th's error when each file is flushed alone; every other one's is 0
    int shared;           // and when their file system is flushed for all of them
};

class FlushTogether : public testing::TestWithParam<FlushCase> {};

// Whether the flushes are shared (one of the whole file system, where few other bytes wait to be
// written) or not, a failure is told of the file it concerns alone, and a whole file system's flush
// failing fails no file whose own flush works.
TEST_P(FlushTogether, TellsAFailedFlushOfTheFileItConcerns)
{
    const FlushCase& c = GetParam();
    constexpr std::size_t n = 3;
    TempFolder system;
    const fs::path few = system.file("few", "Dirty: 0 kB\nWriteback: 0 kB\n");
    const fs::path many = system.file("many", "Dirty: 900000000 kB\nWriteback: 0 kB\n");
    for (std::size_t k = 0; k < 2 * n; ++k) {
        const bool shared = k >= n;
        TempFolder folder;
        std::vector<int> descriptors;
        std::vector<Flush> flushes;
        for (std::size_t i = 0; i < n; ++i) {
            const fs::path file = folder.file(std::to_string(i), "content " + std::to_string(i));
            descriptors.push_back(::open(file.c_str(), O_RDWR | O_CLOEXEC));
            ASSERT_GE(descriptors.back(), 0);
            struct stat status;
            ASSERT_EQ(::fstat(descriptors.back(), &status), 0);
            const bool opened = !(c.cannotBeOpened && i == k % n);
            flushes.push_back({opened ? descriptors.back() : -1, descriptors.back(), status.st_dev, 9});
        }
        std::vector<int> errors;
        {
            Failing failing;
            Failing::fsyncDescriptor = descriptors[k % n];
            Failing::fsyncError = c.fileError;
            Failing::syncfsError = c.fileSystemError;
            seams::memoryInfo = (shared ? few : many).c_str();
            errors = flushTogether(flushes);
        }
        for (int descriptor : descriptors)
            ::close(descriptor);
        std::vector<int> expected(n, 0);
        expected[k % n] = shared ? c.shared : c.alone;
        EXPECT_EQ(errors, expected) << "failing at " << k % n << (shared ? ", shared" : ", alone");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FlushTogether,
    testing::Values(FlushCase{"FileAndFileSystemFail", EIO, false, EIO, EIO, EIO},
                    // A whole file system's flush that works has made the file durable too.
                    FlushCase{"FileFailsFileSystemFlushes", EIO, false, 0, EIO, 0},
                    FlushCase{"FileSystemFailsFilesFlush", 0, false, EIO, 0, 0},
                    // Some file systems flush no folder on its own: its file system is flushed instead.
                    FlushCase{"FileUnflushableFileSystemFails", EINVAL, false, EIO, EIO, EIO},
                    FlushCase{"FileUnflushableFileSystemFlushes", EINVAL, false, 0, 0, 0},
                    FlushCase{"UnreadableFolderFileSystemFails", 0, true, EIO, EIO, EIO},
                    FlushCase{"UnreadableFolderFileSystemFlushes", 0, true, 0, 0, 0}),
    ByName());

// The k-th of n new contents cannot be made durable: commitAll puts those before it in place, leaves
// it and those after it as they were, and throws its error.
TEST(ContentFlushFailing, AtTheKthFileLeavesItAndThoseAfterItAsTheyWere)
{
    constexpr std::size_t n = 3;
    for (std::size_t k = 0; k < n; ++k) {
        Files files(n);
        std::string told;
        {
            Failing failing;
            Failing::fsyncFolder = files.top.path() / std::to_string(k);
            Failing::fsyncError = EIO;
            Failing::syncfsError = EIO;
            told = files.batch.commit();
        }
        EXPECT_EQ(told, placedBefore(k) + "threw: Cannot write file " + files.paths[k].string()) << "failing at " << k;
        EXPECT_EQ(files.batch.reason, std::generic_category().message(EIO)) << "failing at " << k;
        EXPECT_EQ(files.contents(), contentsPlacedBefore(k, n)) << "failing at " << k;
        EXPECT_FALSE(files.leftTemporaries()) << "failing at " << k;
    }
}

} // namespace
} // namespace tarnivo::test
