// The settlement dialog: cash and card settling, the card field, the line
// list with merged rows, and that a failed card payment leaves nothing.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include "billing/dialogfill.h"
#include "billing/frmdogowomen.h"
#include "billing/settlement_ops.h"
#include "data/clock.h"
#include "data/settings.h"
#include "tests/billing/billfixture.h"
#include "ui/application.h"
#include "ui/msgbox.h"

// Lets CardPayment be a QTest data column for payByCardChecksTheCardAsItDebits.
Q_DECLARE_METATYPE(CardPayment)

class TestSettlement : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fillsLabelsAndHiddenFields();
    void plateWithoutVisitShowsNothingToPay();
    void cashClosesVisitLinesAndServices();
    void cashLeavesOtherSectionAndVisitsAlone();
    void cashFailureLeavesVisitOpen();
    void listShowsOwnThenMergedRowsInRed();
    void mergedRowsFollowTheVisitKey();

    void card_data();
    void card();
    void cardPaymentRecordsCoverOwnLinesOnly();
    void cardDebitsAllOpenMoneyOfThePlate();
    void cardFailureRollsEverythingBack();
    void cardFieldTakesDigitsUpToConfiguredLength();
    void cardFieldShowsBalance_data();
    void cardFieldShowsBalance();
    void tabGoesFromTheButtonToTheCard();
    void cardRefusesABillNotAboveZero_data();
    void cardRefusesABillNotAboveZero();
    void payByCardChecksTheCardAsItDebits_data();
    void payByCardChecksTheCardAsItDebits();

private:
    TestDb *m_db = nullptr;
    TFrmdoGoWomen *m_dlg = nullptr;
    // Records boxes and beeps and hands out the answers queued in answers.
    Msg::ScriptedAnswerer *m_ans = nullptr;
    // ID of the open men's visit on plate 12 made by init.
    qint64 m_visit = 0;

    // Section(sex) turns 0 into Section::Men and 1 into Section::Women, as
    // plateWithoutVisitShowsNothingToPay shows; it may be called again on the same dialog to fill
    // it anew.
    void openDialog(int sex, const QString &plate)
    {
        FillSettlement(*m_dlg, Section(sex), plate);
        m_dlg->show();
    }
};

void TestSettlement::init()
{
    m_db = new TestDb;
    // Pinned, so a settlement writes gotime 2024-05-01 18:30:00.
    Clock::pin(QDateTime(QDate(2024, 5, 1), QTime(18, 30, 0)));
    m_ans = new Msg::ScriptedAnswerer;
    m_dlg = new TFrmdoGoWomen;
    fx::technician(QStringLiteral("8"), QStringLiteral("小李"));
    // Men's plate 12: admission, two drinks and a service.
    m_visit = fx::visit(QStringLiteral("12"), 0, 35);
    fx::line(m_visit, QStringLiteral("12"), QStringLiteral("浴资"), 5, QString(), QStringLiteral("2024-05-01 10:00:00"));
    fx::line(m_visit, QStringLiteral("12"), QStringLiteral("可乐"), 0.1, QString(), QStringLiteral("2024-05-01 10:10:00"));
    fx::line(m_visit, QStringLiteral("12"), QStringLiteral("可乐"), 0.2, QString(), QStringLiteral("2024-05-01 10:20:00"));
    fx::line(m_visit, QStringLiteral("12"), QStringLiteral("服务费"), 29.7, QStringLiteral("8"),
             QStringLiteral("2024-05-01 11:00:00"));
    // The technician's service row, closed by a settlement together with the lines.
    fx::service(m_visit, QStringLiteral("12"), QStringLiteral("8"), 29.7);
}

void TestSettlement::cleanup()
{
    fx::closeModals();
    delete m_dlg;
    delete m_ans;
    Clock::unpin();
    delete m_db;
}

