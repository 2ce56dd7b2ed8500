#pragma once
// Several desks at once on one house. Each desk is a process of its own (the
// bench started again with --desk N) with its own connection, as a desk of
// the program is. It works a fixed random sequence of front-desk operations
// (check-ins and item charges through the entry, 报账, settlement in cash
// and by card, each with the lookups its window makes) on plates of its own
// in both sections for a bounded time, so that what is measured is how many
// actions the engine takes at once rather than desks fighting over a plate.
// The parent starts the desks together, collects every action they timed
// and checks the house afterwards.

#include <QList>
#include <QString>
#include <QTextStream>

#include "bench/house.h"

namespace bench {

// Desk N (1..kMaxDesks) works plates 101 + 25 (N - 1) .. 125 + 25 (N - 1)
// of each section and pays with the N-th valid card.
inline constexpr int kMaxDesks = 4;
inline constexpr int kDeskPlates = 25;

struct DesksOptions {
    QList<int> desks{1, 2, 4};   // one run for each number of desks
    double seconds = 20;         // of each run
    quint64 seed = 1;            // the same number gives every desk the same sequence
    bool inPlace = false;        // work on the house itself instead of a copy
    QString program;             // this executable, started once per desk
};

// Runs the desks on a copy of HOUSE (or on the house itself with inPlace)
// and prints the figures to OUT. Returns an empty text or the error.
QString runDesks(const House &house, const DesksOptions &o, QTextStream &out);

// One desk, in the process the parent started: opens the house in DIR as the
// program does, says "READY", waits for "go" on its standard input, works for
// SECONDS and reports each action on OUT. Returns the exit status.
int runDesk(const QString &dir, int number, double seconds, quint64 seed, QTextStream &out);

}  // namespace bench
