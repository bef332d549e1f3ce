#pragma once

#include <QString>

namespace tarnivo {

// Qt's own dialogs keep their state in the user's settings and read it back at the next start (the
// file dialog writes QtProject.conf whenever it is destroyed). The program keeps nothing from one
// start to the next, so while this lives, such settings go nowhere: to a folder that cannot be
// made, which leaves nothing behind however the program ends.
class TransientSettings
{
public:
    TransientSettings();
    ~TransientSettings();
    TransientSettings(const TransientSettings&) = delete;
    TransientSettings& operator=(const TransientSettings&) = delete;

private:
    QString usualFolder_;
};

} // namespace tarnivo
