// Every open bill charges exactly what it lists: after any sequence of
// entries, 报账, merges and deletions, each open visit's total is the sum of
// its own open lines and the lines merged into it.

#include <QtTest>

#include "billing/billdetail_ops.h"
#include "billing/merge_ops.h"
#include "billing/settlement_ops.h"
#include "data/procedures.h"
#include "data/query.h"
#include "frontdesk/entry_ops.h"
#include "frontdesk/lookup_ops.h"
#include "tests/billing/billfixture.h"

namespace {

// Any letter other than W means the men's section.
Section sectionOf(const QString &letter) { return letter == QLatin1String("W") ? Section::Women : Section::Men; }

// The open own line of the plate's open visit with that item text.
qint64 openLine(Section section, const QString &plate, const QString &item)
{
    // max(ID) takes the newest matching open line. When nothing matches, run sees a value not
    // above 0 and fails the step.
    return TestDb::scalar(QStringLiteral("select max(ID) from tbl_detail where keyid=:p1 and dotail=:p2 and flag=0"),
                          {{":p1", OpenVisitId(section, plate)}, {":p2", item}})
        .toLongLong();
}

}  // namespace

// Replays scripted front-desk steps, then checks that every open visit's stored total equals the
// sum of the lines LoadVisitLines lists for it.
class TestBillTotals : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void totalIsWhatTheBillLists_data();
    void totalIsWhatTheBillLists();

private:
    TestDb *m_db = nullptr;

    // One step: "enter M 12.3", "report W 20.30.8", "delete M 12 浴资",
    // "merge M 1 W 2*3" (W 2 and 3 into M 1), "unrecord M 21 8" (the
    // technician statistics delete technician 8's record of plate 21).
    void run(const QString &step);
};

void TestBillTotals::init()
{
    m_db = new TestDb;
    // Item 3 is 红牛 at 8. So "enter M 12" followed by "enter M 12.3.3" makes 5 admission + 8 + 8 =
    // 21.
    TestDb::exec(QStringLiteral("insert into tbl_param(ParamNO,ParamName,ParamPrice,Remark,Ifkc,inikc) "
                                "values('3','红牛',8,'',0,0)"));
    fx::technician(QStringLiteral("8"), QStringLiteral("小李"));
}

void TestBillTotals::cleanup() { delete m_db; }

