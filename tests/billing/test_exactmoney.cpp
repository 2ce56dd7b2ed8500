// Money stays exact through a card's life: bills charged by the entry
// operations and settled by card in the settlement dialog leave a balance
// that reads and is stored on the fen, however many payments it took.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "billing/dialogfill.h"
#include "billing/frmdogowomen.h"
#include "billing/settlement_ops.h"
#include "data/clock.h"
#include "frontdesk/entry_ops.h"
#include "frontdesk/lookup_ops.h"
#include "tests/billing/billfixture.h"
#include "ui/msgbox.h"

namespace {

const QString kCard = QStringLiteral("100001");

void addItem(const QString &no, const QString &name, double price)
{
    TestDb::exec(QStringLiteral("insert into tbl_param(ParamNO,ParamName,ParamPrice,Remark,Ifkc,inikc) "
                                "values(:p1,:p2,:p3,'',0,0)"),
                 {{":p1", no}, {":p2", name}, {":p3", price}});
}

double storedBalance()
{
    return TestDb::scalar(QStringLiteral("select cardmoney from tbl_card where cardno=:p1"), {{":p1", kCard}})
        .toDouble();
}

}  // namespace

class TestExactMoney : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cardBalanceAfterSettlements_data();
    void cardBalanceAfterSettlements();
    void storedArtefactShowsOnTheFen();

private:
    TestDb *m_db = nullptr;
    TFrmdoGoWomen *m_dlg = nullptr;
    Msg::ScriptedAnswerer *m_ans = nullptr;

    // The settle trigger for men's plate 12, the card typed into 贵宾卡.
    void openWithCard()
    {
        FillSettlement(*m_dlg, Section::Men, QStringLiteral("12"));
        m_dlg->show();
        m_dlg->Edit4->clear();
        QTest::keyClicks(m_dlg->Edit4, kCard);
    }
};

void TestExactMoney::init()
{
    m_db = new TestDb;
    Clock::pin(QDateTime(QDate(2024, 5, 1), QTime(18, 30, 0)));
    m_ans = new Msg::ScriptedAnswerer;
    m_dlg = new TFrmdoGoWomen;
    addItem(QStringLiteral("1"), QStringLiteral("果盘"), 12.8);
    addItem(QStringLiteral("2"), QStringLiteral("红牛"), 7.9);
}

void TestExactMoney::cleanup()
{
    fx::closeModals();
    delete m_dlg;
    delete m_ans;
    Clock::unpin();
    delete m_db;
}

void TestExactMoney::cardBalanceAfterSettlements_data()
{
    QTest::addColumn<double>("topUp");
    // Each bill is the entries typed into the men's field for plate 12,
    // separated by ";", then settled with the card.
    QTest::addColumn<QStringList>("bills");
    QTest::addColumn<QString>("label");
    QTest::addColumn<double>("stored");

    QStringList eleven;
    for (int i = 0; i < 11; ++i)
        eleven << QStringLiteral("12.1");
    QTest::newRow("eleven payments of 12.8 from 1000") << 1000.0 << eleven << QStringLiteral("余额：￥859.2") << 859.2;
    QTest::newRow("12.9 then 5 from 18") << 18.0 << QStringList{QStringLiteral("12;12.2"), QStringLiteral("12")}
                                         << QStringLiteral("余额：￥0.1") << 0.1;
}

void TestExactMoney::cardBalanceAfterSettlements()
{
    QFETCH(double, topUp);
    QFETCH(QStringList, bills);
    QFETCH(QString, label);
    QFETCH(double, stored);

    fx::card(kCard, topUp);
    for (const QString &bill : bills) {
        for (const QString &entry : bill.split(u';'))
            QCOMPARE(EnterItems(Section::Men, entry), EntryResult::Done);
        openWithCard();
        m_ans->clear();
        m_ans->answers = {Msg::Yes};
        QTest::mouseClick(m_dlg->BitBtn1, Qt::LeftButton);
        QCOMPARE(m_ans->boxes().size(), 2);
        QCOMPARE(m_ans->boxes().last().text, QStringLiteral("结账成功!"));
        QCOMPARE(OpenVisitId(Section::Men, QStringLiteral("12")), 0);
    }
    // The next guest of plate 12 pays with the same card.
    QCOMPARE(EnterItems(Section::Men, QStringLiteral("12")), EntryResult::Done);
    openWithCard();
    QVERIFY(m_dlg->Label8->isVisible());
    QCOMPARE(m_dlg->Label8->text(), label);
    QCOMPARE(storedBalance(), stored);
    QCOMPARE(*CardBalance(kCard), Money::fromStored(stored));
}

void TestExactMoney::storedArtefactShowsOnTheFen()
{
    // A file written before amounts were kept on the fen.
    fx::card(kCard, 0.0999999999999996);
    QCOMPARE(EnterItems(Section::Men, QStringLiteral("12")), EntryResult::Done);
    openWithCard();
    QCOMPARE(m_dlg->Label8->text(), QStringLiteral("余额：￥0.1"));
    QCOMPARE(*CardBalance(kCard), Money::fromFen(10));
    // Not enough for the admission, and the refusal changes nothing.
    m_ans->answers = {Msg::Yes};
    QTest::mouseClick(m_dlg->BitBtn1, Qt::LeftButton);
    QCOMPARE(m_ans->boxes().last().text, QStringLiteral("卡余额不足！"));
    QCOMPARE(storedBalance(), 0.0999999999999996);
}

QTEST_MAIN(TestExactMoney)
#include "test_exactmoney.moc"
