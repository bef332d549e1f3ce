#include "application.h"

#include <QApplication>
#include <QIcon>

namespace tarnivo {

void setUpApplication(QApplication& application)
{
    QApplication::setApplicationName(QStringLiteral("Tarnivo"));
    QApplication::setApplicationVersion(QStringLiteral(TARNIVO_VERSION));
    QApplication::setOrganizationName(QStringLiteral("MOLTREX"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(ApplicationId));
    QIcon icon(QStringLiteral(":/icons/tarnivo-32.png"));
    icon.addFile(QStringLiteral(":/icons/tarnivo-256.png"));
    application.setWindowIcon(icon);
}

} // namespace tarnivo
