#include "consolequestions.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tarnivo {
namespace {

struct AnswerCase {
    SkipAnswer answer;
    bool terminal;
    std::string typed;
    ConversionResult expected;
    std::string shownAfterQuestion;
};

TEST(ConsoleQuestions, AnswersFromFlagsOrTheTerminal)
{
    const std::vector<AnswerCase> cases{
        {SkipAnswer::Yes, true, "", ConversionResult::Skip, " yes\n"},
        {SkipAnswer::No, true, "yes\n", ConversionResult::Stop, " no\n"},
        {SkipAnswer::AskTerminal, false, "yes\n", ConversionResult::Stop, " no\n"},
        {SkipAnswer::AskTerminal, true, "y\n", ConversionResult::Skip, " [y/N] "},
        {SkipAnswer::AskTerminal, true, " YES \n", ConversionResult::Skip, " [y/N] "},
        {SkipAnswer::AskTerminal, true, "n\n", ConversionResult::Stop, " [y/N] "},
        {SkipAnswer::AskTerminal, true, "yess\n", ConversionResult::Stop, " [y/N] "},
        {SkipAnswer::AskTerminal, true, "\n", ConversionResult::Stop, " [y/N] "},
        {SkipAnswer::AskTerminal, true, "", ConversionResult::Stop, " [y/N] "},
    };
    for (const AnswerCase& c : cases) {
        std::istringstream input(c.typed);
        std::ostringstream output, errors;
        CommandLine command;
        command.answer = c.answer;
        const RunFiles run;
        ConsoleQuestions questions(command, run, c.terminal, input, output, errors);
        EXPECT_EQ(questions.AskSkipFile("/edits/notes.txt"), c.expected) << c.typed;
        EXPECT_EQ(errors.str(), "tarnivo-cli: File /edits/notes.txt\nis not a valid Vegas 4 EDL file\n"
                                "Skip this file and continue?" +
                                    c.shownAfterQuestion)
            << c.typed;
        EXPECT_EQ(output.str(), "");
    }
}

} // namespace
} // namespace tarnivo