void TestBillTotals::run(const QString &step)
{
    // Words are split on single spaces; the dotted entry, such as 12.3.3, reaches EnterItems
    // unchanged.
    const QStringList w = step.split(u' ');
    const QString &verb = w.at(0);
    if (verb == QLatin1String("enter")) {
        QCOMPARE(EnterItems(sectionOf(w.at(1)), w.at(2)), EntryResult::Done);
    } else if (verb == QLatin1String("report")) {
        QCOMPARE(ReportService(sectionOf(w.at(1)), w.at(2)), EntryResult::Done);
    } else if (verb == QLatin1String("delete")) {
        const qint64 line = openLine(sectionOf(w.at(1)), w.at(2), w.at(3));
        QVERIFY(line > 0);
        DeleteVisitLine(line);
        QCOMPARE(TestDb::count("tbl_detail", QStringLiteral("ID=%1").arg(line)), 0);
    } else if (verb == QLatin1String("merge")) {
        // For "merge M 1 W 2*3" the absorbing section and the source section come first, then the
        // absorbing plate "1" and the source plates "2*3".
        QVERIFY(MergeInto(sectionOf(w.at(1)), sectionOf(w.at(3)), w.at(2), w.at(4)) > 0);
    } else if (verb == QLatin1String("unrecord")) {
        // Finds the technician's record for the plate among visits of that section; first() takes
        // the first match.
        Query rec(QStringLiteral("select ID, KEYID from tbl_lib_js where cardno=:p1 and jsno=:p2 and "
                                 "KEYID in (select ID from tbl_lib where sex=:p3)"));
        rec.bind(QStringLiteral(":p1"), w.at(2)).bind(QStringLiteral(":p2"), w.at(3))
            .bind(QStringLiteral(":p3"), sectionOf(w.at(1)));
        QVERIFY(rec.first());
        // The stored procedure is called directly, with the record's ID and its visit, the way the
        // technician statistics delete a record.
        procedures::call(QStringLiteral("sp_qrtepa_deletelibJS;1"),
                         {{QStringLiteral("@id"), rec.integer(QStringLiteral("ID"))},
                          {QStringLiteral("@keyid"), rec.integer(QStringLiteral("KEYID"))}});
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

void TestBillTotals::totalIsWhatTheBillLists_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("totals");  // "M12=21": the open visit's total afterwards

    QTest::newRow("check-in") << QStringList{"enter M 12"} << QStringList{"M12=5"};
    QTest::newRow("items") << QStringList{"enter M 12", "enter M 12.3.3"} << QStringList{"M12=21"};
    // Items entered without a check-in open a visit with no admission: one 红牛 gives 8.
    QTest::newRow("items open a visit") << QStringList{"enter W 13.3"} << QStringList{"W13=8"};
    QTest::newRow("报账") << QStringList{"enter M 12", "report M 12.30.8"} << QStringList{"M12=35"};
    QTest::newRow("报账 opens a visit") << QStringList{"report W 20.30.8"} << QStringList{"W20=30"};
    QTest::newRow("deletion") << QStringList{"enter M 12.3.3", "delete M 12 红牛"} << QStringList{"M12=8"};
    QTest::newRow("deletion of a service line")
        << QStringList{"enter M 12", "report M 12.30.8", "delete M 12 服务费"} << QStringList{"M12=5"};
    QTest::newRow("re-entry after every line was deleted")
        << QStringList{"enter M 12", "delete M 12 浴资", "enter M 12"} << QStringList{"M12=5"};
    QTest::newRow("merge") << QStringList{"enter M 1", "enter W 2.3", "merge M 1 W 2"} << QStringList{"M1=13"};
    QTest::newRow("merge of a visit that had absorbed others")
        << QStringList{"enter M 1", "enter M 2", "enter M 3.3", "merge M 2 M 3", "merge M 1 M 2"}
        << QStringList{"M1=18"};
    QTest::newRow("re-entry of a paying visit after its own lines were deleted")
        << QStringList{"enter M 1", "enter M 2.3", "merge M 1 M 2", "delete M 1 浴资", "enter M 1"}
        << QStringList{"M1=13"};
    QTest::newRow("service record of a merged visit deleted")
        << QStringList{"enter M 20", "report M 21.50.8", "merge M 20 M 21", "unrecord M 21 8"}
        << QStringList{"M20=5"};
    QTest::newRow("service record of a visit merged on twice deleted")
        << QStringList{"enter W 19", "enter M 20", "report M 21.50.8", "merge M 20 M 21", "merge W 19 M 20",
                       "unrecord M 21 8"}
        << QStringList{"W19=10"};
    QTest::newRow("service record of an open visit deleted")
        << QStringList{"enter M 21", "report M 21.50.8", "unrecord M 21 8"} << QStringList{"M21=5"};
}

void TestBillTotals::totalIsWhatTheBillLists()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, totals);
    for (const QString &step : steps) {
        run(step);
        // A failed check inside run returns only from run, so the failure is checked here to stop
        // later steps from running on a broken state.
        if (QTest::currentTestFailed())
            return;
    }

    // Every open visit in every section is checked, not only those named in totals.
    for (Section section : AllSections) {
        for (const OpenVisit &v : OpenVisits(section)) {
            Money listed;
            for (const VisitLine &l : LoadVisitLines(v.plate, v.id))
                listed += l.amount;
            QVERIFY2(listed == v.total, qPrintable(QStringLiteral("%1 %2: total %3, lines %4")
                                                       .arg(sectionName(section), v.plate, v.total.plain(),
                                                            listed.plain())));
        }
    }
    for (const QString &t : totals) {
        const QStringList kv = t.mid(1).split(u'=');
        // t.left(1) is the section letter; the rest splits at = into plate and amount, e.g.
        // "M12=21" gives Men, plate 12, total 21.
        QCOMPARE(OpenVisitTotal(kv.at(0), sectionOf(t.left(1))), *Money::parse(kv.at(1)));
    }
}

QTEST_MAIN(TestBillTotals)
#include "test_billtotals.moc"
