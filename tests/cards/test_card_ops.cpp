// The card operations against a real database file.
#include <QtTest>

#include "cards/card_ops.h"
#include "cardfixture.h"

using namespace cardfixture;

class TestCardOps : public QObject {
    Q_OBJECT
private slots:
    void topUpReplacesTheBalance();
    void topUpNameAndMobile_data();
    void topUpNameAndMobile();
    void topUpFailureChangesNothing_data();
    void topUpFailureChangesNothing();
    void topUpOfUnknownCardReportsNothingDone();
    void validity_data();
    void validity();
    void findGivesTheStoredBalance_data();
    void findGivesTheStoredBalance();
    void reportLost();
    void allCardsLeaveOutReservedAndNullMobiles();
    void oneCardListsEvenAReservedCard();
    void paymentsFollowTheirCard();
    void balanceThatIsNoNumberStopsTheList();
};

void TestCardOps::topUpReplacesTheBalance()
{
    TestDb t;
    addCard(QStringLiteral("100001"), 30, QStringLiteral("赵敏"), QStringLiteral("13900000001"));
    QVERIFY(cards::topUp(QStringLiteral("100001"), QStringLiteral("100"), QString(), QString()));
    QCOMPARE(field(QStringLiteral("100001"), QStringLiteral("cardmoney")).toDouble(), 100.0);
}

void TestCardOps::topUpNameAndMobile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("storedMobile");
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
    QVERIFY(cards::topUp(QStringLiteral("100001"), QStringLiteral("50"), name, mobile));
    QCOMPARE(field(QStringLiteral("100001"), QStringLiteral("havename")).toString(), storedName);
    QCOMPARE(field(QStringLiteral("100001"), QStringLiteral("havemobile")).toString(), storedMobile);
    QCOMPARE(field(QStringLiteral("100001"), QStringLiteral("cardmoney")).toDouble(), 50.0);
    // the other card is untouched
    QCOMPARE(field(QStringLiteral("100002"), QStringLiteral("cardmoney")).toDouble(), 40.0);
    QCOMPARE(field(QStringLiteral("100002"), QStringLiteral("havename")).toString(), QStringLiteral("孙丽"));
}

void TestCardOps::topUpFailureChangesNothing_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("amount");
    QTest::newRow("table refuses changes") << true << "100";
    QTest::newRow("amount is no number") << false << "12a";
}

void TestCardOps::topUpFailureChangesNothing()
{
    QFETCH(bool, locked);
    QFETCH(QString, amount);
    TestDb t;
    addCard(QStringLiteral("100001"), 30, QStringLiteral("赵敏"), QStringLiteral("13900000001"));
    if (locked)
        refuseCardUpdates();
    QVERIFY_THROWS_EXCEPTION(DbError, cards::topUp(QStringLiteral("100001"), amount, QStringLiteral("钱进"),
                                                   QStringLiteral("13811112222")));
    QCOMPARE(field(QStringLiteral("100001"), QStringLiteral("cardmoney")).toDouble(), 30.0);
    QCOMPARE(field(QStringLiteral("100001"), QStringLiteral("havename")).toString(), QStringLiteral("赵敏"));
    QCOMPARE(field(QStringLiteral("100001"), QStringLiteral("havemobile")).toString(), QStringLiteral("13900000001"));
}

void TestCardOps::topUpOfUnknownCardReportsNothingDone()
{
    TestDb t;
    addCard(QStringLiteral("100001"), 30, QStringLiteral("赵敏"), QStringLiteral("13900000001"));
    QVERIFY(!cards::topUp(QStringLiteral("100009"), QStringLiteral("100"), QString(), QString()));
    QCOMPARE(TestDb::count(QStringLiteral("tbl_card")), 1);
}

void TestCardOps::validity_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("valid");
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
    QTest::newRow("null") << QVariant() << "";
}

void TestCardOps::findGivesTheStoredBalance()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    TestDb t;
    addCard(QStringLiteral("100001"), stored, QStringLiteral("赵敏"), QStringLiteral("13900000001"), 1);
    const auto card = cards::find(QStringLiteral("100001"));
    QVERIFY(card);
    QCOMPARE(card->money, shown);
    QCOMPARE(card->name, QStringLiteral("赵敏"));
    QCOMPARE(card->mobile, QStringLiteral("13900000001"));
    QCOMPARE(card->state, 1);
    QVERIFY(!cards::find(QStringLiteral("100002")));
}

