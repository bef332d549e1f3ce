#pragma once

#include "commandline.h"
#include "conversionrun.h"

#include <istream>
#include <ostream>

namespace tarnivo {

// The run's question and closing message on a console. The question goes to the error stream,
// with the answer given, so that a log shows which files were left alone; the closing message
// goes to the output stream, and so, when the command asks for it, does a line for each file
// that tells what became of it, and for each further name of a file that it is the same file.
class ConsoleQuestions : public RunQuestions {
public:
    // `terminal` says whether `input` is a person at a terminal who can be asked; `run` is what
    // the run takes.
    ConsoleQuestions(const CommandLine& command, const RunFiles& run, bool terminal, std::istream& input,
                     std::ostream& output, std::ostream& errors);

    ConversionResult AskSkipFile(const std::filesystem::path& file) override;
    void ShowConversionDone(const RunCounts& counts) override;
    void FileFinished(std::size_t index, const FileOutcome& outcome) override;

private:
    bool readYes();

    const CommandLine& command_;
    const RunFiles& run_;
    bool terminal_;
    std::istream& input_;
    std::ostream& output_;
    std::ostream& errors_;
};

} // namespace tarnivo
