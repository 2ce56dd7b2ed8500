// calderis-bench: makes a data set of a busy house and times the program's
// front-desk actions and reports on it.
//
//   calderis-bench generate DIR [--years N] [--days N] [--visits-per-day N] [--variant N]
//   calderis-bench run DIR [--reps N] [--naive-reps N] [--no-naive] [--no-memory]
//                          [--only NAME,...] [--profile]
//   calderis-bench window DIR      (the program's main window on DIR, for the memory figure)

#include <QApplication>
#include <QDir>
#include <QTextStream>

#include <cstdio>

#include "bench/generator.h"
#include "bench/harness.h"
#include "bench/window.h"

namespace {

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}
QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

const char *kUsage =
    "usage:\n"
    "  calderis-bench generate DIR [--years N] [--days N] [--visits-per-day N] [--variant N]\n"
    "      a new DIR/tepa.dll with N years (default 3) or N days of history, N visits on\n"
    "      an average day (default 1000), the same history for the same --variant number\n"
    "  calderis-bench run DIR [--reps N] [--naive-reps N] [--no-naive] [--no-memory]\n"
    "                         [--only NAME,...] [--profile]\n"
    "      times every operation on a copy of DIR/tepa.dll (N repetitions, default 30),\n"
    "      the same without transactions and secondary indexes on a second copy (default\n"
    "      5 repetitions), and on a database without history; peak memory of the main\n"
    "      window on the data set. --only: the operations of those BENCH names;\n"
    "      --profile: each operation's costliest statements\n"
    "  calderis-bench window DIR\n"
    "      starts the main window on DIR/tepa.dll as the program does, fills its lists and\n"
    "      quits (run uses it for the memory figure)\n";

int usage()
{
    err() << kUsage;
    return 2;
}

// The value after OPTION at I as a whole number of at least MIN.
bool number(const QStringList &a, int &i, qint64 min, qint64 *v)
{
    if (i + 1 >= a.size())
        return false;
    bool ok = false;
    *v = a.at(++i).toLongLong(&ok);
    return ok && *v >= min;
}

int cmdGenerate(const QStringList &a)
{
    bench::GenerateOptions o;
    qint64 v = 0;
    for (int i = 2; i < a.size(); ++i) {
        const QString opt = a.at(i);
        if (opt == QLatin1String("--years") && number(a, i, 0, &v))
            o.days = int(v * 365);
        else if (opt == QLatin1String("--days") && number(a, i, 0, &v))
            o.days = int(v);
        else if (opt == QLatin1String("--visits-per-day") && number(a, i, 0, &v))
            o.visitsPerDay = int(v);
        else if (opt == QLatin1String("--variant") && number(a, i, 0, &v))
            o.randomStart = quint64(v);
        else
            return usage();
    }
    const QString e = bench::generate(a.at(1), o, out());
    if (!e.isEmpty()) {
        err() << "calderis-bench: " << e << Qt::endl;
        return 1;
    }
    return 0;
}

int cmdRun(const QStringList &a, const QByteArray &windowPlatform)
{
    bench::RunOptions o;
    o.windowPlatform = windowPlatform;
    qint64 v = 0;
    for (int i = 2; i < a.size(); ++i) {
        const QString opt = a.at(i);
        if (opt == QLatin1String("--reps") && number(a, i, 1, &v))
            o.reps = int(v);
        else if (opt == QLatin1String("--naive-reps") && number(a, i, 1, &v))
            o.naiveReps = int(v);
        else if (opt == QLatin1String("--no-naive"))
            o.naive = false;
        else if (opt == QLatin1String("--no-memory"))
            o.memory = false;
        else if (opt == QLatin1String("--only") && i + 1 < a.size())
            o.only = a.at(++i).split(u',', Qt::SkipEmptyParts);
        else if (opt == QLatin1String("--profile"))
            o.profile = true;
        else
            return usage();
    }
    o.program = QCoreApplication::applicationFilePath();
    const QString e = bench::run(a.at(1), o, out());
    if (!e.isEmpty()) {
        err() << "calderis-bench: " << e << Qt::endl;
        return 1;
    }
    return 0;
}

// The offscreen platform cannot shape the framed windows, and a root
// session has no runtime directory of its own; neither is news.
QtMessageHandler g_next = nullptr;
void quiet(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("does not support setting window masks")) ||
        message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    g_next(type, context, message);
}

}  // namespace

int main(int argc, char **argv)
{
    QStringList a;
    for (int i = 1; i < argc; ++i)
        a << QString::fromLocal8Bit(argv[i]);
    if (a.size() < 2)
        return usage();
    const QString cmd = a.first();
    g_next = qInstallMessageHandler(quiet);
    if (cmd == QLatin1String("window") && a.size() == 2)
        return bench::showMainWindow(argc, argv, a.at(1));
    if (cmd == QLatin1String("generate")) {
        QCoreApplication app(argc, argv);
        return cmdGenerate(a);
    }
    // The timed operations fill widgets and models off screen; the window
    // of the memory figure goes to the display when there is one.
    QByteArray windowPlatform = qgetenv("QT_QPA_PLATFORM");
    if (windowPlatform.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY"))
        windowPlatform = "offscreen";
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (cmd == QLatin1String("run"))
        return cmdRun(a, windowPlatform);
    return usage();
}
