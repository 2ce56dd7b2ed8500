// libFuzzer target: an entry line as the cashier types it. The first byte
// chooses the section, the kind of line (items or a technician's service)
// and how the rest is read (UTF-8, or UTF-16 as it stands, lone surrogates
// included). The line is cut, its plate and amounts parsed, then entered on
// a database with a few items, technicians and open visits; every entry
// is undone afterwards so that each input starts from the same data.
// A broken rule or an escaping exception aborts with the input shown.

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "data/clock.h"
#include "data/database.h"
#include "data/query.h"
#include "data/schema.h"
#include "data/settings.h"
#include "frontdesk/entry_ops.h"
#include "fuzz/house_rules.h"

namespace {

[[noreturn]] void broken(const QString &what, const QString &text)
{
    std::fprintf(stderr, "%s\ninput: %s\n", qPrintable(what), qPrintable(fuzz::shown(text)));
    std::abort();
}

void check(bool ok, const char *what, const QString &text)
{
    if (!ok)
        broken(QString::fromLatin1(what), text);
}

void run(const QString &sql, const QVariantList &args = {})
{
    Query q(sql);
    for (int i = 0; i < args.size(); ++i)
        q.bind(QStringLiteral(":p%1").arg(i + 1), args.at(i));
    q.exec();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir dir;
    Clock::pin(QDateTime(QDate(2024, 1, 31), QTime(10, 15, 0)));
    setStation(StationSettings());
    db::open(dir.filePath(QStringLiteral("tepa.dll")), db::OpenMode::Create);
    // Closed before the statics the connection's file layer uses are gone,
    // as the program's data module closes it before it ends.
    std::atexit([] { db::close(); });
    schema::create();
    schema::addStarterRows();
    execSql(QStringLiteral("PRAGMA synchronous=OFF"));
    const QString item = QStringLiteral("insert into tbl_param(ParamNO,ParamName,ParamPrice,Remark,Ifkc,inikc) "
                                        "values(:p1,:p2,:p3,'',:p4,10)");
    run(item, {QStringLiteral("a"), QStringLiteral("毛巾"), 3, 1});
    run(item, {QStringLiteral("B"), QStringLiteral("茶"), 12.5, 0});
    run(item, {QStringLiteral("x\"y"), QStringLiteral("引号"), 0.01, 0});
    run(item, {QStringLiteral("中"), QStringLiteral("中药浴"), 99.99, 1});
    for (const char *no : {"1", "07", "99"})
        run(QStringLiteral("insert into tbl_js(jsno,jsname,remark) values(:p1,'技师','')"), {QString::fromLatin1(no)});
    for (const Section s : AllSections) {
        EnterItems(s, QStringLiteral("1"));
        EnterItems(s, QStringLiteral("2.a.B"));
        ReportService(s, QStringLiteral("3.30.1"));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    const char *rest = reinterpret_cast<const char *>(data + 1);
    const qsizetype n = qsizetype(size - 1);
    const QString text = (mode & 4) ? QString(reinterpret_cast<const QChar *>(rest), n / 2)  // UTF-16 as it stands
                                    : QString::fromUtf8(rest, n);
    const Section section = (mode & 1) ? Section::Women : Section::Men;

    const QStringList items = SplitEntry(text);
    for (const QString &item : items)
        check(!item.contains(QChar(u'\0')), "an item holds a NUL", text);
    for (const QString &candidate : {text, items.value(0)}) {
        if (const std::optional<QString> plate = ParsePlate(candidate)) {
            bool ok = false;
            const int v = plate->toInt(&ok);
            check(ok && v >= 0 && v <= 200 && QString::number(v) == *plate, "a plate outside 0-200", text);
        }
        if (const std::optional<Money> m = Money::parse(candidate)) {
            check(m->fen() >= 0 && m->fen() <= Money::MaxYuan * 100 + 99, "an amount out of range", text);
            check(Money::parse(m->plain()) == m, "an amount that does not read back", text);
        }
    }

    Transaction all;  // rolled back at the end: the next input finds the same data
    const QString before = fuzz::snapshot();
    try {
        const EntryResult r = (mode & 2) ? ReportService(section, text) : EnterItems(section, text);
        if (r != EntryResult::Done)
            check(fuzz::snapshot() == before, "a refused line wrote", text);
    } catch (const std::exception &e) {
        broken(QStringLiteral("exception: ") + QString::fromLocal8Bit(e.what()), text);
    }
    const QString breach = fuzz::databaseBreach();
    if (!breach.isEmpty())
        broken(breach, text);
    return 0;
}