void TestCardOps::reportLost()
{
    TestDb t;
    addCard(QStringLiteral("100001"), 30, QString(), QString());
    addCard(QStringLiteral("100002"), 30, QString(), QString());
    cards::reportLost(QStringLiteral("100001"));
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
    QCOMPARE(cards::count(), 2);
    const auto rows = cards::listRows(true, QString(), false);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).at(cards::ColCardNo), QStringLiteral("100001"));
    QCOMPARE(rows.at(1).at(cards::ColCardNo), QStringLiteral("100004"));
    QCOMPARE(rows.at(1).at(cards::ColMobile), QString());
}

void TestCardOps::oneCardListsEvenAReservedCard()
{
    TestDb t;
    addCard(QStringLiteral("100001"), 30, QStringLiteral("赵敏"), QStringLiteral("13900000001"));
    addCard(QStringLiteral("100002"), 12.5, QStringLiteral("店内"), cards::ReservedMobileNo);
    const auto rows = cards::listRows(false, QStringLiteral("100002"), false);
    QCOMPARE(rows.size(), 1);
    const cards::ListRow expected = {QStringLiteral("2"), QStringLiteral("100002"), QStringLiteral("店内"),
                                     cards::ReservedMobileNo, QStringLiteral("￥12.50"), QStringLiteral("0")};
    QCOMPARE(rows.at(0), expected);
    QVERIFY(cards::listRows(false, QStringLiteral("100009"), true).isEmpty());
}

void TestCardOps::paymentsFollowTheirCard()
{
    TestDb t;
    addCard(QStringLiteral("100001"), 30, QStringLiteral("赵敏"), QStringLiteral("13900000001"));
    addCard(QStringLiteral("100002"), 40, QStringLiteral("钱进"), QStringLiteral("13900000002"));
    addPayment(QStringLiteral("100001"), QStringLiteral("12"), QStringLiteral("浴资"), 5,
               QStringLiteral("2024-01-31 10:00:00"));
    addPayment(QStringLiteral("100001"), QStringLiteral("12"), QStringLiteral("搓澡"), 20.5,
               QStringLiteral("2024-01-31 10:30:00"));

    const auto collapsed = cards::listRows(true, QString(), false);
    QCOMPARE(collapsed.size(), 2);

    const auto rows = cards::listRows(true, QString(), true);
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows.at(0).at(cards::ColCardNo), QStringLiteral("100001"));
    const cards::ListRow first = {QStringLiteral(" -"), QStringLiteral("   号牌 12"), QStringLiteral("浴资"),
                                  QStringLiteral("￥5.00"), QStringLiteral("2024-01-31 10:00:00"), QStringLiteral("1")};
    QCOMPARE(rows.at(1), first);
    QCOMPARE(rows.at(2).at(cards::ColName), QStringLiteral("搓澡"));
    QCOMPARE(rows.at(2).at(cards::ColMobile), QStringLiteral("￥20.50"));
    QCOMPARE(rows.at(2).at(cards::ColMarker), QStringLiteral("1"));
    // the card without payments stands alone
    QCOMPARE(rows.at(3).at(cards::ColCardNo), QStringLiteral("100002"));
    QCOMPARE(rows.at(3).at(cards::ColMarker), QStringLiteral("0"));

    const auto one = cards::listRows(false, QStringLiteral("100002"), true);
    QCOMPARE(one.size(), 1);
}

void TestCardOps::balanceThatIsNoNumberStopsTheList()
{
    TestDb t;
    addCard(QStringLiteral("100001"), 30, QStringLiteral("赵敏"), QStringLiteral("13900000001"));
    addCard(QStringLiteral("100002"), QVariant(), QStringLiteral("钱进"), QStringLiteral("13900000002"));
    QVERIFY_THROWS_EXCEPTION(DbError, cards::listRows(true, QString(), false));
}

QTEST_GUILESS_MAIN(TestCardOps)
#include "test_card_ops.moc"
