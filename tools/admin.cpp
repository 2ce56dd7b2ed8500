// calderis-admin: creates, fills, backs up and checks the database of a
// program directory: DIR/tepa.dll, or the PostgreSQL database that the
// [Database] section of DIR/tepa.ini names.
//
//   calderis-admin init DIR
//   calderis-admin demo DIR
//   calderis-admin add-cards DIR FIRST COUNT BALANCE
//   calderis-admin backup DIR FILE|FOLDER
//   calderis-admin copy FROM_DIR TO_DIR
//   calderis-admin check DIR
//   calderis-admin export REPORT DIR [--from DATE --to DATE] [--technician N] [--item CODE] [--payments] FILE
//   calderis-admin --help | --version

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTextStream>

#include <cstdio>
#include <optional>

#include "data/database.h"
#include "data/dberror.h"
#include "data/filemark.h"
#include "data/query.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/transfer.h"
#include "reports/export_ops.h"
#include "reports/stockout_ops.h"

namespace {

// Function-local statics open each stream on first use and keep it, so every message goes through
// the same QTextStream and Qt::endl flushes it.
QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// Exit status 1 means the command ran and failed; command-line mistakes return 2 through usage().
int fail(const QString &text)
{
    err() << "calderis-admin: " << text << Qt::endl;
    return 1;
}

const char *kUsage =
    "usage:\n"
    "  calderis-admin init DIR                            new tepa.dll with the password and admission item\n"
    "  calderis-admin demo DIR                            init plus sample items, services, technicians, cards\n"
    "  calderis-admin add-cards DIR FIRST COUNT BALANCE   issue COUNT cards from number FIRST\n"
    "  calderis-admin backup DIR FILE|FOLDER              online backup: tepa.dll as a marked file, a server\n"
    "                                                     database with pg_dump -Fc (pg_restore -d NAME FILE);\n"
    "                                                     into FOLDER as tepa-YYYYMMDD-hhmmss.bak / .dump;\n"
    "                                                     CALDERIS_PG_DUMP may name the pg_dump to use\n"
    "  calderis-admin copy FROM_DIR TO_DIR                the whole house into TO_DIR's empty database\n"
    "                                                     (file or server, either way), then verified\n"
    "  calderis-admin check DIR                           integrity and schema check\n"
    "  calderis-admin export REPORT DIR --from DATE --to DATE [--technician N] [--item CODE] FILE\n"
    "  calderis-admin export cards DIR [--payments] FILE\n"
    "                                                     a report's list as a CSV file, as its window exports it:\n"
    "                                                     history, technician (--technician), consumption,\n"
    "                                                     stockout (--item), cards; DATE as 2026-12-31\n"
    "  calderis-admin --help | --version\n"
    "DIR/tepa.ini with Driver=QPSQL in [Database]: every command works on the server database it\n"
    "names (which must exist; init and copy fill an empty one).\n";

// 2 rather than 1 tells a caller that the command line was wrong, not the database work.
int usage()
{
    err() << kUsage;
    return 2;
}

// A command line that cannot run: what is wrong, then the usage. Nothing
// has been opened or written at that point.
int refuse(const QString &why)
{
    err() << "calderis-admin: " << why << "\n";
    return usage();
}

QString dbPath(const QString &dir) { return QDir(dir).filePath(QStringLiteral("tepa.dll")); }

DatabaseSettings databaseOf(const QString &dir)
{
    return DatabaseSettings::read(QDir(dir).filePath(QStringLiteral("tepa.ini")));
}

// What DIR's database is called in messages.
QString databaseName(const QString &dir)
{
    const DatabaseSettings s = databaseOf(dir);
    return s.isServer() ? QStringLiteral("database %1 on %2").arg(s.Name, s.Host) : dbPath(dir);
}

// Opens DIR's database as the program does; empty on success.
QString openExisting(const QString &dir)
{
    // Server settings take precedence; a tepa.ini whose driver is neither server nor file is
    // refused before anything opens, and only then is DIR/tepa.dll opened.
    if (!QFileInfo(dir).isDir())
        return QStringLiteral("%1 is not a directory").arg(dir);
    const DatabaseSettings s = databaseOf(dir);
    if (s.isServer())
        return db::openServer(s);
    if (!s.isFile())
        return QStringLiteral("unknown database driver %1").arg(s.Driver);
    return db::openFile(dbPath(dir));
}

void insertItem(const QString &no, const QString &name, qint64 price, int stockKept, int stock)
{
    // :p6 appears twice, so the one stock value fills both inikc and pandiankc; the price is given
    // in whole yuan and converted by Money::yuan.
    Query q(QStringLiteral("Insert into tbl_param(Paramno,Paramname,Paramprice,remark,Ifkc,inikc,pandiankc) "
                           "values(:p1,:p2,:p3,:p4,:p5,:p6,:p6)"));
    q.bind(QStringLiteral(":p1"), no).bind(QStringLiteral(":p2"), name).bind(QStringLiteral(":p3"), Money::yuan(price))
        .bind(QStringLiteral(":p4"), QString()).bind(QStringLiteral(":p5"), stockKept)
        .bind(QStringLiteral(":p6"), stock).exec();
}

// Card numbers are texts of exactly LENGTH digits. Refuses the whole batch
// when any number exists already or does not fit; writes all or nothing.
QString addCards(qint64 first, qint64 count, Money balance, const QStringList &names = {},
                 const QStringList &mobiles = {})
{
    // CardNoLength comes from the station settings, so callers must call setStation first, as
    // cmdInit and cmdAddCards do.
    const int length = station().CardNoLength;
    if (first < 0 || count <= 0)
        return QStringLiteral("FIRST must be 0 or more and COUNT 1 or more");
    // rightJustified pads but never cuts, so a last number with more digits than length is caught
    // by the size check: with 6 digits, FIRST 999990 and COUNT 20 end at 1000009, 7 digits, and
    // the batch is refused before anything is written.
    const QString last = QString::number(first + count - 1).rightJustified(length, u'0');
    if (last.size() > length)
        return QStringLiteral("card numbers up to %1 do not fit in %2 digits").arg(last).arg(length);
    Transaction tx;
    // Each number is checked right before its insert, inside the one transaction; an early return
    // skips tx.commit().
    for (qint64 i = 0; i < count; ++i) {
        const QString no = QString::number(first + i).rightJustified(length, u'0');
        Query exists(QStringLiteral("Select * from tbl_card where cardno=:p1"));
        exists.bind(QStringLiteral(":p1"), no);
        if (exists.first())
            return QStringLiteral("card %1 exists already; no card was added").arg(no);
        Query ins(QStringLiteral("insert into tbl_card(cardno,cardmoney,cardstate,havename,havemobile) "
                                 "values(:p1,:p2,0,:p3,:p4)"));
        // names.value and mobiles.value give an empty string past the end of their lists, so
        // add-cards, which passes none, stores empty names and mobiles.
        ins.bind(QStringLiteral(":p1"), no).bind(QStringLiteral(":p2"), balance)
            .bind(QStringLiteral(":p3"), names.value(int(i)))
            .bind(QStringLiteral(":p4"), mobiles.value(int(i)))
            .exec();
    }
    tx.commit();
    return QString();
}

// The demo house: items, services, technicians and 20 cards.
void fillDemo()
{
    Transaction tx;
    // After the name come the price in whole yuan, 1 when stock is kept, then the stock that fills
    // both stock columns.
    insertItem(QStringLiteral("1"), QStringLiteral("矿泉水"), 2, 1, 120);
    insertItem(QStringLiteral("2"), QStringLiteral("可乐"), 3, 1, 96);
    insertItem(QStringLiteral("3"), QStringLiteral("红牛"), 8, 1, 48);
    insertItem(QStringLiteral("4"), QStringLiteral("香烟"), 15, 1, 9);
    insertItem(QStringLiteral("5"), QStringLiteral("毛巾"), 5, 0, 0);
    insertItem(QStringLiteral("6"), QStringLiteral("搓澡"), 20, 0, 0);
    insertItem(QStringLiteral("7"), QStringLiteral("拔罐"), 30, 0, 0);
    insertItem(QStringLiteral("8"), QStringLiteral("果盘"), 18, 0, 0);
    insertItem(QStringLiteral("9"), QStringLiteral("茶水"), 10, 0, 0);
    const struct { const char *name; int price; } services[] = {
        {"按摩", 50}, {"足疗", 60}, {"搓背", 20}, {"修脚", 30}};
    for (const auto &s : services) {
        Query q(QStringLiteral("insert into tbl_service(servicename,serviceprice,remark)values(:p1,:p2,:p3)"));
        q.bind(QStringLiteral(":p1"), QString::fromUtf8(s.name)).bind(QStringLiteral(":p2"), s.price)
            .bind(QStringLiteral(":p3"), QString()).exec();
    }
    const struct { const char *no; const char *name; } techs[] = {
        {"8", "李娜"}, {"9", "王芳"}, {"10", "张伟"}, {"11", "刘洋"}, {"12", "陈静"}};
    for (const auto &t : techs) {
        Query q(QStringLiteral("Insert into tbl_js(jsno,jsname,remark) values(:p1,:p2,:p4)"));
        q.bind(QStringLiteral(":p1"), QString::fromUtf8(t.no)).bind(QStringLiteral(":p2"), QString::fromUtf8(t.name))
            .bind(QStringLiteral(":p4"), QStringLiteral("123")).exec();
    }
    QStringList names, mobiles;
    const char *people[] = {"赵敏", "钱进", "孙丽", "周杰", "吴昊", "郑爽", "冯云", "陈晨", "褚红", "卫东"};
    for (int i = 0; i < 20; ++i) {
        names << (i < 10 ? QString::fromUtf8(people[i]) : QString());
        // Mobiles are 139 plus eight digits, 10000000 + i * 7919 zero-padded: i = 1 gives
        // 13910007919; the twentieth card gets eleven zeros instead, and only the first ten cards
        // get names.
        mobiles << (i == 19 ? QStringLiteral("00000000000")
                            : QStringLiteral("139%1").arg(10000000 + i * 7919, 8, 10, QChar(u'0')));
    }
    // The items, services and technicians are committed before the cards, which addCards writes
    // one card per call.
    tx.commit();
    const int length = station().CardNoLength;
    qint64 first = 1;
    // first becomes 10 to the power length - 1, the smallest number with the full count of digits.
    for (int i = 1; i < length; ++i)
        first *= 10;
    // 100001 and on with the default length of six digits
    for (int i = 0; i < 20; ++i) {
        // Balances cycle 100, 200, 300, 400, 500 yuan by i % 5; a refusal becomes a DbError so
        // that cmdInit's handler reports it and, for a file, removes the half-made database.
        const QString e = addCards(first + 1 + i, 1, Money::yuan(100 * ((i % 5) + 1)), {names.at(i)}, {mobiles.at(i)});
        if (!e.isEmpty())
            throw DbError(e);
    }
}

int cmdInit(const QString &dir, bool demo)
{
    if (!QFileInfo(dir).isDir())
        return fail(QStringLiteral("%1 is not a directory").arg(dir));
    // Station settings go in first because fillDemo's card numbers take their length from them.
    setStation(StationSettings::read(QDir(dir).filePath(QStringLiteral("tepa.ini"))));
    const DatabaseSettings server = databaseOf(dir);
    if (server.isServer()) {
        // The server database exists (the server's owner makes it) and is
        // filled in one transaction: all of it or nothing.
        try {
            db::connect(server, db::OpenMode::Create);
            // The database is accepted only when tableProblems reports as many entries as there
            // are Calderis table names; any other count leaves it untouched.
            if (schema::tableProblems().size() != schema::tableNames().size())
                throw DbError(QStringLiteral("%1 holds tables of Calderis already; nothing was changed")
                                  .arg(databaseName(dir)));
            Transaction all;
            schema::create();
            schema::addStarterRows();
            if (demo)
                fillDemo();
            all.commit();
        } catch (const DbError &e) {
            db::close();
            return fail(e.text());
        }
        db::close();
        out() << "created " << databaseName(dir) << Qt::endl;
        return 0;
    }
    if (!server.isFile())
        return fail(QStringLiteral("unknown database driver %1").arg(server.Driver));
    const QString path = dbPath(dir);
    if (QFileInfo::exists(path))
        return fail(QStringLiteral("%1 exists already; nothing was changed").arg(path));
    try {
        db::open(path, db::OpenMode::Create);
        schema::create();
        schema::addStarterRows();
        if (demo)
            fillDemo();
    } catch (const DbError &e) {
        db::close();
        // The file and its -wal, -shm and -journal side files go, so a failed init leaves nothing
        // for the exists check above to refuse on the next try.
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(path + QLatin1String(suffix));
        return fail(e.text());
    }
    db::close();
    out() << "created " << path << Qt::endl;
    return 0;
}

bool wholeNumber(const QString &s, qint64 *v)
{
    bool ok = false;
    *v = s.toLongLong(&ok);
    // Requiring every character to be a digit rejects signs such as "+5" or "-5" that toLongLong
    // would read; ok is false when the text overflows qint64.
    return ok && !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c.isDigit(); });
}