void TestSettlement::fillsLabelsAndHiddenFields()
{
    // A total unlike the 35 of the lines: Label1 shows tbl_lib's stored total, not a sum of the
    // lines.
    TestDb::exec(QStringLiteral("update tbl_lib set libmoney=12.5 where ID=:p1"), {{":p1", m_visit}});
    openDialog(0, QStringLiteral("12"));
    QCOMPARE(m_dlg->Label3->text(), QStringLiteral("12 号："));
    QCOMPARE(m_dlg->Label1->text(), QStringLiteral("合计：12.5 元"));
    QCOMPARE(m_dlg->visit, (VisitRef{Section::Men, QStringLiteral("12"), m_visit}));
    // The visit travels as a value; the card field is the only edit.
    QCOMPARE(m_dlg->findChildren<QLineEdit *>(), QList<QLineEdit *>{m_dlg->Edit4});
    QCOMPARE(m_dlg->caption(), QStringLiteral("费 用 统 计"));
    // The four own lines are listed; column 0, which holds each line's ID, is hidden.
    QCOMPARE(m_dlg->ListView1->topLevelItemCount(), 4);
    QVERIFY(m_dlg->ListView1->isColumnHidden(0));
    QVERIFY(m_dlg->Edit4->text().isEmpty());
    QVERIFY(m_dlg->Label8->text().isEmpty());
    QCOMPARE(m_dlg->focusWidget(), m_dlg->BitBtn1);
}

void TestSettlement::plateWithoutVisitShowsNothingToPay()
{
    openDialog(1, QStringLiteral("12"));  // plate 12 is open in the men's section only
    // No open women's visit on 12, so the dialog carries visit ID 0 and a total of 0.
    QCOMPARE(m_dlg->visit, (VisitRef{Section::Women, QStringLiteral("12"), 0}));
    QCOMPARE(m_dlg->Label1->text(), QStringLiteral("合计：0 元"));
    QCOMPARE(m_dlg->ListView1->topLevelItemCount(), 0);
    // Settling nothing closes the dialog with no box and leaves the men's visit open.
    QTest::mouseClick(m_dlg->BitBtn1, Qt::LeftButton);
    QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
    QVERIFY(m_ans->records.isEmpty());
    QCOMPARE(fx::field("tbl_lib", "libflag", m_visit).toInt(), 0);
}

void TestSettlement::cashClosesVisitLinesAndServices()
{
    openDialog(0, QStringLiteral("12"));
    // The focus is on "结  账": Enter settles in cash at once.
    QCOMPARE(m_dlg->focusWidget(), m_dlg->BitBtn1);
    QTest::keyClick(m_dlg->BitBtn1, Qt::Key_Return);
    QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
    QVERIFY(!m_dlg->isVisible());
    QVERIFY(m_ans->records.isEmpty());
    // The visit is closed and timed, all four lines and the service row closed, and no card
    // payment row written for cash.
    QCOMPARE(fx::field("tbl_lib", "libflag", m_visit).toInt(), 1);
    QCOMPARE(fx::field("tbl_lib", "gotime", m_visit).toString(), QStringLiteral("2024-05-01 18:30:00"));
    QCOMPARE(TestDb::count("tbl_detail", "flag=0"), 0);
    QCOMPARE(TestDb::count("tbl_detail", "flag=1"), 4);
    QCOMPARE(TestDb::count("tbl_lib_js", "flag=1"), 1);
    QCOMPARE(TestDb::count("tbl_cardlib"), 0);
}

void TestSettlement::cashLeavesOtherSectionAndVisitsAlone()
{
    // An open women's visit on the same plate and a men's visit on plate 13, each with one open
    // line.
    const qint64 women = fx::visit(QStringLiteral("12"), 1, 5);
    fx::line(women, QStringLiteral("12"), QStringLiteral("浴资"), 5);
    const qint64 other = fx::visit(QStringLiteral("13"), 0, 5);
    fx::line(other, QStringLiteral("13"), QStringLiteral("浴资"), 5);
    openDialog(0, QStringLiteral("12"));
    QTest::mouseClick(m_dlg->BitBtn1, Qt::LeftButton);
    QCOMPARE(fx::field("tbl_lib", "libflag", m_visit).toInt(), 1);
    QCOMPARE(fx::field("tbl_lib", "libflag", women).toInt(), 0);
    QCOMPARE(fx::field("tbl_lib", "libflag", other).toInt(), 0);
    // Those two lines are the two still open.
    QCOMPARE(TestDb::count("tbl_detail", "flag=0"), 2);
}

