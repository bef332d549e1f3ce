#pragma once

#include <QString>
#include <QTemporaryDir>

namespace tarnivo {

// Qt's own dialogs keep their state in the user's settings and read it back at the next start (the
// file dialog writes QtProject.conf whenever it is destroyed). The program keeps nothing from one
// start to the next, so while this lives, such settings go to a folder that goes with it.
class TransientSettings
{
public:
    TransientSettings();
    ~TransientSettings();
    TransientSettings(const TransientSettings&) = delete;
    TransientSettings& operator=(const TransientSettings&) = delete;

private:
    QTemporaryDir folder_;
    QString usualFolder_;
};

} // namespace tarnivo
