#pragma once

class QApplication;

namespace tarnivo {

// The application's title: the main window's caption and that of every error report.
inline constexpr char ApplicationTitle[] = "MOLTREX(R) Tarnivo";

// The reverse-DNS id under which the desktop knows the program, its icon and its description.
inline constexpr char ApplicationId[] = "org.example.Tarnivo";

// Sets the names, version and icon that Qt keeps for the application.
void setUpApplication(QApplication& application);

} // namespace tarnivo
