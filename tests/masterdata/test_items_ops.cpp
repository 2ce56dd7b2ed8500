// Item, stock and service operations against a real database file.
#include <QtTest>

#include "data/dberror.h"
#include "masterdata/items_ops.h"
#include "masterdata/service_ops.h"
#include "mdfixture.h"

using namespace mdfixture;

// Tests of the item, receipt, stocktaking and service operations. Each test that touches tables
// first constructs a TestDb and then seeds its own items, so every expected count and stock figure
// starts from that seed. numberOfChoice is the one test that needs no database. Rows ending in
// _data feed the test of the same name one case at a time through QFETCH.
class TestItemsOps : public QObject {
    Q_OBJECT
private slots:
    void addedItemStartsWithNoStock();
    void addRefusesTakenNameOrNumber_data();
    void addRefusesTakenNameOrNumber();
    void updateChecksOtherItemsOnly_data();
    void updateChecksOtherItemsOnly();
    void failedItemStatementThrows();
    void pricesAreStoredToTheFen_data();
    void pricesAreStoredToTheFen();
    void stockChoiceOffersStockKeptItemsOnly();
    void receiptRaisesStockAndDeleteLowersIt();
    void deletingALargeReceiptGivesNegativeStock();
    void receiptOfZeroIsRecorded();
    void receiptIsDatedAtMidnightOfItsDay();
    void receiptNeedsAnItemThatExists_data();
    void receiptNeedsAnItemThatExists();
    void failedReceiptLeavesReceiptsAndStock_data();
    void failedReceiptLeavesReceiptsAndStock();
    void failedReceiptDeleteLeavesReceiptsAndStock_data();
    void failedReceiptDeleteLeavesReceiptsAndStock();
    void receiptListShowsTheItemsRemark();
    void receiptsOfADeletedItemStayButAreNotListed();
    void itemReceiptsFollowTheNumber();
    void stocktakingKeepsItsCountThroughReceipts();
    void stocktakingOfUnknownItemCountsZero();
    void initialisationSetsStockAndCount();
    void initialisationRefusesNoNumber();
    void numberOfChoice_data();
    void numberOfChoice();
    void serviceAddAndRefusals_data();
    void serviceAddAndRefusals();
    void serviceDelete();
};

void TestItemsOps::addedItemStartsWithNoStock()
{
    TestDb t;
    // Number, name and remark are all passed with blanks around them. The field checks below read
    // them back trimmed, and the item is found by the bare number "12".
    QCOMPARE(items::addItem(QStringLiteral(" 12 "), QStringLiteral(" 可乐 "), Money::yuan(3),
                            QStringLiteral(" 冰 "), 1),
             items::Check::Done);
    QCOMPARE(itemField(QStringLiteral("12"), QStringLiteral("ParamName")).toString(), QStringLiteral("可乐"));
    QCOMPARE(itemField(QStringLiteral("12"), QStringLiteral("ParamPrice")).toDouble(), 3.0);
    QCOMPARE(itemField(QStringLiteral("12"), QStringLiteral("Remark")).toString(), QStringLiteral("冰"));
    QCOMPARE(itemField(QStringLiteral("12"), QStringLiteral("Ifkc")).toInt(), 1);
    // A new item starts with stock 0 and a stocktaking count of 0, whatever stock-keeping flag it
    // is given.
    QCOMPARE(stock(QStringLiteral("12")), 0);
    QCOMPARE(counted(QStringLiteral("12")), 0);
    const QString id = itemField(QStringLiteral("12"), QStringLiteral("ID")).toString();
    // A receipt of 4 against the fresh item moves its stock from 0 to 4. This shows the stock
    // column is live right after the item is added.
    items::addReceipt(id, QStringLiteral("4"), QDate(2024, 3, 1), QString());
    QCOMPARE(stock(QStringLiteral("12")), 4);
}

void TestItemsOps::addRefusesTakenNameOrNumber_data()
{
    QTest::addColumn<QString>("no");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("result");
    QTest::newRow("name taken") << "13" << "可乐" << int(items::Check::NameTaken);
    QTest::newRow("name taken, blanks around") << "13" << "  可乐 " << int(items::Check::NameTaken);
    QTest::newRow("number taken") << "12" << "雪碧" << int(items::Check::NumberTaken);
    QTest::newRow("number taken in other letters") << "5XZ" << "雪碧" << int(items::Check::NumberTaken);
    // When both the name and the number clash, NameTaken is reported, so the name check runs
    // before the number check.
    QTest::newRow("both taken: the name is checked first") << "12" << "可乐" << int(items::Check::NameTaken);
    QTest::newRow("new") << "13" << "雪碧" << int(items::Check::Done);
}

