// The line list of the consumption statistics walks the visit-key index
// over a range of visits instead of sorting the lines of the whole period.
// On a history of six weeks (guests over midnight, over the turn of a
// month and over several days, visits still open from long ago, merged,
// hung, settled and deleted visits, deleted lines, lines moved to another
// plate, lines whose visit is gone and a clock set back) it must give the
// rows of the statement that selects the period's lines by time and sorts
// them, in that statement's order.
#include <QRandomGenerator>
#include <QtTest>

#include <sqlite3.h>

#include <algorithm>

#include "data/database.h"
#include "reports/consumption_ops.h"
#include "reports/consumptionmodel.h"
#include "tests/reports/fixture.h"

namespace {

// The statement by time, as the window ran it on SQLite before it walked
// the index. The list orders plates as SQLite does, no plate first and then
// by the bytes of the text; on PostgreSQL the statement says so itself
// (there a NULL sorts last and texts by the database's collation).
QString byTimeStatement()
{
    return QStringLiteral(
               "Select tbl_detail.*,tbl_js.jsname,tbl_lib.sex from  (tbl_detail  left join tbl_js  on "
               "tbl_detail.jsno=tbl_js.jsno)   inner join tbl_lib  on tbl_detail.keyid=tbl_lib.id  where "
               "tbl_detail.dotime between :p3 and :p4 order by tbl_lib.id,tbl_lib.sex ,%1,"
               "tbl_detail.keyid desc ")
        .arg(TestDb::onServer() ? QStringLiteral("tbl_detail.cardno collate \"C\" nulls first")
                                : QStringLiteral("tbl_detail.cardno"));
}

QString stamp(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

// What a row of the list says, as one text: line, plate, amount, item,
// time, on account, technician's name and number, visit, section.
QString rowText(const ConsumptionLine &l)
{
    return QStringList{QString::number(l.id), l.plate, l.amount.toString(), l.item, l.time,
                       l.onAccount ? QStringLiteral("8") : QStringLiteral("-"), l.name, l.jsno,
                       QString::number(l.keyid), l.section ? QString::number(sexCode(*l.section)) : QStringLiteral("?")}
        .join(u'|');
}

// Rows of the statement by time in the same form, with the line key added
// to its order for the lines it leaves in no particular order (same visit
// and plate) when LINEKEYLAST.
QStringList byTime(const QDateTime &start, const QDateTime &end, bool lineKeyLast)
{
    Query q(byTimeStatement() + (lineKeyLast ? QStringLiteral(",tbl_detail.ID") : QString()));
    q.bind(QStringLiteral(":p3"), stamp(start)).bind(QStringLiteral(":p4"), stamp(end));
    QStringList out;
    while (q.next()) {
        QStringList f;
        for (const char *name : {"ID", "cardno", "domoney", "dotail", "dotime", "flag", "jsname", "jsno", "keyid", "sex"})
            f << q.text(QLatin1String(name));
        f[2] = q.money(QStringLiteral("domoney")).toString();
        f[5] = f[5] == QLatin1String("8") ? QStringLiteral("8") : QStringLiteral("-");
        const auto section = sectionOfCode(q.integer(QStringLiteral("sex")));
        f[9] = section ? QString::number(sexCode(*section)) : QStringLiteral("?");
        out << f.join(u'|');
    }
    return out;
}

QStringList listed(const QDateTime &start, const QDateTime &end)
{
    ConsumptionModel m;
    m.load(start, end);
    m.fetchAll();
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << rowText(m.row(r));
    return out;
}

// A visit of the simulated house.
struct Visit {
    QDateTime open, close;
    int sex = 0;
    QString plate;
    enum Fate { Settled, Merged, Hung, StillOpen } fate = Settled;
    qint64 id = 0;
};

const QDateTime kFirstDay(QDate(2024, 1, 25), QTime(0, 0));
const QDateTime kNow(QDate(2024, 3, 5), QTime(22, 0));

// Six weeks of a small house from a fixed seed, written as the front desk
// writes it: visits in the order they open, each line at a moment while
// its visit is open, closed lines flagged as their visit ended.
void makeHistory()
{
    QRandomGenerator rnd(20240125);
    QList<Visit> visits;
    // Long-stay guests of the days before, one still in the house.
    for (int i = 0; i < 3; ++i) {
        Visit v;
        v.open = kFirstDay.addDays(-10 + i).addSecs(20 * 3600);
        v.close = i == 2 ? kNow : i == 1 ? QDateTime(QDate(2024, 2, 9), QTime(12, 0)) : kFirstDay.addDays(3);
        v.fate = i == 2 ? Visit::StillOpen : Visit::Settled;
        visits << v;
    }
    for (QDateTime day = kFirstDay; day < kNow; day = day.addDays(1)) {
        const int n = 14 + int(rnd.bounded(8));
        QList<qint64> at;
        for (int i = 0; i < n; ++i)
            at << 8 * 3600 + qint64(rnd.bounded(16 * 3600));  // 08:00 to midnight
        std::sort(at.begin(), at.end());
        for (qint64 s : at) {
            Visit v;
            v.open = day.addSecs(s);
            if (v.open >= kNow)
                continue;
            const quint32 kind = rnd.bounded(100);
            const qint64 stay = kind < 70   ? 1800 + rnd.bounded(4 * 3600)       // a few hours
                                : kind < 90 ? 4 * 3600 + rnd.bounded(12 * 3600)  // over midnight
                                : kind < 97 ? 86400 + rnd.bounded(3 * 86400)     // several days
                                            : 40 * 86400;                         // never left
            v.close = v.open.addSecs(stay);
            if (v.close >= kNow) {
                v.close = kNow;
                v.fate = Visit::StillOpen;
            } else {
                const quint32 end = rnd.bounded(100);
                v.fate = end < 8 ? Visit::Merged : end < 13 ? Visit::Hung : Visit::Settled;
            }
            visits << v;
        }
    }
    std::stable_sort(visits.begin(), visits.end(), [](const Visit &a, const Visit &b) { return a.open < b.open; });

    fx::technician("07", "小李");
    fx::technician("08", "小王");
    static const char *const items[] = {"啤酒", "茶", "搓澡", "服务费", "毛巾", "果盘"};
    // A plate is open at most once per section: a guest still in the house
    // whose drawn plate is taken gets the next free one.
    QSet<int> openPlates[2];
    Transaction tx;
    for (Visit &v : visits) {
        v.sex = int(rnd.bounded(2));
        int plate = 1 + int(rnd.bounded(60));
        if (v.fate == Visit::StillOpen) {
            while (openPlates[v.sex].contains(plate))
                plate = plate % 60 + 1;
            openPlates[v.sex].insert(plate);
        }
        v.plate = QString::number(plate);
        const int flag = v.fate == Visit::StillOpen ? 0 : v.fate == Visit::Hung ? 8 : 1;
        v.id = fx::visit(v.plate, v.sex, stamp(v.open), v.fate == Visit::Hung ? 8 : v.fate == Visit::StillOpen ? 0 : 1,
                         0, v.fate == Visit::Settled ? stamp(v.close) : QString());
        fx::line(v.id, v.plate, QStringLiteral("浴资"), 5, stamp(v.open), flag);
        const int lines = int(rnd.bounded(6));
        const qint64 span = std::max<qint64>(1, v.open.secsTo(v.close));
        for (int i = 0; i < lines; ++i) {
            const quint32 pick = rnd.bounded(6);
            const quint32 who = rnd.bounded(4);
            const QString jsno = pick == 3 ? (who == 0 ? QStringLiteral("07") : who == 1 ? QStringLiteral("08") : QStringLiteral("99"))
                                           : QString();
            // now and then a line under another plate, as after a move
            const QString plate = rnd.bounded(20) == 0 ? QString::number(1 + rnd.bounded(60)) : v.plate;
            fx::line(v.id, plate, QString::fromUtf8(items[pick]), 1 + rnd.bounded(80),
                     stamp(v.open.addSecs(qint64(rnd.bounded(quint32(span))))), flag, jsno);
        }
    }
    // The guest of several days has something on his last day.
    fx::line(visits.at(1).id, visits.at(1).plate, QStringLiteral("茶"), 6, QStringLiteral("2024-02-09 10:00:00"), 1);
    tx.commit();

    // A visit with lines under no plate, an empty one and others (the list
    // orders them as the statement by time does).
    const Visit &mixed = visits.at(200);
    for (const char *plate : {"35", "", "7", "NULL", "35", "", "NULL", "100"}) {
        const qint64 l = fx::line(mixed.id, mixed.plate, QStringLiteral("茶"), 2, stamp(mixed.open.addSecs(600)));
        TestDb::exec(QStringLiteral("update tbl_detail set cardno=%1 where ID=:p1")
                         .arg(qstrcmp(plate, "NULL") == 0 ? QStringLiteral("NULL") : QStringLiteral("'%1'").arg(QLatin1String(plate))),
                     {{QStringLiteral(":p1"), l}});
    }

    // Deleted lines, a deleted visit, and lines whose visit is gone.
    TestDb::exec(QStringLiteral("delete from tbl_detail where ID % 23 = 0"));
    DeleteVisit(TestDb::scalar(QStringLiteral("select min(ID) from tbl_detail where keyid=:p1"),
                               {{QStringLiteral(":p1"), visits.at(40).id}})
                    .toLongLong(),
                visits.at(40).id);
    TestDb::exec(QStringLiteral("delete from tbl_lib where ID=:p1"), {{QStringLiteral(":p1"), visits.at(60).id}});
    fx::line(999999, QStringLiteral("9"), QStringLiteral("茶"), 3, QStringLiteral("2024-02-10 12:00:00"));
    // A clock set back: a guest opened on 20 February whose line reads
    // 10 February, and one opened on 9 February at a moment before the
    // guests already in.
    const qint64 late = fx::visit(QStringLiteral("33"), 0, QStringLiteral("2024-02-20 10:00:00"), 1, 0,
                                  QStringLiteral("2024-02-20 11:00:00"));
    fx::line(late, QStringLiteral("33"), QStringLiteral("茶"), 4, QStringLiteral("2024-02-10 09:30:00"), 1);
    const qint64 early = fx::visit(QStringLiteral("34"), 1, QStringLiteral("2024-01-20 10:00:00"), 1, 0,
                                   QStringLiteral("2024-02-09 11:00:00"));
    fx::line(early, QStringLiteral("34"), QStringLiteral("茶"), 4, QStringLiteral("2024-02-09 10:30:00"), 1);
    // Merged visits carry their lines over; the list reads tbl_detail only.
    for (const Visit &v : visits)
        if (v.fate == Visit::Merged)
            TestDb::exec(QStringLiteral("insert into tbl_detail_hz(keyid,cardno,jsno,dotail,domoney,dotime,flag,hztail) "
                                        "select keyid,cardno,jsno,dotail,domoney,dotime,flag,0 from tbl_detail "
                                        "where keyid=:p1"),
                         {{QStringLiteral(":p1"), v.id}});
}

QDateTime at(const char *text) { return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

// The query plan of the statement the model is reading from.
QString pendingPlan()
{
    sqlite3 *h = db::handle();
    for (sqlite3_stmt *s = sqlite3_next_stmt(h, nullptr); s; s = sqlite3_next_stmt(h, s)) {
        const QString sql = QString::fromUtf8(sqlite3_sql(s));
        if (!sqlite3_stmt_busy(s) || !sql.contains(QLatin1String("tbl_detail.keyid between")))
            continue;
        sqlite3_stmt *plan = nullptr;
        const QByteArray explain = "EXPLAIN QUERY PLAN " + sql.toUtf8();
        if (sqlite3_prepare_v2(h, explain.constData(), -1, &plan, nullptr) != SQLITE_OK)
            return QStringLiteral("cannot explain");
        QStringList steps;
        while (sqlite3_step(plan) == SQLITE_ROW)
            steps << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(plan, 3)));
        sqlite3_finalize(plan);
        return steps.join(u'\n');
    }
    return QString();
}

}  // namespace