int cmdAddCards(const QStringList &a)
{
    qint64 first = 0, count = 0;
    // a holds the command name first, so DIR is a.at(1) and BALANCE a.at(4); every argument is
    // checked before the database is opened.
    const std::optional<Money> balance = Money::parse(a.at(4));
    if (!wholeNumber(a.at(2), &first))
        return fail(QStringLiteral("FIRST must be a card number in digits: %1").arg(a.at(2)));
    if (!wholeNumber(a.at(3), &count) || count < 1)
        return fail(QStringLiteral("COUNT must be a whole number of 1 or more: %1").arg(a.at(3)));
    if (!balance)
        return fail(QStringLiteral("BALANCE must be an amount in yuan of 0 or more, at most two decimals: %1")
                        .arg(a.at(4)));
    // Read before opening so that addCards pads numbers to this DIR's card length.
    setStation(StationSettings::read(QDir(a.at(1)).filePath(QStringLiteral("tepa.ini"))));
    const QString e = openExisting(a.at(1));
    if (!e.isEmpty())
        return fail(e);
    try {
        const QString refused = addCards(first, count, *balance);
        if (!refused.isEmpty())
            return fail(refused);
    } catch (const DbError &x) {
        return fail(x.text());
    }
    out() << "added " << count << " cards" << Qt::endl;
    return 0;
}

