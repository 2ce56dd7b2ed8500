#include <QCoreApplication>

#include "app/startup.h"
#include "data/database.h"
#include "frontdesk/frmmain.h"
#include "ui/application.h"
#include "ui/hintwin.h"

int main(int argc, char **argv)
{
    CalderisApp app(argc, argv);
    THintWin::install();
    // The main window comes first and touches no database while it is made.
    TFrmMain main;
    TFrmDM dm;
    if (!PrepareAndConnect(QCoreApplication::applicationDirPath()))
        return 1;
    // The resident dialogs: settlement, merge, bill detail, card list. The
    // other windows are made afresh each time they open.
    main.createResidentWindows();
    main.showMaximized();
    return app.exec();
}
