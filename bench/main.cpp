// calderis-bench: makes a data set of a busy house and times the program's
// front-desk actions and reports on it, on a file or on the server.
//
//   calderis-bench generate DIR | --database DIR [--years N] [--days N] [--visits-per-day N] [--variant N]
//                                                [--last-day DATE]
//   calderis-bench run DIR | --database DIR [--reps N] [--naive-reps N] [--no-naive] [--no-memory]
//                          [--only NAME,...] [--profile]
//   calderis-bench desks DIR | --database DIR [--desks N,...] [--seconds N] [--seed N] [--in-place]
//   calderis-bench window DIR      (the program's main window on DIR, for the memory figure)
//   calderis-bench desks --desk N --database DIR ...   (one desk, started by desks)

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

#include "bench/desks.h"
#include "bench/generator.h"
#include "bench/harness.h"
#include "bench/window.h"

namespace {

// One stream on standard output, made on the first call and kept for the process; every command
// and the bench functions they hand it to write through the same buffer.
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}
// The same for standard error, so refusals and error texts stay apart from what goes to standard
// output.
QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// Printed to standard output with exit 0 on --help, and to standard error with exit 2 after every
// refusal.
const char *kUsage =
    "usage:\n"
    "  DIR is a data set, DIR/tepa.dll; --database DIR is the house that DIR/tepa.ini names\n"
    "  (DIR/tepa.dll or, with [Database] Driver=QPSQL, a PostgreSQL database), with its\n"
    "  station settings. The figures name their engine.\n"
    "  calderis-bench generate DIR | --database DIR [--years N] [--days N] [--visits-per-day N]\n"
    "                          [--variant N] [--last-day yyyy-MM-dd]\n"
    "      a new DIR/tepa.dll (or fills the empty server database) with N years (default 3)\n"
    "      or N days of history up to 20:00 of the last day (default today), N visits on an\n"
    "      average day (default 1000), the same history for the same --variant number and\n"
    "      last day\n"
    "  calderis-bench run DIR | --database DIR [--reps N] [--naive-reps N] [--no-naive]\n"
    "                         [--no-memory] [--only NAME,...] [--profile]\n"
    "      times every operation on a copy of the house (N repetitions, default 30), the\n"
    "      same without transactions and secondary indexes on a second copy (default 5\n"
    "      repetitions; SQLite only), and on a house without history; peak memory of the\n"
    "      main window on the house. --only: the operations of those BENCH names;\n"
    "      --profile: each operation's costliest statements (SQLite only). On the server\n"
    "      the copies are new databases made from the house's (the role needs CREATEDB)\n"
    "  calderis-bench desks DIR | --database DIR [--desks N,...] [--seconds N] [--seed N]\n"
    "                         [--in-place]\n"
    "      1, 2 and 4 (--desks) desks at once on a copy of the house, each a process with\n"
    "      its own connection entering and settling on its own plates for N seconds\n"
    "      (default 20): actions per second, each desk's latencies, the house checked\n"
    "      afterwards. --in-place: on the house itself\n"
    "  calderis-bench window DIR\n"
    "      starts the main window on DIR/tepa.dll as the program does, fills its lists and\n"
    "      quits (run uses it for the memory figure)\n"
    "  calderis-bench --help | --version\n";

int usage()
{
    // Exit 2 marks a refused command line, apart from 1, which the commands return when the bench
    // work reports an error text.
    err() << kUsage;
    return 2;
}

