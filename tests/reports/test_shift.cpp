// The shift handover: each desk's log rows written with their changes and
// only with them; the open shift's figures equal to the sums of the house's
// own tables; a handover that records them, after which the next shift
// starts empty and the recorded figures never change; the window 交班.
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <atomic>
#include <thread>

#include "billing/billdetail_ops.h"
#include "billing/merge_ops.h"
#include "billing/settlement_ops.h"
#include "cards/card_ops.h"
#include "data/clock.h"
#include "data/desklog.h"
#include "data/settings.h"
#include "frontdesk/entry_ops.h"
#include "frontdesk/listaction_ops.h"
#include "frontdesk/lookup_ops.h"
#include "reports/consumption_ops.h"
#include "reports/frmshift.h"
#include "reports/shift_ops.h"
#include "tests/billing/billfixture.h"
#include "ui/msgbox.h"

namespace {

// These are the names of the two front desks. Each station's log rows and shifts are kept apart by
// these names.
const QString kDesk = QStringLiteral("前台一");
const QString kOtherDesk = QStringLiteral("前台二");

// Set after the test's database: TestDb starts from the default settings.
void useStation(const QString &name)
{
    // Only the station name changes here. All other settings keep their current values.
    StationSettings s = station();
    s.StationName = name;
    setStation(s);
}

// This registers a priced item in tbl_param with no stock tracking.
void addItem(const QString &no, const QString &name, double price)
{
    TestDb::exec(QStringLiteral("insert into tbl_param(ParamNO,ParamName,ParamPrice,Remark,Ifkc,inikc) "
                                "values(:p1,:p2,:p3,'',0,0)"),
                 {{":p1", no}, {":p2", name}, {":p3", price}});
}

// The items, a technician and two cards.
void stock()
{
    // The prices 3.50 and 0.10 build the fen amounts the expected figures below depend on.
    addItem(QStringLiteral("5xz"), QStringLiteral("浴资"), 30);
    addItem(QStringLiteral("12"), QStringLiteral("可乐"), 3.5);
    addItem(QStringLiteral("14"), QStringLiteral("茶"), 0.1);
    fx::technician(QStringLiteral("8"), QStringLiteral("小李"));
    fx::card(QStringLiteral("100001"), 50);
    fx::card(QStringLiteral("100002"), 0);
}

// The clock at HOUR:MINUTE of the fixture's day.
void at(int hour, int minute = 0) { Clock::pin(QDateTime(QDate(2026, 5, 6), QTime(hour, minute, 0))); }

// Wraps EnterItems and requires the entry to succeed.
void enter(Section s, const QString &text) { QCOMPARE(EnterItems(s, text), EntryResult::Done); }

// The id is the currently open visit of that plate in that section, looked up when the call is
// made.
VisitRef open(Section s, const QString &plate) { return {s, plate, OpenVisitId(s, plate)}; }

qint64 lineOf(const QString &plate, const QString &item)
{
    return TestDb::scalar(QStringLiteral("select max(ID) from tbl_detail where cardno=:p1 and dotail=:p2"),
                          {{":p1", plate}, {":p2", item}})
        .toLongLong();
}

// A desk's day: every kind of work once or more, amounts in fen that a
// sum of doubles would get wrong. Afterwards men's 6 and 9 are open.
void workADay()
{
    enter(Section::Men, QStringLiteral("1"));
    enter(Section::Men, QStringLiteral("2.12.14"));
    enter(Section::Men, QStringLiteral("2.14"));  // charged again: no check-in
    enter(Section::Women, QStringLiteral("3.12.12"));
    enter(Section::Women, QStringLiteral("4.14"));
    enter(Section::Men, QStringLiteral("5.12"));
    enter(Section::Men, QStringLiteral("6.12.14.14"));
    // Men's 9 is opened by a report rather than by an item entry, and stays open.
    QCOMPARE(ReportService(Section::Men, QStringLiteral("9.50.8")), EntryResult::Done);
    QVERIFY(CloseVisit(open(Section::Men, QStringLiteral("1"))));
    QCOMPARE(PayByCard(open(Section::Men, QStringLiteral("2")), QStringLiteral("100001")), CardPayment::Done);
    QVERIFY(PutOnAccount(Section::Women, QStringLiteral("4")));
    // The men's 5 absorbs the women's 3. Its cash settlement below then includes the 7.00 from 3.
    QCOMPARE(MergeInto(Section::Men, Section::Women, QStringLiteral("5"), QStringLiteral("3")), 1);
    QVERIFY(CloseVisit(open(Section::Men, QStringLiteral("5"))));
    // Deleting one 茶 of the open men's 6 is the day's one deletion, worth 0.10.
    QCOMPARE(DeleteVisitLine(lineOf(QStringLiteral("6"), QStringLiteral("茶"))).result, Deletion::Done);
    QCOMPARE(cards::topUp(QStringLiteral("100002"), Money::yuan(100), QStringLiteral("钱进"), QString()),
             cards::Outcome::Done);
    QCOMPARE(cards::topUp(QStringLiteral("100001"), Money::yuan(80), QStringLiteral("赵敏"), QString()),
             cards::Outcome::Done);
}

// Both helpers read a single scalar. A SUM over no rows returns SQL NULL, which reads as 0, so
// empty tables give 0.00 and 0 rather than failing.
Money sumOf(const QString &sql) { return Money::fromStored(TestDb::scalar(sql).toDouble()); }
int countOf(const QString &sql) { return TestDb::scalar(sql).toInt(); }

// The figures of a house where one desk did everything, straight from the
// tables the front desk has always kept (and the two ledgers).
shift::Figures fromTheHouse()
{
    // Each figure is computed straight from the tables, as an independent check on shift::current.
    shift::Figures f;
    f.menIn = countOf(QStringLiteral("select count(*) from tbl_lib where sex=0"));
    f.womenIn = countOf(QStringLiteral("select count(*) from tbl_lib where sex=1"));
    const QString byCard = QStringLiteral("ID in (select keyid from tbl_cardlog where kind='消费')");
    // A cash settlement is a settled visit that has a gotime and no card payment logged against
    // its ID.
    const QString cash = QStringLiteral(" from tbl_lib where libflag=1 and gotime is not null and not ") + byCard;
    f.cashCount = countOf(QStringLiteral("select count(*)") + cash);
    f.cashSum = sumOf(QStringLiteral("select sum(libmoney)") + cash);
    f.cardCount = countOf(QStringLiteral("select count(*) from tbl_cardlog where kind='消费'"));
    f.cardSum = sumOf(QStringLiteral("select sum(domoney) from tbl_cardlib"));
    f.accountCount = countOf(QStringLiteral("select count(*) from tbl_lib where libflag=8"));
    f.accountSum = sumOf(QStringLiteral("select sum(libmoney) from tbl_lib where libflag=8"));
    // Merged-away visits are the settled rows with no gotime. The cash query above keeps them out.
    f.mergeCount = countOf(QStringLiteral("select count(*) from tbl_lib where libflag=1 and gotime is null"));
    f.mergeSum = sumOf(QStringLiteral("select sum(libmoney) from tbl_lib where libflag=1 and gotime is null"));
    // Rows whose what is 初始化 are excluded from the deletion figures.
    f.deleteCount = countOf(QStringLiteral("select count(*) from tbl_deletelog where what<>'初始化'"));
    f.deleteSum = sumOf(QStringLiteral("select sum(domoney) from tbl_deletelog where what<>'初始化'"));
    f.topUpCount = countOf(QStringLiteral("select count(*) from tbl_cardlog where kind='充值'"));
    f.topUpSum = sumOf(QStringLiteral("select sum(amount) from tbl_cardlog where kind='充值'"));
    // The balance increase can differ from the amount paid. A missing balance_before counts as 0.
    f.topUpIncrease = sumOf(
        QStringLiteral("select sum(balance_after-coalesce(balance_before,0)) from tbl_cardlog where kind='充值'"));
    // Cash expected is cash settlements plus top-up receipts. In workADay that is 15.50 + 180.00,
    // which gives 195.50.
    f.cashExpected = f.cashSum + f.topUpSum;
    f.openCount = countOf(QStringLiteral("select count(*) from tbl_lib where libflag=0"));
    f.openSum = sumOf(QStringLiteral("select sum(libmoney) from tbl_lib where libflag=0"));
    return f;
}

// The figures as "name value" lines, for comparisons that name what differs.
QStringList figures(const shift::Figures &f)
{
    // Each figure is one string, so a failed QCOMPARE prints the line that differs.
    return {QStringLiteral("男部开单 %1").arg(f.menIn),
            QStringLiteral("女部开单 %1").arg(f.womenIn),
            QStringLiteral("现金 %1 %2").arg(f.cashCount).arg(f.cashSum.toString()),
            QStringLiteral("刷卡 %1 %2").arg(f.cardCount).arg(f.cardSum.toString()),
            QStringLiteral("挂账 %1 %2").arg(f.accountCount).arg(f.accountSum.toString()),
            QStringLiteral("合帐 %1 %2").arg(f.mergeCount).arg(f.mergeSum.toString()),
            QStringLiteral("删除 %1 %2").arg(f.deleteCount).arg(f.deleteSum.toString()),
            QStringLiteral("充值 %1 %2 %3").arg(f.topUpCount).arg(f.topUpSum.toString(), f.topUpIncrease.toString()),
            QStringLiteral("应有现金 %1").arg(f.cashExpected.toString()),
            QStringLiteral("未结账 %1 %2").arg(f.openCount).arg(f.openSum.toString())};
}

QStringList deletions(const shift::Figures &f)
{
    QStringList out;
    for (const shift::Deletion &d : f.deletions)
        out << QStringList{d.time, d.what, d.section ? QString::number(sexCode(*d.section)) : QStringLiteral("-"),
                           d.plate, d.item, d.amount.toString(), d.technician}
                   .join(u' ');
    return out;
}

// An empty shift of a house with OPEN visits open for TOTAL.
QStringList emptyShift(int open, const QString &total)
{
    shift::Figures f;
    f.openCount = open;
    // Dereferencing the parse result needs TOTAL to be a valid amount.
    f.openSum = *Money::parse(total);
    return figures(f);
}

// What an operation may have changed, to compare before and after a failure.
QStringList movements()
{
    QStringList out;
    // Counts every table an operation could write to, including the log and the shift records.
    for (const char *t : {"tbl_lib", "tbl_detail", "tbl_detail_hz", "tbl_lib_js", "tbl_cardlib", "tbl_cardlog",
                          "tbl_desklog", "tbl_shift"})
        out << QStringLiteral("%1 %2").arg(QLatin1String(t)).arg(TestDb::count(QLatin1String(t)));
    // The visit rows are ordered by ID so the before and after lists line up row for row.
    Query q(QStringLiteral("select ID,cardno,sex,libflag,libmoney,gotime from tbl_lib order by ID"));
    while (q.next())
        out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                   .arg(q.text(QStringLiteral("ID")), q.text(QStringLiteral("cardno")), q.text(QStringLiteral("sex")),
                        q.text(QStringLiteral("libflag")), q.money(QStringLiteral("libmoney")).toString(),
                        q.text(QStringLiteral("gotime")));
    // The balance of card 100001, the card used by PayByCard in operate.
    out << TestDb::scalar(QStringLiteral("select cardmoney from tbl_card where cardno='100001'")).toString();
    return out;
}

// The desks' log as "kind sex plate amount station", oldest first.
QStringList deskLog()
{
    QStringList out;
    // Ordering by ID lists the log in the order the rows were inserted.
    Query q(QStringLiteral("select * from tbl_desklog order by ID"));
    while (q.next())
        out << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(q.text(QStringLiteral("kind")), q.text(QStringLiteral("sex")), q.text(QStringLiteral("cardno")),
                        q.money(QStringLiteral("domoney")).toString(), q.text(QStringLiteral("station")));
    return out;
}

// The house of operate(): men's 2 (3.50 + 0.10) and women's 3 (3.50) open.
void openTwoBills()
{
    // Men's 2 is entered with items 12 and 14 (3.50 + 0.10). Women's 3 is entered with item 12
    // (3.50).
    stock();
    enter(Section::Men, QStringLiteral("2.12.14"));
    enter(Section::Women, QStringLiteral("3.12"));
}

// Runs the operation WHAT on the house of openTwoBills(); returns whether
// it went through.
bool operate(const QString &what)
{
    if (what == QLatin1String("check-in"))
        return EnterItems(Section::Women, QStringLiteral("7.12")) == EntryResult::Done;
    if (what == QLatin1String("check-in by a report"))
        return ReportService(Section::Women, QStringLiteral("7.50.8")) == EntryResult::Done;
    if (what == QLatin1String("cash"))
        return CloseVisit(open(Section::Men, QStringLiteral("2")));
    if (what == QLatin1String("card"))
        return PayByCard(open(Section::Men, QStringLiteral("2")), QStringLiteral("100001")) == CardPayment::Done;
    if (what == QLatin1String("on account"))
        return PutOnAccount(Section::Men, QStringLiteral("2"));
    // Any other WHAT is taken as a merge. It succeeds when exactly one visit is merged.
    return MergeInto(Section::Men, Section::Women, QStringLiteral("2"), QStringLiteral("3")) == 1;
}

}  // namespace

