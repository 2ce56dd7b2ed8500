// The card ledger: a row for every change of a card, written with the
// change and only with it, and the window 会员卡流水 that reads it back.
#include <QtTest>

#include "billing/settlement_ops.h"
#include "cardfixture.h"
#include "cards/card_ops.h"
#include "cards/cardlog_ops.h"
#include "cards/frmcardlog.h"
#include "data/clock.h"
#include "tests/billing/billfixture.h"

using namespace cardfixture;

namespace {

// Written into the station settings before a change, so each ledger row's station column can be
// compared with it; the window test switches to a second desk name and back, which shows the
// station is taken at the time of each change.
const QString kStation = QStringLiteral("男宾收银台");
// The instant the clock is pinned to; every row written while it is pinned carries it as dotime,
// and changeWritesItsRow spells it out in its expected row.
const QDateTime kNow(QDate(2026, 5, 6), QTime(14, 30, 0));

// The ledger rows as "kind amount before after station keyid", amounts to
// the fen, NULL as "-", oldest first.
QStringList ledger()
{
    // Rows are read in ID order, so the list follows the order of insertion. The expected rows are
    // joined the same way, so one comparison covers every column at once.
    QStringList out;
    Query q(QStringLiteral("select * from tbl_cardlog order by ID"));
    while (q.next()) {
        QStringList f{q.text(QStringLiteral("cardno")), q.text(QStringLiteral("kind"))};
        // A NULL amount or balance reads "-" rather than a money string. A card created without a
        // balance therefore shows "-" in the balance_before place, as the "top-up of a card
        // without balance" row expects.
        for (const char *c : {"amount", "balance_before", "balance_after"})
            f << (q.isNull(QLatin1String(c)) ? QStringLiteral("-") : q.money(QLatin1String(c)).toString());
        // keyid is NULL for top-ups and losses and holds the visit's ID for a settlement; "-"
        // keeps the two cases apart.
        f << q.text(QStringLiteral("dotime")) << q.text(QStringLiteral("station"))
          << (q.isNull(QStringLiteral("keyid")) ? QStringLiteral("-") : q.text(QStringLiteral("keyid")));
        out << f.join(u' ');
    }
    return out;
}

// Reads the current settings and changes only the name, so any other setting already in place
// stays as it was.
void useStation(const QString &name)
{
    StationSettings s = station();
    s.StationName = name;
    setStation(s);
}

// Men's plate 12 open with 35 yuan on two lines.
qint64 openBill()
{
    // The two lines, 5 and 30, add up to the 35 the visit opens with; that 35 is what each card
    // settlement in these tests debits.
    const qint64 v = fx::visit(QStringLiteral("12"), 0, 35);
    fx::line(v, QStringLiteral("12"), QStringLiteral("浴资"), 5);
    fx::line(v, QStringLiteral("12"), QStringLiteral("搓澡"), 30);
    return v;
}

// Runs one change of the card table by name: "top-up N" (the amount in
// yuan), "loss", "settle".
void change(const QString &what, qint64 visit)
{
    // The amount is the second space-separated word, in whole yuan: "top-up 100" gives
    // Money::yuan(100). Each branch insists on Done. A failing QCOMPARE returns only from this
    // helper, but QtTest still marks the test failed. When a statement throws DbError instead,
    // nothing is compared and the exception reaches the caller.
    if (what.startsWith(QLatin1String("top-up")))
        QCOMPARE(cards::topUp(QStringLiteral("100001"), Money::yuan(what.section(u' ', 1).toLongLong()),
                              QStringLiteral("钱进"), QString()),
                 cards::Outcome::Done);
    else if (what == QLatin1String("loss"))
        QCOMPARE(cards::reportLost(QStringLiteral("100001")), cards::Outcome::Done);
    else
        QCOMPARE(PayByCard({Section::Men, QStringLiteral("12"), visit}, QStringLiteral("100001")), CardPayment::Done);
}

}  // namespace