class TestConsumptionOrder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.dir() != QString());
        makeHistory();
    }

    void sameRowsInTheSameOrder_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::newRow("a day") << at("2024-02-10 00:00:00") << at("2024-02-10 23:59:59");
        QTest::newRow("the turn of January") << at("2024-01-31 00:00:00") << at("2024-02-01 23:59:59");
        QTest::newRow("February") << at("2024-02-01 00:00:00") << at("2024-02-29 23:59:59");
        QTest::newRow("a month into March") << at("2024-02-05 00:00:00") << at("2024-03-05 23:59:59");
        QTest::newRow("noon to noon") << at("2024-02-14 12:00:00") << at("2024-02-15 12:00:00");
        QTest::newRow("the day of the clock set back") << at("2024-02-09 00:00:00") << at("2024-02-09 23:59:59");
        QTest::newRow("the first days") << at("2024-01-25 00:00:00") << at("2024-01-27 23:59:59");
        QTest::newRow("today") << at("2024-03-05 00:00:00") << at("2024-03-05 23:59:59");
        QTest::newRow("everything") << at("2023-01-01 00:00:00") << at("2024-12-31 23:59:59");
        QTest::newRow("before the house opened") << at("2023-06-01 00:00:00") << at("2023-06-30 23:59:59");
        QTest::newRow("after now") << at("2024-04-01 00:00:00") << at("2024-04-30 23:59:59");
        QTest::newRow("end before start") << at("2024-02-12 00:00:00") << at("2024-02-10 23:59:59");
        QTest::newRow("one second") << at("2024-02-10 12:00:00") << at("2024-02-10 12:00:00");
    }
    void sameRowsInTheSameOrder()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        const QStringList ours = listed(start, end);
        QCOMPARE(ours, byTime(start, end, true));
        // The statement as it stood leaves lines of one visit and plate in
        // no particular order: the same rows, visit and plate in the same
        // order.
        const QStringList plain = byTime(start, end, false);
        auto group = [](const QString &row) { return row.section(u'|', 8, 8) + u'|' + row.section(u'|', 1, 1); };
        QCOMPARE(ours.size(), plain.size());
        for (qsizetype i = 0; i < ours.size(); ++i)
            QCOMPARE(group(ours.at(i)), group(plain.at(i)));
        QStringList a = ours, b = plain;
        a.sort();
        b.sort();
        QCOMPARE(a, b);
    }

    // The history above really has lines outside the range the visits
    // suggest, below it (a guest of several days) and above it (a visit
    // numbered after guests who came later: a clock set back), so both ways
    // of finding them are compared.
    void straysAreFound()
    {
        const QDateTime day9 = at("2024-02-09 00:00:00"), day10 = at("2024-02-10 00:00:00");
        QVERIFY(FindConsumptionStrays(day9, day9.addSecs(86399), ConsumptionVisitRange(day9, day9.addSecs(86399))).below);
        QVERIFY(FindConsumptionStrays(day10, day10.addSecs(86399), ConsumptionVisitRange(day10, day10.addSecs(86399))).above);
    }

    // A month is read in the order of the visit-key index, without a sort.
    void aMonthWalksTheVisitIndex()
    {
        if (TestDb::onServer())
            QSKIP("the plan is SQLite's; PostgreSQL plans for itself");
        ConsumptionModel m;
        m.load(at("2024-02-01 00:00:00"), at("2024-02-29 23:59:59"));
        QVERIFY(m.hasPending());
        const QString plan = pendingPlan();
        QVERIFY2(plan.contains(QLatin1String("ix_detail_keyid")), qPrintable(plan));
        QVERIFY2(!plan.contains(QLatin1String("ix_detail_time")), qPrintable(plan));
        QVERIFY2(!plan.contains(QLatin1String("TEMP B-TREE")), qPrintable(plan));
    }

private:
    TestDb m_db;
};

QTEST_MAIN(TestConsumptionOrder)
#include "test_consumptionorder.moc"
