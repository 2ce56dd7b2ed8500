// Money: what people type, how amounts read, and how they cross into the
// database and back.

#include <QtTest>

#include "data/money.h"
#include "data/query.h"
#include "tests/support/testdb.h"

class TestMoney : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void format_data();
    void format();
    void arithmeticIsExact();
    void storedValuesReadToTheFen_data();
    void storedValuesReadToTheFen();
    void boundAmountsAreTheNearestDouble();
    void roundedStatementsKeepTheFen();
    void sectionBindsAsItsCode();
};

// Rows list typed text and the expected result. Accepted text is read as yuan with at most two
// decimals and turned into whole fen, so "12.8" gives 1280 and ".5" gives 50. Rejected rows carry
// 0 in the fen column only to fill it.
void TestMoney::parse_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("fen");

    QTest::newRow("whole") << "25" << true << qint64(2500);
    QTest::newRow("one decimal") << "12.8" << true << qint64(1280);
    QTest::newRow("two decimals") << "0.05" << true << qint64(5);
    QTest::newRow("trailing point") << "12." << true << qint64(1200);
    QTest::newRow("leading point") << ".5" << true << qint64(50);
    QTest::newRow("leading zeros") << "007.10" << true << qint64(710);
    QTest::newRow("zero") << "0" << true << qint64(0);
    QTest::newRow("blanks around") << "  18 " << true << qint64(1800);
    // Full-width digits, the full-width point and, on the next row, the ideographic blank are
    // expected to read like their ASCII forms, while the ideographic full stop further down is
    // rejected.
    QTest::newRow("full-width digits") << QStringLiteral("１２．５") << true << qint64(1250);
    QTest::newRow("full-width blank") << QStringLiteral("\u3000１８") << true << qint64(1800);
    // The largest accepted amount has nine integer digits. "too large" adds one yuan to it and
    // must fail, so these two rows pin the upper bound.
    QTest::newRow("largest") << "999999999.99" << true << qint64(99999999999);

    // A third decimal is rejected outright rather than rounded to the fen.
    QTest::newRow("three decimals") << "1.005" << false << qint64(0);
    QTest::newRow("comma") << "12,8" << false << qint64(0);
    QTest::newRow("unit suffix") << QStringLiteral("3元") << false << qint64(0);
    // Signs are refused in typed input, although Money itself can hold negative amounts, as the
    // format rows show.
    QTest::newRow("negative") << "-5" << false << qint64(0);
    QTest::newRow("plus sign") << "+5" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("blank") << "   " << false << qint64(0);
    QTest::newRow("point alone") << "." << false << qint64(0);
    QTest::newRow("two points") << "1.2.3" << false << qint64(0);
    QTest::newRow("exponent") << "1e3" << false << qint64(0);
    QTest::newRow("blank inside") << "1 000" << false << qint64(0);
    QTest::newRow("too large") << "1000000000" << false << qint64(0);
    QTest::newRow("very large") << "99999999999999999999999" << false << qint64(0);
    QTest::newRow("chinese full stop") << QStringLiteral("12。5") << false << qint64(0);
}

void TestMoney::parse()
{
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(qint64, fen);
    const std::optional<Money> m = Money::parse(typed);
    QCOMPARE(m.has_value(), ok);
    // Only accepted rows have a meaningful fen to compare.
    if (ok)
        QCOMPARE(m->fen(), fen);
}

// toString always shows two decimals, while plain drops trailing zeros and then the point. So 1250
// fen reads "12.50" and "12.5", and 2500 reads "25.00" and "25".
void TestMoney::format_data()
{
    QTest::addColumn<qint64>("fen");
    QTest::addColumn<QString>("twoDecimals");
    QTest::addColumn<QString>("plain");

    QTest::newRow("whole") << qint64(2500) << "25.00" << "25";
    QTest::newRow("one decimal") << qint64(1250) << "12.50" << "12.5";
    QTest::newRow("a tenth") << qint64(10) << "0.10" << "0.1";
    QTest::newRow("a fen") << qint64(1) << "0.01" << "0.01";
    QTest::newRow("zero") << qint64(0) << "0.00" << "0";
    QTest::newRow("negative") << qint64(-50) << "-0.50" << "-0.5";
    QTest::newRow("negative whole") << qint64(-300) << "-3.00" << "-3";
    QTest::newRow("large") << qint64(99999999999) << "999999999.99" << "999999999.99";
}

void TestMoney::format()
{
    QFETCH(qint64, fen);
    QFETCH(QString, twoDecimals);
    QFETCH(QString, plain);
    QCOMPARE(Money::fromFen(fen).toString(), twoDecimals);
    QCOMPARE(Money::fromFen(fen).plain(), plain);
    // This check does not depend on the row: it expects the label and the raw typed text to appear
    // unchanged inside the fixed message.
    QCOMPARE(invalidMoneyText(QStringLiteral("单价"), QStringLiteral("12,8")),
             QStringLiteral("单价【12,8】不是有效的金额!"));
}

void TestMoney::arithmeticIsExact()
{
    // Eleven payments of 12.8 from 1000: doubles give 859.200000000001.
    Money balance = Money::yuan(1000);
    // 1000 less 11 × 12.80 is 1000 − 140.80 = 859.20, that is 85920 fen, and it must come out with
    // no drift at any step.
    for (int i = 0; i < 11; ++i)
        balance -= *Money::parse(QStringLiteral("12.8"));
    QCOMPARE(balance.plain(), QStringLiteral("859.2"));
    QCOMPARE(balance, Money::fromFen(85920));
    // 18 - 12.9 - 5 is 0.1 exactly.
    QCOMPARE((Money::yuan(18) - Money::fromFen(1290) - Money::yuan(5)).plain(), QStringLiteral("0.1"));
    // The two checks straddle the fen boundary: 2120 fen equals 21.2, and one fen less is below
    // it.
    QVERIFY(Money::fromFen(2120) >= *Money::parse(QStringLiteral("21.2")));
    QVERIFY(Money::fromFen(2119) < *Money::parse(QStringLiteral("21.2")));
    QCOMPARE(Money::fromFen(101) * 2, Money::fromFen(202));
}