class TestCardLog : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function, a failed one included.
    void cleanup()
    {
        // Unpinning keeps a pinned time from leaking into the next test, whose rows and window
        // dates would otherwise be stamped with it.
        Clock::unpin();
        // A modal box left open by a failed test would block the next one; closing the active
        // modal until none is left empties the stack.
        while (QWidget *w = QApplication::activeModalWidget())
            w->close();
    }
    void changeWritesItsRow_data();
    void changeWritesItsRow();
    void noRowWhenTheChangeRollsBack_data();
    void noRowWhenTheChangeRollsBack();
    void noRowWithoutAChange_data();
    void noRowWithoutAChange();
    void windowShowsTheLedgerAndItsTotals_data();
    void windowShowsTheLedgerAndItsTotals();
    void windowOpensOnTodaysRows();
};

// Each row gives the stored balance, the change as change() reads it, and the expected row as
// kind, amount, before, after and keyid. For a settlement, keyid is given as VISIT and is turned
// into the opened bill's ID in the test body.
void TestCardLog::changeWritesItsRow_data()
{
    QTest::addColumn<QVariant>("stored");  // the card's balance before
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("row");  // without the card number, time and station
    // A top-up sets the balance to the amount rather than adding to it: 30 before, 100 after,
    // amount 100.
    QTest::newRow("top-up replaces") << QVariant(30) << "top-up 100" << "充值 100.00 30.00 100.00 -";
    // The same replacing rule, going downward: 80.50 before and 50.00 after, so after minus before
    // is -30.50 while the amount is still 50.
    QTest::newRow("top-up below the balance") << QVariant(80.5) << "top-up 50" << "充值 50.00 80.50 50.00 -";
    // An empty QVariant stores the card with a NULL balance, and the row keeps that NULL as its
    // balance_before.
    QTest::newRow("top-up of a card without balance") << QVariant() << "top-up 20" << "充值 20.00 - 20.00 -";
    // A zero top-up still changes the card, from 12 to 0, so it still writes a row with amount
    // 0.00.
    QTest::newRow("top-up of nothing") << QVariant(12) << "top-up 0" << "充值 0.00 12.00 0.00 -";
    // A loss moves no money: amount 0.00, and the same 45.50 before and after. The card's state
    // still changes, so a row is written.
    QTest::newRow("loss") << QVariant(45.5) << "loss" << "挂失 0.00 45.50 45.50 -";
    // Settlement debits the bill's 35: 100.00 - 35.00 = 65.00. keyid links the row to the visit.
    QTest::newRow("settlement") << QVariant(100) << "settle" << "消费 35.00 100.00 65.00 VISIT";
    // A balance exactly equal to the bill is enough; it ends at 0.00 instead of being refused.
    QTest::newRow("settlement of the whole balance") << QVariant(35) << "settle" << "消费 35.00 35.00 0.00 VISIT";
}

// Each change writes one row: the card, the kind, the amount, the balances
// before and after as the card table holds them, the time, the station and,
// for a settlement, the visit.
void TestCardLog::changeWritesItsRow()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, what);
    QFETCH(QString, row);
    TestDb t;
    // Set before the change so the row's station column is kStation.
    useStation(kStation);
    // Pinned so the row's dotime is known to the second.
    Clock::pin(kNow);
    addCard(QStringLiteral("100001"), stored, QStringLiteral("赵敏"), QStringLiteral("13900000001"));
    // A second card that nothing touches: the ledger must still hold only the one row for 100001.
    addCard(QStringLiteral("100002"), 70, QStringLiteral("孙丽"), QStringLiteral("13900000002"));
    // The bill is opened for every row, not only for settlements. Top-ups and losses run beside an
    // open bill and still write no keyid.
    const qint64 visit = openBill();
    change(what, visit);
    // Five words: kind, amount, before, after and keyid.
    const QStringList f = row.split(u' ');
    // Rebuilt in ledger()'s field order: the card number, the four words, then the pinned time and
    // the station, and last keyid with VISIT turned into the visit's ID.
    const QStringList expected{QStringLiteral("100001"), f.at(0), f.at(1), f.at(2), f.at(3),
                               QStringLiteral("2026-05-06 14:30:00"), kStation,
                               f.at(4) == QLatin1String("VISIT") ? QString::number(visit) : f.at(4)};
    // Exactly one row; a change writes a single ledger row and no more.
    QCOMPARE(ledger(), QStringList{expected.join(u' ')});
    // The balance after is the card's balance now.
    QCOMPARE(Money::fromStored(field(QStringLiteral("100001"), QStringLiteral("cardmoney")).toDouble()).toString(),
             f.at(3));
}

