#include "windowskeptcopy.h"

#include "fileerror.h"
#include "keptcopyindex.h"
#include "pathtext.h"
#include "platformfile.h"

#include <algorithm>
#include <ctime>
#include <cwctype>

namespace tarnivo {

namespace {

// The temporary names of a copy that is not yet whole and of new content, as createTemporary
// makes them.
constexpr wchar_t CopyPrefix[] = L"copy-";
constexpr wchar_t NewContentPrefix[] = L"new-";

std::string cannotKeepCopy(DWORD error)
{
    if (keptCopiesFolder().empty())
        return "Cannot keep a copy of the original: LOCALAPPDATA names no folder";
    return "Cannot keep a copy of the original in " + shownName(keptCopiesFolder()) + ": " + reasonOf(error);
}

bool makeKeptCopiesFolder()
{
    const std::filesystem::path folder = keptCopiesFolder();
    if (folder.empty()) {
        ::SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return makeFolders(folder);
}

// Whether a name in keptCopiesFolder() is a temporary one that createTemporary gave there.
bool isTemporaryName(const std::wstring& name)
{
    for (const std::wstring prefix : {CopyPrefix, NewContentPrefix}) {
        constexpr std::size_t digits = 16;
        if (name.size() == prefix.size() + digits + 4 && name.starts_with(prefix) && name.ends_with(L".tmp") &&
            std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                        name.end() - 4, [](wchar_t c) { return std::iswxdigit(c); }))
            return true;
    }
    return false;
}

} // namespace

KeptCopy KeptCopy::make(const std::filesystem::path& path, const std::filesystem::path& original,
                        const std::string& identity, HANDLE from, std::uint64_t size,
                        const std::function<bool(std::uint64_t copied)>& carryOn)
{
    KeptCopy copy;
    copy.size_ = size;
    if (makeKeptCopiesFolder())
        copy.file_ = createTemporary(keptCopiesFolder(), CopyPrefix, copy.name_);
    const auto copying = [&](std::uint64_t copied) {
        observePlacement(PlacementStep::OriginalPartCopied, path);
        return carryOn(copied);
    };
    if (!copy.file_ || !copyBytes(from, copy.file_.get(), size, copying) || !::FlushFileBuffers(copy.file_.get()) ||
        !copy.takeName(original, identity)) {
        const DWORD error = ::GetLastError();
        copy.remove();
        throw cannotWrite(path, cannotKeepCopy(error));
    }
    return copy;
}

// Gives the whole copy its name, and makes the name last: a run that meets a temporary name
// removes it (see removeKeptCopiesLeftovers), so the rewrite may begin only once the copy is
// found under its own. False, with the last error set, the copy deleted with its handle, when it
// cannot.
bool KeptCopy::takeName(const std::filesystem::path& original, const std::string& identity)
{
    if (!keepWhenClosed(file_.get()))
        return false;
    const std::time_t now = std::time(nullptr);
    bool named = false;
    for (int attempt = 1; attempt <= 100 && !named; ++attempt) {
        const std::filesystem::path name = keptCopiesFolder() / pathFromText(keptCopyName(original, identity, now, attempt));
        named = renameNew(file_.get(), name);
        if (named)
            name_ = name;
        else if (::GetLastError() != ERROR_ALREADY_EXISTS && ::GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (named && ::FlushFileBuffers(file_.get()) && flushFolder(keptCopiesFolder()))
        return true;
    const DWORD error = ::GetLastError();
    deleteWhenClosed(file_.get());
    ::SetLastError(error);
    return false;
}

bool KeptCopy::restore(HANDLE target) const
{
    return copyBytes(file_.get(), target, size_) && setSize(target, size_) && ::FlushFileBuffers(target);
}

void KeptCopy::remove() noexcept
{
    // Where the file system could not delete it with its handle.
    if (file_ && !deleteWhenClosed(file_.get())) {
        file_.reset();
        ::DeleteFileW(extendedPath(name_).c_str());
    }
    file_.reset();
}

std::string KeptCopy::shownName() const
{
    return tarnivo::shownName(name_);
}

Handle createInKeptCopies(const std::filesystem::path& path)
{
    std::filesystem::path name;
    Handle file;
    if (!makeKeptCopiesFolder() || !(file = createTemporary(keptCopiesFolder(), NewContentPrefix, name)))
        throw cannotCreate(path, cannotKeepCopy(::GetLastError()));
    return file;
}

std::filesystem::path keptCopiesFolder()
{
    const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
    if (length == 0)
        return {};
    std::wstring folder(length, L'\0');
    folder.resize(::GetEnvironmentVariableW(L"LOCALAPPDATA", folder.data(), length));
    return std::filesystem::path(folder) / L"Tarnivo";
}

// A run that ended without its system tidying up after it (a power cut, the system failing) leaves
// its temporary files, which are deleted with their handles otherwise. A live run holds its own
// open letting no one delete them, and is left alone.
void removeKeptCopiesLeftovers()
{
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(keptCopiesFolder(), missing)) {
        if (!isTemporaryName(entry.path().filename().native()) || ::DeleteFileW(extendedPath(entry.path()).c_str()))
            continue;
        const DWORD error = ::GetLastError();
        if (!isHeld(error) && !isMissing(error))
            throw FileError("Cannot remove file " + shownName(entry.path()),
                            reasonOf(error) + "; a run that did not finish left it there");
    }
}

} // namespace tarnivo
