#include "ui/application.h"

#include <exception>

#include "data/dberror.h"
#include "ui/msgbox.h"

CalderisApp::CalderisApp(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(title());
}

bool CalderisApp::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError &e) {
        Msg::box(e.text(), title(), Msg::Stop);
    } catch (const std::exception &e) {
        Msg::box(QString::fromUtf8(e.what()), title(), Msg::Stop);
    }
    return false;
}
