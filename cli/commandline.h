#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

// How the console tool answers the question about a file that is not a version 4 EDL.
enum class SkipAnswer { AskTerminal, Yes, No };

struct CommandLine {
    enum class Action { Convert, Check, Help, Version };

    Action action = Action::Convert;
    SkipAnswer answer = SkipAnswer::AskTerminal;
    bool verbose = false;   // tell what became of each file
    bool recursive = false; // a folder given stands for the files in it and in its subfolders
    bool keepGoing = false; // a file error is reported and the run goes on with the next file
    std::vector<std::filesystem::path> files;
    // A file of names to take after `files`, "-" for standard input: one a line, or each ended
    // by a NUL byte when `nullSeparated`.
    std::optional<std::filesystem::path> filesFrom;
    bool nullSeparated = false;
};

// Begins each message of the tool's own on standard error, as GNU tools begin theirs.
inline constexpr const char* MessagePrefix = "tarnivo-cli: ";

inline constexpr const char* UsageLine =
    "Usage: tarnivo-cli [-y|--yes] [-n|--no] [-v|--verbose] [-r|--recursive] [-k|--keep-going] [--check] FILE...\n"
    "       tarnivo-cli [OPTION]... [-0|--null] --files-from=LIST [FILE]...\n"
    "       tarnivo-cli -h|--help|--version";

// An argument as a message names it: in quotes, or quoted as a name that is not text is.
std::string quoted(const std::string& argument);

struct ParsedCommandLine {
    std::optional<CommandLine> commandLine;
    std::string error; // why the arguments make no command, when they don't
};

// Reads the arguments after the program's name, given as pathText would write them: options and
// names in any order, short options written together ("-yv"), a long option by any beginning that
// no other one shares ("--verb"), its argument after "=" or as the next argument, and only names
// after "--".
ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The files a run takes: each file once, however many names the command gave it (a link and its
// target, `*.txt` and a name of the same file), as the window's list takes them.
struct RunFiles {
    struct Repeat {
        std::filesystem::path name;
        std::filesystem::path sameAs; // the name the file was first given
    };

    std::vector<std::filesystem::path> files;
    // For each of `files`, the names given after it (and before the next) for a file given before.
    std::vector<std::vector<Repeat>> repeats;
    // Those of `files` found in a folder rather than named: left alone unasked when they are not
    // version 4 EDLs.
    std::vector<bool> found;
};

// A name for the run: given by the user, or found in a folder given.
struct RunName {
    std::filesystem::path path;
    bool found = false;
};

RunFiles runFiles(const std::vector<RunName>& names);

} // namespace tarnivo
