#include "transientsettings.h"

#include <QFileInfo>
#include <QSettings>

namespace tarnivo {

namespace {

QString userSettingsFolder()
{
    return QFileInfo(QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName()).absolutePath();
}

} // namespace

TransientSettings::TransientSettings() : usualFolder_(userSettingsFolder())
{
    // Without a folder of its own, an empty path would put the settings at the root.
    if (folder_.isValid())
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder_.path());
}

TransientSettings::~TransientSettings()
{
    if (folder_.isValid())
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, usualFolder_);
}

} // namespace tarnivo