int refuse(const QString &why)
{
    // The reason comes on its own line first, then the whole usage text.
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
    QCommandLineOption lastDay{QStringLiteral("last-day"), QStringLiteral("the house's today"),
                               QStringLiteral("yyyy-MM-dd")};
    QCommandLineOption reps{QStringLiteral("reps"), QStringLiteral("repetitions"), QStringLiteral("N")};
    QCommandLineOption naiveReps{QStringLiteral("naive-reps"), QStringLiteral("naive repetitions"),
                                 QStringLiteral("N")};
    QCommandLineOption noNaive{QStringLiteral("no-naive"), QStringLiteral("skip the naive copy")};
    QCommandLineOption noMemory{QStringLiteral("no-memory"), QStringLiteral("skip the memory figure")};
    QCommandLineOption only{QStringLiteral("only"), QStringLiteral("these BENCH names"), QStringLiteral("NAME,...")};
    QCommandLineOption profile{QStringLiteral("profile"), QStringLiteral("costliest statements")};
    // Taken by generate, run and desks alike; main uses it in place of the directory argument.
    QCommandLineOption database{QStringLiteral("database"), QStringLiteral("the house DIR/tepa.ini names"),
                                QStringLiteral("DIR")};
    QCommandLineOption desks{QStringLiteral("desks"), QStringLiteral("numbers of desks"), QStringLiteral("N,...")};
    QCommandLineOption seconds{QStringLiteral("seconds"), QStringLiteral("of each run"), QStringLiteral("N")};
    QCommandLineOption seed{QStringLiteral("seed"), QStringLiteral("which sequence"), QStringLiteral("N")};
    QCommandLineOption inPlace{QStringLiteral("in-place"), QStringLiteral("on the house itself")};
    // Only for the child processes a desks run starts, per the usage; cmdDesks then runs that
    // single desk instead of a whole run.
    QCommandLineOption desk{QStringLiteral("desk"), QStringLiteral("one desk (started by desks)"), QStringLiteral("N")};

    // Every option is registered with the parser, so any of them parses for any command; main
    // checks them afterwards against of(), which gives a message naming the command instead of the
    // parser's unknown-option error.
    QList<QCommandLineOption> all() const
    {
        return {help,     version, years,   days,     visits, variant, lastDay, reps,   naiveReps, noNaive,
                noMemory, only,    profile, database, desks,  seconds, seed,    inPlace, desk};
    }
    // window and any other name get the empty list, so window takes no option at all. --help and
    // --version are in no list because main handles them before the check.
    QList<QCommandLineOption> of(const QString &command) const
    {
        if (command == QLatin1String("generate"))
            return {years, days, visits, variant, lastDay, database};
        if (command == QLatin1String("run"))
            return {reps, naiveReps, noNaive, noMemory, only, profile, database};
        if (command == QLatin1String("desks"))
            return {desks, seconds, seed, inPlace, database, desk};
        return {};
    }
};

// A whole number of at least MIN for OPTION; false (with the reason said)
// when the value is anything else.
bool number(const QCommandLineParser &p, const QCommandLineOption &option, qint64 min, qint64 *v)
{
    bool ok = false;
    // *v is written even when the check fails; callers return before using it.
    const QString text = p.value(option);
    *v = text.toLongLong(&ok);
    // Example: "--years 3" passes min 0; "--reps 0" fails min 1; "2.5" and "" fail toLongLong.
    if (ok && *v >= min)
        return true;
    // The message uses the option's last name, which is its only name for every option passed
    // here.
    err() << "calderis-bench: --" << option.names().constLast() << " takes a whole number of at least " << min
          << ", not \"" << text << "\"\n";
    return false;
}

