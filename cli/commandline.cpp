#include "commandline.h"

#include "distinctfiles.h"
#include "pathtext.h"

#include <array>
#include <string_view>

namespace tarnivo {

namespace {

enum class Option { Yes, No, Verbose, Recursive, KeepGoing, FilesFrom, Null, Check, Help, Version };

struct OptionName {
    Option option;
    char letter; // 0 for a long option alone
    std::string_view name;
    bool takesArgument = false;
};

constexpr std::array<OptionName, 10> Options{{{Option::Yes, 'y', "yes"},
                                              {Option::No, 'n', "no"},
                                              {Option::Verbose, 'v', "verbose"},
                                              {Option::Recursive, 'r', "recursive"},
                                              {Option::KeepGoing, 'k', "keep-going"},
                                              {Option::FilesFrom, 0, "files-from", true},
                                              {Option::Null, '0', "null"},
                                              {Option::Check, 0, "check"},
                                              {Option::Help, 'h', "help"},
                                              {Option::Version, 0, "version"}}};

struct Found {
    std::optional<Option> option;
    std::string error;
    std::optional<std::string> argument; // given after "="
};

// A long option by its name or, as GNU tools take them, by a beginning that only its name has.
Found longOption(const std::string& argument)
{
    const std::string_view written = std::string_view(argument).substr(2);
    const std::string_view name = written.substr(0, written.find('='));
    std::vector<const OptionName*> candidates;
    for (const OptionName& option : Options) {
        if (name.empty())
            break;
        if (option.name == name) {
            candidates = {&option};
            break;
        }
        if (option.name.starts_with(name))
            candidates.push_back(&option);
    }
    if (candidates.empty())
        return {std::nullopt, "unrecognized option " + quoted(argument), {}};
    if (candidates.size() > 1) {
        std::string error = "option " + quoted(argument) + " is ambiguous; possibilities:";
        for (const OptionName* candidate : candidates)
            error += " '--" + std::string(candidate->name) + "'";
        return {std::nullopt, error, {}};
    }
    const OptionName& found = *candidates.front();
    if (name.size() < written.size()) {
        if (!found.takesArgument)
            return {std::nullopt, "option '--" + std::string(found.name) + "' doesn't allow an argument", {}};
        return {found.option, {}, std::string(written.substr(name.size() + 1))};
    }
    return {found.option, {}, std::nullopt};
}

std::optional<Option> shortOption(char letter)
{
    for (const OptionName& option : Options) {
        if (option.letter != 0 && option.letter == letter)
            return option.option;
    }
    return std::nullopt;
}

// Takes one option into the command; says why it cannot, or nothing.
std::string take(Option option, CommandLine& command, bool& check)
{
    switch (option) {
    case Option::Yes:
    case Option::No: {
        const SkipAnswer answer = option == Option::Yes ? SkipAnswer::Yes : SkipAnswer::No;
        if (command.answer != SkipAnswer::AskTerminal && command.answer != answer)
            return "--yes and --no cannot be used together";
        command.answer = answer;
        break;
    }
    case Option::Verbose:
        command.verbose = true;
        break;
    case Option::Recursive:
        command.recursive = true;
        break;
    case Option::KeepGoing:
        command.keepGoing = true;
        break;
    case Option::Null:
        command.nullSeparated = true;
        break;
    case Option::FilesFrom:
        break; // taken with its argument
    case Option::Check:
        check = true;
        break;
    case Option::Help:
        command.action = CommandLine::Action::Help;
        break;
    case Option::Version:
        command.action = CommandLine::Action::Version;
        break;
    }
    return {};
}

} // namespace

std::string quoted(const std::string& argument)
{
    const std::string shown = shownName(pathFromText(argument));
    return shown == argument ? "'" + argument + "'" : shown;
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine command;
    bool check = false;
    bool optionsEnded = false;
    for (auto next = arguments.begin(); next != arguments.end(); ++next) {
        const std::string& argument = *next;
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            command.files.push_back(pathFromText(argument));
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // "--name", or "-yv": letters written together, each an option of its own.
        std::vector<Option> options;
        if (argument[1] == '-') {
            Found found = longOption(argument);
            if (!found.option)
                return {std::nullopt, found.error};
            if (*found.option == Option::FilesFrom) {
                if (!found.argument) {
                    if (++next == arguments.end())
                        return {std::nullopt, "option '--files-from' requires an argument"};
                    found.argument = *next;
                }
                if (command.filesFrom)
                    return {std::nullopt, "--files-from can be given only once"};
                command.filesFrom = pathFromText(*found.argument);
            }
            options.push_back(*found.option);
        } else {
            for (const char letter : std::string_view(argument).substr(1)) {
                const std::optional<Option> option = shortOption(letter);
                if (!option)
                    return {std::nullopt, "invalid option -- " + quoted(std::string(1, letter))};
                options.push_back(*option);
            }
        }
        for (const Option option : options) {
            if (std::string error = take(option, command, check); !error.empty())
                return {std::nullopt, error};
            if (command.action != CommandLine::Action::Convert)
                return {command, {}};
        }
    }
    if (command.files.empty() && !command.filesFrom)
        return {std::nullopt, "no FILE given"};
    if (command.nullSeparated && !command.filesFrom)
        return {std::nullopt, "--null is for names read with --files-from"};
    if (check)
        command.action = CommandLine::Action::Check;
    return {command, {}};
}

RunFiles runFiles(const std::vector<RunName>& names)
{
    RunFiles run;
    DistinctFiles taken;
    for (const auto& [name, found] : names) {
        if (taken.add(name)) {
            run.files.push_back(name);
            run.repeats.emplace_back();
            run.found.push_back(found);
        } else if (!run.files.empty()) {
            run.repeats.back().push_back({name, taken.takenAs(name).value_or(name)});
        }
    }
    return run;
}

} // namespace tarnivo
