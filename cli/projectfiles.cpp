#include "projectfiles.h"

#include "pathtext.h"
#include "platformfile.h"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarnivo {

namespace {

struct Entry {
    std::filesystem::path::string_type name;
    bool folder = false;
};

// The regular files and folders in `folder`, in name order; nothing when it cannot be listed. A
// folder found is listed only when no link has taken its place since.
std::optional<std::vector<Entry>> listFolder(const std::filesystem::path& folder, [[maybe_unused]] bool found)
{
    std::vector<Entry> entries;
#ifdef _WIN32
    WIN32_FIND_DATAW data;
    const HANDLE search = ::FindFirstFileExW((folder / L"*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                             nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE)
        return std::nullopt;
    do {
        const std::wstring name = data.cFileName;
        // A reparse point is a link or a junction, or stands for a file elsewhere.
        if (name == L"." || name == L".." || (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
            (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE))
            continue;
        entries.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (::FindNextFileW(search, &data));
    ::FindClose(search);
#else
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (found ? O_NOFOLLOW : 0));
    if (descriptor < 0)
        return std::nullopt;
    DIR* listing = ::fdopendir(descriptor);
    if (!listing) {
        ::close(descriptor);
        return std::nullopt;
    }
    while (const dirent* found = ::readdir(listing)) {
        const std::string name = found->d_name;
        if (name == "." || name == "..")
            continue;
        unsigned char type = found->d_type;
        if (type == DT_UNKNOWN) {
            struct stat status;
            if (::fstatat(descriptor, found->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISREG(status.st_mode) ? DT_REG : S_ISDIR(status.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        if (type == DT_REG || type == DT_DIR)
            entries.push_back({name, type == DT_DIR});
    }
    ::closedir(listing);
#endif
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

class FolderWalk {
public:
    explicit FolderWalk(std::vector<RunName>& names) : names_(names)
    {
        if (const std::filesystem::path kept = keptCopiesFolder(); !kept.empty())
            keptCopies_ = identityOf(kept);
    }

    void walk(const std::filesystem::path& folder, bool found)
    {
        if (keptCopies_ && identityOf(folder) == keptCopies_)
            return;
        const std::optional<std::vector<Entry>> entries = listFolder(folder, found);
        if (!entries) {
            names_.push_back({folder, false});
            return;
        }
        for (const Entry& entry : *entries) {
            const std::filesystem::path path = folder / entry.name;
            if (entry.folder)
                walk(path, true);
            else
                names_.push_back({path, true});
        }
    }

private:
    std::vector<RunName>& names_;
    std::optional<FileIdentity> keptCopies_;
};

} // namespace

std::vector<std::filesystem::path> readNameList(std::istream& list, bool nullSeparated)
{
    std::vector<std::filesystem::path> names;
    for (std::string name; std::getline(list, name, nullSeparated ? '\0' : '\n');) {
#ifdef _WIN32
        if (!nullSeparated && !name.empty() && name.back() == '\r')
            name.pop_back();
        // Windows' editors and PowerShell begin a UTF-8 file with a byte order mark.
        if (names.empty() && name.starts_with("\xEF\xBB\xBF"))
            name.erase(0, 3);
#endif
        if (!name.empty())
            names.push_back(pathFromText(name));
    }
    return names;
}

std::vector<RunName> runNames(const std::vector<std::filesystem::path>& given, bool recursive)
{
    std::vector<RunName> names;
    FolderWalk walk(names);
    for (const std::filesystem::path& name : given) {
        std::error_code error;
        if (recursive && std::filesystem::is_directory(name, error))
            walk.walk(name, false);
        else
            names.push_back({name, false});
    }
    return names;
}

} // namespace tarnivo