// Each row names the change, and one table and event made to fail. A top-up or a loss touches only
// the card and the ledger; a settlement also touches the payment record, the bill and its lines.
void TestCardLog::noRowWhenTheChangeRollsBack_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("table");  // refused
    QTest::addColumn<QString>("event");
    QTest::newRow("top-up, the ledger refused") << "top-up 100" << "tbl_cardlog" << "insert";
    QTest::newRow("top-up, the card refused") << "top-up 100" << "tbl_card" << "update";
    QTest::newRow("loss, the ledger refused") << "loss" << "tbl_cardlog" << "insert";
    QTest::newRow("loss, the card refused") << "loss" << "tbl_card" << "update";
    QTest::newRow("settlement, the ledger refused") << "settle" << "tbl_cardlog" << "insert";
    QTest::newRow("settlement, the payment record refused") << "settle" << "tbl_cardlib" << "insert";
    QTest::newRow("settlement, the closing refused") << "settle" << "tbl_lib" << "update";
    QTest::newRow("settlement, the lines' closing refused") << "settle" << "tbl_detail" << "update";
}

// A change that fails at any of its statements leaves neither the change
// nor its ledger row; one whose ledger row cannot be written is undone.
void TestCardLog::noRowWhenTheChangeRollsBack()
{
    QFETCH(QString, what);
    QFETCH(QString, table);
    QFETCH(QString, event);
    TestDb t;
    // 100 yuan in state 0 is what every check below expects to find again.
    addCard(QStringLiteral("100001"), 100, QStringLiteral("赵敏"), QStringLiteral("13900000001"));
    // Opened before the refusal, so opening the bill itself is never refused.
    const qint64 visit = openBill();
    // From here the given event on that table fails with the message given, so the change throws
    // DbError part-way through its statements.
    TestDb::refuse(QStringLiteral("refused"), table, event, QStringLiteral("disk I/O error"));
    // Reaching QFAIL means the refused statement did not stop the change.
    try {
        change(what, visit);
        QFAIL("the change went through");
    } catch (const DbError &) {
    }
    // The refusal is lifted before the checks below read the tables.
    TestDb::allow(QStringLiteral("refused"), table);
    // No ledger row, and the card's balance, state and name as before. A statement refused after
    // the card update still takes that update back with it.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_cardlog")), 0);
    QCOMPARE(field(QStringLiteral("100001"), QStringLiteral("cardmoney")).toDouble(), 100.0);
    QCOMPARE(field(QStringLiteral("100001"), QStringLiteral("cardstate")).toInt(), 0);
    QCOMPARE(field(QStringLiteral("100001"), QStringLiteral("havename")).toString(), QStringLiteral("赵敏"));
    // For a settlement, no payment record stays behind and the bill stays open with libflag 0. For
    // a top-up or a loss these two hold in any case.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_cardlib")), 0);
    QCOMPARE(fx::field(QStringLiteral("tbl_lib"), QStringLiteral("libflag"), visit).toInt(), 0);
    // Depth 0 means the throw left no transaction open for a later change to be nested inside.
    QCOMPARE(Transaction::depth(), 0);
}

// These words are matched one by one in the test body; they are not commands for change().
void TestCardLog::noRowWithoutAChange_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("top-up of an unknown card") << "top-up unknown";
    // 1250 fen is 12.50 yuan, not whole yuan; the top-up refuses it as BadAmount before touching
    // any table.
    QTest::newRow("top-up refused before it runs") << "top-up 12.5";
    // Reporting an already lost card answers Done but changes nothing, so it writes nothing
    // either.
    QTest::newRow("loss of a lost card") << "loss of lost";
    QTest::newRow("settlement, short balance") << "settle short";
    QTest::newRow("settlement, lost card") << "settle lost";
    // The bill's visit is closed and a new visit is opened on the same plate. The plate is open
    // again, but not with the visit the payment names.
    QTest::newRow("settlement, visit settled elsewhere") << "settle elsewhere";
    // libmoney set to 0 leaves nothing due.
    QTest::newRow("settlement, nothing to pay") << "settle nothing";
}

