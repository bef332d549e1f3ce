#include "platformfile.h"

#include "fileerror.h"
#include "pathtext.h"
#include "windowsfile.h"

namespace tarnivo {

namespace {

FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& information)
{
    return {information.dwVolumeSerialNumber,
            (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

// Whether a file is still as it was read: the same file, neither written nor resized since.
bool isUnchanged(HANDLE file, const BY_HANDLE_FILE_INFORMATION& read)
{
    BY_HANDLE_FILE_INFORMATION now{};
    return ::GetFileInformationByHandle(file, &now) && identityOf(now) == identityOf(read) &&
           sizeOf(now) == sizeOf(read) && now.ftLastWriteTime.dwLowDateTime == read.ftLastWriteTime.dwLowDateTime &&
           now.ftLastWriteTime.dwHighDateTime == read.ftLastWriteTime.dwHighDateTime;
}

// Opens the file a name leads to now, without following a link that took its place, when it is
// still the file that was read, as it was read; `share` says what others may do meanwhile. Throws
// "was changed by another program" for `path` when it is not, and "Cannot create file" when the
// system will not open it.
Handle openUnchanged(const std::filesystem::path& file, const BY_HANDLE_FILE_INFORMATION& read, DWORD access,
                     DWORD share, const std::filesystem::path& path)
{
    Handle handle(::CreateFileW(file.c_str(), access, share, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle && isMissing(::GetLastError()))
        throw changedByAnotherProgram(path);
    if (!handle)
        throw cannotCreate(path, lastReason());
    if (!isUnchanged(handle.get(), read))
        throw changedByAnotherProgram(path);
    return handle;
}

std::string cannotKeepCopy(DWORD error)
{
    if (keptCopiesFolder().empty())
        return "Cannot keep a copy of the original: LOCALAPPDATA names no folder";
    return "Cannot keep a copy of the original in " + pathText(keptCopiesFolder()) + ": " + reasonOf(error);
}

bool makeKeptCopiesFolder()
{
    std::error_code error;
    const std::filesystem::path folder = keptCopiesFolder();
    if (folder.empty()) {
        ::SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    std::filesystem::create_directories(folder, error);
    if (error)
        ::SetLastError(static_cast<DWORD>(error.value()));
    return !error;
}

// The path of the file that was opened, whatever links led to it: its replacement goes there.
// Where the system cannot tell (Wine, for a path longer than 260 characters), the name as given
// serves: a link there would then become a plain file, and the file is still checked before it is
// replaced.
std::filesystem::path finalPathOf(HANDLE file, const std::filesystem::path& given)
{
    std::wstring finalPath(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetFinalPathNameByHandleW(file, finalPath.data(), static_cast<DWORD>(finalPath.size()), FILE_NAME_NORMALIZED);
        if (length == 0) {
            std::error_code error;
            const std::filesystem::path absolute = std::filesystem::absolute(given, error);
            return error ? given : absolute;
        }
        const bool fits = length < finalPath.size();
        finalPath.resize(length); // what it needs, when it did not fit
        if (fits)
            return finalPath;
    }
}

} // namespace

struct InputFile::Native {
    Handle file;
    std::filesystem::path finalPath; // links resolved
    BY_HANDLE_FILE_INFORMATION information{};
};

struct FileReplacement::Native {
    std::filesystem::path target;
    BY_HANDLE_FILE_INFORMATION original{};
    Handle content;
    std::filesystem::path temporary; // beside the target; empty when the content waits elsewhere
    bool inPlace = false;
    std::uint64_t written = 0;
    bool committed = false;

    void discard() noexcept;
    void putInPlace(const std::filesystem::path& path);
    void recoverFromFailedReplace(const std::filesystem::path& path);
    void rewriteInPlace(const std::filesystem::path& path);
};

std::optional<FileIdentity> identityOf(const std::filesystem::path& path)
{
    const Handle file(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!file || !::GetFileInformationByHandle(file.get(), &information))
        return std::nullopt;
    return identityOf(information);
}

std::string comparableName(const std::filesystem::path& path)
{
    const std::wstring& name = path.native();
    std::wstring folded(name.size(), L'\0');
    const int length = ::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_UPPERCASE, name.c_str(),
                                       static_cast<int>(name.size()), folded.data(), static_cast<int>(folded.size()),
                                       nullptr, nullptr, 0);
    folded.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return pathText(std::filesystem::path(length > 0 ? folded : name));
}

InputFile::InputFile(const std::filesystem::path& path) : path_(path), native_(std::make_unique<Native>())
{
    // Others may read the file while it is open, but not write it. A folder opens too, to be told
    // apart from a file that may not be read.
    native_->file.reset(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!native_->file) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_TOO_MANY_OPEN_FILES)
            throw TooManyOpenFiles(cannotOpen(path, reasonOf(error)));
        throw cannotOpen(path, reasonOf(error));
    }
    if (::GetFileType(native_->file.get()) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(native_->file.get(), &native_->information))
        throw cannotOpen(path, "Not a regular file");
    if (native_->information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        throw cannotOpen(path, "Is a folder");
    native_->finalPath = finalPathOf(native_->file.get(), path);
}

InputFile::~InputFile() = default;

std::size_t InputFile::readAt(std::uint64_t offset, char* buffer, std::size_t count)
{
    std::size_t filled = 0;
    while (filled < count) {
        std::size_t done = 0;
        if (!readSome(native_->file.get(), buffer + filled, count - filled, offset + filled, done))
            throw cannotRead(path_, lastReason());
        if (done == 0)
            break;
        filled += done;
    }
    return filled;
}

FileIdentity InputFile::identity() const
{
    return identityOf(native_->information);
}

std::uint64_t InputFile::size() const
{
    return sizeOf(native_->information);
}

FileReplacement::FileReplacement(const InputFile& original) : path_(original.path()), native_(std::make_unique<Native>())
{
    Native& n = *native_;
    n.target = original.native_->finalPath;
    n.original = original.native_->information;
    // A privileged user gets past the read-only attribute in some Windows layers: it is asked
    // here. Whether the file takes writing is asked when it is replaced, once we no longer hold it
    // open for reading, which keeps writers away.
    if (n.original.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        throw cannotCreate(path_, reasonOf(ERROR_ACCESS_DENIED));

    // A new file in place of one with several names would part it from its other names.
    n.inPlace = n.original.nNumberOfLinks > 1;
    if (!n.inPlace) {
        n.content = createTemporary(n.target.parent_path(), n.temporary, L".tarnivo-", 0);
        if (!n.content && ::GetLastError() != ERROR_ACCESS_DENIED)
            throw cannotCreate(path_, lastReason());
        n.inPlace = !n.content;
    }
    if (n.inPlace) {
        n.temporary.clear();
        std::filesystem::path unnamed;
        if (!makeKeptCopiesFolder() ||
            !(n.content = createTemporary(keptCopiesFolder(), unnamed, L"new-", FILE_FLAG_DELETE_ON_CLOSE)))
            throw cannotCreate(path_, cannotKeepCopy(::GetLastError()));
    }
}

FileReplacement::~FileReplacement()
{
    native_->discard();
}

void FileReplacement::Native::discard() noexcept
{
    content.reset();
    if (!committed && !temporary.empty())
        ::DeleteFileW(temporary.c_str());
    temporary.clear();
}

void FileReplacement::write(std::span<const std::string_view> pieces)
{
    // Windows has no gathering write for ordinary files: collect the pieces into one block.
    std::string block;
    for (std::string_view piece : pieces)
        block += piece;
    if (!writeAt(native_->content.get(), block, native_->written))
        throw cannotWrite(path_, lastReason());
    native_->written += block.size();
}

void FileReplacement::Native::putInPlace(const std::filesystem::path& path)
{
    if (inPlace) {
        rewriteInPlace(path);
        return;
    }
    observePlacement(PlacementStep::BeforeCheck, path);
    // Opening the file for writing is the check the system answers exactly: one that another
    // program holds, one the user may not write. It changes nothing.
    openUnchanged(target, original, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, path);
    content.reset();
    // The original's security and creation time pass to the new content; its attributes are set
    // again since not every Windows layer passes them on.
    if (!::ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
        recoverFromFailedReplace(path);
    committed = true;
    ::SetFileAttributesW(target.c_str(), original.dwFileAttributes);
}

// ReplaceFile can fail after the original has gone from its name, the new content still beside
// it: the new content then takes the name by a plain move, or, failing that, stays where it is and
// the error names it. When the original is still in place, the new content is simply discarded.
void FileReplacement::Native::recoverFromFailedReplace(const std::filesystem::path& path)
{
    const DWORD error = ::GetLastError();
    const std::string reason = reasonOf(error);
    if (::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES || !isMissing(::GetLastError()))
        throw cannotWrite(path, reason);
    if (::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
        return;
    const std::string kept = pathText(temporary);
    temporary.clear(); // it holds the only copy now
    throw cannotWrite(path, reason + "; its converted content is kept in " + kept);
}

// Rewrites the file itself, keeping a durable copy of its original content until the new content
// is complete and on disk. A failure puts the original back where it can; the copy stays, and is
// named, where it cannot, and when the process dies.
void FileReplacement::Native::rewriteInPlace(const std::filesystem::path& path)
{
    observePlacement(PlacementStep::BeforeCheck, path);
    // No other program may write or remove the file while it is rewritten.
    const Handle file = openUnchanged(target, original, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, path);

    const std::uint64_t originalSize = sizeOf(original);
    std::filesystem::path copyName;
    const std::wstring prefix = target.filename().wstring().substr(0, 150) + L".";
    Handle copy = makeKeptCopiesFolder() ? createTemporary(keptCopiesFolder(), copyName, prefix, 0) : Handle();
    if (!copy || !copyBytes(file.get(), copy.get(), originalSize) || !::FlushFileBuffers(copy.get())) {
        const DWORD error = ::GetLastError();
        copy.reset();
        if (!copyName.empty())
            ::DeleteFileW(copyName.c_str());
        throw cannotWrite(path, cannotKeepCopy(error));
    }
    if (!copyBytes(content.get(), file.get(), written,
                   [&] { observePlacement(PlacementStep::InPlaceCopyBegun, path); }) ||
        !setSize(file.get(), written) || !::FlushFileBuffers(file.get())) {
        const std::string reason = lastReason();
        if (copyBytes(copy.get(), file.get(), originalSize) && setSize(file.get(), originalSize) &&
            ::FlushFileBuffers(file.get())) {
            copy.reset();
            ::DeleteFileW(copyName.c_str());
            throw cannotWrite(path, reason);
        }
        throw cannotWrite(path, reason + "; its original content is kept in " + pathText(copyName));
    }
    committed = true;
    copy.reset();
    ::DeleteFileW(copyName.c_str());
}

void FileReplacement::commitAll(const std::vector<std::unique_ptr<FileReplacement>>& replacements,
                                const std::function<void(std::size_t index)>& placed)
{
    const std::size_t count = replacements.size();
    std::size_t synced = 0;
    // Content to be rewritten in place is copied first and flushed where it lands.
    while (synced < count &&
           (replacements[synced]->native_->inPlace || ::FlushFileBuffers(replacements[synced]->native_->content.get())))
        ++synced;
    const std::string syncReason = synced < count ? lastReason() : std::string();
    // A replacement is on disk once ReplaceFile returns.
    for (std::size_t i = 0; i < synced; ++i) {
        replacements[i]->native_->putInPlace(replacements[i]->path_);
        placed(i);
    }
    if (synced < count)
        throw cannotWrite(replacements[synced]->path_, syncReason);
}

std::size_t pendingLimit()
{
    return 512;
}

void handleTerminationSignals()
{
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

} // namespace tarnivo
