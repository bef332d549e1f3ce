#include "conversionrun.h"

#include "edlreplacement.h"
#include "fileerror.h"
#include "keptcopyindex.h"
#include "pathtext.h"
#include "platformfile.h"
#include "programnames.h"

#include <chrono>
#include <memory>
#include <new>
#include <optional>

namespace tarnivo {

namespace {

using Clock = std::chrono::steady_clock;

// Converted files wait to be put in place together (see FileReplacement::commitAll), but never
// while the user is asked, nor once the run has ended, nor for long: the longer a file waits,
// the likelier another program is to change it first, which ends the run.
constexpr std::size_t maxPendingBytes = 64 << 20;
constexpr auto maxPendingTime = std::chrono::milliseconds(250);

class ConversionRun {
public:
    ConversionRun(RunQuestions& questions, std::stop_token cancel)
        : questions_(questions), cancel_(std::move(cancel)), limit_(pendingLimit())
    {
        nameTheReplacingProgram();
        handleTerminationSignals();
    }

    ConversionResult ConvertFile(std::size_t index, const std::filesystem::path& file)
    {
        current_ = index;
        try {
            try {
                return convert(index, file);
            } catch (const std::bad_alloc&) {
                throw cannotRead(file, "Not enough memory");
            }
        } catch (const FileError& error) {
            // The files before this one are put in place first; when one of them fails, the run
            // ends at that one instead, already reported.
            if (!failedWhileCommitting_) {
                commitPending();
                report(index, error);
            }
            throw;
        }
    }

    // Puts the waiting files in place. When one cannot be, or cannot be made durable, the run ends
    // at the first such file. The file in work is not put in place once the run is cancelled: it
    // is then left as it was, and false is answered.
    bool commitPending()
    {
        std::vector<Pending> batch = std::move(pending_);
        pending_.clear();
        pendingBytes_ = 0;
        std::vector<std::unique_ptr<FileReplacement>> replacements;
        for (Pending& waiting : batch)
            replacements.push_back(std::move(waiting.replacement));
        std::size_t placed = 0;
        std::optional<FileError> notDurable;
        const auto mayPlace = [&](std::size_t i) { return batch[i].index != current_ || !cancel_.stop_requested(); };
        try {
            try {
                FileReplacement::commitAll(replacements, mayPlace, [&](std::size_t i, const FileError* failure) {
                    placed = i + 1;
                    if (failure) {
                        report(batch[i].index, *failure);
                        if (!notDurable)
                            notDurable = *failure;
                        return;
                    }
                    ++counts_.converted;
                    questions_.FileFinished(batch[i].index, {FileOutcome::Kind::Converted});
                });
            } catch (const std::bad_alloc&) {
                if (placed < batch.size())
                    throw cannotWrite(batch[placed].file, "Not enough memory");
            }
        } catch (const FileError& error) {
            failedWhileCommitting_ = true;
            report(batch[placed].index, error);
            if (notDurable)
                throw *notDurable;
            throw;
        }
        if (notDurable) {
            failedWhileCommitting_ = true;
            throw *notDurable;
        }
        if (placed == batch.size())
            return true;
        questions_.FileFinished(batch[placed].index, {FileOutcome::Kind::Cancelled});
        return false;
    }

    const RunCounts& counts() const { return counts_; }

private:
    struct Pending {
        std::size_t index;
        std::filesystem::path file;
        FileIdentity identity;
        std::unique_ptr<FileReplacement> replacement;
    };

    // Runs `action`, and once more after committing the waiting files when it ran out of file
    // descriptors that they hold.
    template <typename Action>
    auto withDescriptors(Action&& action)
    {
        try {
            return action();
        } catch (const TooManyOpenFiles&) {
            if (pending_.empty())
                throw;
        }
        commitPending();
        return action();
    }

