#pragma once
// The timings: every operation on a copy of a data set, the same without
// transactions and secondary indexes on a second copy (SQLite), on a
// database without history, and the peak memory of the main window, on
// either engine.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include "bench/house.h"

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

// Times everything on copies of HOUSE made in HOUSE.dir/bench-run (on the
// server: databases named after the house's), removed at the end; the
// house itself is only read. Returns an empty text or the error.
QString run(const House &house, const RunOptions &o, QTextStream &out);

}  // namespace bench
