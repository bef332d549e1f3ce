#pragma once

#include <functional>
#include <string>

namespace tarnivo {

// What the safe replacement is told of the program that uses it, which it names nowhere itself. Set
// once, before the first file is opened; until then, names that belong to no program.
struct ReplacingProgram {
    // The program's folder of kept copies within the user's state folder: $XDG_STATE_HOME/NAME or
    // ~/.local/state/NAME on Linux, %LOCALAPPDATA%\NAME on Windows.
    std::string keptCopiesFolderName = "replaced-files";
    // How the names of temporary files begin, beside the files replaced and among the kept copies,
    // so that what killed runs left there is known for the program's own and removed.
    std::string temporaryPrefix = ".replacing-";
    // Tells the user, as the process ends, what no later answer could tell: where the original of a
    // file left half rewritten is kept. Called as the process ends (on Windows, on the thread of
    // the console's event), with one sentence without a line break. Says nothing when unset.
    std::function<void(const std::string& sentence)> tellAsTheProcessEnds;
};

void setReplacingProgram(ReplacingProgram program);
const ReplacingProgram& replacingProgram();

} // namespace tarnivo
