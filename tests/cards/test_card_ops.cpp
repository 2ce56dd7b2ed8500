// The card operations against a real database file.
#include <QtTest>

#include "cards/card_ops.h"
#include "cardfixture.h"
#include "data/settings.h"

using namespace cardfixture;

// Each slot opens its own TestDb before adding rows and checks results by reading the tables back
// with SQL, not only through the operations' return values; every _data slot supplies the rows for
// the slot of the same name.
class TestCardOps : public QObject {
    Q_OBJECT
private slots:
    void topUpReplacesTheBalance();
    void topUpNameAndMobile_data();
    void topUpNameAndMobile();
    void topUpStoresTheAmountOnTheFen_data();
    void topUpStoresTheAmountOnTheFen();
    void topUpFailureChangesNothing();
    void refusedBeforeAnythingIsWritten_data();
    void refusedBeforeAnythingIsWritten();
    void topUpOfUnknownCardReportsNothingDone();
    void validity_data();
    void validity();
    void findGivesTheStoredBalance_data();
    void findGivesTheStoredBalance();
    void reportLost();
    void allCardsLeaveOutReservedAndNullMobiles();
    void oneCardListsEvenAReservedCard();
    void paymentsFollowTheirCard();
    void listKeepsItsOrderAfterWrites_data();
    void listKeepsItsOrderAfterWrites();
    void listShowsAmountsOnTheFen_data();
    void listShowsAmountsOnTheFen();
    void balanceThatIsNoNumberStopsTheList();
    void paymentTimesKeptAsNumbers_data();
    void paymentTimesKeptAsNumbers();
};

void TestCardOps::topUpReplacesTheBalance()
{
    TestDb t;
    addCard(QStringLiteral("100001"), 30, QStringLiteral("赵敏"), QStringLiteral("13900000001"));
    // The card held 30 and reads 100 afterwards, so a top-up sets the balance to the amount given
    // rather than adding it.
    QCOMPARE(cards::topUp(QStringLiteral("100001"), Money::yuan(100), QString(), QString()), cards::Outcome::Done);
    QCOMPARE(field(QStringLiteral("100001"), QStringLiteral("cardmoney")).toDouble(), 100.0);
}

void TestCardOps::topUpNameAndMobile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("storedMobile");
    // Empty or whitespace-only input keeps what the card already holds, and surrounding spaces are
    // trimmed before storing; name and mobile are each decided on their own.
    QTest::newRow("both") << "钱进" << "13811112222" << "钱进" << "13811112222";
    QTest::newRow("name only") << "钱进" << "" << "钱进" << "13900000001";
    QTest::newRow("mobile only") << "" << "13811112222" << "赵敏" << "13811112222";
    QTest::newRow("neither") << "" << "" << "赵敏" << "13900000001";
    QTest::newRow("blanks count as empty") << "   " << "  " << "赵敏" << "13900000001";
    QTest::newRow("trimmed") << " 钱进 " << " 13811112222 " << "钱进" << "13811112222";
}

void TestCardOps::topUpNameAndMobile()
{
    QFETCH(QString, name);
    QFETCH(QString, mobile);
    QFETCH(QString, storedName);
    QFETCH(QString, storedMobile);
    TestDb t;
    addCard(QStringLiteral("100001"), 30, QStringLiteral("赵敏"), QStringLiteral("13900000001"));
    addCard(QStringLiteral("100002"), 40, QStringLiteral("孙丽"), QStringLiteral("13900000002"));
    // The 50 yuan replaces the balance of 30, and a second card was added so the checks below can
    // show the update touches only card 100001.
    QCOMPARE(cards::topUp(QStringLiteral("100001"), Money::yuan(50), name, mobile), cards::Outcome::Done);
    QCOMPARE(field(QStringLiteral("100001"), QStringLiteral("havename")).toString(), storedName);
    QCOMPARE(field(QStringLiteral("100001"), QStringLiteral("havemobile")).toString(), storedMobile);
    QCOMPARE(field(QStringLiteral("100001"), QStringLiteral("cardmoney")).toDouble(), 50.0);
    // the other card is untouched
    QCOMPARE(field(QStringLiteral("100002"), QStringLiteral("cardmoney")).toDouble(), 40.0);
    QCOMPARE(field(QStringLiteral("100002"), QStringLiteral("havename")).toString(), QStringLiteral("孙丽"));
}