void TestItemsOps::addRefusesTakenNameOrNumber()
{
    QFETCH(QString, no);
    QFETCH(QString, name);
    QFETCH(int, result);
    TestDb t;
    // The seed item "12" is added before every row, so the taken cases below clash with it.
    addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1);
    const qint64 before = TestDb::count(QStringLiteral("tbl_param"));
    QCOMPARE(int(items::addItem(no, name, Money::yuan(4), QString(), 0)), result);
    // A refused add writes nothing; only a Done result grows tbl_param, and then by exactly one
    // row.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_param")), before + (result == int(items::Check::Done) ? 1 : 0));
}

void TestItemsOps::updateChecksOtherItemsOnly_data()
{
    QTest::addColumn<QString>("no");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("result");
    QTest::newRow("own name and number") << "12" << "可乐" << int(items::Check::Done);
    QTest::newRow("own name, new number") << "14" << "可乐" << int(items::Check::Done);
    QTest::newRow("other's name, new number") << "14" << "雪碧" << int(items::Check::NameTaken);
    QTest::newRow("other's name, own number") << "12" << "雪碧" << int(items::Check::NameTaken);
    QTest::newRow("other's number") << "13" << "可乐" << int(items::Check::NumberTaken);
}

void TestItemsOps::updateChecksOtherItemsOnly()
{
    QFETCH(QString, no);
    QFETCH(QString, name);
    QFETCH(int, result);
    TestDb t;
    // The fifth argument gives the item a starting stock of 7. The Done branch uses it to show
    // that editing leaves stock alone.
    const QString id = addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1, 7);
    addItem(QStringLiteral("13"), QStringLiteral("雪碧"), Money::yuan(3), 1);
    // 450 fen is 4.50 yuan, and the stock flag changes from 1 to 0. These are the values the Done
    // branch expects to find afterwards.
    QCOMPARE(int(items::updateItem(id, no, name, Money::fromFen(450), QStringLiteral("新"), 0)), result);
    const QString nowNo = TestDb::scalar(QStringLiteral("select ParamNO from tbl_param where ID=:p1"),
                                         {{QStringLiteral(":p1"), id}})
                              .toString();
    // Clashes are checked only against other items, so reusing the item's own name or number
    // succeeds. A refused update leaves the number and the 3.0 price as they were.
    if (result == int(items::Check::Done)) {
        QCOMPARE(nowNo, no);
        QCOMPARE(itemField(no, QStringLiteral("ParamPrice")).toDouble(), 4.5);
        QCOMPARE(itemField(no, QStringLiteral("Ifkc")).toInt(), 0);
        QCOMPARE(stock(no), 7);  // editing leaves the stock alone
    } else {
        QCOMPARE(nowNo, QStringLiteral("12"));
        QCOMPARE(itemField(QStringLiteral("12"), QStringLiteral("ParamPrice")).toDouble(), 3.0);
    }
}

void TestItemsOps::failedItemStatementThrows()
{
    TestDb t;
    const QString id = addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1);
    // With both insert and update on tbl_param made to fail, each call must throw DbError rather
    // than return a Check value.
    failOn(QStringLiteral("tbl_param"), QStringLiteral("insert"));
    failOn(QStringLiteral("tbl_param"), QStringLiteral("update"));
    QVERIFY_THROWS_EXCEPTION(DbError, items::addItem(QStringLiteral("13"), QStringLiteral("雪碧"),
                                                      Money::yuan(3), QString(), 0));
    QVERIFY_THROWS_EXCEPTION(DbError, items::updateItem(id, QStringLiteral("12"), QStringLiteral("可乐"),
                                                         Money::yuan(4), QString(), 1));
    // After the throws, no row for "13" exists and item 12 keeps its old price, so a failed
    // statement leaves nothing half-written.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_param"), QStringLiteral("ParamNO='13'")), 0);
    QCOMPARE(itemField(QStringLiteral("12"), QStringLiteral("ParamPrice")).toDouble(), 3.0);
}

