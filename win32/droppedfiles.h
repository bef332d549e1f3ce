#pragma once

#include <windows.h>
#include <shellapi.h>

#include <filesystem>
#include <vector>

namespace tarnivo {

// The paths that a drop carries, in its order, each read at the length the shell gives for it:
// no name is cut, however long.
std::vector<std::filesystem::path> droppedFiles(HDROP drop);

} // namespace tarnivo
