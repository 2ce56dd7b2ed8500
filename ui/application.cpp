#include "ui/application.h"

#include <exception>

#include "ui/focuskeeper.h"
#include "ui/handler.h"

CalderisApp::CalderisApp(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(title());
    new FocusKeeper(this);
}

bool CalderisApp::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportHandlerFailure(std::current_exception());
    }
    return false;
}