int cmdBackup(const QString &dir, const QString &target)
{
    const bool server = databaseOf(dir).isServer();
    // An existing folder takes a file named with the time.
    const QString file = QFileInfo(target).isDir()
                             ? transfer::timedBackupName(target, server ? QStringLiteral(".dump") : QStringLiteral(".bak"))
                             : target;
    // The target is settled, and refused if it exists, before the database is opened; a folder
    // target gets a time-stamped name ending .dump for a server database and .bak for a file.
    if (QFileInfo::exists(file))
        return fail(QStringLiteral("%1 exists already; choose a new file").arg(file));
    const QString e = openExisting(dir);
    if (!e.isEmpty())
        return fail(e);
    QString note;
    const QString error = transfer::backupTo(file, &note);
    // A note is shown even when the backup failed.
    if (!note.isEmpty())
        err() << "calderis-admin: note: " << note << Qt::endl;
    if (!error.isEmpty())
        return fail(QStringLiteral("no backup was written: %1").arg(error));
    out() << "backed up " << databaseName(dir) << " to " << file << Qt::endl;
    if (server)
        out() << "restore into a new, empty database: pg_restore -d NAME " << file << Qt::endl;
    return 0;
}

// "1,234,567"
QString grouped(qint64 n) { return QLocale(QLocale::English).toString(n); }

