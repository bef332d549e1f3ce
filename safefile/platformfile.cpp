/*
 * Holds two process-wide values, the program's description of itself and the placement observer,
 * each replaced whole by its setter.
 */
#include "platformfile.h"

#include "replacingprogram.h"

namespace tarnivo {

namespace {

PlacementObserver& placementObserver()
{
    // Built on first call, so even another file's static initializer can set it.
    static PlacementObserver observer;
    return observer;
}

ReplacingProgram& program()
{
    static ReplacingProgram named;
    return named;
}

} // namespace

void setReplacingProgram(ReplacingProgram named)
{
    program() = std::move(named);
}

const ReplacingProgram& replacingProgram()
{
    return program();
}

void setPlacementObserver(PlacementObserver observer)
{
    placementObserver() = std::move(observer);
}

void observePlacement(PlacementStep step, const std::filesystem::path& file)
{
    // Calling an empty std::function would throw std::bad_function_call.
    if (placementObserver())
        placementObserver()(step, file);
}

} // namespace tarnivo