void TestItemsOps::pricesAreStoredToTheFen_data()
{
    QTest::addColumn<qint64>("fen");
    QTest::newRow("12.8") << qint64(1280);
    QTest::newRow("0.1") << qint64(10);
    QTest::newRow("0.07") << qint64(7);
    QTest::newRow("19.99") << qint64(1999);
    QTest::newRow("0") << qint64(0);
    // The largest storable amount: MaxYuan yuan plus 99 fen, written in fen.
    QTest::newRow("largest") << Money::MaxYuan * 100 + 99;
}

void TestItemsOps::pricesAreStoredToTheFen()
{
    QFETCH(qint64, fen);
    const Money price = Money::fromFen(fen);
    TestDb t;
    // The same Money value goes through both the item path and the service path, so both must
    // store it without losing a fen.
    QCOMPARE(items::addItem(QStringLiteral("20"), QStringLiteral("茶"), price, QString(), 1), items::Check::Done);
    QCOMPARE(services::addService(QStringLiteral("修脚"), price, QString()), services::Check::Done);
    // The column holds the double nearest the amount in yuan; reading it
    // back gives the amount exactly.
    QCOMPARE(itemField(QStringLiteral("20"), QStringLiteral("ParamPrice")).toDouble(), double(fen) / 100.0);
    // Reading back through byNumber must give the original Money exactly, not a rounded neighbour.
    QCOMPARE(items::byNumber(QStringLiteral("20"))->price, price);
    QCOMPARE(services::all().last().price, price);
    const QString id = itemField(QStringLiteral("20"), QStringLiteral("ID")).toString();
    // Raising the price by a single fen on update must also survive the round trip. For the
    // largest row this goes one fen past the largest amount.
    QCOMPARE(items::updateItem(id, QStringLiteral("20"), QStringLiteral("茶"), price + Money::fromFen(1), QString(), 1),
             items::Check::Done);
    QCOMPARE(items::byNumber(QStringLiteral("20"))->price, price + Money::fromFen(1));
}

void TestItemsOps::stockChoiceOffersStockKeptItemsOnly()
{
    TestDb t;
    addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1);
    addItem(QStringLiteral("13"), QStringLiteral("毛巾"), Money::yuan(2), 0);
    addItem(QStringLiteral("14"), QStringLiteral("雪碧"), Money::yuan(3), 1);
    // Only items with the stock flag set are offered, each as number, underscore, name. Item 13
    // has flag 0 and is left out.
    QCOMPARE(items::stockChoice(), QStringList({QStringLiteral("12_可乐"), QStringLiteral("14_雪碧")}));
    QCOMPARE(items::stockKept().size(), 2);
    QCOMPARE(items::all().size(), 4);  // with the admission item
}

void TestItemsOps::receiptRaisesStockAndDeleteLowersIt()
{
    TestDb t;
    // The item starts at stock 10, so the receipt of 5 below must give 15.
    const QString id = addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1, 10);
    // The quantity arrives as " 5 "; the listed receipt shows it trimmed to "5".
    items::addReceipt(id, QStringLiteral(" 5 "), QDate(2024, 3, 1), QStringLiteral("早班"));
    QCOMPARE(stock(QStringLiteral("12")), 15);
    const QList<items::Receipt> list = items::receipts();
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().inputs, QStringLiteral("5"));
    QCOMPARE(TestDb::scalar(QStringLiteral("select remark from tbl_input")).toString(), QStringLiteral("早班"));
    // deleteReceipt is given the receipt's id, its quantity text and the item number. It takes the
    // quantity back off that item's stock, 15 − 5 = 10, and removes the row.
    items::deleteReceipt(list.first().id, list.first().inputs, list.first().no);
    QCOMPARE(stock(QStringLiteral("12")), 10);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_input")), 0);
}

void TestItemsOps::deletingALargeReceiptGivesNegativeStock()
{
    TestDb t;
    const QString id = addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1, 0);
    items::addReceipt(id, QStringLiteral("20"), QDate(2024, 3, 1), QString());
    // Eighteen sold since.
    TestDb::exec(QStringLiteral("update tbl_param set inikc=2 where ID=:p1"), {{QStringLiteral(":p1"), id}});
    // Stock is now 2 after the direct update. Deleting the receipt of 20 still subtracts the full
    // 20.
    const items::Receipt r = items::receipts().first();
    items::deleteReceipt(r.id, r.inputs, r.no);
    // 2 − 20 = −18. The delete does not clamp stock at zero.
    QCOMPARE(stock(QStringLiteral("12")), -18);
}

