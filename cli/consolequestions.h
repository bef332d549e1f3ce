#pragma once

#include "commandline.h"
#include "conversionrun.h"

#include <istream>
#include <ostream>
#include <unordered_set>

namespace tarnivo {

// The run's question and closing message on a console. The question goes to the error stream,
// with the answer given, so that a log shows which files were left alone; a file found in a
// folder is left alone unasked. The closing message goes to the output stream, and so, when the
// command asks for it, does a line for each file that tells what became of it, and for each
// further name of a file that it is the same file. A run that goes on past a failed file is made
// of several runs of the core, each over the files after the last one told.
class ConsoleQuestions : public RunQuestions {
public:
    // `terminal` says whether `input` is a person at a terminal who can be asked; `run` is what
    // the run takes.
    ConsoleQuestions(const CommandLine& command, const RunFiles& run, bool terminal, std::istream& input,
                     std::ostream& output, std::ostream& errors);

    ConversionResult AskSkipFile(const std::filesystem::path& file) override;
    void ShowConversionDone(const RunCounts& counts) override;
    void FileFinished(std::size_t index, const FileOutcome& outcome) override;

    // The next core run takes the files from `first` on.
    void StartAt(std::size_t first) { first_ = first; }
    // The first file after those told of: where a run goes on after a failure.
    std::size_t NextUntold() const { return nextUntold_; }
    // The line that closes a run that was not stopped: "Conversion done", and how many files were
    // converted, skipped (and, going on past failures, failed) when the run took more than one.
    void CloseRun();

private:
    bool readYes();

    const CommandLine& command_;
    const RunFiles& run_;
    bool terminal_;
    std::istream& input_;
    std::ostream& output_;
    std::ostream& errors_;
    std::unordered_set<std::filesystem::path::string_type> found_;
    std::size_t first_ = 0;
    std::size_t nextUntold_ = 0;
    std::size_t converted_ = 0, skipped_ = 0, failed_ = 0;
};

} // namespace tarnivo
