#include "keptcopy.h"

#include "fileerror.h"
#include "keptcopyindex.h"
#include "pathtext.h"
#include "platformfile.h"
#include "replacingprogram.h"

#include <algorithm>
#include <ctime>
#include <cwctype>

namespace tarnivo {

struct KeptCopy::Native {
    Handle file;
    std::filesystem::path name;
    std::uint64_t size = 0;

    bool takeName(const std::filesystem::path& original, const std::string& identity);
};

namespace {

// The temporary names of a copy that is not yet whole and of new content, as createTemporary
// makes them.
constexpr wchar_t CopyPrefix[] = L"copy-";
constexpr wchar_t NewContentPrefix[] = L"new-";

// LOCALAPPDATA as it is set; empty when it is not.
std::filesystem::path localAppData()
{
    const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
    if (length == 0)
        return {};
    std::wstring folder(length, L'\0');
    folder.resize(::GetEnvironmentVariableW(L"LOCALAPPDATA", folder.data(), length));
    return folder;
}

std::string cannotKeepCopy(const std::string& problem)
{
    const std::filesystem::path folder = keptCopiesFolder();
    return "Cannot keep a copy of the original" + (folder.empty() ? "" : " in " + shownName(folder)) + ": " + problem;
}

// Makes keptCopiesFolder() where it is missing. False, with `problem` saying why, when it cannot.
bool makeKeptCopiesFolder(std::string& problem)
{
    const std::filesystem::path folder = keptCopiesFolder();
    if (folder.empty()) {
        problem = localAppData().empty() ? "LOCALAPPDATA names no folder" : "LOCALAPPDATA is not a full path";
        return false;
    }
    const auto isFolder = [](const std::filesystem::path& path) {
        const DWORD attributes = ::GetFileAttributesW(extendedPath(path).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    };
    if (makeFolders(folder) && isFolder(folder))
        return true;
    const DWORD error = ::GetLastError();
    // A file where a folder should be, of which the system would say only that a path is not found.
    for (std::filesystem::path part = folder; part.has_relative_path(); part = part.parent_path()) {
        if (::GetFileAttributesW(extendedPath(part).c_str()) != INVALID_FILE_ATTRIBUTES && !isFolder(part)) {
            problem = shownName(part) + " is not a folder";
            return false;
        }
    }
    problem = reasonOf(error);
    return false;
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

// Whether a file is to be deleted once its last handle closes, as a live run's temporary files
// are: such a file opens for no one.
bool isDeletePending(const std::filesystem::path& file)
{
    const Handle handle(::CreateFileW(extendedPath(file).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
    FILE_STANDARD_INFO standard{};
    if (!handle)
        return ::GetLastError() == ERROR_ACCESS_DENIED;
    return ::GetFileInformationByHandleEx(handle.get(), FileStandardInfo, &standard, sizeof standard) &&
           standard.DeletePending;
}

} // namespace

std::optional<KeptCopy> KeptCopy::make(const std::filesystem::path& path, const std::filesystem::path& original,
                                       const std::string& identity, HANDLE from, std::uint64_t size,
                                       ContentDigest* digest, const std::function<bool()>& carryOn)
{
    KeptCopy copy;
    Native& n = *copy.native_;
    n.size = size;
    std::string problem;
    if (!makeKeptCopiesFolder(problem))
        throw cannotWrite(path, cannotKeepCopy(problem));
    n.file = createTemporary(keptCopiesFolder(), CopyPrefix, n.name);
    const auto copying = [&](std::string_view part, std::uint64_t offset) {
        if (digest)
            digest->add(part);
        if (!writeAt(n.file.get(), part, offset))
            return false;
        observePlacement(PlacementStep::OriginalPartCopied, path);
        if (!carryOn()) {
            ::SetLastError(ERROR_OPERATION_ABORTED);
            return false;
        }
        return true;
    };
    if (!n.file || !readParts(from, size, copying) || !::FlushFileBuffers(n.file.get()) ||
        !n.takeName(original, identity)) {
        const DWORD error = ::GetLastError();
        copy.remove();
        throw cannotWrite(path, cannotKeepCopy(reasonOf(error)));
    }
    return copy;
}

// Gives the whole copy its name, and makes the name last: a run that meets a temporary name
// removes it (see removeKeptCopiesLeftovers), so the rewrite may begin only once the copy is
// found under its own. False, with the last error set, the copy deleted with its handle, when it
// cannot.
bool KeptCopy::Native::takeName(const std::filesystem::path& original, const std::string& identity)
{
    if (!keepWhenClosed(file.get()))
        return false;
    const std::time_t now = std::time(nullptr);
    bool named = false;
    for (int attempt = 1; attempt <= 100 && !named; ++attempt) {
        const std::filesystem::path candidate = keptCopiesFolder() / pathFromText(keptCopyName(original, identity, now, attempt));
        named = renameNew(file.get(), candidate);
        if (named)
            name = candidate;
        else if (::GetLastError() != ERROR_ALREADY_EXISTS && ::GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (named && ::FlushFileBuffers(file.get()) && flushFolder(keptCopiesFolder()))
        return true;
    const DWORD error = ::GetLastError();
    deleteWhenClosed(file.get());
    ::SetLastError(error);
    return false;
}

void KeptCopy::remove() noexcept
{
    Native& n = *native_;
    // Where the file system could not delete it with its handle.
    if (n.file && !deleteWhenClosed(n.file.get())) {
        n.file.reset();
        ::DeleteFileW(extendedPath(n.name).c_str());
    }
    n.file.reset();
}

std::string KeptCopy::shownName() const
{
    return tarnivo::shownName(native_->name);
}

KeptCopy::KeptCopy() : native_(std::make_unique<Native>()) {}
KeptCopy::KeptCopy(KeptCopy&&) noexcept = default;
KeptCopy& KeptCopy::operator=(KeptCopy&&) noexcept = default;
KeptCopy::~KeptCopy() = default;

HANDLE KeptCopy::file() const
{
    return native_->file.get();
}

std::uint64_t KeptCopy::size() const
{
    return native_->size;
}

Handle createInKeptCopies(const std::filesystem::path& path)
{
    std::string problem;
    if (!makeKeptCopiesFolder(problem))
        throw cannotCreate(path, cannotKeepCopy(problem));
    std::filesystem::path name;
    Handle file = createTemporary(keptCopiesFolder(), NewContentPrefix, name);
    if (!file)
        throw cannotCreate(path, cannotKeepCopy(lastReason()));
    return file;
}

std::string cannotKeepNewContent(const std::string& reason)
{
    return "Cannot keep the new content in " + shownName(keptCopiesFolder()) + ": " + reason;
}

std::filesystem::path keptCopiesFolder()
{
    const std::filesystem::path folder = localAppData();
    // A relative one would lead wherever the program was started.
    return folder.is_absolute() ? folder / pathFromText(replacingProgram().keptCopiesFolderName) : std::filesystem::path();
}

// A run that ended without its system tidying up after it (a power cut, the system failing) leaves
// its temporary files, which are deleted with their handles otherwise. A live run holds its own
// open, letting no one delete them, and marked to be deleted: they are left alone.
void removeKeptCopiesLeftovers()
{
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(keptCopiesFolder(), missing)) {
        const std::filesystem::path& file = entry.path();
        if (!isTemporaryName(file.filename().native()) || ::DeleteFileW(extendedPath(file).c_str()))
            continue;
        const DWORD error = ::GetLastError();
        if (!isHeld(error) && !isMissing(error) && !isDeletePending(file))
            throw FileError("Cannot remove file " + shownName(file), reasonOf(error) + "; a run that did not finish left it there");
    }
}

} // namespace tarnivo