int cmdCopy(const QString &fromDir, const QString &toDir)
{
    for (const QString &dir : {fromDir, toDir})
        if (!QFileInfo(dir).isDir())
            return fail(QStringLiteral("%1 is not a directory").arg(dir));
    const transfer::Place from = transfer::Place::ofDir(fromDir), to = transfer::Place::ofDir(toDir);
    out() << "copying " << from.name() << " to " << to.name() << Qt::endl;
    // Rows per second; a table copied in no measurable time reports its row count instead of
    // dividing by zero.
    const auto rate = [](qint64 rows, double seconds) {
        return grouped(seconds > 0 ? qint64(double(rows) / seconds) : rows);
    };
    QElapsedTimer shown;
    shown.start();
    transfer::Result r;
    try {
        r = transfer::copy(from, to, [&](const QString &table, qint64 rows, bool done) {
            // Progress is printed at most once per five seconds of waiting, and never for a
            // finished table, whose line the summary below gives.
            if (!done && shown.elapsed() > 5000) {
                out() << QStringLiteral("  %1 %2 rows so far").arg(table, -16).arg(grouped(rows)) << Qt::endl;
                shown.restart();
            }
        });
    } catch (const DbError &e) {
        return fail(e.text());
    }
    // A negative field width left-aligns: table names are padded to 16 columns on the right, while
    // the numbers are right-aligned.
    for (const transfer::TableCopied &t : r.tables)
        out() << QStringLiteral("  %1 %2 rows %3 s %4 rows/s")
                     .arg(t.table, -16)
                     .arg(grouped(t.rows), 12)
                     .arg(t.seconds, 8, 'f', 2)
                     .arg(rate(t.rows, t.seconds), 10)
              << Qt::endl;
    out() << QStringLiteral("copied %1 rows in %2 s (%3 rows/s, the indexes included)")
                 .arg(grouped(r.rows))
                 .arg(r.copySeconds, 0, 'f', 1)
                 .arg(rate(r.rows, r.copySeconds))
          << Qt::endl;
    for (const QString &n : r.notes)
        out() << "note: " << n << Qt::endl;
    out() << QStringLiteral("verified in %1 s:").arg(r.verifySeconds, 0, 'f', 1) << Qt::endl;
    out() << QStringLiteral("  %1 %2 %3 %4").arg(QStringLiteral("table"), -16).arg(QStringLiteral("figure"), -20)
                 .arg(QStringLiteral("source"), 20).arg(QStringLiteral("target"), 20)
          << Qt::endl;
    for (const transfer::Figure &f : r.figures)
        out() << QStringLiteral("  %1 %2 %3 %4%5")
                     .arg(f.table, -16)
                     .arg(f.what, -20)
                     .arg(f.source, 20)
                     .arg(f.target, 20)
                     .arg(f.equal() ? QString() : QStringLiteral("  DIFFERS"))
              << Qt::endl;
    // Any figure that differs between source and target makes the command fail with each
    // difference listed, after the full table has been printed.
    const QList<transfer::Figure> differ = r.differences();
    if (!differ.isEmpty()) {
        QStringList which;
        for (const transfer::Figure &f : differ)
            which << QStringLiteral("%1 %2 (source %3, target %4)").arg(f.table, f.what, f.source, f.target);
        return fail(QStringLiteral("the copy differs from its source in %1; it was rolled back and nothing was kept")
                        .arg(which.join(QStringLiteral(", "))));
    }
    out() << "every figure is equal; " << to.name() << " holds the house" << Qt::endl;
    return 0;
}

