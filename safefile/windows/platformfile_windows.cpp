// The Windows side of the safe replacement (platformfile.h). In this file, in order:
//   1. Names and links: a file's final name, whether it was reached through a link, its volume.
//   2. Identity: identityOf, isOneFile (one index on one volume serial), comparableName.
//   3. InputFile: opened once, read at any offset, others kept from writing it.
//   4. FileReplacement: through the folder (a temporary that deletes itself with its handle) or in
//      place (several names, a link, named streams, what a new file could not have), and writing.
//   5. Putting in place: renaming over the file, or rewriting it in place (inplacerewrite.cpp).
//   6. commitAll, pendingLimit, and the console's events that stand for termination signals.
// Beside it: windowsfile (handles, long paths, whole reads and writes), filechanges (whether a file
// changed since it was read: lasting identities, times that may hide a change, content compared,
// opening a file only as it was read, waiting out another program's hold), carryover (what new
// content must carry over: named streams, attributes and security), inplacerewrite (with a kept
// copy, keptcopy.cpp, under a DeferredTermination) and consoleevents.
#include "platformfile.h"

#include "carryover.h"
#include "consoleevents.h"
#include "contentdigest.h"
#include "filechanges.h"
#include "fileerror.h"
#include "inplacerewrite.h"
#include "keptcopy.h"
#include "pathtext.h"
#include "replacingprogram.h"
#include "windowsfile.h"

#include <winternl.h>

#include <chrono>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace tarnivo {

namespace {

// The name the system gives an open file, whatever links led to it, in the form `flags` ask for;
// nothing where it cannot tell.
std::optional<std::wstring> finalName(HANDLE file, DWORD flags)
{
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()), flags);
        if (length == 0)
            return std::nullopt;
        const bool fits = length < name.size();
        name.resize(length); // what it needs, when it did not fit
        if (fits)
            return name;
    }
}

