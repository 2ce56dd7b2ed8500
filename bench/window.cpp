#include "bench/window.h"

#include <QFile>
#include <QListWidget>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

#include "app/startup.h"
#include "data/database.h"
#include "frontdesk/frmmain.h"
#include "ui/application.h"

namespace bench {

namespace {
// The process's own high-water mark, as the kernel counts it.
QString highWater()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return QString::fromLatin1(line.mid(6).simplified());
    return QString();
}
}  // namespace

int showMainWindow(int &argc, char **argv, const QString &dir)
{
    // As the program's entry does it: the window first, then the data
    // module and the start-up on DIR.
    CalderisApp app(argc, argv);
    TFrmMain main;
    TFrmDM dm;
    const QString e = prepareAndConnectQuietly(dir);
    QTextStream out(stdout);
    if (!e.isEmpty()) {
        out << "start-up failed: " << e << Qt::endl;
        return 1;
    }
    main.showMaximized();
    main.refresh();
    // The first timer tick (3 s) runs too, as on a real start.
    QTimer::singleShot(3500, &app, &QCoreApplication::quit);
    app.exec();
    out << "lists men=" << main.LVman->count() << " women=" << main.LVwomen->count() << ", VmHWM " << highWater()
        << Qt::endl;
    return 0;
}

}  // namespace bench