// What the card table does not change, the ledger does not record.
void TestCardLog::noRowWithoutAChange()
{
    QFETCH(QString, what);
    TestDb t;
    // 20 is short of the bill's 35, which the short-balance case depends on.
    addCard(QStringLiteral("100001"), 20, QStringLiteral("赵敏"), QStringLiteral("13900000001"));
    // The trailing 1 makes this card lost, so a payment with it is refused even though its 90
    // would cover the 35.
    addCard(QStringLiteral("100002"), 90, QStringLiteral("钱进"), QStringLiteral("13900000002"), 1);
    const qint64 visit = openBill();
    // One VisitRef serves every settlement case; in the "elsewhere" case it still names the closed
    // visit.
    const VisitRef bill{Section::Men, QStringLiteral("12"), visit};
    if (what == QLatin1String("top-up unknown")) {
        QCOMPARE(cards::topUp(QStringLiteral("100009"), Money::yuan(50), QString(), QString()), cards::Outcome::NoSuchCard);
    } else if (what == QLatin1String("top-up 12.5")) {
        QCOMPARE(cards::topUp(QStringLiteral("100001"), Money::fromFen(1250), QString(), QString()),
                 cards::Outcome::BadAmount);
    } else if (what == QLatin1String("loss of lost")) {
        QCOMPARE(cards::reportLost(QStringLiteral("100002")), cards::Outcome::Done);
    } else if (what == QLatin1String("settle short")) {
        QCOMPARE(PayByCard(bill, QStringLiteral("100001")), CardPayment::ShortBalance);
    } else if (what == QLatin1String("settle lost")) {
        QCOMPARE(PayByCard(bill, QStringLiteral("100002")), CardPayment::LostCard);
    } else if (what == QLatin1String("settle elsewhere")) {
        // An open bill has libflag 0, as noRowWhenTheChangeRollsBack checks; 1 closes it.
        TestDb::exec(QStringLiteral("update tbl_lib set libflag=1 where ID=:p1"), {{":p1", visit}});
        fx::visit(QStringLiteral("12"), 0, 35);
        QCOMPARE(PayByCard(bill, QStringLiteral("100001")), CardPayment::NotOpen);
    } else {
        TestDb::exec(QStringLiteral("update tbl_lib set libmoney=0 where ID=:p1"), {{":p1", visit}});
        QCOMPARE(PayByCard(bill, QStringLiteral("100001")), CardPayment::NothingToPay);
    }
    // Neither a refusal nor a change that leaves the card as it was writes a row.
    QCOMPARE(ledger(), QStringList());
}

// Each row filters by card number (empty means every card) and by a period of whole days, and
// gives the number of rows the window must list.
void TestCardLog::windowShowsTheLedgerAndItsTotals_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<int>("rows");
    const QDate today = kNow.date();
    // Of the nine rows written in the body, today holds four: 100002's debit and top-up at
    // midnight, and 100001's top-up and loss at the pinned time.
    QTest::newRow("every card, today") << "" << today << today << 4;
    // Nine rows less the one with ID 3, 100002's first top-up, which is moved outside every
    // period: eight.
    QTest::newRow("every card, three days") << "" << today.addDays(-2) << today << 8;
    // 100001 wrote six rows over the three days: a top-up and a debit on each of the first two
    // days, and a top-up and a loss today.
    QTest::newRow("one card, three days") << "100001" << today.addDays(-2) << today << 6;
    // The day before holds two rows for 100001. Both are written at 23:59:59, the last second the
    // period's upper bound still includes.
    QTest::newRow("one card, the day before") << "100001" << today.addDays(-1) << today.addDays(-1) << 2;
    QTest::newRow("another card, today") << "100002" << today << today << 2;
    // A card that exists but never changed lists nothing. So does a number that is no card, here
    // one shorter than a card number.
    QTest::newRow("a card without rows") << "100003" << today.addDays(-2) << today << 0;
    QTest::newRow("a number that is no card") << "1000" << today.addDays(-2) << today << 0;
    // With the end before the start, the between condition matches nothing, and the window must
    // list nothing too.
    QTest::newRow("a period that ends before it starts") << "" << today << today.addDays(-1) << 0;
}

