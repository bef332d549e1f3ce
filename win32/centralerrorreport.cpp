#include "centralerrorreport.h"

#include "errorreport.h"
#include "fileerror.h"
#include "messagebox.h"
#include "wintext.h"

#include <commctrl.h>

namespace tarnivo {

void showErrorReport(HWND owner, const std::exception& error)
{
    const auto* fileError = dynamic_cast<const FileError*>(&error);
    showMessage(owner, ApplicationTitle, widen(errorReportText(error.what())),
                fileError ? widen(fileError->reason()) : std::wstring(), TD_ERROR_ICON);
}

} // namespace tarnivo