void TestSettlement::cashFailureLeavesVisitOpen()
{
    openDialog(0, QStringLiteral("12"));
    // From here each update of tbl_detail fails.
    fx::failOn(QStringLiteral("tbl_detail"), QStringLiteral("update"));
    // Called directly, the click handler lets DbError out, and the visit, its gotime and its
    // service row are as before.
    QVERIFY_THROWS_EXCEPTION(DbError, m_dlg->BitBtn1Click());
    QCOMPARE(fx::field("tbl_lib", "libflag", m_visit).toInt(), 0);
    QVERIFY(fx::field("tbl_lib", "gotime", m_visit).isNull());
    QCOMPARE(TestDb::count("tbl_lib_js", "flag=0"), 1);

    // Through the button: the application's error box, and the dialog ends
    // all the same.
    QTest::mouseClick(m_dlg->BitBtn1, Qt::LeftButton);
    QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
    QVERIFY(!m_dlg->isVisible());
    QCOMPARE(m_ans->boxes().size(), 1);
    QCOMPARE(m_ans->boxes().at(0).title, CalderisApp::title());
    // The box's title is the application's own title, not the shared prompt title of the other
    // boxes.
    QCOMPARE(m_ans->boxes().at(0).flags, 16);
    QVERIFY(m_ans->boxes().at(0).text.contains(QStringLiteral("disk I/O error")));
    QCOMPARE(fx::field("tbl_lib", "libflag", m_visit).toInt(), 0);
}

void TestSettlement::listShowsOwnThenMergedRowsInRed()
{
    // A settled visit on women's plate 5 whose 18.00 item was merged into plate 12's visit with
    // technician 8.
    const qint64 source = fx::visit(QStringLiteral("5"), 1, 0, 1);
    const qint64 hz = fx::merged(m_visit, source, QStringLiteral("5"), QStringLiteral("果盘"), 18, QStringLiteral("8"));
    openDialog(0, QStringLiteral("12"));
    QTreeWidget *list = m_dlg->ListView1;
    // Four own lines, then the merged row last.
    QCOMPARE(list->topLevelItemCount(), 5);
    const QStringList headers = {QStringLiteral("流水号"), QStringLiteral("号  牌"), QStringLiteral("消费项目"),
                                 QStringLiteral("消费金额"), QStringLiteral("技师"), QStringLiteral("时间")};
    for (int c = 0; c < headers.size(); ++c)
        QCOMPARE(list->headerItem()->text(c), headers.at(c));
    // Column 6 is hidden and tells merged rows ("是") from own ones ("否").
    QVERIFY(list->isColumnHidden(6));

    QTreeWidgetItem *first = list->topLevelItem(0);
    QCOMPARE(first->text(1), QStringLiteral("12"));
    QCOMPARE(first->text(2), QStringLiteral("浴资"));
    // Amounts show with ￥ and two decimals.
    QCOMPARE(first->text(3), QStringLiteral("￥5.00"));
    QCOMPARE(first->text(5), QStringLiteral("2024-05-01 10:00:00"));
    QCOMPARE(first->text(6), QStringLiteral("否"));
    QVERIFY(first->foreground(2).color() != QColor(Qt::red));
    // Row 3 is the service line; column 4 shows the technician's name for number 8.
    QCOMPARE(list->topLevelItem(3)->text(4), QStringLiteral("小李"));

    QTreeWidgetItem *red = list->topLevelItem(4);
    // Column 0 of a merged row holds its tbl_detail_hz ID.
    QCOMPARE(red->text(0), QString::number(hz));
    QCOMPARE(red->text(1), QStringLiteral("5"));
    QCOMPARE(red->text(2), QStringLiteral("果盘"));
    QCOMPARE(red->text(3), QStringLiteral("￥18.00"));
    QCOMPARE(red->text(4), QStringLiteral("小李"));
    QCOMPARE(red->text(6), QStringLiteral("是"));
    // The merged row is drawn in red; the own first row is not.
    QCOMPARE(red->foreground(2).color(), QColor(Qt::red));
}

