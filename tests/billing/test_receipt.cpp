// The guest's receipt: its text, printed as a PDF after a settlement when the
// station asks for it (read back with pdftotext), reprinted from the settled
// bills, and a receipt that cannot be printed never undoing the settlement.

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include "billing/dialogfill.h"
#include "billing/frmdogowomen.h"
#include "billing/frmlook.h"
#include "billing/receipt_ops.h"
#include "billing/receiptprinter.h"
#include "billing/settlement_ops.h"
#include "data/clock.h"
#include "data/settings.h"
#include "tests/billing/billfixture.h"
#include "tests/support/testdb.h"
#include "ui/msgbox.h"

namespace {

// The text of a PDF file as pdftotext reads it.
QString pdfText(const QString &path)
{
    // Runs pdftotext with -layout so columns stay on one line, writing to stdout ("-"); on a 20 s
    // timeout or a non-zero exit the error text is returned instead, and the compare that follows
    // fails showing it.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return QStringLiteral("(pdftotext failed: %1)").arg(QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList pdfsIn(const QString &folder)
{
    // Names only, not paths; callers join them to the folder with filePath.
    return QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files);
}

// Every line of the receipt, blanks between columns made one.
QStringList simplifiedLines(const QString &text)
{
    // Blank lines are dropped too, so a line laid out as "浴资" and "5.00" far apart reads back as
    // "浴资 5.00".
    QStringList out;
    for (const QString &l : text.split(u'\n'))
        if (!l.simplified().isEmpty())
            out << l.simplified();
    return out;
}

}  // namespace

class TestReceipt : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void receiptText_data();
    void receiptText();
    void settlementPrintsItsReceipt_data();
    void settlementPrintsItsReceipt();
    void noReceiptUnlessTheStationAsks();
    void unprintableReceiptKeepsTheSettlement_data();
    void unprintableReceiptKeepsTheSettlement();
    void settledBillsReprintTheSelectedOne();

private:
    void settle(const QString &card);
    void useStation(int print, const QString &printer);

    TestDb *m_db = nullptr;
    // Folder the pdf: printer writes into; deleting it in cleanup removes the receipts.
    QTemporaryDir *m_out = nullptr;
    Msg::ScriptedAnswerer *m_ans = nullptr;
    qint64 m_visit = 0;
};

void TestReceipt::init()
{
    m_db = new TestDb;
    m_out = new QTemporaryDir;
    m_ans = new Msg::ScriptedAnswerer;
    // Pinned so the settlement time on the receipt's last line is 18:30:00.
    Clock::pin(QDateTime(QDate(2024, 5, 1), QTime(18, 30, 0)));
    fx::technician(QStringLiteral("8"), QStringLiteral("小李"));
    // Card 100001 holds 500, the balance the card rows start from.
    fx::card(QStringLiteral("100001"), 500);
    // Men's plate 12: admission, a drink and a service; plate 13's towel merged in.
    m_visit = fx::visit(QStringLiteral("12"), 0, 52.8);
    TestDb::exec(QStringLiteral("update tbl_lib set libtime='2024-05-01 09:00:00' where ID=:p1"), {{":p1", m_visit}});
    fx::line(m_visit, QStringLiteral("12"), QStringLiteral("浴资"), 5);
    fx::line(m_visit, QStringLiteral("12"), QStringLiteral("可乐"), 12.8);
    fx::line(m_visit, QStringLiteral("12"), QStringLiteral("服务费"), 30, QStringLiteral("8"));
    fx::service(m_visit, QStringLiteral("12"), QStringLiteral("8"), 30);
    const qint64 source = fx::visit(QStringLiteral("13"), 0, 0, 1);
    fx::merged(m_visit, source, QStringLiteral("13"), QStringLiteral("毛巾"), 5);
    // Printing on, to a "pdf:" printer pointing at the temporary folder.
    useStation(1, QStringLiteral("pdf:") + m_out->path());
}

void TestReceipt::cleanup()
{
    fx::closeModals();
    // Default settings back, so no later test inherits this station.
    setStation(StationSettings());
    Clock::unpin();
    delete m_ans;
    delete m_out;
    delete m_db;
}

void TestReceipt::useStation(int print, const QString &printer)
{
    // A fresh StationSettings, so every field not set here keeps its default value.
    StationSettings s;
    s.HouseName = QStringLiteral("清泉浴池");
    s.PrintReceipt = print;
    s.ReceiptPrinter = printer;
    setStation(s);
}

