#pragma once
// The timings: every operation on a copy of a data set, the same without
// transactions and secondary indexes on a second copy, on a database
// without history, and the peak memory of the main window.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace bench {

struct RunOptions {
    int reps = 30;
    int naiveReps = 5;
    bool naive = true;
    bool memory = true;
    QByteArray windowPlatform;     // QT_QPA_PLATFORM of the memory figure's window; empty: the display
    QString program;               // this executable, started for the memory figure
    QStringList only;              // names of the operations to time; empty: all
    bool profile = false;          // list each operation's costliest statements
};

// Returns an empty text or the error.
QString run(const QString &dir, const RunOptions &o, QTextStream &out);

}  // namespace bench
