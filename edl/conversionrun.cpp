#include "conversionrun.h"

#include "edlfile.h"
#include "fileerror.h"
#include "pathtext.h"
#include "platformfile.h"

#include <memory>

namespace tarnivo {

namespace {

// Converted files wait to be put in place together (see FileReplacement::commitAll), though
// never while the user is asked or once the run has ended.
class ConversionRun {
public:
    explicit ConversionRun(RunQuestions& questions) : questions_(questions) {}

    ConversionResult ConvertFile(const std::filesystem::path& file)
    {
        std::unique_ptr<FileReplacement> replacement = writeEdl5Replacement(file);
        if (!replacement) {
            commitPending();
            return questions_.AskSkipFile(file);
        }
        pending_.push_back(std::move(replacement));
        if (pending_.size() >= FileReplacement::pendingLimit())
            commitPending();
        return ConversionResult::Converted;
    }

    void commitPending()
    {
        const std::vector<std::unique_ptr<FileReplacement>> batch = std::move(pending_);
        pending_.clear();
        FileReplacement::commitAll(batch);
    }

private:
    RunQuestions& questions_;
    std::vector<std::unique_ptr<FileReplacement>> pending_;
};

} // namespace

std::string skipFileQuestion(const std::filesystem::path& file)
{
    return "File " + pathText(file) + "\nis not a valid Vegas 4 EDL file\nSkip this file and continue?";
}

ConversionResult RunConversion(const std::vector<std::filesystem::path>& files, RunQuestions& questions)
{
    ConversionRun run(questions);
    ConversionResult last = ConversionResult::Converted;
    try {
        for (const std::filesystem::path& file : files) {
            last = run.ConvertFile(file);
            if (last == ConversionResult::Stop)
                return last;
        }
    } catch (const FileError&) {
        // The files before the failing one stay converted.
        run.commitPending();
        throw;
    }
    run.commitPending();
    if (!files.empty())
        questions.ShowConversionDone();
    return last;
}

} // namespace tarnivo
