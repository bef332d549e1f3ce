#include "commandline.h"
#include "consolequestions.h"
#include "conversionrun.h"
#include "edlreplacement.h"
#include "errorreport.h"
#include "fileerror.h"
#include "pathtext.h"
#include "programnames.h"
#include "projectfiles.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#ifdef _WIN32
#include "wildcards.h"

#include <fcntl.h>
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
    "there is none. A file found in a folder given with --recursive is recognised by its first\n"
    "bytes, whatever its name, and left untouched without a question when it is not one.\n"
    "\n"
    "  -y, --yes              skip every file that is not a version 4 EDL, without asking\n"
    "  -n, --no               stop at the first file that is not a version 4 EDL, without asking\n"
    "  -v, --verbose          tell, one line per file, what became of it\n"
    "  -r, --recursive        convert the version 4 EDLs in each folder given and its subfolders,\n"
    "                         in name order; links and anything but files and folders are left\n"
    "                         alone\n"
    "  -k, --keep-going       report a file that cannot be read or written and go on with the\n"
    "                         next; the exit status is then 1\n"
    "      --files-from=LIST  take the names in file LIST too (- for standard input), one a line\n"
    "  -0, --null             the names in LIST each end with a NUL byte, as find -print0 writes\n"
    "      --check            only tell, for each file, whether it is a version 4 EDL; write nothing\n"
    "  -h, --help             show this help\n"
    "      --version          show the version, the copyright and the licence\n"
    "\n"
    "When more than one file was given or found, or one failed with --keep-going, the closing line\n"
    "tells how many were converted, skipped and, with --keep-going, failed.\n"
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

int checkFiles(const std::vector<RunName>& names)
{
    int result = Success;
    for (const auto& [file, found] : names) {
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

// Without --keep-going, a file error ends the run as in the window; with it, the run goes on after
// the failed file, and ends with status 1.
int convertFiles(const CommandLine& command, const std::vector<RunName>& names)
{
    const RunFiles run = runFiles(names);
    // Names read from standard input leave no answers there.
    const bool terminal = standardInputIsTerminal() && command.filesFrom != "-";
    ConsoleQuestions answers(command, run, terminal, std::cin, std::cout, std::cerr);
    bool failed = false;
    for (std::size_t first = 0; first < run.files.size();) {
        try {
            answers.StartAt(first);
            const std::vector<std::filesystem::path> rest(run.files.begin() + static_cast<std::ptrdiff_t>(first),
                                                          run.files.end());
            if (RunConversion(rest, answers) == ConversionResult::Stop)
                return NotConverted;
            break;
        } catch (const FileError& error) {
            reportFileError(error);
            if (!command.keepGoing)
                return FileFailure;
            failed = true;
            first = std::max(answers.NextUntold(), first + 1);
        }
    }
    if (!run.files.empty())
        answers.CloseRun();
    return failed ? FileFailure : Success;
}

// The names given, then those of the --files-from list; empty, with the error reported, when the
// list cannot be read.
std::optional<std::vector<std::filesystem::path>> givenNames(const CommandLine& command)
{
    std::vector<std::filesystem::path> names = command.files;
    if (!command.filesFrom)
        return names;
    std::vector<std::filesystem::path> listed;
    if (*command.filesFrom == "-") {
#ifdef _WIN32
        _setmode(_fileno(stdin), _O_BINARY);
#endif
        listed = readNameList(std::cin, command.nullSeparated);
    } else {
        std::ifstream list(*command.filesFrom, std::ios::binary);
        if (!list) {
            reportFileError(cannotOpen(*command.filesFrom, std::strerror(errno)));
            return std::nullopt;
        }
        listed = readNameList(list, command.nullSeparated);
    }
    names.insert(names.end(), listed.begin(), listed.end());
    return names;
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
    case CommandLine::Action::Convert:
        break;
    }
    // Before the folders are walked, which must know the kept copies' folder to leave it out.
    nameTheReplacingProgram();
    const std::optional<std::vector<std::filesystem::path>> given = givenNames(command);
    if (!given)
        return FileFailure;
    const std::vector<RunName> names = runNames(*given, command.recursive);
    if (command.action == CommandLine::Action::Check)
        return withOutputChecked(checkFiles(names));
    return withOutputChecked(convertFiles(command, names));
}

} // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv)
{
    // The report is UTF-8, whatever code page the console has; the console keeps its own for what
    // runs after.
    const UINT consolePage = ::GetConsoleOutputCP();
    ::SetConsoleOutputCP(CP_UTF8);
    // "/?" asks for the help, as it does of Windows' own tools; as a pattern it would match a name.
    std::vector<std::wstring> given(argv + 1, argv + argc);
    for (std::wstring& argument : given) {
        if (argument == L"--")
            break;
        if (argument == L"/?")
            argument = L"--help";
    }
    const ExpandedArguments expanded = expandWildcards(given);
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
