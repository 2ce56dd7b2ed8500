// The card list window in its two modes, collapsed and expanded.
#include <QtTest>

#include "cardfixture.h"
#include "cards/frmsearchcard.h"

using namespace cardfixture;

namespace {
// 100001 with two payments, 100002 on the house's reserved mobile, 100003
// with a NULL mobile, 100004 with an empty mobile and no payments.
void addCards()
{
    // Each card covers a different mobile case: in all-cards mode only 100001 and 100004 are
    // listed and counted, so the cards on the reserved mobile and on a NULL mobile are left out,
    // while an empty mobile still counts.
    addCard(QStringLiteral("100001"), 30, QStringLiteral("赵敏"), QStringLiteral("13900000001"));
    addCard(QStringLiteral("100002"), 12.5, QStringLiteral("店内"), cards::ReservedMobileNo);
    addCard(QStringLiteral("100003"), 50, QStringLiteral("无号"), QVariant());
    addCard(QStringLiteral("100004"), 60, QStringLiteral("孙丽"), QStringLiteral(""));
    // Payments join their card by card number. The payment on 100002 belongs to a card the
    // all-cards list leaves out, so expanding that list gives exactly the two payment rows of
    // 100001.
    addPayment(QStringLiteral("100001"), QStringLiteral("12"), QStringLiteral("浴资"), 5,
               QStringLiteral("2024-01-31 10:00:00"));
    addPayment(QStringLiteral("100001"), QStringLiteral("12"), QStringLiteral("搓澡"), 20,
               QStringLiteral("2024-01-31 10:30:00"));
    addPayment(QStringLiteral("100002"), QStringLiteral("7"), QStringLiteral("茶水"), 10,
               QStringLiteral("2024-02-01 09:00:00"));
}

QString cell(const TFrmSearchCard &w, int row, int col)
{
    // Reads the display text of one cell through the window's model. A row or column out of range
    // gives an invalid index and so an empty string.
    return w.model()->index(row, col).data().toString();
}

QColor textColor(const TFrmSearchCard &w, int row)
{
    // The colour is read from the card-number column only. In expanded mode card rows are expected
    // in pure green and payment rows in white.
    return w.model()->index(row, cards::ColCardNo).data(Qt::ForegroundRole).value<QColor>();
}

// Card numbers of the rows, payment rows as "-".
QStringList shape(const TFrmSearchCard &w)
{
    QStringList out;
    // The hidden marker column holds "1" on payment rows. Each of those becomes "-" and card rows
    // keep their number, so all cards expanded reads 100001, -, -, 100004.
    for (int r = 0; r < w.model()->rowCount(); ++r)
        out << (cell(w, r, cards::ColMarker) == QLatin1String("1") ? QStringLiteral("-") : cell(w, r, cards::ColCardNo));
    return out;
}
}  // namespace

// QtTest runs each private slot as one test, and cleanup after every one of them.
class TestFrmSearchCard : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void allCards();
    void oneCard();
    void expandAndCollapse_data();
    void expandAndCollapse();
    void everyShowingStartsCollapsed();
    void columns();
    void balanceThatIsNoNumber();
    void residentInstance();
    void longListsAreReadAsTheViewScrolls_data();
    void longListsAreReadAsTheViewScrolls();
    void closingFinishesTheStatements();
    void noNumberFurtherDownStopsAtThatRow_data();
    void noNumberFurtherDownStopsAtThatRow();
};

void TestFrmSearchCard::cleanup()
{
    // Closes any modal window a test leaves open so it cannot block the tests after it. It loops
    // because closing one may make another the active modal widget.
    while (QWidget *w = QApplication::activeModalWidget())
        w->close();
}