class TestShift : public QObject {
    Q_OBJECT
private slots:
    // Closes any message boxes the window tests left open, so they cannot block later tests.
    void cleanup()
    {
        Clock::unpin();
        fx::closeModals();
    }
    void logRowWrittenWithItsChange_data();
    void logRowWrittenWithItsChange();
    void noLogRowWhenTheChangeRollsBack_data();
    void noLogRowWhenTheChangeRollsBack();
    void figuresEqualTheHousesSums();
    void handoverClosesTheShift();
    void handoverThatFailsRecordsNothing();
    void eachDeskHasItsOwnShift();
    void firstShiftStartsWithTheDesksFirstRow();
    void handoverWaitsForARowBeingWritten();
    void windowHandsOverAfterConfirmation();
    void windowShowsPastHandoversReadOnly();
};

void TestShift::logRowWrittenWithItsChange_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("row");
    // Each row names an operation and the single log row it must leave, as kind, sex, plate and
    // amount. The station is added in the test itself.
    QTest::newRow("check-in") << "check-in" << "开单 1 7 3.50";
    QTest::newRow("check-in by a report") << "check-in by a report" << "开单 1 7 50.00";
    // Men's 2 settles at 3.50 + 0.10, which gives 3.60.
    QTest::newRow("cash settlement") << "cash" << "现金结账 0 2 3.60";
    QTest::newRow("card settlement") << "card" << "刷卡结账 0 2 3.60";
    QTest::newRow("on account") << "on account" << "挂账 0 2 3.60";
    // A merge is logged against the women's 3, the visit merged away, with its 3.50.
    QTest::newRow("merge") << "merge" << "合帐 1 3 3.50";
}