void TestSettlement::mergedRowsFollowTheVisitKey()
{
    // Every own line deleted: what was merged in is still part of the bill.
    TestDb::exec(QStringLiteral("delete from tbl_detail"));
    const qint64 source = fx::visit(QStringLiteral("5"), 0, 0, 1);
    // Merged rows are found by the visit they were merged into, not by plate: this one is still
    // listed though plate 12 has no line of its own.
    fx::merged(m_visit, source, QStringLiteral("5"), QStringLiteral("果盘"), 18);
    // A merged line of another visit is not this visit's.
    const qint64 other = fx::visit(QStringLiteral("30"), 0, 0);
    // Merged into visit 30, so not on this bill even though its source is the same plate 5.
    fx::merged(other, source, QStringLiteral("5"), QStringLiteral("茶"), 2);
    openDialog(0, QStringLiteral("12"));
    QCOMPARE(m_dlg->ListView1->topLevelItemCount(), 1);
    QCOMPARE(m_dlg->ListView1->topLevelItem(0)->text(2), QStringLiteral("果盘"));
    // LoadVisitLines by plate and section finds only own lines, none here, so the listed row comes
    // by visit key.
    QCOMPARE(LoadVisitLines(QStringLiteral("12"), 0).size(), 0);
}

void TestSettlement::card_data()
{
    // cardLength sets the station's CardNoLength and state is the card's own state, 1 in the
    // lost-card row; settled and balanceAfter are the outcome.
    QTest::addColumn<int>("cardLength");
    QTest::addColumn<QString>("cardNo");
    QTest::addColumn<double>("balance");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("cardExists");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<bool>("settled");
    QTest::addColumn<double>("balanceAfter");

    const QString ask = QStringLiteral("确定要刷卡消费吗？");
    // The lost-card box comes twice, once when the sixth digit is typed (see
    // cardFieldShowsBalance) and once on saving, each with a beep; no question is asked.
    QTest::newRow("lost card") << 6 << "100001" << 500.0 << 1 << true << "100001" << int(Msg::Yes)
                               << QStringList{QStringLiteral("此卡已挂失或锁卡！"), QStringLiteral("此卡已挂失或锁卡！")}
                               << 2 << false << 500.0;
    // An unknown number passes the typing check silently, is asked about, then refused.
    QTest::newRow("unknown card") << 6 << "100001" << 0.0 << 0 << false << "999999" << int(Msg::Yes)
                                  << QStringList{ask, QStringLiteral("卡非法，请购买正版VIP贵宾卡!")} << 0 << false
                                  << 0.0;
    // One fen below the 21.20 bill.
    QTest::newRow("balance too low") << 6 << "100001" << 21.19 << 0 << true << "100001" << int(Msg::Yes)
                                     << QStringList{ask, QStringLiteral("卡余额不足！")} << 0 << false << 21.19;
    // Settles and leaves 0.00 although the SQLite total is a little above 21.2, so the bill is
    // taken as 21.20 and not as its raw double.
    QTest::newRow("balance exactly enough") << 6 << "100001" << 21.2 << 0 << true << "100001" << int(Msg::Yes)
                                            << QStringList{ask, QStringLiteral("结账成功!")} << 0 << true << 0.0;
    // 100 - 21.20 = 78.80.
    QTest::newRow("plenty") << 6 << "100001" << 100.0 << 0 << true << "100001" << int(Msg::Yes)
                            << QStringList{ask, QStringLiteral("结账成功!")} << 0 << true << 78.8;
    // Answering No leaves everything as it was; the dialog still closes.
    QTest::newRow("no to the question") << 6 << "100001" << 100.0 << 0 << true << "100001" << int(Msg::No)
                                        << QStringList{ask} << 0 << false << 100.0;
    // A number shorter than the configured length is ignored at saving: no box, no settlement in
    // cash either, nothing debited.
    QTest::newRow("five digits of six") << 6 << "100001" << 100.0 << 0 << true << "10000" << int(Msg::Yes)
                                        << QStringList{} << 0 << false << 100.0;
    QTest::newRow("configured length 8") << 8 << "12345678" << 100.0 << 0 << true << "12345678" << int(Msg::Yes)
                                         << QStringList{ask, QStringLiteral("结账成功!")} << 0 << true << 78.8;
    // With length 8, six digits are as short as five were.
    QTest::newRow("six digits with length 8") << 8 << "123456" << 100.0 << 0 << true << "123456" << int(Msg::Yes)
                                              << QStringList{} << 0 << false << 100.0;
}

