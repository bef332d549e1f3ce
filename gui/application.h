#pragma once

class QApplication;

namespace tarnivo {

// Sets the names, version and icon that Qt keeps for the application.
void setUpApplication(QApplication& application);

} // namespace tarnivo