void TestShift::logRowWrittenWithItsChange()
{
    QFETCH(QString, what);
    QFETCH(QString, row);
    TestDb t;
    useStation(kDesk);
    openTwoBills();
    // The rows written by openTwoBills are cleared, so the log holds only the row of the operation
    // under test.
    TestDb::exec(QStringLiteral("delete from tbl_desklog"));
    QVERIFY(operate(what));
    QCOMPARE(deskLog(), QStringList{row + u' ' + kDesk});
}

void TestShift::noLogRowWhenTheChangeRollsBack_data()
{
    QTest::addColumn<QString>("what");
    for (const char *what : {"check-in", "check-in by a report", "cash", "card", "on account", "merge"})
        QTest::newRow(what) << QString::fromUtf8(what);
}

// A change whose log row cannot be written does not happen: no money is
// taken that the shift would not count.
void TestShift::noLogRowWhenTheChangeRollsBack()
{
    QFETCH(QString, what);
    TestDb t;
    useStation(kDesk);
    openTwoBills();
    const QStringList before = movements();
    // From this point, every insert into the desk log fails.
    fx::failOn(QStringLiteral("tbl_desklog"), QStringLiteral("insert"));
    bool done = false;
    // A failure may show up either as a false result or as a DbError. Both count as not done.
    try {
        done = operate(what);
    } catch (const DbError &) {
    }
    QVERIFY(!done);
    // Nothing the operation touched may differ from before: no visit, line, card movement or
    // balance change.
    QCOMPARE(movements(), before);
    // Depth 0 means no transaction was left open after the failure.
    QCOMPARE(Transaction::depth(), 0);
}

