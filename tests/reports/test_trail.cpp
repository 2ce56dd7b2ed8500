// The deletion trail: every deletion of a charged line or a visit, and the
// initialisation's emptying, leaves one row in tbl_deletelog, written in the
// deletion's own transaction: there exactly when the deletion happened.
#include <QtTest>

#include "billing/billdetail_ops.h"
#include "data/clock.h"
#include "data/procedures.h"
#include "reports/consumption_ops.h"
#include "reports/techstats_ops.h"
#include "tests/billing/billfixture.h"

namespace {

const QString kStation = QStringLiteral("女宾收银台");
const QDateTime kNow(QDate(2026, 5, 6), QTime(16, 45, 10));

// The house of every case: women's plate 12 open with 浴资 5, 可乐 3 and
// 服务费 30 of technician 8 (with its service record); men's plate 7
// settled with two lines of 10 and 20.
struct House {
    qint64 visit = 0;
    qint64 drink = 0;
    qint64 serviceLine = 0;
    qint64 record = 0;
    qint64 settled = 0;
};

House build()
{
    House h;
    fx::technician(QStringLiteral("8"), QStringLiteral("小李"));
    h.visit = fx::visit(QStringLiteral("12"), 1, 38);
    fx::line(h.visit, QStringLiteral("12"), QStringLiteral("浴资"), 5);
    h.drink = fx::line(h.visit, QStringLiteral("12"), QStringLiteral("可乐"), 3);
    h.serviceLine = fx::line(h.visit, QStringLiteral("12"), QStringLiteral("服务费"), 30, QStringLiteral("8"));
    h.record = fx::service(h.visit, QStringLiteral("12"), QStringLiteral("8"), 30);
    h.settled = fx::visit(QStringLiteral("7"), 0, 30, 1);
    fx::line(h.settled, QStringLiteral("7"), QStringLiteral("浴资"), 10, QString(), QStringLiteral("2024-05-01 10:00:00"), 1);
    fx::line(h.settled, QStringLiteral("7"), QStringLiteral("搓澡"), 20, QString(), QStringLiteral("2024-05-01 10:00:00"), 1);
    return h;
}

// Runs the deletion PATH on the house.
void remove(const QString &path, const House &h, const TestDb &t)
{
    if (path == QLatin1String("line")) {
        QCOMPARE(DeleteVisitLine(h.drink).result, Deletion::Done);
    } else if (path == QLatin1String("technician's line")) {
        QCOMPARE(DeleteVisitLine(h.serviceLine).result, Deletion::Done);
    } else if (path == QLatin1String("technician's record")) {
        DeleteTechRecord(h.record, h.visit);
    } else if (path == QLatin1String("visit")) {
        DeleteVisit(h.drink, h.visit);
    } else {
        procedures::setBackupFolder(t.dir());
        procedures::call(QStringLiteral("sp_qrtepa_setlibini;1"));
    }
}

// The trail's rows as "what plate sex keyid item amount technician time
// station", NULL as "-".
QStringList trail()
{
    QStringList out;
    Query q(QStringLiteral("select * from tbl_deletelog order by ID"));
    while (q.next()) {
        QStringList f;
        for (const char *c : {"what", "cardno", "sex", "keyid", "dotail", "domoney", "jsno", "dotime", "station"}) {
            const QString col = QLatin1String(c);
            f << (q.isNull(col) ? QStringLiteral("-")
                                : col == QLatin1String("domoney") ? q.money(col).toString() : q.text(col));
        }
        out << f.join(u' ');
    }
    return out;
}

// What a deletion may have touched, to compare before and after a failure.
QStringList movements()
{
    QStringList out;
    for (const char *t : {"tbl_lib", "tbl_detail", "tbl_detail_back", "tbl_detail_hz", "tbl_lib_js"})
        out << QStringLiteral("%1 %2").arg(QLatin1String(t)).arg(TestDb::count(QLatin1String(t)));
    out << TestDb::scalar(QStringLiteral("select sum(libmoney) from tbl_lib")).toString();
    return out;
}

}  // namespace

class TestTrail : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        Clock::unpin();
        procedures::setBackupFolder(QString());
    }
    void deletionWritesItsRow_data();
    void deletionWritesItsRow();
    void noRowWhenTheDeletionRollsBack_data();
    void noRowWhenTheDeletionRollsBack();
    void nothingDeletedNothingWritten();
};

