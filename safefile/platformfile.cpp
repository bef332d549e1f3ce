#include "platformfile.h"

namespace tarnivo {

namespace {

PlacementObserver& placementObserver()
{
    static PlacementObserver observer;
    return observer;
}

} // namespace

void setPlacementObserver(PlacementObserver observer)
{
    placementObserver() = std::move(observer);
}

void observePlacement(PlacementStep step, const std::filesystem::path& file)
{
    if (placementObserver())
        placementObserver()(step, file);
}

} // namespace tarnivo
