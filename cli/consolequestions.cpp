#include "consolequestions.h"

#include "pathtext.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace tarnivo {

ConsoleQuestions::ConsoleQuestions(const CommandLine& command, const RunFiles& run, bool terminal,
                                   std::istream& input, std::ostream& output, std::ostream& errors)
    : command_(command), run_(run), terminal_(terminal), input_(input), output_(output), errors_(errors)
{
    for (std::size_t i = 0; i < run.found.size(); ++i) {
        if (run.found[i])
            found_.insert(run.files[i].native());
    }
}

ConversionResult ConsoleQuestions::AskSkipFile(const std::filesystem::path& file)
{
    if (found_.contains(file.native()))
        return ConversionResult::Skip;
    errors_ << MessagePrefix << skipFileQuestion(file);
    bool yes = false;
    if (command_.answer == SkipAnswer::AskTerminal && terminal_) {
        errors_ << " [y/N] " << std::flush;
        yes = readYes();
    } else {
        yes = command_.answer == SkipAnswer::Yes;
        errors_ << (yes ? " yes" : " no") << '\n';
    }
    return yes ? ConversionResult::Skip : ConversionResult::Stop;
}

void ConsoleQuestions::ShowConversionDone(const RunCounts&)
{
}

void ConsoleQuestions::CloseRun()
{
    output_ << ConversionDoneText;
    // A lone file that failed is counted too, so that the closing line never reads as success alone.
    if (run_.files.size() > 1 || failed_ > 0) {
        output_ << ": " << converted_ << " converted, " << skipped_ << " skipped";
        if (command_.keepGoing)
            output_ << ", " << failed_ << " failed";
    }
    output_ << std::endl;
}

void ConsoleQuestions::FileFinished(std::size_t runIndex, const FileOutcome& outcome)
{
    const std::size_t index = first_ + runIndex;
    nextUntold_ = std::max(nextUntold_, index + 1);
    converted_ += outcome.kind == FileOutcome::Kind::Converted ? 1 : 0;
    skipped_ += outcome.kind == FileOutcome::Kind::Skipped ? 1 : 0;
    failed_ += outcome.kind == FileOutcome::Kind::Failed ? 1 : 0;
    if (!command_.verbose)
        return;
    output_ << shownName(run_.files[index]) << ": " << outcomeText(outcome) << '\n';
    for (const RunFiles::Repeat& repeat : run_.repeats[index])
        output_ << shownName(repeat.name) << ": the same file as " << shownName(repeat.sameAs) << '\n';
}

bool ConsoleQuestions::readYes()
{
    std::string line;
    if (!std::getline(input_, line))
        return false;
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    line.erase(std::remove_if(line.begin(), line.end(), blank), line.end());
    std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return std::tolower(c); });
    return line == "y" || line == "yes";
}

} // namespace tarnivo
