#include "centralerrorreport.h"

#include "errorreport.h"
#include "fileerror.h"
#include "product.h"

#include <QApplication>
#include <QMessageBox>

namespace tarnivo {

void showErrorReport(const std::exception& error)
{
    const QString text = QString::fromLocal8Bit(errorReportText(error.what()));
    QMessageBox box(QMessageBox::Critical, QStringLiteral(TARNIVO_TITLE), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText); // the text may hold a name that looks like markup
    // Why the system refused, beneath what failed.
    if (const auto* fileError = dynamic_cast<const FileError*>(&error))
        box.setInformativeText(QString::fromLocal8Bit(fileError->reason()));
    box.exec();
}

} // namespace tarnivo