void TestTrail::deletionWritesItsRow_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("row");  // KEY stands for the open visit's key
    QTest::newRow("bill detail: a line") << "line" << "明细 12 1 KEY 可乐 3.00 -";
    QTest::newRow("bill detail: a technician's line") << "technician's line" << "明细 12 1 KEY 服务费 30.00 8";
    QTest::newRow("technician statistics: a record") << "technician's record" << "技师记录 12 1 KEY 服务费 30.00 8";
    QTest::newRow("consumption statistics: a visit") << "visit" << "整单 12 1 KEY 整单明细_3_条 38.00 -";
    QTest::newRow("initialisation") << "initialisation" << "初始化 - - - 清空_2_张单、5_条明细 68.00 -";
}

void TestTrail::deletionWritesItsRow()
{
    QFETCH(QString, path);
    QFETCH(QString, row);
    TestDb t;
    StationSettings s = station();
    s.StationName = kStation;
    setStation(s);
    const House h = build();
    Clock::pin(kNow);
    remove(path, h, t);
    const QString expected = row.replace(QStringLiteral("KEY"), QString::number(h.visit)).replace(u'_', u' ') +
                             QStringLiteral(" 2026-05-06 16:45:10 ") + kStation;
    QCOMPARE(trail(), QStringList{expected});
}

void TestTrail::noRowWhenTheDeletionRollsBack_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("table");  // refused
    QTest::addColumn<QString>("event");
    for (const char *path : {"line", "technician's line", "technician's record", "visit", "initialisation"})
        QTest::addRow("%s, the trail refused", path) << QString::fromUtf8(path) << "tbl_deletelog" << "insert";
    // The last statement of each deletion.
    QTest::newRow("line, its removal refused") << "line" << "tbl_detail" << "delete";
    QTest::newRow("technician's line, the record's removal refused") << "technician's line" << "tbl_lib_js" << "delete";
    QTest::newRow("technician's record, the total refused") << "technician's record" << "tbl_lib" << "update";
    QTest::newRow("visit, the merged lines' removal refused") << "visit" << "tbl_detail_hz" << "delete";
    QTest::newRow("initialisation, the last table refused") << "initialisation" << "tbl_output" << "delete";
}

// A deletion that fails anywhere leaves its trail row out and everything it
// would have deleted in place; one whose trail row cannot be written does
// not happen.
void TestTrail::noRowWhenTheDeletionRollsBack()
{
    QFETCH(QString, path);
    QFETCH(QString, table);
    QFETCH(QString, event);
    TestDb t;
    const House h = build();
    // The merged copies of the visit and a stock issue, so that every
    // statement of the deletions has a row to work on.
    fx::merged(h.settled, h.visit, QStringLiteral("12"), QStringLiteral("可乐"), 3);
    TestDb::exec(QStringLiteral("insert into tbl_output(ParamID,Outputs,OutputsTime) values(1,1,'2024-05-01 10:00:00')"));
    const QStringList before = movements();
    TestDb::refuse(QStringLiteral("refused"), table, event, QStringLiteral("disk I/O error"));
    try {
        remove(path, h, t);
        QFAIL("the deletion went through");
    } catch (const DbError &) {
    }
    TestDb::allow(QStringLiteral("refused"), table);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_deletelog")), 0);
    QCOMPARE(movements(), before);
    QCOMPARE(Transaction::depth(), 0);
}

// A line or record that is gone already is no deletion.
void TestTrail::nothingDeletedNothingWritten()
{
    TestDb t;
    const House h = build();
    QCOMPARE(DeleteVisitLine(h.drink + 1000).result, Deletion::NoSuchLine);
    DeleteTechRecord(h.record + 1000, h.visit);
    DeleteVisit(h.drink + 1000, h.visit + 1000);
    // Refused below zero: nothing deleted.
    TestDb::exec(QStringLiteral("update tbl_lib set libmoney=1 where ID=:p1"), {{":p1", h.visit}});
    QCOMPARE(DeleteVisitLine(h.drink).result, Deletion::BelowZero);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_deletelog")), 0);
}

QTEST_MAIN(TestTrail)
#include "test_trail.moc"