// Whether a name leads to the file open as `opened` through a link: the name itself is another
// file, or the file's path on its volume is not the name's (Wine, which opens no link itself,
// follows it there too).
bool isThroughLink(const std::filesystem::path& name, HANDLE file, const BY_HANDLE_FILE_INFORMATION& opened)
{
    std::vector<char> buffer(sizeof(FILE_NAME_INFO) + 32768 * sizeof(wchar_t));
    auto* fileName = reinterpret_cast<FILE_NAME_INFO*>(buffer.data());
    if (!::GetFileInformationByHandleEx(file, FileNameInfo, fileName, static_cast<DWORD>(buffer.size())))
        return true;
    const std::wstring given = extendedPath(name);
    const std::size_t root = given.find(L'\\', 4); // after \\?\C:
    const std::wstring_view onVolume(fileName->FileName, fileName->FileNameLength / sizeof(wchar_t));
    if (root == std::wstring::npos ||
        ::CompareStringOrdinal(given.c_str() + root, static_cast<int>(given.size() - root), onVolume.data(),
                               static_cast<int>(onVolume.size()), TRUE) != CSTR_EQUAL)
        return true;
    const Handle itself(::CreateFileW(extendedPath(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                      nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    return !itself || !::GetFileInformationByHandle(itself.get(), &information) ||
           identityOf(information) != identityOf(opened);
}

// The volume that holds an open file, as the root of its path (a drive, or the folder that the
// volume is mounted on): unlike the volume's serial number, never another mounted volume's.
std::optional<std::wstring> volumeOf(HANDLE file)
{
    const std::optional<std::wstring> path = finalName(file, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (!path)
        return std::nullopt;
    std::wstring volume(path->size() + 2, L'\0');
    if (!::GetVolumePathNameW(path->c_str(), volume.data(), static_cast<DWORD>(volume.size())))
        return std::nullopt;
    volume.resize(volume.find(L'\0'));
    return volume;
}

} // namespace

struct InputFile::Native {
    Handle file;
    std::filesystem::path finalPath; // links resolved
    // The system could not tell where the link that led to the file leads: the file is reached
    // through it, and rewritten in place.
    bool throughLink = false;
    BY_HANDLE_FILE_INFORMATION information{};
    // What was read from the start, where the size and times cannot tell a later change.
    std::shared_ptr<ContentDigest> digest;
};

struct FileReplacement::Native {
    std::filesystem::path target;
    BY_HANDLE_FILE_INFORMATION original{};
    std::shared_ptr<const ContentDigest> readDigest;
    bool throughLink = false;
    Handle content;
    std::filesystem::path temporary; // beside the target, until the content has the target's name
    bool inPlace = false;
    std::uint64_t written = 0;

    void discard() noexcept;
    void putInPlace(const std::filesystem::path& path);
    bool rename(const std::filesystem::path& path, DWORD& error);
    void rewriteInPlace(const std::filesystem::path& path, HoldWait& wait);
};

namespace {

Handle openForIdentity(const std::wstring& name, DWORD flags)
{
    return Handle(::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
}

// What the system's own query of an open file answers (NtQueryInformationFile), for the classes
// that ask nothing of the file's volume: GetFileInformationByHandle asks that too, which costs
// Wine most of a millisecond for each file.
template <typename Information>
bool queryFile(HANDLE file, int informationClass, Information& information)
{
    IO_STATUS_BLOCK status{};
    return ::NtQueryInformationFile(file, &status, &information, sizeof information,
                                    static_cast<FILE_INFORMATION_CLASS>(informationClass)) >= 0;
}

struct FileIndexInformation {
    LARGE_INTEGER index;
};
constexpr int FileInternalInformationClass = 6;

struct AttributeTagInformation {
    ULONG attributes;
    ULONG reparseTag;
};
constexpr int FileAttributeTagInformationClass = 35;

// The serial number of the volume that holds a folder, remembered for the folder last asked about
// for a second: the thousands of files of one drop are mostly of one folder.
std::optional<DWORD> volumeSerialOf(const std::wstring& folder, HANDLE file)
{
    static std::mutex mutex;
    static std::wstring lastFolder;
    static DWORD lastSerial = 0;
    static std::chrono::steady_clock::time_point asked;
    const std::lock_guard lock(mutex);
    const auto now = std::chrono::steady_clock::now();
    if (folder == lastFolder && now - asked < std::chrono::seconds(1))
        return lastSerial;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(file, &information))
        return std::nullopt;
    lastFolder = folder;
    lastSerial = information.dwVolumeSerialNumber;
    asked = now;
    return lastSerial;
}

} // namespace

std::optional<FileIdentity> identityOf(const std::filesystem::path& path)
{
    const std::wstring name = extendedPath(path);
    // A file that is no link lies on its folder's volume; a link's file may lie on any.
    {
        const Handle file = openForIdentity(name, FILE_FLAG_OPEN_REPARSE_POINT);
        if (!file)
            return std::nullopt;
        AttributeTagInformation tag{};
        FileIndexInformation index{};
        if (queryFile(file.get(), FileAttributeTagInformationClass, tag) &&
            !(tag.attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
            queryFile(file.get(), FileInternalInformationClass, index)) {
            if (const auto serial = volumeSerialOf(name.substr(0, name.find_last_of(L'\\')), file.get()))
                return FileIdentity{*serial, static_cast<std::uint64_t>(index.index.QuadPart)};
        }
    }
    const Handle file = openForIdentity(name, 0);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!file || !::GetFileInformationByHandle(file.get(), &information))
        return std::nullopt;
    return identityOf(information);
}

namespace {

// A name sought in one folder, and the entries of the folder's listing that it may be.
struct Sought {
    std::wstring name;
    std::size_t index; // among the paths asked about
    // What the listing tells of the entry of this very name, and of those alike but for letter case
    // (among several, the system picks one): an identity, or nothing where the entry is to be opened.
    bool found = false;
    std::optional<FileIdentity> exact = {}, alike = {};
    int alikeCount = 0;
};

// A listing reads this many entries for each name it seeks, at least, and then leaves the names
// not yet found to be opened one by one, which costs no more by then.
constexpr std::size_t EntriesPerName = 32;

constexpr ULONG CaseSensitiveFolder = 1; // FILE_CS_FLAG_CASE_SENSITIVE_DIR, which mingw lacks

// The identities that one listing of `folder` tells of the names sought in it, where it tells
// them as opening each would: an entry that is no folder and no link (whose file may lie
// elsewhere), with a file ID, matched as the folder matches names.
void identifyFromListing(const std::wstring& folder, std::vector<Sought>& sought,
                         std::vector<std::optional<FileIdentity>>& identities)
{
    const Handle listed(::CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    const std::optional<DWORD> serial = listed ? volumeSerialOf(folder, listed.get()) : std::nullopt;
    if (!serial)
        return;
    FILE_CASE_SENSITIVE_INFO caseSensitive{};
    const bool heedsCase = ::GetFileInformationByHandleEx(listed.get(), FileCaseSensitiveInfo, &caseSensitive,
                                                          sizeof caseSensitive) &&
                           (caseSensitive.Flags & CaseSensitiveFolder);
    std::unordered_multimap<std::string, Sought*> byName;
    for (Sought& name : sought)
        byName.emplace(heedsCase ? pathText(name.name) : comparableName(name.name), &name);

    std::vector<std::uint64_t> buffer(8192); // aligned as the entries must be
    const std::size_t enough = EntriesPerName * sought.size();
    std::size_t read = 0, exactFound = 0;
    bool whole = false;
    while (read < enough && exactFound < sought.size()) {
        if (!::GetFileInformationByHandleEx(listed.get(), FileIdBothDirectoryInfo, buffer.data(),
                                            static_cast<DWORD>(buffer.size() * sizeof buffer[0]))) {
            whole = ::GetLastError() == ERROR_NO_MORE_FILES;
            break;
        }
        for (auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data());;
             entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(reinterpret_cast<const char*>(entry) +
                                                                   entry->NextEntryOffset)) {
            ++read;
            const std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            const auto [first, last] = byName.equal_range(heedsCase ? pathText(name) : comparableName(name));
            const bool plainFile = !(entry->FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
                                   entry->FileId.QuadPart != 0;
            std::optional<FileIdentity> identity;
            if (plainFile)
                identity = FileIdentity{*serial, static_cast<std::uint64_t>(entry->FileId.QuadPart)};
            for (auto match = first; match != last; ++match) {
                Sought& s = *match->second;
                if (s.name == name) {
                    s.found = true;
                    s.exact = identity;
                    ++exactFound;
                } else {
                    s.alike = identity;
                    ++s.alikeCount;
                }
            }
            if (entry->NextEntryOffset == 0)
                break;
        }
    }
    for (const Sought& s : sought) {
        // An entry alike but for letter case is the name's only when no entry is the name itself.
        identities[s.index] = s.found ? s.exact : whole && s.alikeCount == 1 ? s.alike : std::nullopt;
    }
}

} // namespace

std::vector<std::optional<FileIdentity>> identitiesOf(std::span<const std::filesystem::path> paths)
{
    std::vector<std::optional<FileIdentity>> identities(paths.size());
    std::unordered_map<std::wstring, std::vector<Sought>> folders;
    for (std::size_t index = 0; index < paths.size(); ++index) {
        const std::wstring name = extendedPath(paths[index]);
        const std::size_t slash = name.find_last_of(L'\\');
        if (slash == std::wstring::npos || slash + 1 == name.size())
            continue;
        std::wstring folder = name.substr(0, slash);
        if (folder.ends_with(L':'))
            folder += L'\\'; // the drive's root, not the drive itself
        folders[std::move(folder)].push_back(Sought{.name = name.substr(slash + 1), .index = index});
    }
    // One name's listing would cost more than opening it.
    for (auto& [folder, sought] : folders) {
        if (sought.size() > 1)
            identifyFromListing(folder, sought, identities);
    }
    for (std::size_t index = 0; index < paths.size(); ++index) {
        if (!identities[index])
            identities[index] = identityOf(paths[index]);
    }
    return identities;
}

bool isOneFile(const std::filesystem::path& one, const std::filesystem::path& other)
{
    const Handle first = openForIdentity(extendedPath(one), 0), second = openForIdentity(extendedPath(other), 0);
    BY_HANDLE_FILE_INFORMATION information{}, otherInformation{};
    if (!first || !second || !::GetFileInformationByHandle(first.get(), &information) ||
        !::GetFileInformationByHandle(second.get(), &otherInformation) ||
        identityOf(information) != identityOf(otherInformation))
        return false;
    // Where the system names no volume, the identity is all there is to go by.
    const std::optional<std::wstring> volume = volumeOf(first.get()), otherVolume = volumeOf(second.get());
    return !volume || !otherVolume || volume == otherVolume;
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
    // Such a name would lead the replacement and every later check to another file, by its trimmed
    // name.
    if (hasTrimmedName(path))
        throw cannotOpen(path, TrimmedNameReason);
    // Others may read the file while it is open, but not write it. A folder opens too, to be told
    // apart from a file that may not be read.
    HoldWait wait;
    do
        native_->file.reset(::CreateFileW(extendedPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    while (!native_->file && isHeld(::GetLastError()) && wait.again());
    if (!native_->file) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_TOO_MANY_OPEN_FILES)
            throw TooManyOpenFiles(cannotOpen(path, reasonOf(error)));
        if (isHeld(error))
            throw inUseByAnotherProgram(path, programsUsing(path));
        throw cannotOpen(path, isTooLong(path) ? TooLongReason : reasonOf(error));
    }
    if (::GetFileType(native_->file.get()) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(native_->file.get(), &native_->information))
        throw cannotOpen(path, "Not a regular file");
    if (native_->information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        throw cannotOpen(path, "Is a folder");
    // The path of the file that was opened, whatever links led to it: its replacement goes there.
    // Where the system cannot tell (Wine, past 260 characters), the name as given serves, and a link
    // there is followed in place, never replaced by a plain file.
    if (const auto name = finalName(native_->file.get(), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS)) {
        native_->finalPath = *name;
    } else {
        native_->finalPath = extendedPath(path);
        native_->throughLink = isThroughLink(path, native_->file.get(), native_->information);
    }
    if (hasTrimmedName(native_->finalPath))
        throw cannotOpen(path, TrimmedNameReason);
    if (timesMayHideChanges(native_->file.get(), native_->information))
        native_->digest = std::make_shared<ContentDigest>();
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
        // A read that ends at the size the file was opened with has found its end without another
        // read to tell it (a file grown since is told as changed when it is put in place). One
        // that goes past it, as where the system gives sizes short, goes on to a read of nothing.
        if (offset + filled == size())
            break;
    }
    if (native_->digest)
        native_->digest->addRead(offset, std::string_view(buffer, filled), size());
    return filled;
}

FileIdentity InputFile::identity() const
{
    return identityOf(native_->information);
}

std::string InputFile::lastingIdentity() const
{
    return lastingIdentityOf(native_->information, native_->finalPath);
}

std::uint64_t InputFile::size() const
{
    return sizeOf(native_->information);
}

FileReplacement::FileReplacement(const InputFile& original) : path_(original.path()), native_(std::make_unique<Native>())
{
    Native& n = *native_;
    const HANDLE input = original.native_->file.get();
    n.target = original.native_->finalPath;
    n.original = original.native_->information;
    n.readDigest = original.native_->digest;
    n.throughLink = original.native_->throughLink;
    // A privileged user gets past the read-only attribute in some Windows layers: it is asked
    // here. Whether the file takes writing is asked when it is replaced, once we no longer hold it
    // open for reading, which keeps writers away.
    if (n.original.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        throw cannotCreate(path_, ReadOnlyReason);

    // A new file in place of one with several names would part it from its other names, one in
    // place of a file with named streams would lose them, and one in place of a link cut it.
    n.inPlace = n.original.nNumberOfLinks > 1 || n.throughLink || hasNamedStreams(input);
    if (!n.inPlace) {
        n.content = createTemporary(n.target.parent_path(), pathFromText(replacingProgram().temporaryPrefix).native(),
                                    n.temporary);
        if (!n.content && ::GetLastError() != ERROR_ACCESS_DENIED)
            throw cannotCreate(path_, isTooLong(n.temporary) ? TooLongReason : lastReason());
        // What the new file cannot have of the original's, it would lose.
        n.inPlace = !n.content || !giveAttributes(n.original, n.content.get()) || !giveSecurity(input, n.content.get());
    }
    if (n.inPlace) {
        n.discard();
        n.content = createInKeptCopies(path_);
    }
}

FileReplacement::~FileReplacement()
{
    native_->discard();
}

void FileReplacement::Native::discard() noexcept
{
    content.reset();
    // Where the file system could not delete it with its handle.
    if (!temporary.empty())
        ::DeleteFileW(extendedPath(temporary).c_str());
    temporary.clear();
}

void FileReplacement::write(std::span<const std::string_view> pieces)
{
    // Windows has no gathering write for ordinary files: collect the pieces into one block.
    std::string block;
    for (std::string_view piece : pieces)
        block += piece;
    if (!writeAt(native_->content.get(), block, native_->written))
        throw cannotWrite(path_, native_->inPlace ? cannotKeepNewContent(lastReason()) : lastReason());
    native_->written += block.size();
}

void FileReplacement::Native::putInPlace(const std::filesystem::path& path)
{
    HoldWait wait;
    if (inPlace) {
        rewriteInPlace(path, wait);
        return;
    }
    for (;;) {
        // Opening the file for writing is the check the system answers exactly: one that another
        // program holds, one the user may not write. It changes nothing, and is made anew after
        // each wait, in which another program may have changed the file.
        openUnchanged(target, original, readDigest.get(), GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, path, wait);
        DWORD error = 0;
        if (rename(path, error)) {
            temporary.clear();
            return;
        }
        // Windows will not replace a file that another program has open, even one that lets
        // others delete it (Wine, one open in any way): the file is rewritten in place once the
        // wait is over.
        if (error != ERROR_ACCESS_DENIED && !isHeld(error))
            throw cannotWrite(path, reasonOf(error));
        if (!wait.again()) {
            inPlace = true;
            rewriteInPlace(path, wait);
            return;
        }
    }
}

// Gives the content the file's name in its place, in one step. When the system says it could not,
// nothing has changed, and the content deletes itself with its handle again: false, with `error`
// set. Where the system cannot tell, the content is kept, and the error names it.
bool FileReplacement::Native::rename(const std::filesystem::path& path, DWORD& error)
{
    // Named, the content would outlast the process: a console event waits until it is in place or
    // deletes itself again.
    DeferredTermination naming;
    if (!keepWhenClosed(content.get())) {
        error = ::GetLastError();
        return false;
    }
    if (renameOver(content.get(), target))
        return true;
    error = ::GetLastError();
    // A network file system may have renamed it all the same, its answer lost on the way back: it is
    // discarded only where it still has its temporary name.
    const std::optional<std::filesystem::path> name = currentNameOf(content.get());
    if (name == temporary.filename()) {
        deleteWhenClosed(content.get());
        return false;
    }
    if (name && ::CompareStringOrdinal(name->c_str(), -1, target.filename().c_str(), -1, TRUE) == CSTR_EQUAL)
        return true;
    const std::string kept = shownName(temporary);
    temporary.clear();
    throw cannotWrite(path, reasonOf(error) + "; its new content is kept in " + kept);
}

void FileReplacement::Native::rewriteInPlace(const std::filesystem::path& path, HoldWait& wait)
{
    tarnivo::rewriteInPlace({path, target, original, readDigest.get(), throughLink, content.get(), written}, wait);
}

void FileReplacement::commitAll(const std::vector<std::unique_ptr<FileReplacement>>& replacements,
                                const std::function<bool(std::size_t index)>& mayPlace,
                                const std::function<void(std::size_t index, const FileError* failure)>& placed)
{
    const std::size_t count = replacements.size();
    std::size_t synced = 0;
    // Content to be rewritten in place is copied first and flushed where it lands; other content is
    // on disk before it takes the file's name.
    while (synced < count &&
           (replacements[synced]->native_->inPlace || ::FlushFileBuffers(replacements[synced]->native_->content.get())))
        ++synced;
    const std::string syncReason = synced < count ? lastReason() : std::string();
    for (std::size_t i = 0; i < synced; ++i) {
        observePlacement(PlacementStep::BeforeCheck, replacements[i]->path_);
        if (!mayPlace(i))
            return;
        replacements[i]->native_->putInPlace(replacements[i]->path_);
        placed(i, nullptr);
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
    handleConsoleEvents();
}

} // namespace tarnivo