// The window's rows, newest first, and its totals are what the ledger holds
// for the card and period: the same rows and the same sums as SQL of its own.
void TestCardLog::windowShowsTheLedgerAndItsTotals()
{
    QFETCH(QString, card);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, rows);
    TestDb t;
    useStation(kStation);
    addCard(QStringLiteral("100001"), 30, QStringLiteral("赵敏"), QStringLiteral("13900000001"));
    addCard(QStringLiteral("100002"), 200, QStringLiteral("孙丽"), QStringLiteral("13900000002"));
    addCard(QStringLiteral("100003"), 10, QStringLiteral("钱进"), QStringLiteral("13900000003"));
    const QDate today = kNow.date();
    // Two days ago: 100001 topped up 30 -> 100 and debited 35 at plate 12;
    // 100002 topped up 200 -> 300.
    Clock::pin(QDateTime(today.addDays(-2), QTime(9, 0, 0)));
    // The results of topUp and PayByCard are not checked here; the row count further down stands
    // for all of them.
    cards::topUp(QStringLiteral("100001"), Money::yuan(100), QString(), QString());
    // Each payment opens its own bill on plate 12 and debits its 35.
    PayByCard({Section::Men, QStringLiteral("12"), openBill()}, QStringLiteral("100001"));
    cards::topUp(QStringLiteral("100002"), Money::yuan(300), QString(), QString());
    // The day before, a second desk: 100001 topped up 65 -> 50, debited 35.
    useStation(QStringLiteral("女宾收银台"));
    // The last second of the day before: the day-before period must include it, and today's must
    // not.
    Clock::pin(QDateTime(today.addDays(-1), QTime(23, 59, 59)));
    cards::topUp(QStringLiteral("100001"), Money::yuan(50), QString(), QString());
    PayByCard({Section::Men, QStringLiteral("12"), openBill()}, QStringLiteral("100001"));
    // Today: 100002 debited 35 and topped up again in the same second;
    // 100001 topped up 15 -> 80, then lost.
    useStation(kStation);
    // Midnight, the first second today's period includes. The debit and the top-up after it share
    // that second, so only ID tells their order apart.
    Clock::pin(QDateTime(today, QTime(0, 0, 0)));
    PayByCard({Section::Men, QStringLiteral("12"), openBill()}, QStringLiteral("100002"));
    cards::topUp(QStringLiteral("100002"), Money::yuan(400), QString(), QString());
    Clock::pin(kNow);
    cards::topUp(QStringLiteral("100001"), Money::yuan(80), QString(), QString());
    cards::reportLost(QStringLiteral("100001"));
    // Nine rows: three two days ago, two the day before, four today.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_cardlog")), 9);
    // One row outside every period of the table.
    TestDb::exec(QStringLiteral("update tbl_cardlog set dotime='2026-04-01 12:00:00' where ID=3"));

    // The window is filled as a cashier would fill it, with the card number and both dates, and
    // then queried with BitBtn1.
    TFrmCardLog w;
    w.Edit1->setText(card);
    w.DateTimePicker1->setDate(from);
    w.DateTimePicker2->setDate(to);
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);

    // The same rows by SQL of the test's own, newest first.
    const QString where = QStringLiteral(" where dotime between :p2 and :p3") +
                          (card.isEmpty() ? QString() : QStringLiteral(" and cardno=:p1"));
    // The bounds cover each day whole, from 00:00:00 of the first day to 23:59:59 of the last; :p1
    // is bound even when the card condition is left out.
    const QVariantMap params{{":p1", card},
                             {":p2", from.toString(QStringLiteral("yyyy-MM-dd 00:00:00"))},
                             {":p3", to.toString(QStringLiteral("yyyy-MM-dd 23:59:59"))}};
    QStringList expected;
    {
        // The columns follow the window's own column order. ID desc orders rows within one second,
        // such as 100002's debit and top-up at midnight today.
        Query q(QStringLiteral("select dotime,cardno,kind,amount,balance_before,balance_after,station,keyid "
                               "from tbl_cardlog") +
                where + QStringLiteral(" order by dotime desc, ID desc"));
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q.bind(it.key(), it.value());
        while (q.next()) {
            QStringList f{q.text(QStringLiteral("dotime")), q.text(QStringLiteral("cardno")), q.text(QStringLiteral("kind"))};
            for (const char *c : {"amount", "balance_before", "balance_after"})
                f << (q.isNull(QLatin1String(c)) ? QString() : QStringLiteral("￥") + q.money(QLatin1String(c)).toString());
            f << q.text(QStringLiteral("station")) << q.text(QStringLiteral("keyid"));
            expected << f.join(u'|');
        }
    }
    QStringList shown;
    // Every cell of every top-level item, joined with "|" as the expected rows are.
    for (int i = 0; i < w.ListView1->topLevelItemCount(); ++i) {
        QStringList f;
        for (int c = 0; c < w.ListView1->columnCount(); ++c)
            f << w.ListView1->topLevelItem(i)->text(c);
        shown << f.join(u'|');
    }
    QCOMPARE(shown, expected);
    // Checking the count keeps a query that returns nothing in both places from passing unnoticed.
    QCOMPARE(shown.size(), rows);
    // The first 19 characters are the dotime in "yyyy-MM-dd hh:mm:ss" form, which sorts as text in
    // time order. The first row must therefore be no older than the last.
    if (rows > 1)
        QVERIFY(shown.first().left(19) >= shown.last().left(19));

    const auto sum = [&](const QString &expr, const QString &kind) {
        QVariantMap p = params;
        p.insert(QStringLiteral(":k"), kind);
        const QVariant v = TestDb::scalar(QStringLiteral("select sum(%1) from tbl_cardlog").arg(expr) + where +
                                              QStringLiteral(" and kind=:k"),
                                          p);
        return QStringLiteral("￥") + Money::fromStored(v.toDouble()).toString();
    };
    // Label5 totals the amounts typed at top-ups, Label6 how much the top-ups changed the
    // balances, and Label7 the debits.
    QCOMPARE(w.Label5->text(), sum(QStringLiteral("amount"), cardlog::TopUp));
    QCOMPARE(w.Label6->text(), sum(QStringLiteral("balance_after-balance_before"), cardlog::TopUp));
    QCOMPARE(w.Label7->text(), sum(QStringLiteral("amount"), cardlog::Debit));
    // The one case the test also works out by hand, beside the SQL.
    if (card == QLatin1String("100001") && from == today.addDays(-2)) {
        // 100 + 50 + 80 typed; 70 - 15 + 65 added; 35 + 35 paid.
        QCOMPARE(w.Label5->text(), QStringLiteral("￥230.00"));
        QCOMPARE(w.Label6->text(), QStringLiteral("￥120.00"));
        QCOMPARE(w.Label7->text(), QStringLiteral("￥70.00"));
    }
}

