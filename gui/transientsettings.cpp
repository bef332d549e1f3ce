#include "transientsettings.h"

#include <QFileInfo>
#include <QSettings>

namespace tarnivo {

namespace {

// Beneath a device, which no one, not even the superuser, can make a folder in.
const char* const NoFolder = "/dev/null/settings";

QString userSettingsFolder()
{
    return QFileInfo(QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName()).absolutePath();
}

} // namespace

TransientSettings::TransientSettings() : usualFolder_(userSettingsFolder())
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(NoFolder));
}

TransientSettings::~TransientSettings()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, usualFolder_);
}

} // namespace tarnivo
