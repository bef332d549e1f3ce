#include "centralerrorreport.h"

#include "application.h"
#include "errorreport.h"

#include <QApplication>
#include <QMessageBox>

namespace tarnivo {

void showErrorReport(const std::exception& error)
{
    const QString text = QString::fromLocal8Bit(errorReportText(error.what()));
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(ApplicationTitle), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

} // namespace tarnivo