// Shown, the window reads the rows of today at once.
void TestCardLog::windowOpensOnTodaysRows()
{
    TestDb t;
    addCard(QStringLiteral("100001"), 30, QStringLiteral("赵敏"), QStringLiteral("13900000001"));
    // Noon yesterday, counted from the real today, so this row falls outside the window's default
    // period.
    Clock::pin(QDateTime(Clock::today().addDays(-1), QTime(12, 0, 0)));
    // 30 to 60; this row belongs to yesterday and must not show.
    cards::topUp(QStringLiteral("100001"), Money::yuan(60), QString(), QString());
    Clock::unpin();
    // With the clock unpinned, this top-up, 60 to 100, is stamped with the real time and falls
    // into today.
    cards::topUp(QStringLiteral("100001"), Money::yuan(100), QString(), QString());
    TFrmCardLog w;
    // Showing the window alone loads the rows, with no click on BitBtn1.
    w.show();
    QCOMPARE(w.caption(), QStringLiteral("会员卡流水"));
    QCOMPARE(w.DateTimePicker1->date(), Clock::today());
    QCOMPARE(w.DateTimePicker2->date(), Clock::today());
    QCOMPARE(w.ListView1->topLevelItemCount(), 1);
    QCOMPARE(w.ListView1->topLevelItem(0)->text(TFrmCardLog::ColKind), QStringLiteral("充值"));
    // Before is 60, the balance left by yesterday's top-up.
    QCOMPARE(w.ListView1->topLevelItem(0)->text(TFrmCardLog::ColBefore), QStringLiteral("￥60.00"));
    // Typed 100, and the balance changed by 100 - 60 = 40. There are no debits today, so the empty
    // sum shows ￥0.00.
    QCOMPARE(w.Label5->text(), QStringLiteral("￥100.00"));
    QCOMPARE(w.Label6->text(), QStringLiteral("￥40.00"));
    QCOMPARE(w.Label7->text(), QStringLiteral("￥0.00"));
}

QTEST_MAIN(TestCardLog)
#include "test_cardlog.moc"