int cmdCheck(const QString &dir)
{
    // The start-up's own verdict: a file it refuses fails the check.
    const QString e = openExisting(dir);
    // The open error goes to standard output with the other findings; the summary goes to standard
    // error through fail.
    if (!e.isEmpty()) {
        out() << e << Qt::endl;
        return fail(QStringLiteral("%1 does not open").arg(databaseName(dir)));
    }
    QStringList problems;
    try {
        problems << db::integrityProblems();
        problems << schema::problems();
    } catch (const DbError &x) {
        problems << x.text();
    }
    for (const QString &p : problems)
        out() << p << Qt::endl;
    // fail reports the count on standard error after each problem was listed on standard output.
    if (!problems.isEmpty())
        return fail(QStringLiteral("%1 problem(s) found").arg(problems.size()));
    out() << "ok" << Qt::endl;
    return 0;
}

// The options of export; no other command takes them.
struct ExportOptions {
    QCommandLineOption from{QStringLiteral("from"), QStringLiteral("first day of the period"), QStringLiteral("DATE")};
    QCommandLineOption to{QStringLiteral("to"), QStringLiteral("last day of the period"), QStringLiteral("DATE")};
    QCommandLineOption technician{QStringLiteral("technician"), QStringLiteral("the technician's number"),
                                  QStringLiteral("N")};
    QCommandLineOption item{QStringLiteral("item"), QStringLiteral("the stock-kept item's code"), QStringLiteral("CODE")};
    QCommandLineOption payments{QStringLiteral("payments"), QStringLiteral("each card with its payments")};
    QList<QCommandLineOption> all() const { return {from, to, technician, item, payments}; }
    // Whether ARG is one of the options that take a value.
    bool takesValue(const QString &arg) const
    {
        // Only the exact long form --name counts; --from=DATE carries its value in the same
        // argument and needs no following one.
        for (const QCommandLineOption &o : all())
            if (!o.valueName().isEmpty() && arg == QLatin1String("--") + o.names().first())
                return true;
        return false;
    }
};
const ExportOptions &exportOptions()
{
    // One shared set, so main and exportRequest use the same option definitions.
    static const ExportOptions o;
    return o;
}

