#pragma once
#include <QApplication>

// The application object. An exception that escapes an event handler
// (typically a database error) ends that handler and is shown in a message
// box with its text; the window stays open and the program goes on. The
// program speaks Chinese whatever the machine's locale: Qt's own texts
// (context menus, calendars, dialogs) in Chinese and dates and numbers in
// the forms of China.
class CalderisApp : public QApplication {
public:
    CalderisApp(int &argc, char **argv);

    // Qt's Chinese translations and the Chinese (China) locale; false when
    // the translations are not installed (Qt's texts stay English then).
    static bool speakChinese();
    bool notify(QObject *receiver, QEvent *event) override;

    // The caption of the general error box.
    static QString title() { return QStringLiteral("CalderisV1.1"); }
};