void TestCardOps::topUpStoresTheAmountOnTheFen_data()
{
    QTest::addColumn<qint64>("fen");
    QTest::addColumn<QString>("stored");  // the stored value in full
    // 100000 fen is 1000 yuan; 9999900 fen is 99999 yuan, the largest top-up, since 10000000 fen
    // is refused as BadAmount below.
    QTest::newRow("whole") << qint64(100000) << "1000";
    QTest::newRow("the most") << qint64(9999900) << "99999";
    QTest::newRow("zero") << qint64(0) << "0";
}

void TestCardOps::topUpStoresTheAmountOnTheFen()
{
    QFETCH(qint64, fen);
    QFETCH(QString, stored);
    TestDb t;
    addCard(QStringLiteral("100001"), 30, QStringLiteral("赵敏"), QStringLiteral("13900000001"));
    QCOMPARE(cards::topUp(QStringLiteral("100001"), Money::fromFen(fen), QString(), QString()), cards::Outcome::Done);
    // The column holds the double nearest to the amount (PostgreSQL: the
    // exact decimal), no artefact: its value to the last digit is the amount.
    QCOMPARE(QString::number(field(QStringLiteral("100001"), QStringLiteral("cardmoney")).toDouble(), 'g', 17), stored);
    // Reading through find must give the same Money as was written, not just a close value.
    QCOMPARE(cards::find(QStringLiteral("100001"))->money, std::optional<Money>(Money::fromFen(fen)));
}

void TestCardOps::topUpFailureChangesNothing()
{
    TestDb t;
    addCard(QStringLiteral("100001"), 30, QStringLiteral("赵敏"), QStringLiteral("13900000001"));
    // Every update of tbl_card now fails, so topUp must throw DbError, and the three checks after
    // it show that neither the balance nor the name or mobile was changed by the attempt.
    refuseCardUpdates();
    QVERIFY_THROWS_EXCEPTION(DbError, cards::topUp(QStringLiteral("100001"), Money::yuan(100), QStringLiteral("钱进"),
                                                   QStringLiteral("13811112222")));
    QCOMPARE(field(QStringLiteral("100001"), QStringLiteral("cardmoney")).toDouble(), 30.0);
    QCOMPARE(field(QStringLiteral("100001"), QStringLiteral("havename")).toString(), QStringLiteral("赵敏"));
    QCOMPARE(field(QStringLiteral("100001"), QStringLiteral("havemobile")).toString(), QStringLiteral("13900000001"));
}

// Whatever reaches the operations past the window's filters: a top-up is
// whole yuan from 0 to 99,999 and a card number is CardNoLength digits; a
// refusal writes nothing, not even the name and mobile.
void TestCardOps::refusedBeforeAnythingIsWritten_data()
{
    QTest::addColumn<QString>("op");  // "top-up" or "loss"
    QTest::addColumn<QString>("number");
    QTest::addColumn<qint64>("fen");
    QTest::addColumn<int>("length");  // CardNoLength
    QTest::addColumn<int>("outcome");
    // The outcomes go into an int column and are compared as ints; 1250 fen is 12.50 yuan and
    // 10000000 fen is 100000 yuan, one above the limit.
    const int badAmount = int(cards::Outcome::BadAmount), badNo = int(cards::Outcome::BadCardNo);
    QTest::newRow("fraction") << "top-up" << "100001" << qint64(1250) << 6 << badAmount;
    QTest::newRow("fen") << "top-up" << "100001" << qint64(10) << 6 << badAmount;
    QTest::newRow("negative") << "top-up" << "100001" << qint64(-5000) << 6 << badAmount;
    QTest::newRow("above 99999") << "top-up" << "100001" << qint64(10000000) << 6 << badAmount;
    QTest::newRow("top-up, short number") << "top-up" << "10000" << qint64(10000) << 6 << badNo;
    QTest::newRow("top-up, long number") << "top-up" << "1000011" << qint64(10000) << 6 << badNo;
    QTest::newRow("top-up, letter") << "top-up" << "10000a" << qint64(10000) << 6 << badNo;
    QTest::newRow("top-up, sign") << "top-up" << "-10001" << qint64(10000) << 6 << badNo;
    // Full-width digits are Unicode digits, so a digit test that accepts any Unicode digit would
    // let this number through; the row expects it refused.
    QTest::newRow("top-up, full-width digits") << "top-up" << "１０００01" << qint64(10000) << 6 << badNo;
    // A six-digit number is refused when the station expects eight, so the length comes from the
    // settings, not a fixed six.
    QTest::newRow("top-up, other length") << "top-up" << "100001" << qint64(10000) << 8 << badNo;
    QTest::newRow("loss, short number") << "loss" << "10000" << qint64(0) << 6 << badNo;
    QTest::newRow("loss, letter") << "loss" << "10000a" << qint64(0) << 6 << badNo;
    QTest::newRow("loss, other length") << "loss" << "100001" << qint64(0) << 8 << badNo;
    // A well-formed number that no row holds gives NoSuchCard for a loss report.
    QTest::newRow("loss, unknown card") << "loss" << "100009" << qint64(0) << 6 << int(cards::Outcome::NoSuchCard);
}

