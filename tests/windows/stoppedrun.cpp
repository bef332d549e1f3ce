// Converts a file as the console tool does, but stops once a part of the original of a file
// rewritten in place is in its kept copy, says "copying" on standard output and waits there to be
// killed: tarnivo-stopped-run FILE.
#include "conversionrun.h"
#include "platformfile.h"

#include <cstdio>
#include <exception>

#include <windows.h>

namespace {

class Answers : public tarnivo::RunQuestions {
public:
    tarnivo::ConversionResult AskSkipFile(const std::filesystem::path&) override { return tarnivo::ConversionResult::Stop; }
    void ShowConversionDone(const tarnivo::RunCounts&) override {}
};

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;
    tarnivo::setPlacementObserver([](tarnivo::PlacementStep step, const std::filesystem::path&) {
        if (step != tarnivo::PlacementStep::OriginalPartCopied)
            return;
        std::fputs("copying\n", stdout);
        std::fflush(stdout);
        ::Sleep(INFINITE);
    });
    Answers answers;
    try {
        tarnivo::RunConversion({argv[1]}, answers);
        std::fputs("the file was not rewritten in place\n", stderr);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    return 1;
}