void TestShift::figuresEqualTheHousesSums()
{
    TestDb t;
    useStation(kDesk);
    stock();
    workADay();
    const shift::Figures f = shift::current(kDesk);
    QCOMPARE(figures(f), figures(fromTheHouse()));
    // The day as the cashier saw it: 1, 2, 5, 6, 9 and 3, 4 checked in;
    // 1 (5.00) and 5 (3.50 + the 7.00 of 3) in cash, 2 (3.70) by card.
    QCOMPARE(figures(f), (QStringList{"男部开单 5", "女部开单 2", "现金 2 15.50", "刷卡 1 3.70", "挂账 1 0.10",
                                      "合帐 1 7.00", "删除 1 0.10", "充值 2 180.00 133.70", "应有现金 195.50",
                                      "未结账 2 53.60"}));
    // An id of 0 marks the open shift, which has not been recorded yet.
    QCOMPARE(f.id, 0);
    QCOMPARE(f.station, kDesk);
    QCOMPARE(deletions(f).size(), 1);
}

void TestShift::handoverClosesTheShift()
{
    TestDb t;
    useStation(kDesk);
    stock();
    // The desk's first log row is written at 08:00, so the shift starts then.
    at(8);
    workADay();
    at(16);
    const shift::Figures shown = shift::current(kDesk);
    const shift::Figures done = shift::handOver(kDesk);
    // A non-zero id shows the handover was stored as a record.
    QVERIFY(done.id != 0);
    QCOMPARE(figures(done), figures(shown));
    QCOMPARE(done.start, QStringLiteral("2026-05-06 08:00:00"));
    QCOMPARE(done.end, QStringLiteral("2026-05-06 16:00:00"));
    const std::optional<shift::Figures> stored = shift::recorded(done.id);
    QVERIFY(stored);
    QCOMPARE(figures(*stored), figures(shown));
    QCOMPARE(deletions(*stored), deletions(shown));
    QCOMPARE(stored->station, kDesk);

    // The next shift starts empty at the handover; the open visits are the
    // house's.
    const shift::Figures next = shift::current(kDesk);
    // After the handover, every figure is zero except the open visits. Men's 6 and 9 (3.60 +
    // 50.00) belong to the house, not to a shift.
    QCOMPARE(figures(next), emptyShift(2, QStringLiteral("53.60")));
    // The next shift begins exactly where the recorded one ended.
    QCOMPARE(next.start, done.end);
    QVERIFY(next.deletions.isEmpty());

    // Later deletions touching the closed shift's visits, and new work:
    // the next shift counts them, the closed one keeps its figures.
    at(17);
    QCOMPARE(DeleteVisitLine(lineOf(QStringLiteral("6"), QStringLiteral("可乐"))).result, Deletion::Done);
    const qint64 first = TestDb::scalar(QStringLiteral("select ID from tbl_lib where cardno='1' and sex=0")).toLongLong();
    // Removes visit 1, which was settled in the closed shift. The deletion is counted in the
    // current shift.
    DeleteVisit(lineOf(QStringLiteral("1"), QStringLiteral("浴资")), first);
    enter(Section::Women, QStringLiteral("20"));
    QVERIFY(CloseVisit(open(Section::Women, QStringLiteral("20"))));
    const shift::Figures later = shift::current(kDesk);
    QCOMPARE(later.womenIn, 1);
    QCOMPARE(later.cashCount, 1);
    QCOMPARE(later.cashSum, Money::yuan(5));
    // The deleted 可乐 of 6 and the deletion of visit 1 make 2. The recorded shift is checked below
    // to prove it did not change.
    QCOMPARE(later.deleteCount, 2);
    QCOMPARE(figures(*shift::recorded(done.id)), figures(shown));
    QCOMPARE(deletions(*shift::recorded(done.id)), deletions(shown));

    // The second handover is listed first and keeps its own deletions.
    at(23);
    const shift::Figures second = shift::handOver(kDesk);
    const QList<shift::Handover> list = shift::handovers();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).id, second.id);
    QCOMPARE(list.at(0).start, QStringLiteral("2026-05-06 16:00:00"));
    // The second shift had cash of 5.00 from women's 20 and no top-ups, so cash expected is 5.00.
    QCOMPARE(list.at(0).cashExpected, Money::yuan(5));
    QCOMPARE(list.at(1).id, done.id);
    QCOMPARE(deletions(*shift::recorded(second.id)), deletions(later));
    QCOMPARE(shift::recorded(second.id)->deletions.size(), 2);
    // An id that was never recorded gives an empty result.
    QVERIFY(!shift::recorded(second.id + 100));
}

