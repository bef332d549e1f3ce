#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The operating system's side of reading and replacing files: everything that differs between
// systems stays behind these two classes.
namespace tarnivo {

#ifdef _WIN32
using NativeFile = void*;
#else
using NativeFile = int;
#endif

// A regular file opened for reading. Other programs may read it but not write it while it is
// open, where the system can enforce that.
class InputFile {
public:
    // Throws "Cannot open file" for a missing file, a folder or anything else that is not a
    // regular file, and a file that the system will not let us read.
    explicit InputFile(const std::filesystem::path& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Reads up to `count` bytes from `offset` into `buffer`, fewer only at the end of the file, and
    // says how many. Throws "Cannot read file".
    std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t count);

private:
    std::filesystem::path path_;
    NativeFile file_;
};

// New content for an existing file, which stays as it was until commitAll() puts the complete
// content in its place. A symbolic link stays a link: its target gets the content.
class FileReplacement {
public:
    // Throws "Cannot create file" when no new content can be made for the file.
    explicit FileReplacement(const std::filesystem::path& path);
    // Discards the new content unless it was committed.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Appends the pieces, in order. Throws "Cannot write file"; the original is as it was.
    void write(std::span<const std::string_view> pieces);

    // Throws "Cannot create file" when the file itself may not be written, which replacing it
    // through its folder would otherwise get past. Asked once the file is no longer open for
    // reading, which keeps writers away on some systems.
    void ensureWritable() const;

    // Puts the new contents in place in order, making them durable together first: one flush of
    // the disk for many files, where one each would dominate a run of small files. When one fails,
    // those before it are in place, it and those after it are as they were, and "Cannot write
    // file" is thrown for it.
    static void commitAll(const std::vector<std::unique_ptr<FileReplacement>>& replacements);
    // How many replacements may wait for commitAll at once; each holds an open file.
    static std::size_t pendingLimit();

private:
    static void makePlacesDurable(const std::vector<std::unique_ptr<FileReplacement>>& replacements,
                                  std::size_t placed);
    void startSync() noexcept;
    bool syncContent() noexcept;
    bool putInPlace() noexcept;
    bool copyOverOriginal() noexcept;
    void discard() noexcept;

    std::filesystem::path path_;   // as the user named it, for messages
    std::filesystem::path target_; // the file itself, links resolved
    std::filesystem::path temporary_;
    NativeFile file_;
    // Set when the folder takes no new file: the content then waits in a temporary file of the
    // system's, gone once closed, and is copied over the original.
    bool detached_ = false;
    std::uint64_t written_ = 0;
    std::uint64_t started_ = 0; // written bytes up to here are on their way to the disk

    bool committed_ = false;
};

} // namespace tarnivo