void TestFrmSearchCard::allCards()
{
    // The TestDb object is made before any rows are added and lives for the whole test.
    TestDb t;
    addCards();
    TFrmSearchCard w;
    // The mode is set before show(), because showing is what loads the list.
    w.AllCards = true;
    w.show();
    QCOMPARE(w.caption(), QStringLiteral("卡清单查询"));
    QCOMPARE(w.Label2->text(), QStringLiteral("所有开卡信息"));
    QVERIFY(w.Label2->isVisible());
    // The label and CountCards agree on 2, the same two cards the list shows.
    QCOMPARE(w.Label8->text(), QStringLiteral("共开会员卡：2 张"));
    QCOMPARE(w.CountCards(), 2);
    for (QLabel *l : {w.Label3, w.Label4, w.Label5, w.Label6, w.Label7})
        QVERIFY(!l->isVisible());
    QCOMPARE(shape(w), (QStringList{QStringLiteral("100001"), QStringLiteral("100004")}));
    // The hidden id column numbers rows from 1, and a balance of 30 is shown as ￥30.00.
    QCOMPARE(cell(w, 0, cards::ColId), QStringLiteral("1"));
    QCOMPARE(cell(w, 0, cards::ColName), QStringLiteral("赵敏"));
    QCOMPARE(cell(w, 0, cards::ColMobile), QStringLiteral("13900000001"));
    QCOMPARE(cell(w, 0, cards::ColMoney), QStringLiteral("￥30.00"));
    // The card stored with an empty mobile shows an empty cell.
    QCOMPARE(cell(w, 1, cards::ColMobile), QString());
}

void TestFrmSearchCard::oneCard()
{
    TestDb t;
    addCards();
    TFrmSearchCard w;
    // as the card window hands it over: the balance as stored
    w.AllCards = false;
    // The header labels show the handed-over texts as they are. MoneyText 12.5 appears as ￥12.5,
    // while the list cell for the same card, read from the table, shows ￥12.50.
    w.CardNoText = QStringLiteral("100002");
    w.NameText = QStringLiteral("店内");
    w.MobileText = cards::ReservedMobileNo;
    w.MoneyText = QStringLiteral("12.5");
    w.show();
    QCOMPARE(w.Label2->text(), QStringLiteral("贵宾卡"));
    QCOMPARE(w.Label3->text(), QStringLiteral("100002"));
    QCOMPARE(w.Label4->text(), QStringLiteral("姓名"));
    QCOMPARE(w.Label5->text(), QStringLiteral("店内"));
    QCOMPARE(w.Label6->text(), QStringLiteral("手机号"));
    QCOMPARE(w.Label7->text(), cards::ReservedMobileNo);
    QCOMPARE(w.Label8->text(), QStringLiteral("余额：￥12.5"));
    for (QLabel *l : {w.Label2, w.Label3, w.Label4, w.Label5, w.Label6, w.Label7})
        QVERIFY(l->isVisible());
    // the reserved card is listed in this mode, its balance to two decimals
    QCOMPARE(shape(w), QStringList{QStringLiteral("100002")});
    QCOMPARE(cell(w, 0, cards::ColMoney), QStringLiteral("￥12.50"));

    // a number that matches no card: empty list, header as handed over
    w.hide();
    // Hiding and showing again reloads with the new texts. 100009 matches no card, so the list is
    // empty, yet the header still shows what was handed over.
    w.CardNoText = QStringLiteral("100009");
    w.MoneyText = QStringLiteral("7");
    w.show();
    QCOMPARE(w.model()->rowCount(), 0);
    QCOMPARE(w.Label3->text(), QStringLiteral("100009"));
    QCOMPARE(w.Label8->text(), QStringLiteral("余额：￥7"));
}

void TestFrmSearchCard::expandAndCollapse_data()
{
    // Each row gives the mode, the card number and the shape after expanding. The collapsed shape
    // is taken from the window itself.
    QTest::addColumn<bool>("allCards");
    QTest::addColumn<QString>("cardNo");
    QTest::addColumn<QStringList>("expanded");
    QTest::newRow("all cards") << true << ""
                               << QStringList{QStringLiteral("100001"), QStringLiteral("-"), QStringLiteral("-"),
                                              QStringLiteral("100004")};
    QTest::newRow("card with two payments") << false << "100001"
                                            << QStringList{QStringLiteral("100001"), QStringLiteral("-"),
                                                           QStringLiteral("-")};
    // A card without payments expands to its own row alone.
    QTest::newRow("card without payments") << false << "100004" << QStringList{QStringLiteral("100004")};
}