void TestShift::handoverThatFailsRecordsNothing()
{
    TestDb t;
    useStation(kDesk);
    stock();
    workADay();
    const QStringList before = figures(shift::current(kDesk));
    // Storing the shift record fails, so the whole handover must roll back.
    fx::failOn(QStringLiteral("tbl_shift"), QStringLiteral("insert"));
    QVERIFY_THROWS_EXCEPTION(DbError, shift::handOver(kDesk));
    QCOMPARE(Transaction::depth(), 0);
    // No shift record remains, and the open shift's figures are unchanged.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_shift")), 0);
    QCOMPARE(figures(shift::current(kDesk)), before);
}

// Two desks on one house: each counts its own work and hands over alone.
void TestShift::eachDeskHasItsOwnShift()
{
    TestDb t;
    useStation(kDesk);
    stock();
    enter(Section::Men, QStringLiteral("1.12"));
    QVERIFY(CloseVisit(open(Section::Men, QStringLiteral("1"))));
    // From here on, the work is logged under the second desk.
    useStation(kOtherDesk);
    enter(Section::Women, QStringLiteral("2.14"));
    enter(Section::Women, QStringLiteral("3"));
    QVERIFY(CloseVisit(open(Section::Women, QStringLiteral("2"))));
    QCOMPARE(cards::topUp(QStringLiteral("100002"), Money::yuan(20), QStringLiteral("钱进"), QString()),
             cards::Outcome::Done);
    // Plate 2 was already settled, so no line can be deleted and no deletion is counted.
    QCOMPARE(DeleteVisitLine(lineOf(QStringLiteral("2"), QStringLiteral("茶"))).result, Deletion::NoSuchLine);

    // Both desks show the same open visit: women's 3 at 5.00, which is the house's.
    const QStringList mine{"男部开单 1", "女部开单 0", "现金 1 3.50", "刷卡 0 0.00", "挂账 0 0.00", "合帐 0 0.00",
                           "删除 0 0.00", "充值 0 0.00 0.00", "应有现金 3.50", "未结账 1 5.00"};
    // Cash expected for the second desk is 0.10 cash plus the 20.00 top-up, which gives 20.10.
    const QStringList theirs{"男部开单 0", "女部开单 2", "现金 1 0.10", "刷卡 0 0.00", "挂账 0 0.00", "合帐 0 0.00",
                             "删除 0 0.00", "充值 1 20.00 20.00", "应有现金 20.10", "未结账 1 5.00"};
    QCOMPARE(figures(shift::current(kDesk)), mine);
    QCOMPARE(figures(shift::current(kOtherDesk)), theirs);
    // Handing over one desk leaves the other desk's open shift exactly as it was.
    shift::handOver(kOtherDesk);
    QCOMPARE(figures(shift::current(kDesk)), mine);
    QCOMPARE(figures(shift::current(kOtherDesk)), emptyShift(1, QStringLiteral("5.00")));
}

