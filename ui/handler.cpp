/*
 * Turns an exception that escaped a guarded handler into a stop message box with the program's
 * title; DbError is matched first so its own text() is shown.
 */
#include "ui/handler.h"

#include "data/dberror.h"
#include "ui/application.h"
#include "ui/msgbox.h"

void reportHandlerFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const DbError &e) {
        Msg::box(e.text(), CalderisApp::title(), Msg::Stop);
    } catch (const std::exception &e) {
        Msg::box(QString::fromUtf8(e.what()), CalderisApp::title(), Msg::Stop);
    } catch (...) {
        Msg::box(QStringLiteral("未知错误"), CalderisApp::title(), Msg::Stop);
    }
}
