#pragma once
#include <QApplication>

// The application object. An exception that escapes an event handler
// (typically a database error) ends that handler and is shown in a message
// box with its text; the window stays open and the program goes on.
class CalderisApp : public QApplication {
public:
    CalderisApp(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // The caption of the general error box.
    static QString title() { return QStringLiteral("CalderisV1.1"); }
};
