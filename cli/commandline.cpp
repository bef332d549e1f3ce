#include "commandline.h"

#include "distinctfiles.h"
#include "pathtext.h"

namespace tarnivo {

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine command;
    bool check = false;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            command.files.push_back(pathFromText(argument));
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-y" || argument == "--yes" || argument == "-n" || argument == "--no") {
            const SkipAnswer answer = argument == "-y" || argument == "--yes" ? SkipAnswer::Yes : SkipAnswer::No;
            if (command.answer != SkipAnswer::AskTerminal && command.answer != answer)
                return {std::nullopt, "--yes and --no cannot be used together"};
            command.answer = answer;
        } else if (argument == "-v" || argument == "--verbose") {
            command.verbose = true;
        } else if (argument == "--check") {
            check = true;
        } else if (argument == "-h" || argument == "--help") {
            command.action = CommandLine::Action::Help;
            return {command, {}};
        } else if (argument == "--version") {
            command.action = CommandLine::Action::Version;
            return {command, {}};
        } else {
            return {std::nullopt, "unknown option " + shownName(pathFromText(argument))};
        }
    }
    if (command.files.empty())
        return {std::nullopt, "no FILE given"};
    if (check)
        command.action = CommandLine::Action::Check;
    return {command, {}};
}

RunFiles runFiles(const std::vector<std::filesystem::path>& names)
{
    RunFiles run;
    DistinctFiles taken;
    for (const std::filesystem::path& name : names) {
        if (taken.add(name)) {
            run.files.push_back(name);
            run.repeats.emplace_back();
        } else if (!run.files.empty()) {
            run.repeats.back().push_back({name, taken.takenAs(name).value_or(name)});
        }
    }
    return run;
}

} // namespace tarnivo
