#pragma once

#include <filesystem>
#include <memory>

namespace tarnivo {

class FileReplacement;

// Whether the file is a version 4 EDL, decided from its first few hundred bytes. Throws
// "Cannot open file" or "Cannot read file".
bool isEdl4File(const std::filesystem::path& path);

// Writes the version 5 form of a version 4 EDL, ready to take the file's place; gives nothing
// for any other file, having read no more than its first few hundred bytes. Throws "Cannot open
// file", "Cannot read file", "Cannot create file" or "Cannot write file", and the file is then
// as it was.
std::unique_ptr<FileReplacement> writeEdl5Replacement(const std::filesystem::path& path);

} // namespace tarnivo