void TestCardOps::refusedBeforeAnythingIsWritten()
{
    QFETCH(QString, op);
    QFETCH(QString, number);
    QFETCH(qint64, fen);
    QFETCH(int, length);
    QFETCH(int, outcome);
    TestDb t;
    StationSettings s;
    s.CardNoLength = length;
    // The settings are installed before either call so the length check in both operations sees
    // this row's length.
    setStation(s);
    // Cards as they may stand in the table, whatever their numbers.
    for (const QString &no : {QStringLiteral("100001"), QStringLiteral("10000"), QStringLiteral("1000011"),
                              QStringLiteral("10000a"), QStringLiteral("-10001"), QStringLiteral("１０００01")})
        addCard(no, 30, QStringLiteral("赵敏"), QStringLiteral("13900000001"));
    const cards::Outcome got = op == QStringLiteral("top-up")
                                   ? cards::topUp(number, Money::fromFen(fen), QStringLiteral("钱进"),
                                                  QStringLiteral("13811112222"))
                                   : cards::reportLost(number);
    QCOMPARE(int(got), outcome);
    // After any refusal the whole table is scanned: every card still holds 30, state 0 and the
    // original name and mobile, including the rows whose odd numbers match the refused input.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_card"), QStringLiteral("cardmoney<>30")), 0);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_card"), QStringLiteral("cardstate<>0")), 0);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_card"), QStringLiteral("havename<>'赵敏' or havemobile<>'13900000001'")),
             0);
}

void TestCardOps::topUpOfUnknownCardReportsNothingDone()
{
    TestDb t;
    addCard(QStringLiteral("100001"), 30, QStringLiteral("赵敏"), QStringLiteral("13900000001"));
    // An unknown number gives NoSuchCard and the row count stays at one, so this top-up created no
    // card.
    QCOMPARE(cards::topUp(QStringLiteral("100009"), Money::yuan(100), QString(), QString()), cards::Outcome::NoSuchCard);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_card")), 1);
}

void TestCardOps::validity_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("valid");
    // Only a card that exists with state 0 is valid; state 1 as set by reportLost, an absent card
    // and an empty number all give false.
    QTest::newRow("valid") << "100001" << true;
    QTest::newRow("lost") << "100002" << false;
    QTest::newRow("unknown") << "100003" << false;
    QTest::newRow("empty") << "" << false;
}

void TestCardOps::validity()
{
    QFETCH(QString, number);
    QFETCH(bool, valid);
    TestDb t;
    addCard(QStringLiteral("100001"), 30, QString(), QString());
    addCard(QStringLiteral("100002"), 30, QString(), QString(), 1);
    QCOMPARE(cards::isValid(number), valid);
}

void TestCardOps::findGivesTheStoredBalance_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("whole") << QVariant(100) << "100";
    QTest::newRow("fraction") << QVariant(12.5) << "12.5";
    QTest::newRow("zero") << QVariant(0) << "0";
    // A NULL balance yields a card with no money value rather than zero.
    QTest::newRow("null") << QVariant() << "";
    // what a difference of doubles leaves in the column reads on the fen
    QTest::newRow("artefact below") << QVariant(0.0999999999999996) << "0.1";
    // 859.2000000000005 and 0.0999999999999996 both round to the nearest fen, shown as 859.2 and
    // 0.1.
    QTest::newRow("artefact above") << QVariant(859.2000000000005) << "859.2";
}