void TestItemsOps::receiptOfZeroIsRecorded()
{
    TestDb t;
    const QString id = addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1, 10);
    // A zero quantity still produces a tbl_input row, and stock stays at 10.
    items::addReceipt(id, QStringLiteral("0"), QDate(2024, 3, 1), QString());
    QCOMPARE(TestDb::count(QStringLiteral("tbl_input")), 1);
    QCOMPARE(TestDb::scalar(QStringLiteral("select Inputs from tbl_input")).toInt(), 0);
    QCOMPARE(stock(QStringLiteral("12")), 10);
}

void TestItemsOps::receiptIsDatedAtMidnightOfItsDay()
{
    TestDb t;
    const QString id = addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1);
    items::addReceipt(id, QStringLiteral("1"), QDate(2024, 1, 31), QString());
    // Only the day is passed in. It is stored as that day at 00:00:00, and receipts() gives back
    // the same date.
    QCOMPARE(TestDb::scalar(QStringLiteral("select InputsTime from tbl_input")).toString(),
             QStringLiteral("2024-01-31 00:00:00"));
    QCOMPARE(items::receipts().first().date, QDate(2024, 1, 31));
}

// A receipt is booked only against an item that is still there; for one
// that was deleted (or never was) nothing is written.
void TestItemsOps::receiptNeedsAnItemThatExists_data()
{
    QTest::addColumn<QString>("item");  // which key the receipt names
    QTest::addColumn<bool>("booked");
    QTest::newRow("existing item") << "cola" << true;
    QTest::newRow("deleted item") << "deleted" << false;
    QTest::newRow("key never used") << "4242" << false;
}

void TestItemsOps::receiptNeedsAnItemThatExists()
{
    QFETCH(QString, item);
    QFETCH(bool, booked);
    TestDb t;
    const QString cola = addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1, 10);
    const QString gone = addItem(QStringLiteral("13"), QStringLiteral("雪碧"), Money::yuan(3), 1, 10);
    items::deleteItem(gone);
    // Maps the row label to a real key. "cola" is the live item, "deleted" is the removed one, and
    // anything else is used as the key itself.
    const QString key = item == QStringLiteral("cola") ? cola : item == QStringLiteral("deleted") ? gone : item;
    // addReceipt reports true only when it books the receipt. For a missing item it returns false
    // without throwing.
    QCOMPARE(items::addReceipt(key, QStringLiteral("7"), QDate(2024, 3, 1), QString()), booked);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_input")), booked ? 1 : 0);
    // The booked row is tied to the item key it was given.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_input"), QStringLiteral("ParamID=") + key), booked ? 1 : 0);
    // Only the live item's stock is checked: 10 + 7 = 17 when booked, otherwise unchanged.
    QCOMPARE(stock(QStringLiteral("12")), booked ? 17 : 10);
}

void TestItemsOps::failedReceiptLeavesReceiptsAndStock_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("qty");
    QTest::newRow("stock update refused") << "tbl_param" << "5";
    QTest::newRow("receipt insert refused") << "tbl_input" << "5";
    // No statement is made to fail here. The oversized quantity alone must make addReceipt throw
    // DbError.
    QTest::newRow("quantity too large to store") << "" << "99999999999999999999";
}

void TestItemsOps::failedReceiptLeavesReceiptsAndStock()
{
    QFETCH(QString, table);
    QFETCH(QString, qty);
    TestDb t;
    const QString id = addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1, 10);
    // Stock is raised by an update of tbl_param, and the receipt is written by an insert into
    // tbl_input. Each row breaks exactly one of the two.
    if (table == QStringLiteral("tbl_param"))
        failOn(table, QStringLiteral("update"));
    else if (!table.isEmpty())
        failOn(table, QStringLiteral("insert"));
    QVERIFY_THROWS_EXCEPTION(DbError, items::addReceipt(id, qty, QDate(2024, 3, 1), QString()));
    // Whichever step fails, neither a receipt row nor a stock change remains. The insert and the
    // stock update stand or fall together.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_input")), 0);
    QCOMPARE(stock(QStringLiteral("12")), 10);
}

