#include "Unit1.h"
#include "Unit2.h"
#include "application.h"
#include "centralerrorreport.h"
#include "transientsettings.h"

#include <QApplication>

#include <algorithm>

int main(int argc, char* argv[])
{
    // The command line is not read, not even for Qt's own options: only the program's name is passed on.
    int programNameOnly = std::min(argc, 1);
    QApplication application(programNameOnly, argv);
    tarnivo::setUpApplication(application);
    const tarnivo::TransientSettings settings;
    tarnivo::reportErrors([] {
        tarnivo::TForm1 Form1;
        tarnivo::TForm2 Form2;
        Form1.setAboutWindow(&Form2);
        Form1.show();
        QApplication::exec();
    });
    return 0;
}