void TestShift::firstShiftStartsWithTheDesksFirstRow()
{
    TestDb t;
    useStation(kDesk);
    stock();
    at(9, 30);
    // Nothing done yet: the shift starts now.
    QCOMPARE(shift::current(kDesk).start, QStringLiteral("2026-05-06 09:30:00"));
    // The other desk's check-in at 09:30 goes to its own log and does not start this desk's shift.
    useStation(kOtherDesk);
    enter(Section::Men, QStringLiteral("1"));
    useStation(kDesk);
    at(10, 15);
    QCOMPARE(cards::topUp(QStringLiteral("100002"), Money::yuan(20), QStringLiteral("钱进"), QString()),
             cards::Outcome::Done);
    at(11);
    enter(Section::Men, QStringLiteral("2"));
    at(12);
    // This desk's earliest row is the top-up at 10:15, so the shift starts then, even though the
    // query runs at 12:00.
    QCOMPARE(shift::current(kDesk).start, QStringLiteral("2026-05-06 10:15:00"));
    QCOMPARE(shift::current(kOtherDesk).start, QStringLiteral("2026-05-06 09:30:00"));
}

// On the server, a settlement of this desk still being written when the
// handover starts (its key given, not yet committed), while a later one
// has committed: the handover waits for it and counts it, so the shift's
// last key passes over nothing.
void TestShift::handoverWaitsForARowBeingWritten()
{
    // This test needs two writers, which only a server database allows.
    if (!TestDb::onServer())
        QSKIP("a file has one writer at a time");
    TestDb t;
    useStation(kDesk);
    std::atomic<bool> holding{false}, committed{false};
    QString error;
    // A second connection plays a desk whose settlement is written but not yet committed.
    std::thread other([&] {
        {
            QSqlDatabase c = t.otherDesk(QStringLiteral("settling"));
            QSqlQuery q(c);
            // Keeps only the first SQL error, to report it after the join.
            const auto run = [&](const QString &sql) {
                if (error.isEmpty() && !q.exec(sql))
                    error = q.lastError().text();
            };
            run(QStringLiteral("begin"));
            // The key for this 7.00 cash row is assigned now, but the row stays invisible until
            // commit.
            run(QStringLiteral("insert into tbl_desklog(dotime,station,kind,sex,cardno,keyid,domoney) "
                               "values('2026-05-06 10:00:00','%1','现金结账',0,'1',1,7)")
                    .arg(kDesk));
            // holding releases the main thread. committed is set just before the commit, so a
            // handover that returned without waiting would almost certainly see it still false.
            holding = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            committed = true;
            run(QStringLiteral("commit"));
            q.finish();
            c.close();
        }
        // The connection's scope has closed, so no copy of it remains when it is removed, as Qt
        // requires.
        QSqlDatabase::removeDatabase(QStringLiteral("settling"));
    });
    while (!holding)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    {
        // This desk commits a later 5.00 row while the earlier key is still uncommitted.
        Transaction tx;
        desklog::record(desklog::Cash, Section::Men, QStringLiteral("2"), 2, Money::yuan(5));
        tx.commit();
    }
    const shift::Figures done = shift::handOver(kDesk);
    const bool waited = committed;
    other.join();
    QCOMPARE(error, QString());
    QVERIFY(waited);
    // Both rows are counted, 7.00 + 5.00 = 12.00. Nothing is left over for the next shift.
    QCOMPARE(done.cashCount, 2);
    QCOMPARE(done.cashSum, Money::yuan(12));
    QCOMPARE(shift::current(kDesk).cashCount, 0);
}

