#pragma once

#include <filesystem>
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

// What a run asks its user and tells them; each front end answers in its own way.
class RunQuestions {
public:
    virtual ~RunQuestions() = default;

    // Asked about a file that is not a version 4 EDL; answers Skip or Stop.
    virtual ConversionResult AskSkipFile(const std::filesystem::path& file) = 0;
    // Told at the end of a run that was not stopped.
    virtual void ShowConversionDone() = 0;
};

// Converts the files in order, each version 4 EDL rewritten in place as version 5 and any other
// file left untouched after asking whether to skip it, until the user stops the run; a run that was not stopped ends with
// ShowConversionDone. A file error ends the run at once: earlier files stay converted, the failing
// file and later ones are untouched, and the error is thrown on to the caller. An empty list does
// nothing. Returns the last file's result: Stop when the user stopped the run.
ConversionResult RunConversion(const std::vector<std::filesystem::path>& files, RunQuestions& questions);

} // namespace tarnivo
