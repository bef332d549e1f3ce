#pragma once

#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// The outcome of one file of a run.
enum class ConversionResult {
    Converted = 0, // a version 4 EDL, now rewritten as version 5
    Skip = 1,      // another kind of file; the user chose to go on
    Stop = -1,     // another kind of file; the user chose to end the run
};

inline constexpr std::string_view WarningCaption = "Warning";
inline constexpr std::string_view StatusCaption = "Status";
inline constexpr std::string_view ConversionDoneText = "Conversion done";

// "File <path>", then why the file is left alone, then the question, on three lines.
std::string skipFileQuestion(const std::filesystem::path& file);

// What became of one file of a run, as a front end shows it beside the file.
struct FileOutcome {
    enum class Kind {
        Converted,
        Skipped,   // not a version 4 EDL, and the user went on
        Stopped,   // not a version 4 EDL, and the user ended the run here
        Failed,    // a file error ended the run here
        Cancelled, // the run was cancelled while this file was converted; it is untouched
    };
    FileOutcome(Kind kind, std::string error = {}, std::string reason = {})
        : kind(kind), error(std::move(error)), reason(std::move(reason))
    {
    }

    Kind kind;
    std::string error;  // Failed: the error's text
    std::string reason; // Failed: the system's reason, when it gave one
    bool laterLayout = false; // Skipped, Stopped: the file is an EDL in a later layout already
};

// The outcome in the user's words: "Converted", "Skipped: not a version 4 EDL", "Skipped: already
// in a later layout", "Cannot open file /a.txt: No such file or directory", ...
std::string outcomeText(const FileOutcome& outcome);

struct RunCounts {
    std::size_t converted = 0;
    std::size_t skipped = 0;
};

// What a run asks its user and tells them; each front end answers in its own way. A run calls
// these on the thread it runs on.
class RunQuestions {
public:
    virtual ~RunQuestions() = default;

    // Asked about a file that is not a version 4 EDL; answers Skip or Stop.
    virtual ConversionResult AskSkipFile(const std::filesystem::path& file) = 0;
    // Told at the end of a run that was not stopped.
    virtual void ShowConversionDone(const RunCounts& counts) = 0;

    // Told each file's outcome once it is final, in the list's order. A converted file is final
    // once its new content is in place, which may be a few files after it was read.
    virtual void FileFinished(std::size_t /*index*/, const FileOutcome& /*outcome*/) {}
    // Told, between parts of a file, how many of its bytes have been converted.
    virtual void FileProgress(std::size_t /*index*/, std::uint64_t /*done*/, std::uint64_t /*total*/) {}
};

// Converts the files in order, each version 4 EDL rewritten in place as version 5 and any other
// file left untouched after asking whether to skip it, until the user stops the run; a run that
// was not stopped ends with ShowConversionDone. A file error ends the run at once: earlier files
// stay converted, the failing file and later ones are untouched, and the error is thrown on to
// the caller. A cancelled run ends as a stopped one does, with the file being converted untouched.
// An empty list does nothing. Returns the last file's result: Stop when the run was stopped or
// cancelled.
ConversionResult RunConversion(const std::vector<std::filesystem::path>& files, RunQuestions& questions,
                               std::stop_token cancel = {});

} // namespace tarnivo