void TestItemsOps::failedReceiptDeleteLeavesReceiptsAndStock_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("op");
    QTest::newRow("stock update refused") << "tbl_param" << "update";
    QTest::newRow("receipt delete refused") << "tbl_input" << "delete";
}

void TestItemsOps::failedReceiptDeleteLeavesReceiptsAndStock()
{
    QFETCH(QString, table);
    QFETCH(QString, op);
    TestDb t;
    const QString id = addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1, 10);
    items::addReceipt(id, QStringLiteral("5"), QDate(2024, 3, 1), QString());
    // Failure is switched on only after the receipt exists. The receipt is added normally first,
    // so stock is 15 when the delete starts.
    failOn(table, op);
    const items::Receipt r = items::receipts().first();
    QVERIFY_THROWS_EXCEPTION(DbError, items::deleteReceipt(r.id, r.inputs, r.no));
    // A failed delete keeps both the receipt row and the 15 in stock, whichever of the two
    // statements was refused.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_input")), 1);
    QCOMPARE(stock(QStringLiteral("12")), 15);
}

void TestItemsOps::receiptListShowsTheItemsRemark()
{
    TestDb t;
    // The item carries its own remark, distinct from the receipt's remark passed below.
    const QString id = addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::fromFen(350), 1, 0, QStringLiteral("罐装"));
    items::addReceipt(id, QStringLiteral("5"), QDate(2024, 3, 1), QStringLiteral("早班"));
    const items::Receipt r = items::receipts().first();
    // The listed receipt shows the item's remark, number, name and price (350 fen) taken from the
    // item, not the receipt's own remark.
    QCOMPARE(r.remark, QStringLiteral("罐装"));
    QCOMPARE(r.no, QStringLiteral("12"));
    QCOMPARE(r.name, QStringLiteral("可乐"));
    QCOMPARE(r.price, Money::fromFen(350));
}

void TestItemsOps::receiptsOfADeletedItemStayButAreNotListed()
{
    TestDb t;
    const QString id = addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1);
    items::addReceipt(id, QStringLiteral("5"), QDate(2024, 3, 1), QString());
    // Deleting the item removes its tbl_param row but not its receipts.
    items::deleteItem(id);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_param"), QStringLiteral("ParamNO='12'")), 0);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_input")), 1);
    // receipts() lists only receipts whose item still exists, so the orphaned row stays stored but
    // hidden.
    QVERIFY(items::receipts().isEmpty());
}

void TestItemsOps::itemReceiptsFollowTheNumber()
{
    TestDb t;
    const QString a = addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1);
    const QString b = addItem(QStringLiteral("13"), QStringLiteral("雪碧"), Money::yuan(3), 1);
    items::addReceipt(a, QStringLiteral("5"), QDate(2024, 3, 1), QString());
    items::addReceipt(b, QStringLiteral("6"), QDate(2024, 3, 1), QString());
    items::addReceipt(a, QStringLiteral("7"), QDate(2024, 3, 2), QString());
    // Three receipts exist, two for item 12 and one for 13. Filtering by number returns only the
    // two for 12.
    const QList<items::Receipt> list = items::itemReceipts(QStringLiteral("12"));
    QCOMPARE(list.size(), 2);
    for (const items::Receipt &r : list)
        QCOMPARE(r.no, QStringLiteral("12"));
    QCOMPARE(items::receipts().size(), 3);
}

void TestItemsOps::stocktakingKeepsItsCountThroughReceipts()
{
    TestDb t;
    const QString id = addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1, 12);
    // The number is trimmed before lookup. takeStock returns the current stock, 12, and records it
    // as the counted figure.
    QCOMPARE(items::takeStock(QStringLiteral(" 12 ")), 12);
    QCOMPARE(counted(QStringLiteral("12")), 12);
    items::addReceipt(id, QStringLiteral("5"), QDate(2024, 3, 1), QString());
    QCOMPARE(stock(QStringLiteral("12")), 17);
    // The receipt lifts stock to 17, but the counted figure stays at the 12 taken earlier.
    QCOMPARE(counted(QStringLiteral("12")), 12);
}

