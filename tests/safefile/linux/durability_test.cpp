// What is on the disk once a file is told converted: a power cut right after the run leaves the
// converted file under its name, and a flush that fails is that file's failure.
#include "childprocess.h"
#include "conversionrun.h"
#include "edlreplacement.h"
#include "fileerror.h"
#include "platformfile.h"
#include "samplerows.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace tarnivo::test {
namespace {

namespace fs = std::filesystem;

// Runs `body` in a child with its own mounts, with a new ext2 file system (no journal, so that
// what was not flushed is not on the disk) in `image`, mounted at `disk`.
std::string onExt2(const fs::path& image, const fs::path& disk, const std::function<std::string()>& body)
{
    return inChild([&] {
               useOwnMounts();
               fs::create_directory(disk);
               const std::string make = "truncate -s 16M '" + image.string() + "' && mkfs.ext2 -q '" + image.string() +
                                        "' && mount -o loop '" + image.string() + "' '" + disk.string() + "'";
               if (std::system(make.c_str()) != 0)
                   return std::string("cannot mount an ext2 file system");
               const std::string report = body();
               std::system(("umount '" + disk.string() + "'").c_str());
               return report;
           })
        .report;
}

// The disk in `image` as a power cut now would leave it (a copy of its image, taken before anything
// else is written), checked and repaired as at the next start and mounted at `seen` while `look`
// looks at it.
std::string afterAPowerCut(const fs::path& image, const fs::path& copy, const fs::path& seen,
                           const std::function<std::string()>& look)
{
    const std::string take = "cp --sparse=always '" + image.string() + "' '" + copy.string() + "'";
    if (std::system(take.c_str()) != 0)
        return "cannot copy the image";
    fs::create_directory(seen);
    const std::string check = "e2fsck -fy '" + copy.string() + "' >/dev/null 2>&1; [ $? -lt 4 ] && mount -o loop,ro '" +
                              copy.string() + "' '" + seen.string() + "'";
    if (std::system(check.c_str()) != 0)
        return "cannot check and mount the copy";
    const std::string found = look();
    std::system(("umount '" + seen.string() + "'").c_str());
    return found;
}

std::string stateOf(const fs::path& file)
{
    return !fs::exists(file) ? "missing" : readBytes(file) == Version5 ? "converted" : "not converted";
}

// The disk as a power cut right after the run would leave it (a copy of its image, taken before
// anything else is written), checked and repaired as at the next start, then each file's content
// there, one per line.
class PowerCutAfterTheRun : public testing::TestWithParam<int> {};

TEST_P(PowerCutAfterTheRun, LeavesEachConvertedFileUnderItsName)
{
    TARNIVO_NEEDS_ROOT("to mount a disk");
    TempFolder folder;
    const fs::path image = folder.path() / "disk.img", disk = folder.path() / "disk";
    const fs::path copy = folder.path() / "after.img", seen = folder.path() / "after";
    const std::string report = onExt2(image, disk, [&] {
        std::vector<fs::path> files;
        for (int i = 0; i < GetParam(); ++i)
            files.push_back(disk / (std::to_string(i) + ".txt"));
        for (const fs::path& file : files)
            writeBytes(file, Version4);
        if (std::system("sync") != 0)
            return std::string("cannot sync");
        ScriptedQuestions questions;
        const std::string error = errorOf(files, questions);
        return afterAPowerCut(image, copy, seen, [&] {
            std::string found = error;
            for (const fs::path& file : files)
                found += "\n" + file.filename().string() + ": " + stateOf(seen / file.filename());
            return found;
        });
    });
    std::string expected = "no error";
    for (int i = 0; i < GetParam(); ++i)
        expected += "\n" + std::to_string(i) + ".txt: converted";
    EXPECT_EQ(report, expected);
}

INSTANTIATE_TEST_SUITE_P(Files, PowerCutAfterTheRun, testing::Values(1, 3),
                         [](const auto& info) { return info.param == 1 ? std::string("OneFile") : std::string("ABatch"); });

// A file rewritten in place (it has two names) whose copy was kept on the same disk: once it is told
// converted, a power cut brings back no copy that the next run would take for the original of a
// rewrite that did not finish.
TEST(PowerCutAfterARewriteInPlace, LeavesNoKeptCopy)
{
    TARNIVO_NEEDS_ROOT("to mount a disk");
    TempFolder folder;
    const fs::path image = folder.path() / "disk.img", disk = folder.path() / "disk";
    const fs::path copy = folder.path() / "after.img", seen = folder.path() / "after";
    const std::string report = onExt2(image, disk, [&] {
        const fs::path file = linkedFile(disk, "edit.txt", Version4);
        fs::create_directory(disk / "state");
        fs::permissions(disk / "state", fs::perms::owner_all);
        ::setenv("XDG_STATE_HOME", (disk / "state").c_str(), 1);
        if (std::system("sync") != 0)
            return std::string("cannot sync");
        ScriptedQuestions questions;
        const std::string error = errorOf({file}, questions);
        return afterAPowerCut(image, copy, seen, [&] {
            const fs::path copies = seen / "state" / "tarnivo";
            const auto kept = std::distance(fs::directory_iterator(copies), fs::directory_iterator());
            return error + "; " + stateOf(seen / "edit.txt") + "; " + std::to_string(kept) + " kept";
        });
    });
    EXPECT_EQ(report, "no error; converted; 0 kept");
}

// The disk fails (here its image is made immutable, so that the loop device can write nothing
// more) once the new contents are on it, before the files take their names: each file in a folder
// that cannot be flushed is told its failure, the others placed, in order. A flush of the disk by
// another process (`sync`) can make the failure show before, as a file takes its name: that is
// thrown, and concerns the file after the last one told.
TEST(FailedFlush, IsTheFailureOfEachFileItConcerns)
{
    TARNIVO_NEEDS_ROOT("to mount a disk");
    TempFolder folder;
    const fs::path image = folder.path() / "disk.img", disk = folder.path() / "disk";
    const fs::path healthy = folder.file("healthy.txt", Version4);
    KeptCopiesHome kept;
    const std::string report = onExt2(image, disk, [&] {
        const std::vector<fs::path> files{disk / "1.txt", healthy, disk / "3.txt"};
        for (const fs::path& file : files)
            writeBytes(file, Version4);
        std::vector<std::unique_ptr<FileReplacement>> replacements;
        for (const fs::path& file : files) {
            InputFile input(file);
            replacements.push_back(writeEdl5Replacement(input, [](std::uint64_t) { return true; }));
        }
        std::optional<WriteProtection> failing;
        const AtPlacement failingDisk(PlacementStep::BeforeCheck, files[0], [&] { failing.emplace(image); });
        std::string told;
        std::size_t count = 0;
        const auto tell = [&](std::size_t index, const FileError* failure) {
            told += std::to_string(index) + " " +
                    (failure ? std::string(failure->what()) + ": " + failure->reason() : "placed") + "\n";
            count = index + 1;
        };
        try {
            FileReplacement::commitAll(replacements, [](std::size_t) { return true; }, tell);
        } catch (const FileError& error) {
            tell(count, &error);
        }
        return told + (kept.copies().empty() ? "" : "copies kept\n");
    });
    const std::string failed = ": Input/output error\n";
    EXPECT_EQ(report, "0 Cannot write file " + (disk / "1.txt").string() + failed + "1 placed\n2 Cannot write file " +
                          (disk / "3.txt").string() + failed);
}

// The run tells the file that could not be made durable as failed, and ends there.
TEST(FailedFlush, EndsTheRunAtThatFile)
{
    TARNIVO_NEEDS_ROOT("to mount a disk");
    TempFolder folder;
    const fs::path image = folder.path() / "disk.img", disk = folder.path() / "disk";
    const std::string report = onExt2(image, disk, [&] {
        const fs::path file = disk / "edit.txt";
        writeBytes(file, Version4);
        std::optional<WriteProtection> failing;
        const AtPlacement failingDisk(PlacementStep::BeforeCheck, file, [&] { failing.emplace(image); });
        ScriptedQuestions questions;
        const std::string error = errorOf({file}, questions);
        return error + " | " + questions.lastOutcome() + " | done shown " + std::to_string(questions.doneShown);
    });
    const std::string error = "Cannot write file " + (disk / "edit.txt").string();
    EXPECT_EQ(report, error + " | 0 " + error + ": Input/output error | done shown 0");
}

} // namespace
} // namespace tarnivo::test
