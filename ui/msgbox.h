#pragma once
// Message boxes, the input box and the beep, all through one place: Chinese
// button texts, the first button the default (Enter answers 确定 or 是,
// Escape answers 否 where there is one), and a scripted answerer for tests.

#include <QList>
#include <QString>
#include <functional>

namespace Msg {

enum Flags { Stop = 16, Question = 36, Warning = 48, WarningYesNo = 52, Information = 64 };
enum Answer { Ok = 1, Yes = 6, No = 7 };

// Shows TEXT with TITLE; FLAGS as the platform's message box (16, 36, 48,
// 52, 64). Returns Ok, Yes or No.
int box(const QString &text, const QString &title, int flags);

// Modal input box; PASSWORD shows the typed text as stars. Returns the text,
// or an empty text when cancelled.
QString input(const QString &title, const QString &prompt, const QString &value = QString(),
              bool password = false);

void beep();

struct Record {
    enum Kind { Box, Input, Beep } kind;
    QString title;
    QString text;
    int flags = 0;
    bool password = false;
};

// For tests: records every box, input box and beep and answers from the
// queues (boxes with Yes-No flags answer Yes and others Ok when the queue is
// empty; input boxes answer an empty text). Installed while it lives.
class ScriptedAnswerer {
public:
    ScriptedAnswerer();
    ~ScriptedAnswerer();
    QList<Record> records;
    QList<int> answers;       // for box(), consumed first to last
    QList<QString> inputs;    // for input()
    // Boxes only (no beeps, no input boxes).
    QList<Record> boxes() const;
    int beeps() const;
    void clear() { records.clear(); }
};

}  // namespace Msg
