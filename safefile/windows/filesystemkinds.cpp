/*
 * Judges from the file system's name alone whether a file's times are kept finely.
 */
#include "filesystemkinds.h"

#include <string_view>

namespace tarnivo {

bool keepsFineTimes(HANDLE file)
{
    wchar_t system[MAX_PATH + 1] = {};
    // A failed query counts as coarse times, as any other file system does.
    if (!::GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, nullptr, system, MAX_PATH + 1))
        return false;
    return std::wstring_view(system) == L"NTFS" || std::wstring_view(system) == L"ReFS";
}

} // namespace tarnivo