void TestSettlement::card()
{
    QFETCH(int, cardLength);
    QFETCH(QString, cardNo);
    QFETCH(double, balance);
    QFETCH(int, state);
    QFETCH(bool, cardExists);
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(QStringList, boxes);
    QFETCH(int, beeps);
    QFETCH(bool, settled);
    QFETCH(double, balanceAfter);

    // Station settings are read, changed and written back before the dialog is filled, so the card
    // field gets the length.
    StationSettings s = station();
    s.CardNoLength = cardLength;
    setStation(s);
    if (cardExists)
        fx::card(cardNo, balance, state);
    // The bill is 5 + 0.1 + 16.1 = 21.2 as charged one by one, a sum that
    // binary floating point makes a little more than 21.2 in SQLite's REAL
    // column (the server's numeric holds it exactly).
    TestDb::exec(QStringLiteral("update tbl_lib set libmoney=5 where ID=:p1"), {{":p1", m_visit}});
    TestDb::exec(QStringLiteral("update tbl_lib set libmoney=libmoney+0.1 where ID=:p1"), {{":p1", m_visit}});
    TestDb::exec(QStringLiteral("update tbl_lib set libmoney=libmoney+16.1 where ID=:p1"), {{":p1", m_visit}});
    // Only on SQLite does the sum come out above 21.2; this checks the case the rows rely on.
    if (!TestDb::onServer())
        QVERIFY(fx::field("tbl_lib", "libmoney", m_visit).toDouble() > 21.2);

    openDialog(0, QStringLiteral("12"));
    QTest::keyClicks(m_dlg->Edit4, typed);
    QCOMPARE(m_dlg->Edit4->text(), typed);
    // One answer for the confirmation question, if it is asked.
    m_ans->answers = {answer};
    QTest::mouseClick(m_dlg->BitBtn1, Qt::LeftButton);

    QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
    QStringList shown;
    for (const Msg::Record &r : m_ans->boxes()) {
        shown << r.text;
        QCOMPARE(r.title, QStringLiteral("系统提示"));
        // The question box carries 36, the success box 64 and every other message 16.
        QCOMPARE(r.flags, r.text == QStringLiteral("确定要刷卡消费吗？") ? 36
                          : r.text == QStringLiteral("结账成功!")        ? 64
                                                                        : 16);
    }
    QCOMPARE(shown, boxes);
    QCOMPARE(m_ans->beeps(), beeps);
    QCOMPARE(fx::field("tbl_lib", "libflag", m_visit).toInt(), settled ? 1 : 0);
    QCOMPARE(TestDb::count("tbl_detail", "flag=1"), settled ? 4 : 0);
    // One card payment row per own line, four in all.
    QCOMPARE(TestDb::count("tbl_cardlib"), settled ? 4 : 0);
    if (cardExists) {
        const double after = TestDb::scalar(QStringLiteral("select cardmoney from tbl_card where cardno=:p1"),
                                            {{":p1", cardNo}}).toDouble();
        QCOMPARE(after, balanceAfter);
    }
}

