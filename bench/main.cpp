// calderis-bench: makes a data set of a busy house and times the program's
// front-desk actions and reports on it.
//
//   calderis-bench generate DIR [--years N] [--days N] [--visits-per-day N] [--variant N]
//   calderis-bench run DIR [--reps N] [--naive-reps N] [--no-naive] [--no-memory]
//                          [--only NAME,...] [--profile]
//   calderis-bench window DIR      (the program's main window on DIR, for the memory figure)

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QTextStream>

#include <algorithm>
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
    "      quits (run uses it for the memory figure)\n"
    "  calderis-bench --help | --version\n";

int usage()
{
    err() << kUsage;
    return 2;
}

int refuse(const QString &why)
{
    err() << "calderis-bench: " << why << "\n";
    return usage();
}

// The options of both commands; each command takes only its own.
struct Options {
    QCommandLineOption help{QStringList{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("this text")};
    QCommandLineOption version{QStringLiteral("version"), QStringLiteral("the program's version")};
    QCommandLineOption years{QStringLiteral("years"), QStringLiteral("years of history"), QStringLiteral("N")};
    QCommandLineOption days{QStringLiteral("days"), QStringLiteral("days of history"), QStringLiteral("N")};
    QCommandLineOption visits{QStringLiteral("visits-per-day"), QStringLiteral("visits on an average day"),
                              QStringLiteral("N")};
    QCommandLineOption variant{QStringLiteral("variant"), QStringLiteral("which history"), QStringLiteral("N")};
    QCommandLineOption reps{QStringLiteral("reps"), QStringLiteral("repetitions"), QStringLiteral("N")};
    QCommandLineOption naiveReps{QStringLiteral("naive-reps"), QStringLiteral("naive repetitions"),
                                 QStringLiteral("N")};
    QCommandLineOption noNaive{QStringLiteral("no-naive"), QStringLiteral("skip the naive copy")};
    QCommandLineOption noMemory{QStringLiteral("no-memory"), QStringLiteral("skip the memory figure")};
    QCommandLineOption only{QStringLiteral("only"), QStringLiteral("these BENCH names"), QStringLiteral("NAME,...")};
    QCommandLineOption profile{QStringLiteral("profile"), QStringLiteral("costliest statements")};

    QList<QCommandLineOption> all() const
    {
        return {help, version, years, days, visits, variant, reps, naiveReps, noNaive, noMemory, only, profile};
    }
    QList<QCommandLineOption> of(const QString &command) const
    {
        if (command == QLatin1String("generate"))
            return {years, days, visits, variant};
        if (command == QLatin1String("run"))
            return {reps, naiveReps, noNaive, noMemory, only, profile};
        return {};
    }
};

// A whole number of at least MIN for OPTION; false (with the reason said)
// when the value is anything else.
bool number(const QCommandLineParser &p, const QCommandLineOption &option, qint64 min, qint64 *v)
{
    bool ok = false;
    const QString text = p.value(option);
    *v = text.toLongLong(&ok);
    if (ok && *v >= min)
        return true;
    err() << "calderis-bench: --" << option.names().constLast() << " takes a whole number of at least " << min
          << ", not \"" << text << "\"\n";
    return false;
}

int cmdGenerate(const QCommandLineParser &p, const Options &opt, const QString &dir)
{
    bench::GenerateOptions o;
    qint64 v = 0;
    if (p.isSet(opt.years)) {
        if (!number(p, opt.years, 0, &v))
            return usage();
        o.days = int(v * 365);
    }
    if (p.isSet(opt.days)) {
        if (!number(p, opt.days, 0, &v))
            return usage();
        o.days = int(v);
    }
    if (p.isSet(opt.visits)) {
        if (!number(p, opt.visits, 0, &v))
            return usage();
        o.visitsPerDay = int(v);
    }
    if (p.isSet(opt.variant)) {
        if (!number(p, opt.variant, 0, &v))
            return usage();
        o.randomStart = quint64(v);
    }
    const QString e = bench::generate(dir, o, out());
    if (!e.isEmpty()) {
        err() << "calderis-bench: " << e << Qt::endl;
        return 1;
    }
    return 0;
}

int cmdRun(const QCommandLineParser &p, const Options &opt, const QString &dir, const QByteArray &windowPlatform)
{
    bench::RunOptions o;
    o.windowPlatform = windowPlatform;
    qint64 v = 0;
    if (p.isSet(opt.reps)) {
        if (!number(p, opt.reps, 1, &v))
            return usage();
        o.reps = int(v);
    }
    if (p.isSet(opt.naiveReps)) {
        if (!number(p, opt.naiveReps, 1, &v))
            return usage();
        o.naiveReps = int(v);
    }
    o.naive = !p.isSet(opt.noNaive);
    o.memory = !p.isSet(opt.noMemory);
    if (p.isSet(opt.only))
        o.only = p.value(opt.only).split(u',', Qt::SkipEmptyParts);
    o.profile = p.isSet(opt.profile);
    o.program = QCoreApplication::applicationFilePath();
    const QString e = bench::run(dir, o, out());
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
    QStringList args{QStringLiteral("calderis-bench")};
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    Options opt;
    QCommandLineParser p;
    p.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    p.addOptions(opt.all());
    if (!p.parse(args))
        return refuse(p.errorText());
    if (p.isSet(opt.help)) {
        out() << kUsage;
        return 0;
    }
    if (p.isSet(opt.version)) {
        out() << "calderis-bench " << CALDERIS_VERSION << "\n";
        return 0;
    }
    const QStringList pos = p.positionalArguments();
    if (pos.isEmpty())
        return usage();
    const QString cmd = pos.first();
    if (cmd != QLatin1String("generate") && cmd != QLatin1String("run") && cmd != QLatin1String("window"))
        return refuse(QStringLiteral("no command named %1").arg(cmd));
    if (pos.size() != 2)
        return refuse(pos.size() < 2 ? QStringLiteral("%1 needs a directory").arg(cmd)
                                     : QStringLiteral("one directory only: %1").arg(pos.mid(1).join(u' ')));
    const QList<QCommandLineOption> allowed = opt.of(cmd);
    for (const QString &name : p.optionNames()) {
        const bool known = std::any_of(allowed.cbegin(), allowed.cend(),
                                       [&](const QCommandLineOption &o) { return o.names().contains(name); });
        if (!known)
            return refuse(QStringLiteral("%1 takes no option --%2").arg(cmd, name));
    }
    const QString dir = pos.at(1);
    g_next = qInstallMessageHandler(quiet);
    if (cmd == QLatin1String("window"))
        return bench::showMainWindow(argc, argv, dir);
    if (cmd == QLatin1String("generate")) {
        QCoreApplication app(argc, argv);
        return cmdGenerate(p, opt, dir);
    }
    // The timed operations fill widgets and models off screen; the window
    // of the memory figure goes to the display when there is one.
    QByteArray windowPlatform = qgetenv("QT_QPA_PLATFORM");
    if (windowPlatform.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY"))
        windowPlatform = "offscreen";
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return cmdRun(p, opt, dir, windowPlatform);
}
