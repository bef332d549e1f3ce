#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace tarnivo {

// A file that cannot be read or written; the text is what the user is shown.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

FileError cannotOpen(const std::filesystem::path& path);
FileError cannotRead(const std::filesystem::path& path);
FileError cannotCreate(const std::filesystem::path& path);
FileError cannotWrite(const std::filesystem::path& path);

} // namespace tarnivo