void TestSettlement::cardPaymentRecordsCoverOwnLinesOnly()
{
    // Card with 100; with the merged 18.00 item the bill shows five rows, of which four are the
    // visit's own.
    fx::card(QStringLiteral("100001"), 100);
    const qint64 source = fx::visit(QStringLiteral("5"), 0, 0, 1);
    fx::merged(m_visit, source, QStringLiteral("5"), QStringLiteral("果盘"), 18);
    openDialog(0, QStringLiteral("12"));
    QTest::keyClicks(m_dlg->Edit4, QStringLiteral("100001"));
    QTest::mouseClick(m_dlg->BitBtn1, Qt::LeftButton);
    QCOMPARE(TestDb::count("tbl_cardlib"), 4);
    // Each record carries the plate, the card, a flag of 0 and the line's item, technician, amount
    // and time.
    QCOMPARE(TestDb::count("tbl_cardlib", "cardno='12' and card='100001' and flag=0"), 4);
    QCOMPARE(TestDb::count("tbl_cardlib", "dotail='服务费' and jsno='8' and domoney=29.7 "
                                          "and dotime='2024-05-01 11:00:00'"),
             1);
    // No record for the merged item.
    QCOMPARE(TestDb::count("tbl_cardlib", "dotail='果盘'"), 0);
}

void TestSettlement::cardDebitsAllOpenMoneyOfThePlate()
{
    // 35 own plus 18 merged in: the visit's total is 53.
    TestDb::exec(QStringLiteral("update tbl_lib set libmoney=53 where ID=:p1"), {{":p1", m_visit}});
    fx::visit(QStringLiteral("12"), 1, 40);  // the women's plate 12 is not part of it
    fx::card(QStringLiteral("100001"), 60);
    openDialog(0, QStringLiteral("12"));
    QTest::keyClicks(m_dlg->Edit4, QStringLiteral("100001"));
    QTest::mouseClick(m_dlg->BitBtn1, Qt::LeftButton);
    // 60 - 53 = 7: the debit is the visit's stored total, not the 35 of its own lines, and not the
    // women's 40.
    QCOMPARE(TestDb::scalar(QStringLiteral("select cardmoney from tbl_card")).toDouble(), 7.0);
}

void TestSettlement::cardFailureRollsEverythingBack()
{
    fx::card(QStringLiteral("100001"), 100);
    fx::failOn(QStringLiteral("tbl_detail"), QStringLiteral("update"));
    openDialog(0, QStringLiteral("12"));
    QTest::keyClicks(m_dlg->Edit4, QStringLiteral("100001"));
    QTest::mouseClick(m_dlg->BitBtn1, Qt::LeftButton);

    QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
    // Balance, payment rows, the visit and its service row are as before: the debit is undone with
    // the failed closing.
    QCOMPARE(TestDb::scalar(QStringLiteral("select cardmoney from tbl_card")).toDouble(), 100.0);
    QCOMPARE(TestDb::count("tbl_cardlib"), 0);
    QCOMPARE(fx::field("tbl_lib", "libflag", m_visit).toInt(), 0);
    QCOMPARE(TestDb::count("tbl_lib_js", "flag=0"), 1);
    const QList<Msg::Record> boxes = m_ans->boxes();
    // The second box is the database error, shown with the shared prompt title and flags 16,
    // unlike the cash path's box.
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes.at(1).title, QStringLiteral("系统提示"));
    QCOMPARE(boxes.at(1).flags, 16);
    QVERIFY(boxes.at(1).text.contains(QStringLiteral("disk I/O error")));
}

void TestSettlement::cardFieldTakesDigitsUpToConfiguredLength()
{
    openDialog(0, QStringLiteral("12"));
    // Letters, blanks, the dot and the minus are dropped, and input stops at six digits.
    QTest::keyClicks(m_dlg->Edit4, QStringLiteral("12a-3 .45678"));
    QCOMPARE(m_dlg->Edit4->text(), QStringLiteral("123456"));
    QTest::keyClick(m_dlg->Edit4, Qt::Key_Backspace);
    QCOMPARE(m_dlg->Edit4->text(), QStringLiteral("12345"));
    // Enter in the card field is dropped: it does not settle.
    QTest::keyClick(m_dlg->Edit4, Qt::Key_Return);
    QVERIFY(m_dlg->isVisible());
    QCOMPARE(fx::field("tbl_lib", "libflag", m_visit).toInt(), 0);
    QVERIFY(m_ans->records.isEmpty());

    // The new length takes effect when the dialog is filled again, after hide and openDialog.
    StationSettings s = station();
    s.CardNoLength = 8;
    setStation(s);
    m_dlg->hide();
    openDialog(0, QStringLiteral("12"));
    QTest::keyClicks(m_dlg->Edit4, QStringLiteral("1234567890"));
    QCOMPARE(m_dlg->Edit4->text(), QStringLiteral("12345678"));
}

