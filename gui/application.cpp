#include "application.h"

#include "focusstyle.h"
#include "product.h"

#include <QApplication>
#include <QIcon>

namespace tarnivo {

void setUpApplication(QApplication& application)
{
    QApplication::setApplicationName(QStringLiteral(TARNIVO_NAME));
    QApplication::setApplicationVersion(QStringLiteral(TARNIVO_VERSION));
    QApplication::setOrganizationName(QStringLiteral(TARNIVO_MAKER));
    QGuiApplication::setDesktopFileName(QStringLiteral(TARNIVO_ID));
    QIcon icon(QStringLiteral(":/icons/tarnivo-32.png"));
    icon.addFile(QStringLiteral(":/icons/tarnivo-256.png"));
    application.setWindowIcon(icon);
    QApplication::setStyle(new FocusStyle);
}

} // namespace tarnivo