void TestCardOps::findGivesTheStoredBalance()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    TestDb t;
    // The card is stored with state 1 to show find still returns a lost card and reports its
    // state.
    addCard(QStringLiteral("100001"), stored, QStringLiteral("赵敏"), QStringLiteral("13900000001"), 1);
    const auto card = cards::find(QStringLiteral("100001"));
    QVERIFY(card);
    // plain() gives the amount without currency sign or padded decimals, e.g. 12.5 rather than
    // 12.50; with no value the text is compared as empty.
    QCOMPARE(card->money ? card->money->plain() : QString(), shown);
    QCOMPARE(card->money.has_value(), stored.isValid());
    QCOMPARE(card->name, QStringLiteral("赵敏"));
    QCOMPARE(card->mobile, QStringLiteral("13900000001"));
    QCOMPARE(card->state, 1);
    // A number with no row gives an empty result.
    QVERIFY(!cards::find(QStringLiteral("100002")));
}

void TestCardOps::reportLost()
{
    TestDb t;
    addCard(QStringLiteral("100001"), 30, QString(), QString());
    addCard(QStringLiteral("100002"), 30, QString(), QString());
    // Only the named card moves to state 1, and isValid then turns false for it.
    QCOMPARE(cards::reportLost(QStringLiteral("100001")), cards::Outcome::Done);
    QCOMPARE(field(QStringLiteral("100001"), QStringLiteral("cardstate")).toInt(), 1);
    QCOMPARE(field(QStringLiteral("100002"), QStringLiteral("cardstate")).toInt(), 0);
    QVERIFY(!cards::isValid(QStringLiteral("100001")));
}

void TestCardOps::allCardsLeaveOutReservedAndNullMobiles()
{
    TestDb t;
    addCard(QStringLiteral("100001"), 30, QStringLiteral("赵敏"), QStringLiteral("13900000001"));
    addCard(QStringLiteral("100002"), 40, QStringLiteral("店内"), cards::ReservedMobileNo);
    addCard(QStringLiteral("100003"), 50, QStringLiteral("无号"), QVariant());
    addCard(QStringLiteral("100004"), 60, QString(), QStringLiteral(""));
    QCOMPARE(cards::ReservedMobileNo, QStringLiteral("00000000000"));
    // Of four cards, the reserved mobile and the NULL mobile are left out of both count and list,
    // while an empty-string mobile stays, so 2.
    QCOMPARE(cards::count(), 2);
    const auto rows = cards::listRows(true, QString(), false);
    QCOMPARE(rows.size(), 2);
    // Rows keep issue order and the empty mobile is shown as an empty string.
    QCOMPARE(rows.at(0).at(cards::ColCardNo), QStringLiteral("100001"));
    QCOMPARE(rows.at(1).at(cards::ColCardNo), QStringLiteral("100004"));
    QCOMPARE(rows.at(1).at(cards::ColMobile), QString());
}

void TestCardOps::oneCardListsEvenAReservedCard()
{
    TestDb t;
    addCard(QStringLiteral("100001"), 30, QStringLiteral("赵敏"), QStringLiteral("13900000001"));
    addCard(QStringLiteral("100002"), 12.5, QStringLiteral("店内"), cards::ReservedMobileNo);
    // Asking for one card by number lists it even with the reserved mobile that the full list
    // drops.
    const auto rows = cards::listRows(false, QStringLiteral("100002"), false);
    QCOMPARE(rows.size(), 1);
    // The balance 12.5 is shown with the yen sign and two decimals, and the last column holds 0,
    // as on a card row.
    const cards::ListRow expected = {QStringLiteral("2"), QStringLiteral("100002"), QStringLiteral("店内"),
                                     cards::ReservedMobileNo, QStringLiteral("￥12.50"), QStringLiteral("0")};
    QCOMPARE(rows.at(0), expected);
    // An unknown number gives no rows even with payments expanded.
    QVERIFY(cards::listRows(false, QStringLiteral("100009"), true).isEmpty());
}