    ConversionResult convert(std::size_t index, const std::filesystem::path& file)
    {
        if (cancel_.stop_requested())
            return cancelled(index);
        std::unique_ptr<InputFile> input = open(file);
        if (!input)
            input = open(file); // the same file waited to be put in place: read it anew
        if (const auto copy = keptCopies_.copyOf([&] { return input->lastingIdentity(); }))
            throw copy->certain ? unfinishedRewrite(file, copy->path) : possiblyUnfinishedRewrite(file, copy->path);
        auto bytes = std::make_unique<InputFileBytes>(*input, InputFileBytes::HeadSize);
        if (const EdlKind kind = edlKind(*bytes); kind != EdlKind::Version4) {
            bytes.reset();
            input.reset();
            commitPending();
            // Putting the files before in place may take a while, and the user may cancel meanwhile.
            if (cancel_.stop_requested())
                return cancelled(index);
            const ConversionResult answer = questions_.AskSkipFile(file);
            const bool skipped = answer == ConversionResult::Skip;
            counts_.skipped += skipped ? 1 : 0;
            FileOutcome outcome(skipped ? FileOutcome::Kind::Skipped : FileOutcome::Kind::Stopped);
            outcome.laterLayout = kind == EdlKind::Later;
            questions_.FileFinished(index, outcome);
            return answer;
        }

        const std::uint64_t size = input->size();
        const auto carryOn = [&](std::uint64_t converted) {
            questions_.FileProgress(index, converted, size);
            // Files converted before this one need not wait for all of it.
            if (!pending_.empty() && Clock::now() - firstPending_ >= maxPendingTime)
                commitPending();
            return !cancel_.stop_requested();
        };
        std::unique_ptr<FileReplacement> replacement = withDescriptors([&] { return writeEdl5Replacement(*bytes, carryOn); });
        if (!replacement)
            return cancelled(index);
        if (pending_.empty())
            firstPending_ = Clock::now();
        pending_.push_back({index, file, input->identity(), std::move(replacement)});
        pendingBytes_ += size;
        bytes.reset();
        input.reset();
        const bool waitedEnough =
            pending_.size() >= limit_ || pendingBytes_ >= maxPendingBytes || Clock::now() - firstPending_ >= maxPendingTime;
        if (waitedEnough && !commitPending())
            return ConversionResult::Stop;
        return ConversionResult::Converted;
    }

    // Opens a file for reading; gives nothing when the file waits to be put in place already (a
    // file listed twice), having put it in place, so that it is read as it is now.
    std::unique_ptr<InputFile> open(const std::filesystem::path& file)
    {
        auto input = withDescriptors([&] { return std::make_unique<InputFile>(file); });
        for (const Pending& waiting : pending_) {
            if (waiting.identity == input->identity()) {
                input.reset();
                commitPending();
                return nullptr;
            }
        }
        return input;
    }

    ConversionResult cancelled(std::size_t index)
    {
        commitPending();
        questions_.FileFinished(index, {FileOutcome::Kind::Cancelled});
        return ConversionResult::Stop;
    }

    void report(std::size_t index, const FileError& error)
    {
        questions_.FileFinished(index, {FileOutcome::Kind::Failed, error.what(), error.reason()});
    }

    RunQuestions& questions_;
    std::stop_token cancel_;
    std::size_t limit_;
    KeptCopyIndex keptCopies_;
    std::size_t current_ = 0; // the file in work
    std::vector<Pending> pending_;
    std::uint64_t pendingBytes_ = 0;
    Clock::time_point firstPending_;
    RunCounts counts_;
    bool failedWhileCommitting_ = false;
};

} // namespace

std::string skipFileQuestion(const std::filesystem::path& file)
{
    return "File " + shownName(file) + "\nis not a valid Vegas 4 EDL file\nSkip this file and continue?";
}

std::string outcomeText(const FileOutcome& outcome)
{
    switch (outcome.kind) {
    case FileOutcome::Kind::Converted:
        return "Converted";
    case FileOutcome::Kind::Skipped:
        return "Skipped: " + edlKindText(outcome.laterLayout ? EdlKind::Later : EdlKind::Other);
    case FileOutcome::Kind::Stopped:
        return "Stopped here: " + edlKindText(outcome.laterLayout ? EdlKind::Later : EdlKind::Other);
    case FileOutcome::Kind::Cancelled:
        return "Cancelled: left as it was";
    case FileOutcome::Kind::Failed:
        break;
    }
    return outcome.reason.empty() ? outcome.error : outcome.error + ": " + outcome.reason;
}

ConversionResult RunConversion(const std::vector<std::filesystem::path>& files, RunQuestions& questions,
                               std::stop_token cancel)
{
    ConversionRun run(questions, std::move(cancel));
    ConversionResult last = ConversionResult::Converted;
    for (std::size_t index = 0; index < files.size(); ++index) {
        last = run.ConvertFile(index, files[index]);
        if (last == ConversionResult::Stop)
            return last;
    }
    if (!run.commitPending())
        return ConversionResult::Stop;
    if (!files.empty())
        questions.ShowConversionDone(run.counts());
    return last;
}

} // namespace tarnivo
