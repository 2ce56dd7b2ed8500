#include <QCoreApplication>

#include "app/startup.h"
#include "data/database.h"
#include "frontdesk/frmmain.h"
#include "ui/application.h"

int main(int argc, char **argv)
{
    CalderisApp app(argc, argv);
    // The main window comes first and touches no database while it is made.
    TFrmMain main;
    TFrmDM dm;
    if (!PrepareAndConnect(QCoreApplication::applicationDirPath()))
        return 1;
    main.showMaximized();
    return app.exec();
}
