#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The safe replacement of a file's content
// =========================================
//
// Replaces what a file holds only whole, and never at another program's expense: a file is either
// as it was read or holds all of its new content, whatever fails or ends the process meanwhile,
// and a change that another program made after the read is never overwritten. Everything that
// differs between systems stays behind these declarations; the program that uses them names
// itself through replacingprogram.h, and nothing here prints.
//
// Calling sequence
//   1. Open the file: InputFile file(path); read it whole with file.readAt() (what was read is
//      what the file must still hold when it is replaced).
//   2. Make its new content: auto next = std::make_unique<FileReplacement>(file); next->write()
//      as often as needed; close the InputFile (a rewrite in place waits for every other reader).
//   3. Put the new contents in place together: FileReplacement::commitAll(replacements, mayPlace,
//      placed). A replacement dropped before then is discarded, and its file stays as it was.
//   handleTerminationSignals() once, before the first, defers termination while a step that
//   cannot be cut short lasts (see deferredtermination.h).
//
// What each system gives
//   Through the folder, where nothing about the file would be lost: the content is written under
//   no name (Linux) or a temporary one that deletes itself (Windows), made durable, and renamed
//   over the file once its name is found to lead to the file as read. In place, where it would
//   (several names, a folder that takes no new file, attributes or owners the new file cannot
//   have): a durable copy of the original is kept in keptCopiesFolder(), other writers are held
//   back (a lease on Linux, sharing denied on Windows), and the file is written over; the copy is
//   put back on failure and left, and named, where it cannot be.
//
// Errors
//   FileError, with the user's words: "Cannot open file", "Cannot read file", "Cannot create
//   file", "Cannot write file", "was changed by another program", "is in use by another program".
//   Files before the one that failed are in place; it and those after it are as they were.
namespace tarnivo {

class FileError;

// Which file a name leads to: the same for every name of one file. On Windows two files may share
// one where their volumes share a serial number (disks cloned from one image): isOneFile tells.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;

    bool operator==(const FileIdentity&) const = default;

    struct Hash {
        std::size_t operator()(const FileIdentity& identity) const noexcept
        {
            return std::hash<std::uint64_t>()(identity.file * 31 + identity.device);
        }
    };
};

// The identity of the existing file a name leads to, links followed; nothing when there is none.
std::optional<FileIdentity> identityOf(const std::filesystem::path& path);
// The identities of many names, in their order, each as identityOf gives it. On Windows the names
// of one folder are found in one listing of it, which costs much less than opening each file.
std::vector<std::optional<FileIdentity>> identitiesOf(std::span<const std::filesystem::path> paths);

// Whether two names lead to one existing file, as the system tells: on Windows, one identity on one
// volume. Costs more than identityOf, and is asked where identities agree.
bool isOneFile(const std::filesystem::path& one, const std::filesystem::path& other);

// A name as the file system compares names: without regard to letter case on Windows, as it
// stands elsewhere.
std::string comparableName(const std::filesystem::path& path);

// A regular file opened for reading. The name is resolved once, links followed, when the file is
// opened; everything done to the file later is done to the file that was opened then.
class InputFile {
public:
    // Throws "Cannot open file" for a missing file, a folder or anything else that is not a
    // regular file, and a file that the system will not let us read.
    explicit InputFile(const std::filesystem::path& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Reads up to `count` bytes from `offset` into `buffer`, fewer only at the end of the file, and
    // says how many. A read that ends at the size the file had when it was opened is taken as its
    // end: a file grown since is told as changed when it is put in place. Throws "Cannot read
    // file".
    std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t count);

    const std::filesystem::path& path() const { return path_; }
    FileIdentity identity() const;
    // Which file this is, in a form that outlasts the numbering of devices (a disk plugged in again,
    // a restart), tells a removed file's number taken by another where the file system allows, and
    // holds only letters, digits and "-": the name of a kept copy of its original carries it, with
    // the file's path (see KeptCopyIndex).
    std::string lastingIdentity() const;
    // The size when the file was opened.
    std::uint64_t size() const;