void TestFrmSearchCard::expandAndCollapse()
{
    QFETCH(bool, allCards);
    QFETCH(QString, cardNo);
    QFETCH(QStringList, expanded);
    TestDb t;
    addCards();
    TFrmSearchCard w;
    w.AllCards = allCards;
    w.CardNoText = cardNo;
    w.show();
    const QStringList collapsed = shape(w);
    // Right after showing there are no payment rows, whatever the mode.
    QVERIFY(!collapsed.contains(QStringLiteral("-")));

    // SpeedButton1 expands and SpeedButton2 collapses, both reached by real clicks.
    QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
    QCOMPARE(shape(w), expanded);
    for (int r = 0; r < w.model()->rowCount(); ++r) {
        const bool payment = cell(w, r, cards::ColMarker) == QLatin1String("1");
        QCOMPARE(textColor(w, r), payment ? QColor(Qt::white) : QColor(0, 255, 0));
    }
    // In a payment row the columns are reused: the id column holds " -", the card-number column
    // the plate label, the name column the item, the mobile column the amount and the balance
    // column the time.
    if (expanded.size() > 1) {
        QCOMPARE(cell(w, 1, cards::ColId), QStringLiteral(" -"));
        QCOMPARE(cell(w, 1, cards::ColCardNo), QStringLiteral("   号牌 12"));
        QCOMPARE(cell(w, 1, cards::ColName), QStringLiteral("浴资"));
        QCOMPARE(cell(w, 1, cards::ColMobile), QStringLiteral("￥5.00"));
        QCOMPARE(cell(w, 1, cards::ColMoney), QStringLiteral("2024-01-31 10:00:00"));
        QCOMPARE(cell(w, 2, cards::ColName), QStringLiteral("搓澡"));
    }

    // Collapsing gives back exactly the earlier shape, so the payment rows go and the card order
    // stays.
    QTest::mouseClick(w.SpeedButton2, Qt::LeftButton);
    QCOMPARE(shape(w), collapsed);
}

void TestFrmSearchCard::everyShowingStartsCollapsed()
{
    TestDb t;
    addCards();
    TFrmSearchCard w;
    w.AllCards = true;
    w.show();
    // Calling the slot directly also expands: all cards with payments make 4 rows.
    w.SpeedButton1Click();
    QCOMPARE(w.model()->rowCount(), 4);
    // Button1 hides the window. The next showing, in single-card mode, lists 100001 alone even
    // though it has payments, so expansion does not carry over between showings.
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    QVERIFY(!w.isVisible());
    w.AllCards = false;
    w.CardNoText = QStringLiteral("100001");
    w.show();
    QCOMPARE(shape(w), QStringList{QStringLiteral("100001")});
    QCOMPARE(w.Label2->text(), QStringLiteral("贵宾卡"));
}

