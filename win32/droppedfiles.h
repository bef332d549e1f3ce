#pragma once

#include <windows.h>
#include <shellapi.h>

#include <filesystem>
#include <vector>

namespace tarnivo {

// The paths that a drop carries, in its order, each whole however long, and all of them in a time
// that grows with their number alone.
std::vector<std::filesystem::path> droppedFiles(HDROP drop);

} // namespace tarnivo
