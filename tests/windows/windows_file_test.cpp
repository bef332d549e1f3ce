// What only Windows can show: files held by other programs, the read-only attribute, and file
// attributes and names that a replacement must keep.
#include "conversionrun.h"
#include "fileerror.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <fstream>

#include <windows.h>

namespace tarnivo::test {
namespace {

const std::vector<std::string> Rows{"1;    0;    0.0000;    AUDIO;    \"C:\\take 1.wav\""};

std::string errorOf(const std::filesystem::path& file)
{
    ScriptedQuestions questions;
    try {
        RunConversion({file}, questions);
    } catch (const FileError& error) {
        return error.what();
    }
    return "no error";
}

TEST(WindowsFiles, AFileHeldOpenForWritingCannotBeOpenedAndIsUntouched)
{
    TempFolder folder;
    const auto file = folder.file("held.txt", edl4(Rows));
    const HANDLE writer = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    const std::string error = errorOf(file);
    CloseHandle(writer);

    EXPECT_EQ(error, "Cannot open file " + file.string());
    EXPECT_EQ(readBytes(file), edl4(Rows));
}

TEST(WindowsFiles, AReadOnlyFileCannotBeCreatedAndIsUntouched)
{
    TempFolder folder;
    const auto file = folder.file("read-only.txt", edl4(Rows));
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    const std::string error = errorOf(file);
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);

    EXPECT_EQ(error, "Cannot create file " + file.string());
    EXPECT_EQ(readBytes(file), edl4(Rows));
    EXPECT_EQ(folder.names(), std::vector<std::string>{"read-only.txt"});
}

TEST(WindowsFiles, AConvertedFileKeepsItsAttributes)
{
    TempFolder folder;
    const auto file = folder.file("hidden.txt", edl4(Rows));
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(errorOf(file), "no error");

    EXPECT_EQ(readBytes(file), edl5(Rows));
    EXPECT_TRUE(GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_HIDDEN);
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

// Names outside the system's code page reach the file through the wide-character interface.
TEST(WindowsFiles, ANameOutsideTheCodePageIsConverted)
{
    TempFolder folder;
    const auto file = folder.path() / std::filesystem::path(u8"\u7de8\u96c6 \u2702 \u0160ablona.txt");
    writeBytes(file, edl4(Rows));
    EXPECT_EQ(errorOf(file), "no error");
    EXPECT_EQ(readBytes(file), edl5(Rows));
}

} // namespace
} // namespace tarnivo::test
