#include "wildcards.h"

#include "windowsfile.h"

#include <algorithm>
#include <filesystem>

#include <windows.h>

namespace tarnivo {

namespace {

bool hasWildcard(const std::wstring& argument)
{
    const std::size_t name = argument.find_last_of(L"\\/:");
    return argument.find_first_of(L"*?", name == std::wstring::npos ? 0 : name + 1) != std::wstring::npos;
}

bool precedes(const std::wstring& one, const std::wstring& other)
{
    return ::CompareStringOrdinal(one.c_str(), static_cast<int>(one.size()), other.c_str(),
                                  static_cast<int>(other.size()), TRUE) == CSTR_LESS_THAN;
}

// The names of the files in a folder that match the pattern, sorted.
std::vector<std::wstring> matchingFiles(const std::wstring& pattern)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW(extendedPath(pattern).c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.emplace_back(found.cFileName);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    std::sort(names.begin(), names.end(), precedes);
    return names;
}

} // namespace

std::vector<std::wstring> expandWildcards(const std::vector<std::wstring>& arguments)
{
    std::vector<std::wstring> expanded;
    for (const std::wstring& argument : arguments) {
        const std::vector<std::wstring> names = hasWildcard(argument) ? matchingFiles(argument) : std::vector<std::wstring>();
        if (names.empty()) {
            expanded.push_back(argument);
            continue;
        }
        // The folder exactly as typed, so that each name reads as the user wrote the pattern.
        const std::size_t folderEnd = argument.find_last_of(L"\\/:");
        const std::wstring folder = folderEnd == std::wstring::npos ? std::wstring() : argument.substr(0, folderEnd + 1);
        for (const std::wstring& name : names)
            expanded.push_back(folder + name);
    }
    return expanded;
}

} // namespace tarnivo