void TestCardOps::paymentsFollowTheirCard()
{
    TestDb t;
    addCard(QStringLiteral("100001"), 30, QStringLiteral("赵敏"), QStringLiteral("13900000001"));
    addCard(QStringLiteral("100002"), 40, QStringLiteral("钱进"), QStringLiteral("13900000002"));
    // Payments are linked by card number; the plate 12 is stored alongside and shown on the
    // payment row.
    addPayment(QStringLiteral("100001"), QStringLiteral("12"), QStringLiteral("浴资"), 5,
               QStringLiteral("2024-01-31 10:00:00"));
    addPayment(QStringLiteral("100001"), QStringLiteral("12"), QStringLiteral("搓澡"), 20.5,
               QStringLiteral("2024-01-31 10:30:00"));

    // Without payments each card is one row; with them each card row is followed by its payments,
    // giving 4.
    const auto collapsed = cards::listRows(true, QString(), false);
    QCOMPARE(collapsed.size(), 2);

    const auto rows = cards::listRows(true, QString(), true);
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows.at(0).at(cards::ColCardNo), QStringLiteral("100001"));
    // A payment row reuses the card columns: a dash, the labelled plate, the item in the name
    // column, the amount in the mobile column, the time in the money column and marker 1.
    const cards::ListRow first = {QStringLiteral(" -"), QStringLiteral("   号牌 12"), QStringLiteral("浴资"),
                                  QStringLiteral("￥5.00"), QStringLiteral("2024-01-31 10:00:00"), QStringLiteral("1")};
    QCOMPARE(rows.at(1), first);
    QCOMPARE(rows.at(2).at(cards::ColName), QStringLiteral("搓澡"));
    QCOMPARE(rows.at(2).at(cards::ColMobile), QStringLiteral("￥20.50"));
    QCOMPARE(rows.at(2).at(cards::ColMarker), QStringLiteral("1"));
    // the card without payments stands alone
    QCOMPARE(rows.at(3).at(cards::ColCardNo), QStringLiteral("100002"));
    QCOMPARE(rows.at(3).at(cards::ColMarker), QStringLiteral("0"));

    // Card 100002 has no payments, so expanding still gives one row.
    const auto one = cards::listRows(false, QStringLiteral("100002"), true);
    QCOMPARE(one.size(), 1);
}

// Cards stand in the order they were issued and a card's payments in the
// order they were written, also after the cards were topped up, debited or
// reported lost (PostgreSQL stores a changed row anew, elsewhere in the
// table), whether a card's payments are read card by card, after the whole
// payment table was read ahead, or partly each way.
void TestCardOps::listKeepsItsOrderAfterWrites_data()
{
    QTest::addColumn<int>("aheadFirst");  // payments read ahead before the first row (-1: none)
    // -1 never calls readAhead; 2 reads two payments before the first row; 100 asks for more than
    // the four that exist.
    QTest::newRow("card by card") << -1;
    QTest::newRow("read ahead in part") << 2;
    QTest::newRow("read ahead whole") << 100;
}

void TestCardOps::listKeepsItsOrderAfterWrites()
{
    QFETCH(int, aheadFirst);
    TestDb t;
    for (const char *no : {"100001", "100002", "100003", "100004"})
        addCard(QLatin1String(no), 30, QStringLiteral("赵敏"), QStringLiteral("13900000001"));
    addPayment(QStringLiteral("100003"), QStringLiteral("12"), QStringLiteral("浴资"), 5, QStringLiteral("2024-01-31 10:00:00"));
    addPayment(QStringLiteral("100001"), QStringLiteral("7"), QStringLiteral("浴资"), 5, QStringLiteral("2024-01-31 11:00:00"));
    addPayment(QStringLiteral("100003"), QStringLiteral("12"), QStringLiteral("茶"), 8, QStringLiteral("2024-01-31 10:30:00"));
    addPayment(QStringLiteral("100001"), QStringLiteral("7"), QStringLiteral("搓澡"), 20, QStringLiteral("2024-01-31 11:10:00"));
    // These three writes change cards 100001, 100003 and 100002 after their payments exist, so a
    // list ordered by physical row position would move them.
    QCOMPARE(cards::topUp(QStringLiteral("100001"), Money::yuan(100), QString(), QString()), cards::Outcome::Done);
    TestDb::exec(QStringLiteral("update tbl_card set cardmoney=cardmoney-13 where cardno='100003'"));
    QCOMPARE(cards::reportLost(QStringLiteral("100002")), cards::Outcome::Done);

    cards::ListReader reader(true, QString(), true);
    // readAhead is called before the first row and once more after every row, mixing payments read
    // ahead with payments read per card.
    if (aheadFirst >= 0)
        reader.readAhead(aheadFirst);
    QStringList got;
    cards::ListEntry e;
    while (reader.next(&e)) {
        // Card entries contribute their number and payment entries their item, so the expected
        // list shows both the card order and each card's payment order.
        got << (e.payment ? e.name : e.no);
        if (aheadFirst >= 0)
            reader.readAhead(1);
    }
    QCOMPARE(got, (QStringList{"100001", "浴资", "搓澡", "100002", "100003", "浴资", "茶", "100004"}));
}

