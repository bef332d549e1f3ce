#pragma once

class QApplication;

namespace tarnivo {

// Sets the names, version and icon that Qt keeps for the application, and the style that shows
// where the keyboard's focus is.
void setUpApplication(QApplication& application);

} // namespace tarnivo