void TestItemsOps::stocktakingOfUnknownItemCountsZero()
{
    TestDb t;
    addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1, 12);
    // An unknown number counts as 0 and leaves item 12's count untouched at 0. The count is set by
    // takeStock or initialiseStock, not by the starting stock.
    QCOMPARE(items::takeStock(QStringLiteral("99")), 0);
    QCOMPARE(counted(QStringLiteral("12")), 0);
}

void TestItemsOps::initialisationSetsStockAndCount()
{
    TestDb t;
    addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1, 12);
    addItem(QStringLiteral("13"), QStringLiteral("雪碧"), Money::yuan(3), 1, 4);
    // The blanks around " 30 " are trimmed. Both stock and count of item 12 become 30, while item
    // 13 keeps its 4.
    items::initialiseStock(QStringLiteral("12"), QStringLiteral(" 30 "));
    QCOMPARE(stock(QStringLiteral("12")), 30);
    QCOMPARE(counted(QStringLiteral("12")), 30);
    QCOMPARE(stock(QStringLiteral("13")), 4);
}

void TestItemsOps::initialisationRefusesNoNumber()
{
    TestDb t;
    addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1, 12);
    // Text, a fraction and an empty string are each refused with DbError, and the stock remains 12
    // after all three.
    for (const QString &v : {QStringLiteral("abc"), QStringLiteral("2.5"), QString()})
        QVERIFY_THROWS_EXCEPTION(DbError, items::initialiseStock(QStringLiteral("12"), v));
    QCOMPARE(stock(QStringLiteral("12")), 12);
}

void TestItemsOps::numberOfChoice_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("number");
    QTest::newRow("plain") << "12_可乐" << "12";
    // The number ends at the first underscore, so a name holding underscores does not affect it.
    QTest::newRow("name with underscore") << "12_冰_可乐" << "12";
    // Without an underscore the whole entry is returned as the number.
    QTest::newRow("no underscore") << "12" << "12";
    QTest::newRow("empty") << "" << "";
}

void TestItemsOps::numberOfChoice()
{
    QFETCH(QString, entry);
    QFETCH(QString, number);
    QCOMPARE(items::numberOfChoice(entry), number);
}

void TestItemsOps::serviceAddAndRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("price");
    QTest::addColumn<int>("result");
    // The name is stored trimmed, as the added-service check compares against name.trimmed().
    QTest::newRow("new") << " 修脚 " << "30" << int(services::Check::Done);
    QTest::newRow("duplicate") << "搓背" << "30" << int(services::Check::NameTaken);
    // The clash check compares trimmed names, so blanks around an existing name still clash.
    QTest::newRow("duplicate, blanks around") << " 搓背  " << "30" << int(services::Check::NameTaken);
    QTest::newRow("empty name") << "" << "30" << int(services::Check::NameMissing);
    QTest::newRow("blank name") << "   " << "30" << int(services::Check::NameMissing);
    // The empty price text goes through Money::parse, and addService answers PriceMissing.
    QTest::newRow("empty price") << "修脚" << "" << int(services::Check::PriceMissing);
}

void TestItemsOps::serviceAddAndRefusals()
{
    QFETCH(QString, name);
    QFETCH(QString, price);
    QFETCH(int, result);
    TestDb t;
    // One service is always seeded first. Every refusal row therefore expects one row, and only
    // Done expects two.
    QCOMPARE(services::addService(QStringLiteral("搓背"), Money::yuan(20), QString()), services::Check::Done);
    QCOMPARE(int(services::addService(name, Money::parse(price), QStringLiteral(" 备注 "))), result);
    const bool added = result == int(services::Check::Done);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_service")), added ? 2 : 1);
    if (added) {
        const services::Service s = services::all().last();
        QCOMPARE(s.name, name.trimmed());
        QCOMPARE(s.price, Money::yuan(30));
        // The remark was passed with blanks around it and is stored trimmed.
        QCOMPARE(s.remark, QStringLiteral("备注"));
    }
}

void TestItemsOps::serviceDelete()
{
    TestDb t;
    services::addService(QStringLiteral("搓背"), Money::yuan(20), QString());
    services::addService(QStringLiteral("修脚"), Money::yuan(30), QString());
    // The service added first is the one removed, leaving only the second.
    services::deleteService(services::all().first().id);
    QCOMPARE(services::all().size(), 1);
    QCOMPARE(services::all().first().name, QStringLiteral("修脚"));
}

// The tests run without a GUI application. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestItemsOps)
#include "test_items_ops.moc"