    struct Native;

private:
    friend class FileReplacement;

    std::filesystem::path path_; // as the user named it, for messages
    std::unique_ptr<Native> native_;
};

// New content for a file that was read, which stays exactly as it was until commitAll() puts the
// complete new content in its place. The content replaces the file through its folder when
// nothing about the file would be lost that way; otherwise (a folder that takes no new file,
// several hard links, an owner or attributes the new file cannot have) it is written over the
// file itself, after a copy of the original has been kept where a failure or a crash cannot reach
// it.
class FileReplacement {
public:
    // Throws "Cannot create file" when the file may not be written, "Cannot write file" for a file
    // with several names on an overlay file system, and "was changed by another program" when its
    // name no longer leads to the file that was read.
    explicit FileReplacement(const InputFile& original);
    // Discards the new content unless it was committed.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Appends the pieces, in order. Throws "Cannot write file"; the original is as it was.
    void write(std::span<const std::string_view> pieces);

    // Puts the new contents in place in order, having made them durable together first: one
    // flush of the disk for many files, where one each would dominate a run of small files. Just
    // before each is put in place, `mayPlace` is asked whether it may be (again, between the parts
    // of a file rewritten in place), and its name must still lead to the file as it was read; the
    // moment between that check and the replacement is the only one in which another program's
    // change could be lost. `placed` is told, in order, the index of each file put in place once
    // it is on disk under its name, or with the error ("Cannot write file") that it could not be
    // made so. When `mayPlace` answers no, that file and those after it are left as they were. When
    // one fails, those before it are in place, it and those after it are as they were, and its
    // error is thrown: "was changed by another program" or "Cannot write file".
    static void commitAll(const std::vector<std::unique_ptr<FileReplacement>>& replacements,
                          const std::function<bool(std::size_t index)>& mayPlace,
                          const std::function<void(std::size_t index, const FileError* failure)>& placed);

    struct Native;

private:
    std::filesystem::path path_; // as the user named it, for messages
    std::unique_ptr<Native> native_;
};

// How many converted files may wait for commitAll at once, counting the descriptors that this
// process holds already: each waiting file holds some.
std::size_t pendingLimit();

// Ends the process tidily on SIGINT, SIGTERM, SIGHUP and SIGQUIT: the temporary files of runs are
// removed and the process then ends as the signal would have ended it, once a file being
// rewritten in place is finished. A write beyond the file size limit fails as a write error
// rather than ending the process. Installed once, by the first run; on Windows, the console's
// control events are handled instead (see consoleevents.h).
void handleTerminationSignals();

// Where the copies of originals rewritten in place are kept while they are rewritten, and left
// when a rewrite fails: $XDG_STATE_HOME/NAME, or ~/.local/state/NAME (on Windows,
// %LOCALAPPDATA%\NAME), NAME as the program gave it (see replacingprogram.h). Empty when the
// system names no such place, or none but a relative one.
std::filesystem::path keptCopiesFolder();
// Removes from keptCopiesFolder() what runs that ended without tidying up after themselves left
// there under temporary names, never what a live run still writes. Throws "Cannot remove file" for
// one that cannot be removed.
void removeKeptCopiesLeftovers();

// For tests: called at the steps of putting content in place, so that a test can act as another
// program would at that moment.
enum class PlacementStep {
    BeforeCheck,        // the content is complete and durable; its file's name is checked next
    OriginalPartCopied, // rewriting in place: one more part of the original is in its kept copy
    HeldOpen,           // rewriting in place: another program holds the file open; it is asked for again after a pause
    InPlacePartChecked, // rewriting in place: the file is still the rewrite's own; one more part is written over it next
    InPlacePartWritten, // rewriting in place: one more part of the new content is over the original
};
using PlacementObserver = std::function<void(PlacementStep step, const std::filesystem::path& file)>;
void setPlacementObserver(PlacementObserver observer);
// Tells the observer, when there is one.
void observePlacement(PlacementStep step, const std::filesystem::path& file);

} // namespace tarnivo