void TestShift::windowHandsOverAfterConfirmation()
{
    TestDb t;
    useStation(kDesk);
    stock();
    workADay();
    // ScriptedAnswerer answers each message box from its list and keeps the boxes it answered.
    Msg::ScriptedAnswerer ans;
    TFrmShift w;
    w.show();
    QCOMPARE(w.caption(), QStringLiteral("交班"));
    QCOMPARE(w.lblstation->text(), kDesk);
    QCOMPARE(w.cbshift->currentText(), QStringLiteral("本班（未交班）"));
    // Counts and amounts are joined by a full-width space.
    QCOMPARE(w.lblcash->text(), QStringLiteral("2 笔　￥15.50"));
    QCOMPARE(w.lblcard->text(), QStringLiteral("1 笔　￥3.70"));
    QCOMPARE(w.lbltopup->text(), QStringLiteral("2 笔　收款 ￥180.00　增加余额 ￥133.70"));
    QCOMPARE(w.lblexpected->text(), QStringLiteral("￥195.50"));
    QCOMPARE(w.lblmenin->text(), QStringLiteral("5 人次"));
    QCOMPARE(w.LVdelete->topLevelItemCount(), 1);
    QCOMPARE(w.LVdelete->topLevelItem(0)->text(TFrmShift::ColItem), QStringLiteral("茶"));
    QCOMPARE(w.LVdelete->topLevelItem(0)->text(TFrmShift::ColSection), QStringLiteral("男部"));
    QVERIFY(w.btnhandover->isEnabled());

    // 否: nothing recorded.
    ans.answers = {Msg::No};
    QTest::mouseClick(w.btnhandover, Qt::LeftButton);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_shift")), 0);
    // The only box is the confirmation question. No completion message follows.
    QCOMPARE(ans.boxes().size(), 1);
    QCOMPARE(ans.boxes().at(0).flags, int(Msg::Question));

    // 是: recorded, and the window shows the record.
    ans.clear();
    // clear empties the list of boxes, so the question and the completion message are boxes 0 and
    // 1.
    ans.answers = {Msg::Yes};
    QTest::mouseClick(w.btnhandover, Qt::LeftButton);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_shift")), 1);
    QCOMPARE(ans.boxes().size(), 2);
    QCOMPARE(ans.boxes().at(1).text, QStringLiteral("交班完毕！本班应有现金￥195.50。"));
    QVERIFY(w.shown().id != 0);
    QCOMPARE(w.cbshift->count(), 2);
    // Index 0 stays the open shift. The new record is added after it and selected.
    QCOMPARE(w.cbshift->currentIndex(), 1);
    QVERIFY(!w.btnhandover->isEnabled());
    QVERIFY(w.lblperiod->text().contains(QStringLiteral("已交班")));
    QCOMPARE(w.lblexpected->text(), QStringLiteral("￥195.50"));

    // The open shift again: empty.
    w.cbshift->setCurrentIndex(0);
    // The change handler is called directly so the labels refresh for the chosen entry.
    w.cbshiftChange();
    QCOMPARE(w.lblexpected->text(), QStringLiteral("￥0.00"));
    QCOMPARE(w.lblcash->text(), QStringLiteral("0 笔　￥0.00"));
    QCOMPARE(w.LVdelete->topLevelItemCount(), 0);
    QVERIFY(w.btnhandover->isEnabled());
}

