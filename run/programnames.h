#pragma once

namespace tarnivo {

// Gives the safe replacement Tarnivo's names, which it knows none of: the folder of the kept copies
// (~/.local/state/tarnivo, %LOCALAPPDATA%\Tarnivo), the beginning of its temporary files' names
// (".tarnivo-"), and its way of telling the user something as the process ends: on standard error,
// after the program's name, as the console tool's own messages are. Done once, by the first run.
void nameTheReplacingProgram();

} // namespace tarnivo
