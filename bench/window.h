#pragma once
// The program's main window on a data set, for the memory figure.

#include <QString>

namespace bench {

// Starts as the program does (application object, main window, data
// module, start-up on DIR), shows the window with both lists filled, lets
// it paint, and quits. Prints "lists men=N women=N" and returns 0, or the
// start-up failure and 1.
int showMainWindow(int &argc, char **argv, const QString &dir);

}  // namespace bench