int cmdGenerate(const QCommandLineParser &p, const Options &opt, const bench::House &house)
{
    bench::GenerateOptions o;
    qint64 v = 0;
    if (p.isSet(opt.years)) {
        if (!number(p, opt.years, 0, &v))
            return usage();
        // Years count as 365 days each, so --years 2 gives 730.
        o.days = int(v * 365);
    }
    // Days are read after years, so with both, --years 2 --days 10 gives 10 days.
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
        // The same --variant number and last day give the same history, per the usage text.
        o.randomStart = quint64(v);
    }
    if (p.isSet(opt.lastDay)) {
        const QDate day = QDate::fromString(p.value(opt.lastDay), QStringLiteral("yyyy-MM-dd"));
        // A day that does not exist, such as month 13, fails isValid and is refused with exit 2.
        if (!day.isValid())
            return refuse(QStringLiteral("--last-day takes a day as yyyy-MM-dd, not \"%1\"").arg(p.value(opt.lastDay)));
        // The history ends at 20:00 of that day.
        o.end = QDateTime(day, QTime(20, 0));
    }
    // Progress goes to standard output; an empty return means success, and any text is an error
    // and exit 1.
    const QString e = bench::generate(house, o, out());
    if (!e.isEmpty()) {
        err() << "calderis-bench: " << e << Qt::endl;
        return 1;
    }
    return 0;
}

