#pragma once

#include "commandline.h"
#include "conversionrun.h"

#include <istream>
#include <ostream>

namespace tarnivo {

// The run's question and closing message on a console. The question goes to the error stream,
// with the answer given, so that a log shows which files were left alone; the closing message
// goes to the output stream.
class ConsoleQuestions : public RunQuestions {
public:
    // `terminal` says whether `input` is a person at a terminal who can be asked.
    ConsoleQuestions(SkipAnswer answer, bool terminal, std::istream& input, std::ostream& output,
                     std::ostream& errors);

    ConversionResult AskSkipFile(const std::filesystem::path& file) override;
    void ShowConversionDone(const RunCounts& counts) override;

private:
    bool readYes();

    SkipAnswer answer_;
    bool terminal_;
    std::istream& input_;
    std::ostream& output_;
    std::ostream& errors_;
};

} // namespace tarnivo