// Settles plate 12 in the settlement dialog: in cash, or with CARD typed and
// the question answered yes.
void TestReceipt::settle(const QString &card)
{
    // The dialog lives only for this call and is gone before the test checks the database.
    TFrmdoGoWomen dlg;
    FillSettlement(dlg, Section::Men, QStringLiteral("12"));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    if (!card.isEmpty()) {
        // Queued before the click so the confirmation asked on saving finds its Yes.
        m_ans->answers << Msg::Yes;
        QTest::keyClicks(dlg.Edit4, card);
    }
    QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
}

void TestReceipt::receiptText_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("house");
    QTest::addColumn<QStringList>("payment");
    QTest::addColumn<QString>("top");
    QTest::newRow("cash, the house on top") << "" << "清泉浴池" << QStringList{"付款：\t现金"} << "清泉浴池";
    // Blank house name: the receipt starts at the section-and-plate line; 447.20 is 500 less the
    // 52.80 bill.
    QTest::newRow("card, no house name")
        << "100001" << "  " << QStringList{"付款：\t会员卡 **0001", "卡余额：\t￥447.20"} << "男部  号码牌：12";
}

void TestReceipt::receiptText()
{
    QFETCH(QString, card);
    QFETCH(QString, house);
    QFETCH(QStringList, payment);
    QFETCH(QString, top);
    // Settled in cash first: ReceiptOfVisit has a receipt only for a settled visit, as the open
    // plate 30 below shows.
    CloseVisit(VisitRef{Section::Men, QStringLiteral("12"), m_visit});
    std::optional<Receipt> r = ReceiptOfVisit(m_visit);
    QVERIFY(r);
    if (!card.isEmpty()) {
        // The card details are set by hand on the receipt to get the card lines without a card
        // settlement.
        r->card = card;
        r->balanceAfter = Money::parse(QStringLiteral("447.2"));
    }
    // The :: reaches the free function, which the slot of the same name hides here.
    const QStringList text = ::receiptText(*r, house);
    QCOMPARE(text.first(), top);
    const QStringList body{QStringLiteral("男部  号码牌：12"),
                           QString(),
                           QStringLiteral("浴资\t5.00"),
                           QStringLiteral("可乐\t12.80"),
                           QStringLiteral("服务费（技师：小李）\t30.00"),
                           QStringLiteral("[合帐] 毛巾\t5.00"),
                           QString(),
                           QStringLiteral("合计：\t￥52.80")};
    // The body is found by its first line and compared over its eight lines, so whatever stands
    // above it does not matter.
    QCOMPARE(text.mid(text.indexOf(body.first()), body.size()), body);
    QCOMPARE(text.mid(text.indexOf(QStringLiteral("合计：\t￥52.80")) + 1, payment.size()), payment);
    // The last line is the pinned settlement time.
    QCOMPARE(text.last(), QStringLiteral("结账时间：2024-05-01 18:30:00"));

    // Only the last four digits stay, so 100001 prints as "**0001", while a four-digit number is
    // shown whole.
    QCOMPARE(maskedCardNo(QStringLiteral("12345678")), QStringLiteral("****5678"));
    QCOMPARE(maskedCardNo(QStringLiteral("1234")), QStringLiteral("1234"));
    // An open visit has no receipt yet.
    QVERIFY(!ReceiptOfVisit(fx::visit(QStringLiteral("30"), 0, 5)));
}

void TestReceipt::settlementPrintsItsReceipt_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QStringList>("payment");
    QTest::newRow("cash") << "" << QStringList{"付款： 现金"};
    QTest::newRow("card") << "100001" << QStringList{"付款： 会员卡 **0001", "卡余额： ￥447.20"};
}

void TestReceipt::settlementPrintsItsReceipt()
{
    QFETCH(QString, card);
    QFETCH(QStringList, payment);
    // settle clicks through the real dialog, so printing runs from the settlement itself.
    settle(card);
    QCOMPARE(fx::field(QStringLiteral("tbl_lib"), QStringLiteral("libflag"), m_visit).toInt(), 1);
    const QStringList files = pdfsIn(m_out->path());
    QCOMPARE(files.size(), 1);
    // The file name carries section and plate.
    QVERIFY2(files.first().contains(QStringLiteral("男部-12")), qPrintable(files.first()));
    const QStringList lines = simplifiedLines(pdfText(QDir(m_out->path()).filePath(files.first())));
    // Tabs from receiptText come back as single blanks, and the blank lines are gone.
    QStringList expected{QStringLiteral("清泉浴池"), QStringLiteral("男部 号码牌：12"), QStringLiteral("浴资 5.00"),
                         QStringLiteral("可乐 12.80"), QStringLiteral("服务费（技师：小李） 30.00"),
                         QStringLiteral("[合帐] 毛巾 5.00"), QStringLiteral("合计： ￥52.80")};
    expected << payment << QStringLiteral("结账时间：2024-05-01 18:30:00");
    QCOMPARE(lines, expected);
    // Only the card's question and its success were asked and told.
    QCOMPARE(m_ans->boxes().size(), card.isEmpty() ? 0 : 2);
    // Nothing but the receipt was left in the folder.
    QCOMPARE(QDir(m_out->path()).entryList(QDir::Files | QDir::Hidden), files);
}