void TestFrmSearchCard::columns()
{
    TestDb t;
    TFrmSearchCard w;
    w.show();
    const QStringList titles = {QStringLiteral("编号"), QStringLiteral("贵宾卡号"), QStringLiteral("贵宾姓名"),
                                QStringLiteral("贵宾手机号码"), QStringLiteral("余额"), QStringLiteral("标识")};
    // Six columns with fixed titles. Only the id and marker columns are hidden, and the four
    // visible ones have set widths.
    QCOMPARE(w.model()->columnCount(), 6);
    for (int c = 0; c < 6; ++c)
        QCOMPARE(w.model()->headerData(c, Qt::Horizontal).toString(), titles.at(c));
    QVERIFY(w.ListView1->isColumnHidden(cards::ColId));
    QVERIFY(w.ListView1->isColumnHidden(cards::ColMarker));
    QCOMPARE(w.ListView1->columnWidth(cards::ColCardNo), 80);
    QCOMPARE(w.ListView1->columnWidth(cards::ColName), 150);
    QCOMPARE(w.ListView1->columnWidth(cards::ColMobile), 180);
    QCOMPARE(w.ListView1->columnWidth(cards::ColMoney), 150);
    // A click selects the whole row, not one cell.
    QCOMPARE(w.ListView1->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(w.SpeedButton1->text(), QStringLiteral("+ 展开明细"));
    QCOMPARE(w.SpeedButton2->text(), QStringLiteral("- 关闭明细"));
    QCOMPARE(w.Button1->text(), QStringLiteral("退出"));
}

void TestFrmSearchCard::balanceThatIsNoNumber()
{
    TestDb t;
    addCards();
    TFrmSearchCard w;
    w.AllCards = true;
    w.show();
    QCOMPARE(w.model()->rowCount(), 2);
    // The balance is made NULL only after the first load succeeded, so the reload through
    // LoadCardList is what meets it and throws DbError.
    TestDb::exec(QStringLiteral("update tbl_card set cardmoney=NULL where cardno='100004'"));
    QVERIFY_THROWS_EXCEPTION(DbError, w.LoadCardList());
    // no rows of the earlier load are left standing
    QCOMPARE(w.model()->rowCount(), 0);
}

void TestFrmSearchCard::residentInstance()
{
    TestDb t;
    {
        TFrmSearchCard made;
        // While a window exists, instance() returns it, the same pointer on each call.
        QCOMPARE(TFrmSearchCard::instance(), &made);
        QCOMPARE(TFrmSearchCard::instance(), &made);
    }
    // Once that window is gone, instance() still yields a window and the same one on the next
    // call. The test deletes it itself.
    TFrmSearchCard *later = TFrmSearchCard::instance();
    QVERIFY(later);
    QCOMPARE(TFrmSearchCard::instance(), later);
    delete later;
}

namespace {
// Cards 200001.. with PAYMENTS payments each, in one transaction.
void addManyCards(int count, int payments)
{
    // All inserts go into one transaction, committed once at the end.
    Transaction tx;
    for (int i = 0; i < count; ++i) {
        const QString no = QString::number(200001 + i);
        // Card i gets number 200001+i, balance 100+i and a mobile of 139 followed by i padded to
        // eight digits, so i=5 gives 13900000005.
        addCard(no, 100 + i, QStringLiteral("客%1").arg(i), QStringLiteral("139%1").arg(i, 8, 10, QChar(u'0')));
        for (int p = 0; p < payments; ++p)
            addPayment(no, QString::number(p + 1), QStringLiteral("茶"), 1 + p,
                       QStringLiteral("2024-02-01 10:%1:00").arg(p % 60, 2, 10, QChar(u'0')));
    }
    tx.commit();
}

// Joins every cell of each row with '|', the hidden columns included, so the result can be
// compared with the list built in one go.
QStringList allRowTexts(const CardListModel &m)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m.columnCount(); ++c)
            cells << m.index(r, c).data().toString();
        out << cells.join(u'|');
    }
    return out;
}
}  // namespace

// Thousands of rows show at once: the first screen is read, the rest as
// the view scrolls, in the order and with the texts of the whole list,
// whether the payments come card by card or from the table read ahead
// (which takes over in the middle of a card: five rows to a card).
void TestFrmSearchCard::longListsAreReadAsTheViewScrolls_data()
{
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<bool>("ahead");
    // rows is the full length: 600 cards, or 600 × (1 card + 4 payments) = 3000 when expanded.
    QTest::addColumn<int>("rows");
    QTest::newRow("cards") << false << false << 600;
    QTest::newRow("cards with their payments, card by card") << true << false << 600 * 5;
    QTest::newRow("cards with their payments, read ahead") << true << true << 600 * 5;
}