// A day of the command line, "2026-12-31".
std::optional<QDate> dayOf(const QString &text)
{
    // Only the exact pattern yyyy-MM-dd parses; anything else, including impossible days such as
    // 2026-02-30, gives no value.
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// The request the command line makes; empty with *WHY set when it makes none.
std::optional<exports::Request> exportRequest(const QStringList &a, const QCommandLineParser &p, QString *why)
{
    const ExportOptions &o = exportOptions();
    // a.at(0) is "export", so the report name is a.at(1).
    const std::optional<exports::Report> report = exports::reportNamed(a.at(1));
    if (!report) {
        *why = QStringLiteral("no report named %1; one of %2").arg(a.at(1), exports::reportNames().join(QStringLiteral(", ")));
        return std::nullopt;
    }
    const QString name = a.at(1);
    // only() lets an option through when it belongs to this report or is not given; otherwise it
    // sets *why and refuses.
    auto only = [&](const QCommandLineOption &option, exports::Report of) {
        if (*report == of || !p.isSet(option))
            return true;
        *why = QStringLiteral("export %1 takes no option --%2").arg(name, option.names().first());
        return false;
    };
    if (!only(o.technician, exports::Report::Technician) || !only(o.item, exports::Report::StockOut) ||
        !only(o.payments, exports::Report::Cards))
        return std::nullopt;
    // r starts with the report alone; cards returns early with only withPayments set, while the
    // other reports go on to fill the period and their one option.
    exports::Request r;
    r.report = *report;
    if (*report == exports::Report::Cards) {
        if (p.isSet(o.from) || p.isSet(o.to)) {
            *why = QStringLiteral("export cards has no period: it lists every card as it stands");
            return std::nullopt;
        }
        r.withPayments = p.isSet(o.payments);
        return r;
    }
    if (!p.isSet(o.from) || !p.isSet(o.to)) {
        *why = QStringLiteral("export %1 needs --from DATE and --to DATE").arg(name);
        return std::nullopt;
    }
    const std::optional<QDate> from = dayOf(p.value(o.from));
    const std::optional<QDate> to = dayOf(p.value(o.to));
    // When both days are bad the message names --from, since --to is only named when --from
    // parsed.
    if (!from || !to) {
        *why = QStringLiteral("--%1 takes a day as 2026-12-31, not \"%2\"")
                   .arg(from ? QStringLiteral("to") : QStringLiteral("from"), from ? p.value(o.to) : p.value(o.from));
        return std::nullopt;
    }
    // Equal days are allowed and make a one-day period.
    if (*from > *to) {
        *why = QStringLiteral("the period ends (--to %1) before it starts (--from %2)").arg(p.value(o.to), p.value(o.from));
        return std::nullopt;
    }
    r.start = QDateTime(*from, QTime(0, 0, 0));
    // The end is 23:59:59 of the last day, so both named days are covered in full: --from
    // 2026-12-01 --to 2026-12-01 spans 00:00:00 to 23:59:59 of that day.
    r.end = QDateTime(*to, QTime(23, 59, 59));
    if (*report == exports::Report::Technician) {
        // Trimming means a value of only spaces counts as missing.
        r.technician = p.value(o.technician).trimmed();
        if (r.technician.isEmpty()) {
            *why = QStringLiteral("export technician needs --technician N");
            return std::nullopt;
        }
    }
    if (*report == exports::Report::StockOut) {
        r.item = p.value(o.item).trimmed();
        if (r.item.isEmpty()) {
            *why = QStringLiteral("export stockout needs --item CODE");
            return std::nullopt;
        }
    }
    return r;
}

int cmdExport(const exports::Request &r, const QString &dir, const QString &file)
{
    const QString e = openExisting(dir);
    if (!e.isEmpty())
        return fail(e);
    try {
        // An unknown item code is refused before exports::write is called, so no file is written
        // for it.
        if (r.report == exports::Report::StockOut && StockItemName(r.item).isEmpty())
            return fail(QStringLiteral("no stock-kept item has the code %1").arg(r.item));
        const exports::Result done = exports::write(r, file);
        if (done.status != exports::Result::Written)
            return fail(QStringLiteral("cannot write %1: %2").arg(file, done.error));
        out() << "exported " << done.rows << " rows to " << file << Qt::endl;
    } catch (const DbError &x) {
        return fail(x.text());
    }
    return 0;
}

// The commands with the arguments each takes; run gets the command's name
// followed by those arguments, and the options.
struct Command {
    QLatin1String name;
    QStringList args;
    // run returns the process exit status; a.at(0) is the command name, so the arguments start at
    // a.at(1).
    int (*run)(const QStringList &a, const QCommandLineParser &p);
    bool exportOptions = false;  // takes the options of export
};

const Command *findCommand(const QString &name)
{
    // Built once on first call; the returned pointer points into this static array and stays valid
    // for the rest of the run.
    static const Command commands[] = {
        {QLatin1String("init"), {QStringLiteral("DIR")},
         [](const QStringList &a, const QCommandLineParser &) { return cmdInit(a.at(1), false); }},
        {QLatin1String("demo"), {QStringLiteral("DIR")},
         [](const QStringList &a, const QCommandLineParser &) { return cmdInit(a.at(1), true); }},
        {QLatin1String("add-cards"),
         {QStringLiteral("DIR"), QStringLiteral("FIRST"), QStringLiteral("COUNT"), QStringLiteral("BALANCE")},
         [](const QStringList &a, const QCommandLineParser &) { return cmdAddCards(a); }},
        {QLatin1String("backup"), {QStringLiteral("DIR"), QStringLiteral("FILE")},
         [](const QStringList &a, const QCommandLineParser &) { return cmdBackup(a.at(1), a.at(2)); }},
        {QLatin1String("copy"), {QStringLiteral("FROM_DIR"), QStringLiteral("TO_DIR")},
         [](const QStringList &a, const QCommandLineParser &) { return cmdCopy(a.at(1), a.at(2)); }},
        {QLatin1String("check"), {QStringLiteral("DIR")},
         [](const QStringList &a, const QCommandLineParser &) { return cmdCheck(a.at(1)); }},
        {QLatin1String("export"), {QStringLiteral("REPORT"), QStringLiteral("DIR"), QStringLiteral("FILE")},
         [](const QStringList &a, const QCommandLineParser &p) {
             QString why;
             const std::optional<exports::Request> r = exportRequest(a, p, &why);
             // An export request the options cannot make is a command-line error, so it exits with
             // 2 through refuse.
             return r ? cmdExport(*r, a.at(2), a.at(3)) : refuse(why);
         },
         true},
    };
    for (const Command &c : commands)
        if (c.name == name)
            return &c;
    return nullptr;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The parser sees the options alone, each with its value: an argument
    // such as "-5" is an amount for the command to refuse in its own words,
    // not an unknown option; after "--" everything is an argument.
    QStringList options{QStringLiteral("calderis-admin")}, a;
    bool optionsEnd = false;
    const QStringList args = app.arguments().mid(1);
    // Every argument is looked at once, in order; options may stand anywhere among the arguments.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (!optionsEnd && arg == QLatin1String("--")) {
            optionsEnd = true;
        } else if (!optionsEnd && exportOptions().takesValue(arg)) {
            // The option's value travels with it whatever it looks like, so --from -1 reaches the
            // date check; with no next argument the option goes alone and the parser reports the
            // missing value.
            options << arg;
            if (i + 1 < args.size())
                options << args.at(++i);
        } else if (!optionsEnd && arg.size() > 1 && arg.startsWith(u'-') && !arg.at(1).isDigit()) {
            options << arg;
        } else {
            // A lone - also lands here, since the option test needs at least two characters.
            a << arg;
        }
    }
    const QCommandLineOption help{QStringList{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("this text")};
    const QCommandLineOption version{QStringLiteral("version"), QStringLiteral("the program's version")};
    QCommandLineParser p;
    p.addOptions({help, version});
    p.addOptions(exportOptions().all());
    // parse skips the first element as the program name, which is why options starts with
    // calderis-admin.
    if (!p.parse(options))
        return refuse(p.errorText());
    if (p.isSet(help)) {
        out() << kUsage;
        return 0;
    }
    if (p.isSet(version)) {
        out() << "calderis-admin " << CALDERIS_VERSION << "\n";
        return 0;
    }
    if (a.isEmpty())
        return usage();
    const QString cmd = a.first();
    const Command *command = findCommand(cmd);
    if (!command)
        return refuse(QStringLiteral("no command named %1").arg(cmd));
    // The export options are known to the parser for every command, so the other commands refuse
    // them here.
    if (!command->exportOptions)
        for (const QCommandLineOption &o : exportOptions().all())
            if (p.isSet(o))
                return refuse(QStringLiteral("%1 takes no option --%2").arg(cmd, o.names().first()));
    const QStringList given = a.mid(1);
    // Commands take exactly as many arguments as they name: too few and too many are both refused
    // before run.
    if (given.size() < command->args.size())
        return refuse(QStringLiteral("%1 needs %2").arg(cmd, command->args.join(u' ')));
    if (given.size() > command->args.size())
        return refuse(QStringLiteral("%1 takes %2 only, not also: %3")
                          .arg(cmd, command->args.join(u' '), given.mid(command->args.size()).join(u' ')));
    const int rc = command->run(a, p);
    // Closes whatever database the command left open before the process exits; the usage and
    // refusal paths above return before anything opens.
    db::close();
    return rc;
}