// Amounts are stored as doubles, and reading one back rounds it to the nearest fen, so
// 0.0999999999999996 gives 10 and 6.59999999999999 gives 660. The double nearest 1.005 lies just
// below it, so that row reads 100 fen, not 101.
void TestMoney::storedValuesReadToTheFen_data()
{
    QTest::addColumn<double>("stored");
    QTest::addColumn<qint64>("fen");
    QTest::newRow("artefact below") << 0.0999999999999996 << qint64(10);
    QTest::newRow("artefact above") << 859.200000000001 << qint64(85920);
    QTest::newRow("artefact of 6.6") << 6.59999999999999 << qint64(660);
    QTest::newRow("exact") << 12.5 << qint64(1250);
    QTest::newRow("negative artefact") << -0.30000000000000004 << qint64(-30);
    QTest::newRow("half a fen written by an old version") << 1.005 << qint64(100);
}

void TestMoney::storedValuesReadToTheFen()
{
    QFETCH(double, stored);
    QFETCH(qint64, fen);
    TestDb db;
    TestDb::exec(QStringLiteral("insert into tbl_card(cardno,cardmoney,cardstate) values('100001',:p1,0)"),
                 {{":p1", stored}});
    // The null column checks that a missing amount reads as a default Money rather than failing.
    Query q(QStringLiteral("select cardmoney, null as empty_amount from tbl_card"));
    QVERIFY(q.first());
    QCOMPARE(q.money(QStringLiteral("cardmoney")).fen(), fen);
    QCOMPARE(q.money(QStringLiteral("empty_amount")), Money());
}

void TestMoney::boundAmountsAreTheNearestDouble()
{
    TestDb db;
    // As Money and as a QVariant holding Money: both reach the column as
    // the double nearest to the amount.
    Query(QStringLiteral("insert into tbl_card(cardno,cardmoney,cardstate) values('1',:p1,0)"))
        .bind(QStringLiteral(":p1"), *Money::parse(QStringLiteral("0.1"))).exec();
    Query(QStringLiteral("insert into tbl_card(cardno,cardmoney,cardstate) values('2',:p1,0)"))
        .bind(QStringLiteral(":p1"), QVariant::fromValue(Money::fromFen(85920))).exec();
    // Each bound amount must read back as the double literal for its value: 0.1 for 10 fen and
    // 859.2 for 85920 fen.
    QCOMPARE(TestDb::scalar(QStringLiteral("select cardmoney from tbl_card where cardno='1'")).toDouble(), 0.1);
    QCOMPARE(TestDb::scalar(QStringLiteral("select cardmoney from tbl_card where cardno='2'")).toDouble(), 859.2);
}

void TestMoney::roundedStatementsKeepTheFen()
{
    // The way the program adds to a stored amount keeps it on the fen,
    // where plain addition drifts.
    TestDb db;
    TestDb::exec(QStringLiteral("insert into tbl_card(cardno,cardmoney,cardstate) values('1',1000,0)"));
    TestDb::exec(QStringLiteral("insert into tbl_card(cardno,cardmoney,cardstate) values('2',1000,0)"));
    for (int i = 0; i < 11; ++i) {
        // round(..., 2) snaps the stored double back to two decimals after every subtraction. Card
        // 2 gets the same subtraction without it.
        Query(QStringLiteral("update tbl_card set cardmoney=round(cardmoney-:p1, 2) where cardno='1'"))
            .bind(QStringLiteral(":p1"), Money::fromFen(1280)).exec();
        Query(QStringLiteral("update tbl_card set cardmoney=cardmoney-:p1 where cardno='2'"))
            .bind(QStringLiteral(":p1"), Money::fromFen(1280)).exec();
    }
    QCOMPARE(TestDb::scalar(QStringLiteral("select cardmoney from tbl_card where cardno='1'")).toDouble(), 859.2);
    // This is an exact inequality: the unrounded column drifts off 859.2 over eleven subtractions
    // of 12.8.
    QVERIFY(TestDb::scalar(QStringLiteral("select cardmoney from tbl_card where cardno='2'")).toDouble() != 859.2);
}

void TestMoney::sectionBindsAsItsCode()
{
    TestDb db;
    // Binding a Section stores its numeric code. One row is inserted per section in AllSections,
    // and their codes, sorted and joined, must be "0,1".
    for (Section s : AllSections)
        Query(QStringLiteral("insert into tbl_lib(cardno,libmoney,libflag,sex) values('12',5,0,:p1)"))
            .bind(QStringLiteral(":p1"), s).exec();
    // The ordered subquery fixes the order in which group_concat joins the codes.
    QCOMPARE(TestDb::scalar(QStringLiteral("select group_concat(sex) from (select sex from tbl_lib order by sex)"))
                 .toString(),
             QStringLiteral("0,1"));
    // Code 1 maps back to Women, and code 2, which no section in AllSections uses, maps to
    // nothing.
    QVERIFY(sectionOfCode(1) == Section::Women);
    QVERIFY(!sectionOfCode(2));
}

QTEST_GUILESS_MAIN(TestMoney)
#include "test_money.moc"