void TestSettlement::cardFieldShowsBalance_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<int>("boxes");
    // Label8 shows the balance as stored, 88.5 without a second decimal.
    QTest::newRow("valid card") << "100001" << "余额：￥88.5" << true << 0;
    // An unknown card hides the label.
    QTest::newRow("unknown card") << "100009" << "" << false << 0;
    // A lost card gives a box and a beep as soon as the number is complete, and the label stays
    // empty but visible.
    QTest::newRow("lost card") << "100002" << "" << true << 1;
    // Until the number has its full length nothing is looked up.
    QTest::newRow("too short") << "10000" << "" << true << 0;
}

void TestSettlement::cardFieldShowsBalance()
{
    QFETCH(QString, typed);
    QFETCH(QString, label);
    QFETCH(bool, visible);
    QFETCH(int, boxes);
    fx::card(QStringLiteral("100001"), 88.5);
    fx::card(QStringLiteral("100002"), 50, 1);
    openDialog(0, QStringLiteral("12"));
    QTest::keyClicks(m_dlg->Edit4, typed);
    QCOMPARE(m_dlg->Label8->text(), label);
    QCOMPARE(m_dlg->Label8->isVisible(), visible);
    QCOMPARE(m_ans->boxes().size(), boxes);
    if (boxes) {
        QCOMPARE(m_ans->boxes().at(0).text, QStringLiteral("此卡已挂失或锁卡！"));
        QCOMPARE(m_ans->boxes().at(0).flags, 16);
        QCOMPARE(m_ans->beeps(), 1);
    }
}

void TestSettlement::cardRefusesABillNotAboveZero_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("warning");
    QTest::newRow("nothing to pay") << 0.0 << QStringLiteral("账单合计为￥0.00，不能刷卡结账！");
    QTest::newRow("below zero") << -15.0 << QStringLiteral("账单合计为￥-15.00，不能刷卡结账！");
}

void TestSettlement::cardRefusesABillNotAboveZero()
{
    // A card is only ever debited: a bill of nothing or less is no payment.
    QFETCH(double, total);
    QFETCH(QString, warning);
    fx::card(QStringLiteral("100001"), 50);
    // :p2 sets the visit's total to the row's value.
    TestDb::exec(QStringLiteral("update tbl_lib set libmoney=:p2 where ID=:p1"), {{":p1", m_visit}, {":p2", total}});
    openDialog(0, QStringLiteral("12"));
    QTest::keyClicks(m_dlg->Edit4, QStringLiteral("100001"));
    QTest::mouseClick(m_dlg->BitBtn1, Qt::LeftButton);

    QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
    QCOMPARE(m_ans->boxes().size(), 1);
    // The total is printed with two decimals, the minus sign included.
    QCOMPARE(m_ans->boxes().at(0).text, warning);
    QCOMPARE(m_ans->boxes().at(0).title, QStringLiteral("系统提示"));
    QCOMPARE(m_ans->boxes().at(0).flags, 48);
    // No debit, no payment row and the visit left open; the dialog still closes.
    QCOMPARE(TestDb::scalar(QStringLiteral("select cardmoney from tbl_card")).toDouble(), 50.0);
    QCOMPARE(TestDb::count("tbl_cardlib"), 0);
    QCOMPARE(fx::field("tbl_lib", "libflag", m_visit).toInt(), 0);
}