void TestCardOps::listShowsAmountsOnTheFen_data()
{
    QTest::addColumn<double>("balance");
    QTest::addColumn<double>("payment");
    QTest::addColumn<QString>("shownBalance");
    QTest::addColumn<QString>("shownPayment");
    // 12.799999999999997 and 0.1+0.2, which is 0.30000000000000004 as a double, must still show as
    // 12.80 and 0.30 after rounding to the fen.
    QTest::newRow("exact") << 859.2 << 12.8 << "￥859.20" << "￥12.80";
    QTest::newRow("artefacts below") << 0.0999999999999996 << 12.799999999999997 << "￥0.10" << "￥12.80";
    QTest::newRow("artefacts above") << 859.2000000000005 << (0.1 + 0.2) << "￥859.20" << "￥0.30";
}

void TestCardOps::listShowsAmountsOnTheFen()
{
    QFETCH(double, balance);
    QFETCH(double, payment);
    QFETCH(QString, shownBalance);
    QFETCH(QString, shownPayment);
    TestDb t;
    addCard(QStringLiteral("100001"), balance, QStringLiteral("赵敏"), QStringLiteral("13900000001"));
    addPayment(QStringLiteral("100001"), QStringLiteral("12"), QStringLiteral("茶"), payment,
               QStringLiteral("2024-01-31 10:00:00"));
    const auto rows = cards::listRows(false, QStringLiteral("100001"), true);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).at(cards::ColMoney), shownBalance);
    // The payment amount is read from the mobile column, where payment rows place it.
    QCOMPARE(rows.at(1).at(cards::ColMobile), shownPayment);
}

void TestCardOps::balanceThatIsNoNumberStopsTheList()
{
    TestDb t;
    addCard(QStringLiteral("100001"), 30, QStringLiteral("赵敏"), QStringLiteral("13900000001"));
    addCard(QStringLiteral("100002"), QVariant(), QStringLiteral("钱进"), QStringLiteral("13900000002"));
    // Unlike find, which maps a NULL balance to no value, the list treats a card without a balance
    // as an error and throws DbError instead of returning rows.
    QVERIFY_THROWS_EXCEPTION(DbError, cards::listRows(true, QString(), false));
}

// The list keeps a payment's time as a number when it has the stored shape
// and shows it exactly as stored, whatever digits it holds.
void TestCardOps::paymentTimesKeptAsNumbers_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<qint64>("packed");
    // The fourteen digits are packed in order into one integer; year 0001 loses its leading zeros
    // as 10101000000, digits that form no real date still pack, and any other shape gives -1.
    QTest::newRow("a time") << "2024-01-31 10:05:09" << Q_INT64_C(20240131100509);
    QTest::newRow("year one") << "0001-01-01 00:00:00" << Q_INT64_C(10101000000);
    QTest::newRow("digits that are no date") << "2024-19-39 29:59:59" << Q_INT64_C(20241939295959);
    QTest::newRow("a T between") << "2024-01-31T10:05:09" << Q_INT64_C(-1);
    QTest::newRow("no seconds") << "2024-01-31 10:05" << Q_INT64_C(-1);
    QTest::newRow("a letter") << "2024-01-3x 10:05:09" << Q_INT64_C(-1);
    QTest::newRow("empty") << "" << Q_INT64_C(-1);
}

void TestCardOps::paymentTimesKeptAsNumbers()
{
    QFETCH(QString, stored);
    QFETCH(qint64, packed);
    // packStamp takes bytes, so the text is passed as UTF-8, and stampText must rebuild the exact
    // text from any packed value.
    QCOMPARE(cards::packStamp(stored.toUtf8()), packed);
    if (packed >= 0)
        QCOMPARE(cards::stampText(packed), stored);
    TestDb t;
    addCard(QStringLiteral("100001"), 30, QStringLiteral("赵敏"), QStringLiteral("13900000001"));
    // A time of another shape gets past the table's check only as NULL; on
    // PostgreSQL the column holds real times only, so digits that are no
    // time cannot be stored either.
    const bool storable =
        packed >= 0 && (!TestDb::onServer() ||
                        QDateTime::fromString(stored, QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid());
    addPayment(QStringLiteral("100001"), QStringLiteral("12"), QStringLiteral("茶"), 5,
               storable ? stored : QString());
    const auto rows = cards::listRows(false, QStringLiteral("100001"), true);
    // The time appears in the money column of the payment row, as stored or empty.
    QCOMPARE(rows.at(1).at(cards::ColMoney), storable ? stored : QString());
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication with no widgets.
QTEST_GUILESS_MAIN(TestCardOps)
#include "test_card_ops.moc"
