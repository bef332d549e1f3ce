// The safe replacement at its own interface, with plain bytes and no EDL: the content given is the
// content found, whichever way a file is replaced, and commitAll leaves each file whole, new or as
// it was, where it is told to stop or where it fails.
#include "fileerror.h"
#include "platformfile.h"
#include "replacementbatch.h"
#include "tables.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

namespace tarnivo::test {
namespace {

namespace fs = std::filesystem;
using test::operator<<;

// The rewrite in place copies the original and writes the new content a mebibyte at a time.
constexpr std::size_t PartSize = 1 << 20;

enum class Way { ThroughTheFolder, InPlace };

// A file replaced through its folder, or in place as a file with a second name is.
fs::path fileToReplace(const fs::path& folder, const std::string& name, const std::string& content, Way way)
{
    if (way == Way::InPlace)
        return linkedFile(folder, name, content);
    writeBytes(folder / name, content);
    return folder / name;
}

struct SizeCase {
    const char* name;
    std::size_t original;
    std::size_t replacement;
    Way way;
    bool emptyWrites = false;
};

class PlainBytes : public testing::TestWithParam<SizeCase> {};

TEST_P(PlainBytes, AreTheWholeContentFoundEitherWay)
{
    const SizeCase& c = GetParam();
    KeptCopiesHome kept;
    TempFolder folder;
    const fs::path file = fileToReplace(folder.path(), "file.bin", patterned(c.original, 'a'), c.way);
    const auto before = identityOf(file);
    const std::string content = patterned(c.replacement, 'A');
    {
        Batch batch;
        ASSERT_NO_THROW(batch.add(file, content, c.emptyWrites));
        EXPECT_EQ(batch.commit(), "0 ");
    }
    EXPECT_TRUE(readBytes(file) == content);
    // Only a rewrite in place keeps the file that was there, and with it its other names.
    EXPECT_EQ(identityOf(file) == before, c.way == Way::InPlace);
    if (c.way == Way::InPlace) {
        EXPECT_TRUE(readBytes(folder.path() / "other-name-of-file.bin") == content);
    }
    EXPECT_FALSE(hasTemporaryFiles(folder));
    EXPECT_EQ(kept.copies(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PlainBytes,
    testing::Values(SizeCase{"EmptyThroughTheFolder", 5, 0, Way::ThroughTheFolder},
                    SizeCase{"EmptyInPlace", 5, 0, Way::InPlace},
                    SizeCase{"EmptyWritesThroughTheFolder", 5, 0, Way::ThroughTheFolder, true},
                    SizeCase{"EmptyWritesInPlace", 5, 0, Way::InPlace, true},
                    SizeCase{"EmptyWritesAroundOneByteThroughTheFolder", 0, 1, Way::ThroughTheFolder, true},
                    SizeCase{"EmptyWritesAroundOneByteInPlace", 0, 1, Way::InPlace, true},
                    SizeCase{"OneByteThroughTheFolder", 0, 1, Way::ThroughTheFolder},
                    SizeCase{"OneByteInPlace", 0, 1, Way::InPlace},
                    SizeCase{"OnePartThroughTheFolder", PartSize + 1, PartSize, Way::ThroughTheFolder},
                    SizeCase{"OnePartInPlace", PartSize + 1, PartSize, Way::InPlace},
                    SizeCase{"TwoPartsOverOneThroughTheFolder", PartSize, 2 * PartSize, Way::ThroughTheFolder},
                    SizeCase{"TwoPartsOverOneInPlace", PartSize, 2 * PartSize, Way::InPlace},
                    SizeCase{"OnePartOverThreeInPlace", 3 * PartSize, PartSize, Way::InPlace}),
    ByName());

// Writes of odd sizes, each given as pieces, whose ends fall anywhere in the system's pages: within
// a page, on its last byte, just past it, and over the megabytes after which the disk is started
// on what was written. The bytes found are the bytes given, in order, none twice, none lost.
class OddWrites : public testing::TestWithParam<Way> {};

TEST_P(OddWrites, AreFoundWholeWhereverTheirEndsFall)
{
    // Each write's size; a write is given in three pieces, the middle one empty where it can be.
    const std::vector<std::size_t> writes{1,    4094, 1,     1,         8191, 4096, 3,         0,
                                          4097, 2,    65535, 9'000'001, 4095, 1,    1'048'577, 5};
    KeptCopiesHome kept;
    TempFolder folder;
    const fs::path file = fileToReplace(folder.path(), "file.bin", "old", GetParam());
    std::string content;
    {
        Batch batch;
        auto input = std::make_unique<InputFile>(file);
        char old[8];
        ASSERT_EQ(input->readAt(0, old, sizeof old), 3u);
        batch.replacements.push_back(std::make_unique<FileReplacement>(*input));
        FileReplacement& replacement = *batch.replacements.back();
        char seed = 'a';
        for (const std::size_t size : writes) {
            const std::string bytes = patterned(size, seed++);
            const std::size_t third = size / 3;
            const std::string_view whole(bytes);
            const std::string_view pieces[] = {whole.substr(0, third), whole.substr(third, third / 2),
                                               whole.substr(third + third / 2)};
            replacement.write(pieces);
            content += bytes;
        }
        input.reset(); // as a run closes it: a rewrite in place waits for every other reader
        EXPECT_EQ(batch.commit(), "0 ");
    }
    EXPECT_EQ(fs::file_size(file), content.size());
    EXPECT_TRUE(readBytes(file) == content);
    EXPECT_FALSE(hasTemporaryFiles(folder));
    EXPECT_EQ(kept.copies(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Ways, OddWrites, testing::Values(Way::ThroughTheFolder, Way::InPlace),
                         [](const auto& info) { return info.param == Way::InPlace ? "InPlace" : "ThroughTheFolder"; });

class Refused : public testing::TestWithParam<Way> {};

// Told no at the k-th of n files, commitAll puts those before it in place and leaves it and those
// after it as they were.
TEST_P(Refused, TheKthFileAndThoseAfterItAreLeftAsTheyWere)
{
    constexpr std::size_t n = 3;
    for (std::size_t k = 0; k < n; ++k) {
        KeptCopiesHome kept;
        TempFolder folder;
        std::vector<fs::path> files;
        Batch batch;
        std::string placed;
        for (std::size_t i = 0; i < n; ++i) {
            files.push_back(fileToReplace(folder.path(), std::to_string(i) + ".bin", "old " + std::to_string(i), GetParam()));
            batch.add(files.back(), "new " + std::to_string(i));
            if (i < k)
                placed += std::to_string(i) + " ";
        }
        EXPECT_EQ(batch.commit(k), placed) << "refused at " << k;
        batch = {};
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_EQ(readBytes(files[i]), (i < k ? "new " : "old ") + std::to_string(i)) << "refused at " << k;
        EXPECT_FALSE(hasTemporaryFiles(folder));
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, Refused, testing::Values(Way::ThroughTheFolder, Way::InPlace),
                         [](const auto& info) { return info.param == Way::InPlace ? "InPlace" : "ThroughTheFolder"; });

#ifndef _WIN32
// Another program appends to a file once it was read to the size it had when opened, which the
// reading takes as its end (Windows lets no other program write to a file while it is read): new
// content made of what was read never takes the place of the longer file.
class GrownWhileRead : public testing::TestWithParam<Way> {};

TEST_P(GrownWhileRead, IsToldAsChangedAndKeepsWhatWasAppended)
{
    KeptCopiesHome kept;
    TempFolder folder;
    const std::string old = patterned(3 * PartSize / 2, 'a'), appended = "appended\r\n";
    const fs::path file = fileToReplace(folder.path(), "file.bin", old, GetParam());
    Batch batch;
    {
        InputFile input(file);
        std::string read(old.size() + 1, '\0');
        ASSERT_EQ(input.readAt(0, read.data(), read.size()), old.size());
        std::ofstream(file, std::ios::binary | std::ios::app) << appended;
        batch.replacements.push_back(std::make_unique<FileReplacement>(input));
        const std::string_view piece(read.data(), old.size());
        batch.replacements.back()->write(std::span(&piece, 1));
    }
    EXPECT_EQ(batch.commit(), "threw: File " + file.string() + " was changed by another program");
    batch = {};
    EXPECT_TRUE(readBytes(file) == old + appended);
    EXPECT_FALSE(hasTemporaryFiles(folder));
}

INSTANTIATE_TEST_SUITE_P(Ways, GrownWhileRead, testing::Values(Way::ThroughTheFolder, Way::InPlace),
                         [](const auto& info) { return info.param == Way::InPlace ? "InPlace" : "ThroughTheFolder"; });

// Another program locks a file and its folder against changes just before the file is put in place,
// so that it can be neither renamed over nor written over: at the k-th of n files, the files before
// it are in place, it and those after it are as they were, and its failure is the error thrown.
TEST(PlacementFailing, AtTheKthFileLeavesItAndThoseAfterItAsTheyWere)
{
    constexpr std::size_t n = 3;
    for (std::size_t k = 0; k < n; ++k) {
        TempFolder top;
        std::vector<fs::path> folders, files;
        Batch batch;
        for (std::size_t i = 0; i < n; ++i) {
            folders.push_back(top.path() / std::to_string(i));
            fs::create_directory(folders.back());
            files.push_back(fileToReplace(folders.back(), "file.bin", "old " + std::to_string(i), Way::ThroughTheFolder));
            batch.add(files.back(), "new " + std::to_string(i));
        }
        std::optional<WriteProtection> lockedFile, lockedFolder;
        std::string told;
        {
            AtPlacement lock(PlacementStep::BeforeCheck, files[k], [&] {
                lockedFile.emplace(files[k]);
                lockedFolder.emplace(folders[k]);
            });
            told = batch.commit();
        }
        lockedFolder.reset();
        lockedFile.reset();
        batch = {};
        std::string placed;
        for (std::size_t i = 0; i < k; ++i)
            placed += std::to_string(i) + " ";
        EXPECT_EQ(told.substr(0, told.find("threw: ")), placed) << "failing at " << k;
        EXPECT_EQ(told.substr(placed.size()), "threw: File " + files[k].string() + " was changed by another program");
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_EQ(readBytes(files[i]), (i < k ? "new " : "old ") + std::to_string(i)) << "failing at " << k;
    }
}
#endif

} // namespace
} // namespace tarnivo::test
