#pragma once

#include "conversionrun.h"
#include "platformfile.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>

// Skips the test, saying why, unless it runs as root: it mounts file systems, gives files to other
// users or makes devices. ctest tells it as skipped, and labels it `root`.
#define TARNIVO_NEEDS_ROOT(why)                                                                                        \
    do {                                                                                                               \
        if (::geteuid() != 0)                                                                                          \
            GTEST_SKIP() << "needs root " why;                                                                         \
    } while (false)
#endif

namespace tarnivo::test {

// A new folder for one test, removed with everything in it afterwards.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path file(const std::string& name, const std::string& content) const;
    // Every name in the folder, to see that no temporary file was left behind.
    std::vector<std::string> names() const;

private:
    std::filesystem::path path_;
};

std::string readBytes(const std::filesystem::path& file);
// A symbolic link at `link` to `target`, as an unprivileged user may make one. On Windows the
// target must lie in the link's folder, and the link must be removed with removeSymlink while
// its target is still there.
void createSymlink(const std::filesystem::path& target, const std::filesystem::path& link);
void removeSymlink(const std::filesystem::path& link);
#ifdef _WIN32
// Makes a file at `twin` whose name differs only in letter case from one beside it, as folders on
// Linux hold, which Wine shows to Windows programs case-blind. False where no such file can be made
// (on Windows itself).
bool makeCaseTwin(const std::filesystem::path& twin, const std::string& content);
#endif
void writeBytes(const std::filesystem::path& file, const std::string& content);
// Bytes that differ from one position to the next, and from one `seed` to another.
std::string patterned(std::size_t size, char seed);
// A file with a second name ("other-name-of-" and its own), which is therefore rewritten in place.
std::filesystem::path linkedFile(const std::filesystem::path& folder, const std::string& name, const std::string& content);
// The reason a file error gives for a file that is not there, in the system's words.
std::string noSuchFileReason();

// A version 4 EDL with the given rows, CR LF after every line.
std::string edl4(const std::vector<std::string>& rows);
// The same rows converted: the two new columns on the header and every row.
std::string edl5(const std::vector<std::string>& rows);

#ifndef _WIN32
// The users of a folder an editing team shares, by number: the editor who converts, and the
// colleague whose file it is.
inline constexpr uid_t Editor = 1234, Colleague = 4321;

// Makes a file or folder one that even the superuser may not change (the immutable flag), or,
// for anyone else, one without write permission; undone when the guard ends.
class WriteProtection {
public:
    explicit WriteProtection(const std::filesystem::path& path);
    ~WriteProtection();
    WriteProtection(const WriteProtection&) = delete;
    WriteProtection& operator=(const WriteProtection&) = delete;

private:
    void setImmutable(bool on) const;

    std::filesystem::path path_;
    std::filesystem::perms permissions_;
};
#endif

// Answers a run's questions from a script and records what the run asked and told.
class ScriptedQuestions : public RunQuestions {
public:
    explicit ScriptedQuestions(ConversionResult answer = ConversionResult::Skip) : answer_(answer) {}

    ConversionResult AskSkipFile(const std::filesystem::path& file) override
    {
        asked.push_back(file);
        return answer_;
    }
    void ShowConversionDone(const RunCounts& counts) override
    {
        ++doneShown;
        shownCounts = counts;
    }
    void FileFinished(std::size_t index, const FileOutcome& outcome) override
    {
        outcomes.push_back(std::to_string(index) + " " + outcomeText(outcome));
        if (onFinished)
            onFinished(index);
    }
    void FileProgress(std::size_t index, std::uint64_t done, std::uint64_t total) override
    {
        if (onProgress)
            onProgress(index, done, total);
    }

    std::vector<std::filesystem::path> asked;
    int doneShown = 0;
    RunCounts shownCounts;
    std::vector<std::string> outcomes; // "index text", in the order told
    std::string lastOutcome() const { return outcomes.empty() ? "none" : outcomes.back(); }
    std::function<void(std::size_t index, std::uint64_t done, std::uint64_t total)> onProgress;
    std::function<void(std::size_t index)> onFinished;

private:
    ConversionResult answer_;
};

// Runs a conversion and gives the text of the file error that ended it, or "no error".
std::string errorOf(const std::vector<std::filesystem::path>& files, RunQuestions& questions);

// Acts as another program would, once, when a file reaches one step of being put in place.
class AtPlacement {
public:
    AtPlacement(PlacementStep step, const std::filesystem::path& file, std::function<void()> action);
    ~AtPlacement();
    AtPlacement(const AtPlacement&) = delete;
    AtPlacement& operator=(const AtPlacement&) = delete;
};

// Whether a run left any of its temporary files in the folder.
bool hasTemporaryFiles(const TempFolder& folder);

// Points the kept copies of files rewritten in place at a folder of the test's own while it lasts.
class KeptCopiesHome {
public:
    KeptCopiesHome();
    ~KeptCopiesHome();
    KeptCopiesHome(const KeptCopiesHome&) = delete;
    KeptCopiesHome& operator=(const KeptCopiesHome&) = delete;

    const std::filesystem::path& home() const { return home_.path(); }
    // Where the copies go, whoever owns the home.
    std::filesystem::path folder() const;
    // The kept copies, by name.
    std::vector<std::string> copies() const;

private:
    TempFolder home_;
    std::string previous_;
};

#ifndef _WIN32
// Makes `file` a colleague's that the editor may write (`fileMode`), in a folder of root's that the
// editor's group may write (`folderMode`), with kept copies of the editor's own: the editor, not
// its owner, may take no lease on it. Needs root; call with ASSERT_NO_FATAL_FAILURE.
void shareWithTheEditor(const TempFolder& folder, const std::filesystem::path& file, const KeptCopiesHome& kept,
                        std::filesystem::perms folderMode = std::filesystem::perms(0775),
                        std::filesystem::perms fileMode = std::filesystem::perms(0664));
#endif

} // namespace tarnivo::test
