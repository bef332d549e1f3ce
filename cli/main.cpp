#include "commandline.h"
#include "consolequestions.h"
#include "conversionrun.h"
#include "edlreplacement.h"
#include "errorreport.h"
#include "fileerror.h"
#include "pathtext.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include "wildcards.h"

#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

using namespace tarnivo;

namespace {

enum ExitCode { Success = 0, FileFailure = 1, UsageFailure = 2, NotConverted = 3 };

constexpr const char* HelpText =
    "Converts Vegas 4 EDL files into the Vegas 5 EDL format, in place.\n"
    "\n"
    "Files are handled in the order given. A file that is not a version 4 EDL is left untouched;\n"
    "the question whether to skip it and go on is asked on the terminal, and answered No when\n"
    "there is none.\n"
    "\n"
    "  -y, --yes      skip every file that is not a version 4 EDL, without asking\n"
    "  -n, --no       stop at the first file that is not a version 4 EDL, without asking\n"
    "  -v, --verbose  tell, one line per file, what became of it\n"
    "      --check    only tell, for each file, whether it is a version 4 EDL; write nothing\n"
    "  -h, --help     show this help\n"
    "      --version  show the version, the copyright and the licence\n"
    "\n"
    "Exit status: 0 done; 1 a file could not be read or written; 2 wrong usage;\n"
    "3 stopped at a file that is not a version 4 EDL (with --check: not every file is one).\n";

constexpr const char* VersionText = "tarnivo-cli (" TARNIVO_NAME ") " TARNIVO_VERSION "\n" TARNIVO_COPYRIGHT "\n"
                                    "License: " TARNIVO_LICENSE "\n" TARNIVO_LICENSE_TEXT "\n";

bool standardInputIsTerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stdin)) != 0;
#else
    return isatty(STDIN_FILENO) != 0;
#endif
}

// The error's text as the window shows it, then the system's reason on a line of its own.
void reportFileError(const FileError& error)
{
    std::cerr << MessagePrefix << errorReportText(error.what()) << '\n';
    if (!error.reason().empty())
        std::cerr << error.reason() << '\n';
    std::cerr.flush();
}

int checkFiles(const std::vector<std::filesystem::path>& files)
{
    int result = Success;
    for (const std::filesystem::path& file : files) {
        try {
            const EdlKind kind = edlKindOfFile(file);
            std::cout << shownName(file) << ": " << edlKindText(kind) << '\n';
            if (kind != EdlKind::Version4 && result == Success)
                result = NotConverted;
        } catch (const FileError& error) {
            std::cout.flush();
            reportFileError(error);
            result = FileFailure;
        }
    }
    return result;
}

int convertFiles(const CommandLine& command)
{
    const RunFiles run = runFiles(command.files);
    ConsoleQuestions answers(command, run, standardInputIsTerminal(), std::cin, std::cout, std::cerr);
    try {
        return RunConversion(run.files, answers) == ConversionResult::Stop ? NotConverted : Success;
    } catch (const FileError& error) {
        reportFileError(error);
        return FileFailure;
    }
}

// A report that did not reach standard output is a failure like any other.
int withOutputChecked(int status)
{
    if (std::cout.flush())
        return status;
    std::cerr << MessagePrefix << "cannot write to standard output: " << std::generic_category().message(errno)
              << std::endl;
    return FileFailure;
}

int run(const std::vector<std::string>& arguments)
{
    const ParsedCommandLine parsed = parseCommandLine(arguments);
    if (!parsed.commandLine) {
        std::cerr << MessagePrefix << parsed.error << '\n' << UsageLine << '\n';
        return UsageFailure;
    }
    const CommandLine& command = *parsed.commandLine;
    switch (command.action) {
    case CommandLine::Action::Help:
        std::cout << UsageLine << "\n\n" << HelpText;
        return withOutputChecked(Success);
    case CommandLine::Action::Version:
        std::cout << VersionText;
        return withOutputChecked(Success);
    case CommandLine::Action::Check:
        return withOutputChecked(checkFiles(command.files));
    case CommandLine::Action::Convert:
        break;
    }
    return withOutputChecked(convertFiles(command));
}

} // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv)
{
    // The report is UTF-8, whatever code page the console has; the console keeps its own for what
    // runs after.
    const UINT consolePage = ::GetConsoleOutputCP();
    ::SetConsoleOutputCP(CP_UTF8);
    const ExpandedArguments expanded = expandWildcards({argv + 1, argv + argc});
    for (const LeftOut& file : expanded.leftOut)
        std::cerr << MessagePrefix << quoted(pathText(file.name)) << " matches " << pathText(file.pattern)
                  << " but is left out: joined to its folder, its name would lead elsewhere\n";
    std::vector<std::string> arguments;
    for (const std::wstring& argument : expanded.arguments)
        arguments.push_back(pathText(std::filesystem::path(argument)));
    const int status = run(arguments);
    if (consolePage != 0)
        ::SetConsoleOutputCP(consolePage);
    return status;
}
#else
int main(int argc, char** argv)
{
    // A reader of the output that goes away (`tarnivo-cli -v *.txt | head -1`) makes a failure to
    // write the report, told at the end, rather than a death half-way through the run.
    std::signal(SIGPIPE, SIG_IGN);
    return run(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
