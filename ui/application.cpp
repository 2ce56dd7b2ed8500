/*
 * Sets up the application object: names it after title(), switches locale and Qt's texts to
 * Chinese, and installs a FocusKeeper owned by the application. notify() catches any exception
 * from event delivery, passes it to reportHandlerFailure and reports the event as unhandled.
 */
#include "ui/application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <exception>

#include "ui/focuskeeper.h"
#include "ui/handler.h"

CalderisApp::CalderisApp(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(title());
    speakChinese();
    new FocusKeeper(this);
}

bool CalderisApp::speakChinese()
{
    const QLocale china(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    // The locale changes even when loading the translations fails, so dates and numbers are
    // Chinese either way.
    QLocale::setDefault(china);
    auto *qt = new QTranslator(qApp);
    if (!qt->load(china, QStringLiteral("qt"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return false;
    }
    QCoreApplication::installTranslator(qt);
    return true;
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