void TestSettlement::payByCardChecksTheCardAsItDebits_data()
{
    QTest::addColumn<QString>("card");     // as passed
    QTest::addColumn<double>("total");     // of the open visit of men's plate 12
    QTest::addColumn<QString>("plate");    // the plate paid for
    QTest::addColumn<CardPayment>("result");
    QTest::addColumn<double>("balance");   // of card 100001 (50, valid) afterwards

    // PayByCard alone checks card and total itself and debits only when it returns Done.
    QTest::newRow("paid") << "100001" << 35.0 << "12" << CardPayment::Done << 15.0;
    QTest::newRow("balance exactly enough") << "100001" << 50.0 << "12" << CardPayment::Done << 0.0;
    // 50.01 exceeds the balance of 50 by one fen.
    QTest::newRow("balance short by a fen") << "100001" << 50.01 << "12" << CardPayment::ShortBalance << 50.0;
    QTest::newRow("lost card") << "100002" << 35.0 << "12" << CardPayment::LostCard << 50.0;
    QTest::newRow("unknown card") << "100009" << 35.0 << "12" << CardPayment::UnknownCard << 50.0;
    // tbl_card does hold a "10000" (see below), but a number shorter than the station's card
    // length is taken as unknown.
    QTest::newRow("five digits") << "10000" << 35.0 << "12" << CardPayment::UnknownCard << 50.0;
    // Likewise "1000a1" is in tbl_card yet refused for its letter.
    QTest::newRow("not digits") << "1000a1" << 35.0 << "12" << CardPayment::UnknownCard << 50.0;
    QTest::newRow("nothing to pay") << "100001" << 0.0 << "12" << CardPayment::NothingToPay << 50.0;
    QTest::newRow("total below zero") << "100001" << -15.0 << "12" << CardPayment::NothingToPay << 50.0;
    // Plate 44 is passed with visit ID 0, which pays nothing.
    QTest::newRow("no open visit") << "100001" << 35.0 << "44" << CardPayment::NothingToPay << 50.0;
}

void TestSettlement::payByCardChecksTheCardAsItDebits()
{
    QFETCH(QString, card);
    QFETCH(double, total);
    QFETCH(QString, plate);
    QFETCH(CardPayment, result);
    QFETCH(double, balance);
    fx::card(QStringLiteral("100001"), 50);
    fx::card(QStringLiteral("100002"), 500, 1);
    fx::card(QStringLiteral("10000"), 500);     // an old five-digit number is no card of this station
    fx::card(QStringLiteral("1000a1"), 500);
    TestDb::exec(QStringLiteral("update tbl_lib set libmoney=:p2 where ID=:p1"), {{":p1", m_visit}, {":p2", total}});

    // Only plate 12 has a visit here; any other plate goes with ID 0.
    const VisitRef visit{Section::Men, plate, plate == QLatin1String("12") ? m_visit : 0};
    QCOMPARE(PayByCard(visit, card), result);

    const bool paid = result == CardPayment::Done;
    QCOMPARE(TestDb::scalar(QStringLiteral("select cardmoney from tbl_card where cardno='100001'")).toDouble(), balance);
    // The three cards of 500 keep it in every row: only 100001 is ever debited.
    QCOMPARE(TestDb::count("tbl_card", "cardmoney=500"), 3);
    QCOMPARE(TestDb::count("tbl_cardlib"), paid ? 4 : 0);
    QCOMPARE(fx::field("tbl_lib", "libflag", m_visit).toInt(), paid ? 1 : 0);
}

void TestSettlement::tabGoesFromTheButtonToTheCard()
{
    openDialog(0, QStringLiteral("12"));
    // QTRY_COMPARE waits, since the window may take focus only after it is shown.
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg));
    QTRY_COMPARE(QApplication::focusWidget(), m_dlg->BitBtn1);
    QTest::keyClick(m_dlg->BitBtn1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_dlg->Edit4);
}

// A main of its own instead of QTEST_MAIN, so the application class itself exists during the
// tests; cashFailureLeavesVisitOpen compares its box title with CalderisApp::title().
int main(int argc, char **argv)
{
    CalderisApp app(argc, argv);
    TestSettlement test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_settlement.moc"