void TestFrmSearchCard::longListsAreReadAsTheViewScrolls()
{
    QFETCH(bool, expanded);
    QFETCH(bool, ahead);
    QFETCH(int, rows);
    TestDb t;
    addManyCards(600, 4);
    TFrmSearchCard w;
    w.AllCards = true;
    // A fixed size keeps the first screen the same on each run.
    w.resize(1024, 768);
    w.show();
    if (expanded)
        QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
    // Right after showing, only kChunk rows are in the model and more are pending. Reading ahead
    // runs only in expanded mode.
    QCOMPARE(w.model()->rowCount(), CardListModel::kChunk);
    QVERIFY(w.model()->hasPending());
    QCOMPARE(w.model()->readingAhead(), expanded);
    // painting does not read on
    w.ListView1->viewport()->repaint();
    QCOMPARE(w.model()->rowCount(), CardListModel::kChunk);
    if (ahead) {
        // QTRY_VERIFY processes events until the read-ahead is done. Scrolling to the bottom then
        // brings more rows through the view itself.
        QTRY_VERIFY(!w.model()->readingAhead());
        // scrolling to the end brings the next rows
        w.ListView1->scrollToBottom();
        QTRY_VERIFY(w.model()->rowCount() > CardListModel::kChunk);
    }
    // fetchAll reads the rest at once. Afterwards nothing is pending and nothing is being read
    // ahead.
    w.model()->fetchAll();
    QCOMPARE(w.model()->rowCount(), rows);
    QVERIFY(!w.model()->hasPending());
    QVERIFY(!w.model()->readingAhead());

    QStringList whole;
    // listRows builds the whole list in one go. The model, read piece by piece, must match it row
    // for row.
    for (const cards::ListRow &r : cards::listRows(true, QString(), expanded))
        whole << QStringList(r.begin(), r.end()).join(u'|');
    QCOMPARE(allRowTexts(*w.model()), whole);
    if (expanded) {
        // The first payment row belongs to p=0 and so carries plate 1.
        QCOMPARE(cell(w, 1, cards::ColCardNo), QStringLiteral("   号牌 1"));
        QCOMPARE(textColor(w, 1), QColor(Qt::white));
    }
}

void TestFrmSearchCard::closingFinishesTheStatements()
{
    TestDb t;
    // 300 cards with two payments each. Expanding leaves rows pending beyond the first chunk.
    addManyCards(300, 2);
    TFrmSearchCard w;
    w.AllCards = true;
    w.show();
    w.SpeedButton1Click();
    QVERIFY(w.model()->hasPending());
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    QVERIFY(!w.isVisible());
    // Closing finishes the pending reads without adding rows: the model keeps the kChunk rows it
    // had.
    QVERIFY(!w.model()->hasPending());
    QCOMPARE(w.model()->rowCount(), CardListModel::kChunk);
}

// A balance or an amount that is not a number far down the list stops the
// reading when the view comes to it, also when it was read ahead; what was
// read stays on screen.
void TestFrmSearchCard::noNumberFurtherDownStopsAtThatRow_data()
{
    QTest::addColumn<bool>("expanded");
    QTest::newRow("balance") << false;
    QTest::newRow("payment read ahead") << true;
}

void TestFrmSearchCard::noNumberFurtherDownStopsAtThatRow()
{
    QFETCH(bool, expanded);
    TestDb t;
    // In expanded mode each card has one payment. The NULL goes on card 200301, the 301st card,
    // which lies beyond the first chunk.
    addManyCards(400, expanded ? 1 : 0);
    TestDb::exec(expanded ? QStringLiteral("update tbl_cardlib set domoney=NULL where card='200301'")
                          : QStringLiteral("update tbl_card set cardmoney=NULL where cardno='200301'"));
    TFrmSearchCard w;
    w.AllCards = true;
    w.show();
    if (expanded)
        w.SpeedButton1Click();
    // Even when the bad payment was read ahead, no error has shown yet and the model still holds
    // kChunk rows.
    QTRY_VERIFY(!w.model()->readingAhead());
    QCOMPARE(w.model()->rowCount(), CardListModel::kChunk);
    // The error comes out of fetchMore when the reading reaches that row. No rows are added, the
    // rows read stay, and nothing is left pending.
    QVERIFY_THROWS_EXCEPTION(DbError, w.model()->fetchMore(QModelIndex()));
    QCOMPARE(w.model()->rowCount(), CardListModel::kChunk);
    QVERIFY(!w.model()->hasPending());
}

// QTEST_MAIN makes the application object the widgets need and runs every test slot.
QTEST_MAIN(TestFrmSearchCard)
#include "test_frmsearchcard.moc"