int cmdRun(const QCommandLineParser &p, const Options &opt, const bench::House &house,
           const QByteArray &windowPlatform)
{
    bench::RunOptions o;
    // The platform for the memory figure's window, worked out in main before this process was
    // forced offscreen.
    o.windowPlatform = windowPlatform;
    qint64 v = 0;
    if (p.isSet(opt.reps)) {
        // Run counts start at 1, unlike generate's numbers, which may be 0.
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
    // The path of this executable, so run can start it again with the window command for the
    // memory figure.
    o.program = QCoreApplication::applicationFilePath();
    const QString e = bench::run(house, o, out());
    if (!e.isEmpty()) {
        err() << "calderis-bench: " << e << Qt::endl;
        return 1;
    }
    return 0;
}

// A number of seconds above zero for OPTION.
bool seconds(const QCommandLineParser &p, const QCommandLineOption &option, double *v)
{
    bool ok = false;
    const QString text = p.value(option);
    *v = text.toDouble(&ok);
    // Fractions are accepted: "0.5" passes, while "0", negatives and anything over one day (86400)
    // are refused.
    if (ok && *v > 0 && *v <= 24 * 3600)
        return true;
    err() << "calderis-bench: --" << option.names().constLast() << " takes a number of seconds above 0, not \""
          << text << "\"\n";
    return false;
}

int cmdDesks(const QCommandLineParser &p, const Options &opt, const bench::House &house)
{
    bench::DesksOptions o;
    qint64 v = 0;
    // Seconds and seed are read first because both the single-desk path and a full run use them.
    if (p.isSet(opt.seconds) && !seconds(p, opt.seconds, &o.seconds))
        return usage();
    if (p.isSet(opt.seed)) {
        if (!number(p, opt.seed, 0, &v))
            return usage();
        o.seed = quint64(v);
    }
    if (p.isSet(opt.desk)) {
        // One desk of a run: started by the run, with the house it made.
        if (!number(p, opt.desk, 1, &v) || v > bench::kMaxDesks || !p.isSet(opt.database))
            return refuse(QStringLiteral("--desk takes 1 to %1 and --database").arg(bench::kMaxDesks));
        // The desk works in house.dir and its exit code is returned as is.
        return bench::runDesk(house.dir, int(v), o.seconds, o.seed, out());
    }
    if (p.isSet(opt.desks)) {
        // Given --desks replaces the default list instead of adding to it.
        o.desks.clear();
        for (const QString &part : p.value(opt.desks).split(u',')) {
            bool ok = false;
            // Pieces are trimmed, so "1, 2,4" is accepted; an empty piece, as in "1,,2", fails
            // toInt and refuses the whole option. Duplicates are kept.
            const int n = part.trimmed().toInt(&ok);
            if (!ok || n < 1 || n > bench::kMaxDesks)
                return refuse(QStringLiteral("--desks takes numbers from 1 to %1, not \"%2\"")
                                  .arg(bench::kMaxDesks)
                                  .arg(p.value(opt.desks)));
            o.desks << n;
        }
    }
    o.inPlace = p.isSet(opt.inPlace);
    // The child desk processes are this same executable.
    o.program = QCoreApplication::applicationFilePath();
    const QString e = bench::runDesks(house, o, out());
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
    // Only these two messages are dropped; every other message goes on to the handler stored in
    // g_next when main installed this one.
    if (message.contains(QLatin1String("does not support setting window masks")) ||
        message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    g_next(type, context, message);
}

}  // namespace

int main(int argc, char **argv)
{
    // The first element stands for the program name, which parse() skips; the rest come from argv
    // in the local 8-bit encoding.
    QStringList args{QStringLiteral("calderis-bench")};
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    Options opt;
    QCommandLineParser p;
    // Options after the command and directory still count as options, so "run DIR --reps 5" works.
    p.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    p.addOptions(opt.all());
    // Parsing fails on an unknown option or one missing its value.
    if (!p.parse(args))
        return refuse(p.errorText());
    // Help and version come before the command check, so they work with no command.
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
    if (cmd != QLatin1String("generate") && cmd != QLatin1String("run") && cmd != QLatin1String("desks") &&
        cmd != QLatin1String("window"))
        return refuse(QStringLiteral("no command named %1").arg(cmd));
    const QList<QCommandLineOption> allowed = opt.of(cmd);
    // Example: "generate DIR --reps 5" is refused with "generate takes no option --reps".
    for (const QString &name : p.optionNames()) {
        const bool known = std::any_of(allowed.cbegin(), allowed.cend(),
                                       [&](const QCommandLineOption &o) { return o.names().contains(name); });
        if (!known)
            return refuse(QStringLiteral("%1 takes no option --%2").arg(cmd, name));
    }
    // The house: a data set's folder, or --database and the folder whose
    // tepa.ini names it.
    const bool named = p.isSet(opt.database);
    // With --database only the command is positional; without it, the command and one directory.
    // "run" alone gives "run needs a directory", "run A B" gives "one directory only: A B", and
    // "run A --database B" gives "not both: A".
    if (pos.size() != (named ? 1 : 2)) {
        if (named)
            return refuse(QStringLiteral("a directory or --database, not both: %1").arg(pos.mid(1).join(u' ')));
        return refuse(pos.size() < 2 ? QStringLiteral("%1 needs a directory").arg(cmd)
                                     : QStringLiteral("one directory only: %1").arg(pos.mid(1).join(u' ')));
    }
    const QString dir = named ? p.value(opt.database) : pos.at(1);
    const bench::House house = named ? bench::House::named(dir) : bench::House::dataSet(dir);
    // A house that is neither a file nor on the server means tepa.ini named a driver this code
    // does not take; the message names the driver and the ini.
    if (!house.database.isFile() && !house.onServer())
        return refuse(QStringLiteral("unknown database driver %1 in %2").arg(house.database.Driver, house.ini()));
    // Installed before any application object exists, so messages from construction are filtered
    // too.
    g_next = qInstallMessageHandler(quiet);
    if (cmd == QLatin1String("window"))
        return bench::showMainWindow(argc, argv, dir);
    if (cmd == QLatin1String("generate")) {
        // generate and desks need no widgets, so a core application is enough.
        QCoreApplication app(argc, argv);
        return cmdGenerate(p, opt, house);
    }
    if (cmd == QLatin1String("desks")) {
        QCoreApplication app(argc, argv);
        return cmdDesks(p, opt, house);
    }
    // The timed operations fill widgets and models off screen; the window
    // of the memory figure goes to the display when there is one.
    QByteArray windowPlatform = qgetenv("QT_QPA_PLATFORM");
    // The window's platform is the user's QT_QPA_PLATFORM, or offscreen when there is no DISPLAY
    // either, and empty otherwise. It must be read before the qputenv below, which would make it
    // offscreen.
    if (windowPlatform.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY"))
        windowPlatform = "offscreen";
    // Set before QApplication is built, since the platform is picked at construction; a platform
    // the user set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return cmdRun(p, opt, house, windowPlatform);
}