void TestShift::windowShowsPastHandoversReadOnly()
{
    TestDb t;
    useStation(kDesk);
    stock();
    // The first desk works from 08:00 and hands over at 16:00 with cash expected of 195.50.
    at(8);
    workADay();
    at(16);
    const shift::Figures done = shift::handOver(kDesk);
    useStation(kOtherDesk);
    enter(Section::Women, QStringLiteral("30"));
    at(18);
    // The other desk's handover at 18:00 is newer, so it is listed first.
    shift::handOver(kOtherDesk);

    Msg::ScriptedAnswerer ans;
    TFrmShift w;
    w.show();
    // Every desk's handovers, newest first, after the open shift.
    QCOMPARE(w.cbshift->count(), 3);
    QVERIFY(w.cbshift->itemText(1).contains(kOtherDesk));
    // The text shows the period, the station and the cash expected.
    QCOMPARE(w.cbshift->itemText(2),
             QStringLiteral("2026-05-06 08:00:00 至 2026-05-06 16:00:00　前台一　应有现金￥195.50"));
    w.cbshift->setCurrentIndex(2);
    w.cbshiftChange();
    QCOMPARE(w.shown().id, done.id);
    QCOMPARE(w.lblstation->text(), kDesk);
    QCOMPARE(w.lblexpected->text(), QStringLiteral("￥195.50"));
    QCOMPARE(w.LVdelete->topLevelItemCount(), 1);
    QVERIFY(!w.btnhandover->isEnabled());
    // A click on the disabled button, or the handler called anyway, records
    // nothing and asks nothing.
    w.btnhandoverClick();
    // The two existing records are still the only ones.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_shift")), 2);
    QVERIFY(ans.boxes().isEmpty());
}

QTEST_MAIN(TestShift)
#include "test_shift.moc"