void TestReceipt::noReceiptUnlessTheStationAsks()
{
    useStation(0, QStringLiteral("pdf:") + m_out->path());
    settle(QString());
    // Settled, but with printing off no file and no box.
    QCOMPARE(fx::field(QStringLiteral("tbl_lib"), QStringLiteral("libflag"), m_visit).toInt(), 1);
    QVERIFY(pdfsIn(m_out->path()).isEmpty());
    QVERIFY(m_ans->boxes().isEmpty());
}

void TestReceipt::unprintableReceiptKeepsTheSettlement_data()
{
    QTest::addColumn<QString>("printer");
    QTest::addColumn<QString>("why");
    QTest::newRow("no such printer") << "无此打印机" << "找不到打印机【无此打印机】";
    // /proc takes no new folders, so the pdf: target cannot be made.
    QTest::newRow("a folder that cannot be made") << "pdf:/proc/calderis-receipts"
                                                  << "文件夹【/proc/calderis-receipts】无法创建";
    QTest::newRow("no folder named") << "pdf:" << "没有设置小票文件夹";
}

void TestReceipt::unprintableReceiptKeepsTheSettlement()
{
    QFETCH(QString, printer);
    QFETCH(QString, why);
    useStation(1, printer);
    settle(QString());
    // The settlement stands: the visit is closed and its three own lines with it.
    QCOMPARE(fx::field(QStringLiteral("tbl_lib"), QStringLiteral("libflag"), m_visit).toInt(), 1);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_detail"), QStringLiteral("keyid=%1 and flag=1").arg(m_visit)), 3);
    // A single warning tells why, with the reason of each row put into it.
    QCOMPARE(m_ans->boxes().size(), 1);
    QCOMPARE(m_ans->boxes().first().title, QStringLiteral("系统提示"));
    QCOMPARE(m_ans->boxes().first().flags, int(Msg::Warning));
    QCOMPARE(m_ans->boxes().first().text, QStringLiteral("小票没有打印：%1。").arg(why));
}

void TestReceipt::settledBillsReprintTheSelectedOne()
{
    useStation(0, QStringLiteral("pdf:") + m_out->path());
    settle(QStringLiteral("100001"));
    // Drops the two boxes of the card settlement.
    m_ans->clear();
    TFrmLook look;
    look.show();
    QVERIFY(QTest::qWaitForWindowExposed(&look));

    // Nothing selected: the cashier is asked to pick a bill.
    QTest::mouseClick(look.Button2, Qt::LeftButton);
    QCOMPARE(m_ans->boxes().size(), 1);
    QCOMPARE(m_ans->boxes().first().text, QStringLiteral("请先选择要打印的帐单！"));
    QVERIFY(pdfsIn(m_out->path()).isEmpty());

    // The printing key of the station does not matter for a reprint.
    QCOMPARE(look.ListView1->topLevelItemCount(), 1);
    look.ListView1->setCurrentItem(look.ListView1->topLevelItem(0));
    QTest::mouseClick(look.Button2, Qt::LeftButton);
    // Still the one box from before: a reprint shows none of its own.
    QCOMPARE(m_ans->boxes().size(), 1);
    const QStringList files = pdfsIn(m_out->path());
    QCOMPARE(files.size(), 1);
    const QStringList lines = simplifiedLines(pdfText(QDir(m_out->path()).filePath(files.first())));
    // The card is found by its payment records; its balance then is not kept.
    QVERIFY2(lines.contains(QStringLiteral("付款： 会员卡 **0001")), qPrintable(lines.join(u'\n')));
    QVERIFY(!lines.join(u'\n').contains(QStringLiteral("卡余额")));
    QVERIFY(lines.contains(QStringLiteral("合计： ￥52.80")));
}

QTEST_MAIN(TestReceipt)
#include "test_receipt.moc"
