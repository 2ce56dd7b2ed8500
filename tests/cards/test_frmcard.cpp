// The card window driven as a cashier would: typing, clicking, answering
// its message boxes, against a real database file.
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <memory>
#include <QtTest>

#include "cardfixture.h"
#include "billing/frmdogowomen.h"
#include "billing/frmeditlibdate.h"
#include "billing/frmsum.h"
#include "cards/frmcard.h"
#include "cards/frmcardlog.h"
#include "cards/frmsearchcard.h"
#include "modalprobe.h"
#include "ui/msgbox.h"

using namespace cardfixture;

namespace {
// The title every box of the card window carries.
const QString kTitle = QStringLiteral("系统提示");
const QString kInvalid = QStringLiteral("此卡无效或者已被挂失!");
const QString kNoCard = QStringLiteral("请刷卡或者输入会员卡号!");
const QString kNotTopUp = QStringLiteral("充值金额只能是0到99999之间的整数!");

// 100001 valid with 30, 100002 lost, 100003 valid with a fractional balance.
void addCards()
{
    addCard(QStringLiteral("100001"), 30, QStringLiteral("赵敏"), QStringLiteral("13900000001"));
    // The trailing 1 marks the card lost, as lossReport's cardstate check after a report shows.
    addCard(QStringLiteral("100002"), 50, QStringLiteral("钱进"), QStringLiteral("13900000002"), 1);
    // 12.5 checks that a fractional balance is shown without padding to two places.
    addCard(QStringLiteral("100003"), 12.5, QStringLiteral("孙丽"), QStringLiteral("13900000003"));
}

// The raw double in cardmoney as the database returns it, not rounded to the fen.
double balance(const QString &no) { return field(no, QStringLiteral("cardmoney")).toDouble(); }

// Looks the edit up by object name; a name the window lacks gives nullptr, which
// opensEmptyOnFirstTab checks.
QLineEdit *fieldNamed(TFrmCard &w, const QString &name) { return w.findChild<QLineEdit *>(name); }

// Types TEXT key by key, also characters outside Latin-1.
void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        // A digit maps to its key code and an ASCII letter to its letter key. Anything else, such
        // as '-', '.', a blank or a Chinese character, goes as Key_unknown with the character as
        // text, so a filter must judge the event's text and not only its key.
        const Qt::Key key = c.isDigit() ? Qt::Key(Qt::Key_0 + c.digitValue())
                            : c.isLetter() && c.unicode() < 128 ? Qt::Key(Qt::Key_A + (c.toUpper().unicode() - 'A'))
                                                                : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, w, key, QString(c), Qt::NoModifier);
    }
}
}  // namespace

class TestFrmCard : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void opensEmptyOnFirstTab();
    void digitFieldsRefuseWhatIsNoDigits_data();
    void digitFieldsRefuseWhatIsNoDigits();
    void digitFilter_data();
    void digitFilter();
    void topUpReplacesBalanceAndCloses_data();
    void topUpReplacesBalanceAndCloses();
    void topUpRefusals_data();
    void topUpRefusals();
    void topUpFailureKeepsWindow();
    void topUpShowsTheBalanceItReplaces_data();
    void topUpShowsTheBalanceItReplaces();
    void cardLogOpensForTheListCard_data();
    void cardLogOpensForTheListCard();
    void cardOfAnotherLengthIsRefused_data();
    void cardOfAnotherLengthIsRefused();
    void lostCardReportedAtLastDigit_data();
    void lostCardReportedAtLastDigit();
    void checkFollowsCardNoLength();
    void lossReport_data();
    void lossReport();
    void lossReportRefusals_data();
    void lossReportRefusals();
    void lossReportFailureGoesToErrorHandler();
    void checkBoxArmsConfirm();
    void lossTabClearsBalanceTabKeeps();
    void balanceShownAsStored();
    void balanceOnTheFenEverywhere_data();
    void balanceOnTheFenEverywhere();
    void allCardsList();
    void oneCardList();
    void oneCardListRefusesLostCard();
    void oneCardListNeedsFullNumber();
};

void TestFrmCard::cleanup()
{
    // A modal left open by a failed test would block the next one; closing the active modal until
    // none is left empties the stack.
    while (QWidget *w = QApplication::activeModalWidget())
        w->close();
}

void TestFrmCard::opensEmptyOnFirstTab()
{
    TestDb t;
    addCards();
    // A fresh StationSettings with only CardNoLength set; the four card-number edits must take
    // their maximum length from it.
    StationSettings s;
    s.CardNoLength = 8;
    setStation(s);
    TFrmCard w;
    // Dirtied before show with another tab, leftover text and a ticked box; showing the window
    // must reset all three.
    w.PageControl1->setCurrentIndex(2);
    w.Edit9->setText(QStringLiteral("stale"));
    w.CheckBox1->setChecked(true);
    w.show();
    QCOMPARE(w.caption(), QStringLiteral("会员卡管理"));
    QCOMPARE(w.PageControl1->currentIndex(), 0);
    QCOMPARE(w.PageControl1->tabText(0), QStringLiteral("会员充值"));
    QCOMPARE(w.PageControl1->tabText(1), QStringLiteral("挂失/锁卡"));
    QCOMPARE(w.PageControl1->tabText(2), QStringLiteral("余额查询"));
    QCOMPARE(w.PageControl1->tabText(3), QStringLiteral("卡清单查询"));
    // All twelve edits exist under the names Edit1 to Edit12 and open empty.
    for (int i = 1; i <= 12; ++i) {
        QLineEdit *e = fieldNamed(w, QStringLiteral("Edit%1").arg(i));
        QVERIFY2(e, qPrintable(QStringLiteral("Edit%1").arg(i)));
        QVERIFY(e->text().isEmpty());
    }
    QVERIFY(!w.CheckBox1->isChecked());
    // Button3 confirms a loss report and stays disabled until CheckBox1 is ticked, as
    // checkBoxArmsConfirm shows.
    QVERIFY(!w.Button3->isEnabled());
    // Focus opens on the top-up's card number.
    QCOMPARE(w.focusWidget(), w.Edit1);
    for (QLineEdit *e : {w.Edit1, w.Edit5, w.Edit6, w.Edit12})
        QCOMPARE(e->maxLength(), 8);
    // The name takes up to 20 characters and the mobile 11, whatever CardNoLength is.
    QCOMPARE(w.Edit3->maxLength(), 20);
    QCOMPARE(w.Edit4->maxLength(), 11);
    // The loss tab's balance label starts at "￥0", the same text it returns to after a report or a
    // cleared number.
    QCOMPARE(w.Label14->text(), QStringLiteral("￥0"));
    // These fields only display a looked-up card: the loss tab's name and mobile, and the balance
    // tab's three fields.
    for (QLineEdit *e : {w.Edit7, w.Edit8, w.Edit9, w.Edit10, w.Edit11})
        QVERIFY(!e->isEnabled());
}

void TestFrmCard::digitFilter_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<int>("beeps");
    // Each non-digit costs one beep and is dropped: the 'a' and the blank in "12a3 4" give 2 beeps
    // and leave "1234".
    QTest::newRow("card number") << "Edit1" << "12a3 4" << "1234" << 2;
    // '.' is refused like a letter: "1.5x0" keeps "150", losing the decimal point along with the
    // 'x'.
    QTest::newRow("amount") << "Edit2" << "1.5x0" << "150" << 2;
    QTest::newRow("mobile") << "Edit4" << "139-0000" << "1390000" << 1;
    QTest::newRow("loss card number") << "Edit5" << "9z9" << "99" << 1;
    QTest::newRow("balance card number") << "Edit6" << "+7" << "7" << 1;
    // A character outside Latin-1 arrives as Key_unknown and is refused by its text.
    QTest::newRow("list card number") << "Edit12" << "5中" << "5" << 1;
    // The name field has no filter: letters, a blank and a Chinese character all stay, with no
    // beep.
    QTest::newRow("name takes anything") << "Edit3" << "A 钱" << "A 钱" << 0;
}

void TestFrmCard::digitFilter()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(int, beeps);
    TestDb t;
    TFrmCard w;
    w.show();
    // Made after show, it reports through beeps() and boxes() what the window raises from here on.
    Msg::ScriptedAnswerer ans;
    QLineEdit *e = fieldNamed(w, field);
    typeText(e, typed);
    QCOMPARE(e->text(), kept);
    QCOMPARE(ans.beeps(), beeps);
    // Backspace and Enter pass without a beep; so do keys that type nothing.
    ans.clear();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClick(e, Qt::Key_Return);
    QTest::keyClick(e, Qt::Key_Left);
    // Backspace removed the last kept character; Return and Left changed nothing.
    QCOMPARE(e->text(), kept.chopped(1));
    QCOMPARE(ans.beeps(), 0);
    QVERIFY(ans.boxes().isEmpty());
    // Return does not become a click on a default button that would close the window.
    QVERIFY(w.isVisible());  // Enter pressed no button
}

void TestFrmCard::topUpReplacesBalanceAndCloses_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byKeys");     // else set as a drop would, past the key filter
    QTest::addColumn<QString>("stored");  // the stored value in full
    QTest::addColumn<QString>("shown");
    QTest::newRow("whole, typed") << "100" << true << "100" << "100";
    // Full-width digits are set directly, since the key filter refuses them, and are stored as the
    // plain number 18.
    QTest::newRow("full-width digits") << "１８" << false << "18" << "18";
    // Blanks around the number are dropped before it is read.
    QTest::newRow("blanks around") << " 25 " << false << "25" << "25";
    // Zero and 99999, the two ends of what a top-up accepts, both go through.
    QTest::newRow("zero") << "0" << true << "0" << "0";
    QTest::newRow("the most") << "99999" << true << "99999" << "99999";
}

void TestFrmCard::topUpReplacesBalanceAndCloses()
{
    QFETCH(QString, typed);
    QFETCH(bool, byKeys);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    TestDb t;
    addCards();
    TFrmCard w;
    w.show();
    Msg::ScriptedAnswerer ans;
    // Typed key by key, so the number completes and is looked up as a cashier's would be.
    QTest::keyClicks(w.Edit1, QStringLiteral("100001"));
    if (byKeys)
        QTest::keyClicks(w.Edit2, typed);
    else
        w.Edit2->setText(typed);
    // No answers are scripted, yet the balance changes below, so an unscripted question goes the
    // top-up's way.
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    const auto boxes = ans.boxes();
    // The question before the top-up and the notice after it, and no third box.
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes.at(0).text, QStringLiteral("确定要充值吗？"));
    QCOMPARE(boxes.at(0).title, kTitle);
    QCOMPARE(boxes.at(0).flags, 36);
    // The notice names the card and the amount as the stored value shows it, such as "18" for the
    // full-width "１８", with "\r" between its two parts.
    QCOMPARE(boxes.at(1).text, QStringLiteral("卡号100001充值完毕\r金额为：") + shown + QStringLiteral("元"));
    QCOMPARE(boxes.at(1).title, kTitle);
    QCOMPARE(boxes.at(1).flags, 64);
    // the column holds the double nearest to the amount (PostgreSQL: the
    // exact decimal), no artefact: its value to the last digit is the amount
    QCOMPARE(QString::number(balance(QStringLiteral("100001")), 'g', 17), stored);
    // A top-up changes only the balance; the name stays.
    QCOMPARE(field(QStringLiteral("100001"), QStringLiteral("havename")).toString(), QStringLiteral("赵敏"));
    // Both fields are emptied and the window closes, accepted.
    QVERIFY(w.Edit1->text().isEmpty());
    QVERIFY(w.Edit2->text().isEmpty());
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Accepted));
}

void TestFrmCard::topUpRefusals_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<int>("flags");  // of the last box
    // The question that every refusal after the card check follows.
    const QString ask = QStringLiteral("确定要充值吗？");
    // A card number of blanks alone counts as none: kNoCard, no beep, and focus back on Edit1.
    QTest::newRow("no card number") << "  " << "100" << QList<int>() << QStringList{kNoCard} << "Edit1" << 0 << 16;
    // A lost card is refused twice, each time with a beep: once when setText completes the number
    // and again at the click.
    QTest::newRow("lost card") << "100002" << "100" << QList<int>() << QStringList{kInvalid, kInvalid} << "Edit1"
                               << 2 << 16;
    QTest::newRow("unknown card") << "100009" << "100" << QList<int>() << QStringList{kInvalid, kInvalid} << "Edit1"
                                  << 2 << 16;
    // The amount is checked only after the question is answered: first the question, then the
    // request for an amount.
    QTest::newRow("no amount") << "100001" << "" << QList<int>()
                               << QStringList{ask, QStringLiteral("请输入充值金额!")} << "Edit2" << 0 << 16;
    // A No leaves only the question; where focus goes afterwards is not checked.
    QTest::newRow("answered no") << "100001" << "100" << QList<int>{Msg::No} << QStringList{ask} << "" << 0 << 36;
    // Set in code, past the field's own validator (which refuses such a
    // paste, see digitFieldsRefuseWhatIsNoDigits): what is no amount is named.
    const struct {
        const char *row, *typed, *text;
    } notAmounts[] = {
        {"comma", "12,8", "充值金额【12,8】不是有效的金额!"},
        {"unit", "3元", "充值金额【3元】不是有效的金额!"},
        {"three decimals", "1.005", "充值金额【1.005】不是有效的金额!"},
        {"negative", "-5", "充值金额【-5】不是有效的金额!"},
        {"negative yuan", "-50", "充值金额【-50】不是有效的金额!"},
        {"letters", "12a", "充值金额【12a】不是有效的金额!"},
        {"exponent", "1e3", "充值金额【1e3】不是有效的金额!"},
    };
    // Each text that is no amount is echoed inside 【】 in the refusal.
    for (const auto &n : notAmounts)
        QTest::newRow(n.row) << "100001" << QString::fromUtf8(n.typed) << QList<int>()
                             << QStringList{ask, QString::fromUtf8(n.text)} << "Edit2" << 0 << 48;
    // Amounts, but not what a card takes: whole yuan from 0 to 99,999.
    for (const char *typed : {"12.5", "0.10", "100000", "１２.５"})
        QTest::addRow("not whole yuan up to 99999: %s", typed)
            << "100001" << QString::fromUtf8(typed) << QList<int>() << QStringList{ask, kNotTopUp} << "Edit2" << 0
            << 48;
}

void TestFrmCard::topUpRefusals()
{
    QFETCH(QString, card);
    QFETCH(QString, amount);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, texts);
    QFETCH(QString, focus);
    QFETCH(int, beeps);
    QFETCH(int, flags);
    TestDb t;
    addCards();
    TFrmCard w;
    w.show();
    Msg::ScriptedAnswerer ans;
    // Answers go in order to the boxes that ask; only the "answered no" row scripts one.
    ans.answers = answers;
    // typed by the reader (the lost card is refused as its last digit lands)
    w.Edit1->setText(card);
    w.Edit2->setText(amount);
    // The name and mobile are typed too, so the checks below show that a refused top-up stores
    // neither.
    typeText(w.Edit3, QStringLiteral("钱进"));
    QTest::keyClicks(w.Edit4, QStringLiteral("13811112222"));
    // Focus is put on Edit1 first, so finding it on Edit2 afterwards can only be the window's
    // doing.
    w.Edit1->setFocus();
    w.Button1Click();
    QStringList shown;
    for (const auto &b : ans.boxes()) {
        shown << b.text;
        QCOMPARE(b.title, kTitle);
    }
    QCOMPARE(shown, texts);
    // The last box's flags separate the refusals above, 16 and 48, from the bare question, 36.
    QCOMPARE(ans.boxes().last().flags, flags);
    QCOMPARE(ans.beeps(), beeps);
    if (!focus.isEmpty())
        QCOMPARE(w.focusWidget()->objectName(), focus);
    QVERIFY(w.isVisible());
    // Neither balance moved, the lost card's included.
    QCOMPARE(balance(QStringLiteral("100001")), 30.0);
    QCOMPARE(balance(QStringLiteral("100002")), 50.0);
    // nor the name and mobile typed with it
    QCOMPARE(field(QStringLiteral("100001"), QStringLiteral("havename")).toString(), QStringLiteral("赵敏"));
    QCOMPARE(field(QStringLiteral("100001"), QStringLiteral("havemobile")).toString(), QStringLiteral("13900000001"));
    // The refused amount stays in its field for the cashier to correct.
    QCOMPARE(w.Edit2->text(), amount);
}

void TestFrmCard::topUpFailureKeepsWindow()
{
    TestDb t;
    addCards();
    // From here the card table refuses updates, so the top-up's write fails.
    refuseCardUpdates();
    TFrmCard w;
    w.show();
    Msg::ScriptedAnswerer ans;
    QTest::keyClicks(w.Edit1, QStringLiteral("100001"));
    QTest::keyClicks(w.Edit2, QStringLiteral("100"));
    typeText(w.Edit3, QStringLiteral("钱进"));
    w.Button1Click();
    const auto boxes = ans.boxes();
    // The question, then a failure box. The top-up reports its failure in a box, whereas the loss
    // report lets DbError through (lossReportFailureGoesToErrorHandler).
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes.at(1).text, QStringLiteral("充值失败！"));
    QCOMPARE(boxes.at(1).title, kTitle);
    QCOMPARE(boxes.at(1).flags, 16);
    QCOMPARE(balance(QStringLiteral("100001")), 30.0);
    QVERIFY(w.isVisible());
    // Nothing typed is cleared, so the cashier can try again as is.
    QCOMPARE(w.Edit1->text(), QStringLiteral("100001"));
    QCOMPARE(w.Edit2->text(), QStringLiteral("100"));
    QCOMPARE(w.Edit3->text(), QStringLiteral("钱进"));
}

// A card whose number is not CardNoLength digits (one issued under another
// length) is neither topped up nor reported lost.
void TestFrmCard::cardOfAnotherLengthIsRefused_data()
{
    QTest::addColumn<bool>("topUp");
    QTest::newRow("top-up") << true;
    QTest::newRow("loss report") << false;
}

void TestFrmCard::cardOfAnotherLengthIsRefused()
{
    QFETCH(bool, topUp);
    TestDb t;
    // Five digits, one short of the six at which the other tests' card numbers complete and are
    // looked up.
    addCard(QStringLiteral("10000"), 30, QStringLiteral("赵敏"), QStringLiteral("13900000001"));
    TFrmCard w;
    w.show();
    Msg::ScriptedAnswerer ans;
    if (topUp) {
        // Set directly; five digits never complete the number, so no lookup runs before the click.
        w.Edit1->setText(QStringLiteral("10000"));
        w.Edit2->setText(QStringLiteral("100"));
        w.Button1Click();
    } else {
        // The loss tab, whose confirm needs the box ticked.
        w.PageControl1->setCurrentIndex(1);
        w.Edit5->setText(QStringLiteral("10000"));
        w.CheckBox1->setChecked(true);
        w.Button3Click();
    }
    QCOMPARE(ans.boxes().size(), 2);  // the question, then the refusal
    QCOMPARE(ans.boxes().at(1).text, kInvalid);
    QCOMPARE(ans.boxes().at(1).flags, 16);
    // One beep, with the refusal; none with the question.
    QCOMPARE(ans.beeps(), 1);
    // Focus returns to the card number of whichever tab refused it.
    QCOMPARE(w.focusWidget(), topUp ? w.Edit1 : w.Edit5);
    QVERIFY(w.isVisible());
    // Neither the balance nor the state of the short card moved.
    QCOMPARE(balance(QStringLiteral("10000")), 30.0);
    QCOMPARE(field(QStringLiteral("10000"), QStringLiteral("cardstate")).toInt(), 0);
}

void TestFrmCard::lostCardReportedAtLastDigit_data()
{
    // The tab and its card number field; every tab checks its number as the number completes.
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("field");
    QTest::newRow("top-up") << 0 << "Edit1";
    QTest::newRow("loss report") << 1 << "Edit5";
    QTest::newRow("balance") << 2 << "Edit6";
    QTest::newRow("list") << 3 << "Edit12";
}

void TestFrmCard::lostCardReportedAtLastDigit()
{
    QFETCH(int, tab);
    QFETCH(QString, field);
    TestDb t;
    addCards();
    TFrmCard w;
    w.show();
    w.PageControl1->setCurrentIndex(tab);
    QLineEdit *e = fieldNamed(w, field);
    Msg::ScriptedAnswerer ans;
    // Five digits complete nothing, so nothing is recorded yet.
    QTest::keyClicks(e, QStringLiteral("10000"));
    QVERIFY(ans.records.isEmpty());
    QTest::keyClick(e, Qt::Key_2);
    // The sixth digit completes a lost card: first the box, then the beep, in that order.
    QCOMPARE(ans.records.size(), 2);
    QCOMPARE(ans.records.at(0).kind, Msg::Record::Box);
    QCOMPARE(ans.records.at(0).text, kInvalid);
    QCOMPARE(ans.records.at(0).title, kTitle);
    QCOMPARE(ans.records.at(0).flags, 16);
    QCOMPARE(ans.records.at(1).kind, Msg::Record::Beep);
    // Focus stays in the field so the cashier can type again.
    QCOMPARE(w.focusWidget(), e);
    // nothing of the lost card is shown
    for (QLineEdit *shown : {w.Edit7, w.Edit8, w.Edit9, w.Edit10, w.Edit11})
        QVERIFY(shown->text().isEmpty());
    QCOMPARE(w.Label14->text(), QStringLiteral("￥0"));
    // a valid card in its place gives no box
    ans.clear();
    // Backspace, then 1, turns the lost 100002 into the valid 100001, which raises nothing.
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClick(e, Qt::Key_1);
    QCOMPARE(e->text(), QStringLiteral("100001"));
    QVERIFY(ans.records.isEmpty());
}

void TestFrmCard::checkFollowsCardNoLength()
{
    TestDb t;
    // Both cards are lost; only the one whose number fits CardNoLength can ever be completed.
    addCard(QStringLiteral("1234"), 30, QStringLiteral("赵敏"), QStringLiteral("13900000001"), 1);
    addCard(QStringLiteral("12345678"), 30, QStringLiteral("钱进"), QStringLiteral("13900000002"), 1);
    StationSettings s;
    s.CardNoLength = 4;
    setStation(s);
    TFrmCard w;
    w.show();
    Msg::ScriptedAnswerer ans;
    // With CardNoLength 4 the field takes four digits and drops the rest. "1234" is looked up and
    // refused once, and the eight-digit card is never reached.
    QTest::keyClicks(w.Edit1, QStringLiteral("12345678"));
    QCOMPARE(w.Edit1->text(), QStringLiteral("1234"));
    QCOMPARE(ans.boxes().size(), 1);
    QCOMPARE(ans.boxes().at(0).text, kInvalid);
}

void TestFrmCard::lossReport_data()
{
    // The answer to the question, the cardstate that follows and the dialog's result.
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("result");
    // Yes reports the card lost (state 1), and the window closes accepted.
    QTest::newRow("yes") << int(Msg::Yes) << 1 << int(QDialog::Accepted);
    // No leaves the state at 0 but still closes the window, rejected.
    QTest::newRow("no") << int(Msg::No) << 0 << int(QDialog::Rejected);
}

void TestFrmCard::lossReport()
{
    QFETCH(int, answer);
    QFETCH(int, state);
    QFETCH(int, result);
    TestDb t;
    addCards();
    TFrmCard w;
    w.show();
    w.PageControl1->setCurrentIndex(1);
    Msg::ScriptedAnswerer ans;
    ans.answers = {answer};
    // The completed number fills in the card's name, mobile and balance; the balance shows as
    // stored, "￥30", without decimals.
    QTest::keyClicks(w.Edit5, QStringLiteral("100001"));
    QCOMPARE(w.Edit7->text(), QStringLiteral("赵敏"));
    QCOMPARE(w.Edit8->text(), QStringLiteral("13900000001"));
    QCOMPARE(w.Label14->text(), QStringLiteral("￥30"));
    QVERIFY(!w.Button3->isEnabled());
    // Ticking the box enables the confirm button, which is then clicked as a cashier would click
    // it.
    w.CheckBox1->click();
    QVERIFY(w.Button3->isEnabled());
    QTest::mouseClick(w.Button3, Qt::LeftButton);

    const auto boxes = ans.boxes();
    QCOMPARE(boxes.at(0).text, QStringLiteral("确定要挂失卡 【100001】 吗？"));
    QCOMPARE(boxes.at(0).title, kTitle);
    QCOMPARE(boxes.at(0).flags, 36);
    QCOMPARE(field(QStringLiteral("100001"), QStringLiteral("cardstate")).toInt(), state);
    // The report touches only the card named.
    QCOMPARE(field(QStringLiteral("100003"), QStringLiteral("cardstate")).toInt(), 0);
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), result);
    if (answer == Msg::Yes) {
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes.at(1).text, QStringLiteral("操作成功!"));
        QCOMPARE(boxes.at(1).flags, 64);
        // A successful report resets the loss tab: number, name and mobile empty, balance "￥0",
        // box unticked and button disabled again.
        QVERIFY(w.Edit5->text().isEmpty());
        QVERIFY(w.Edit7->text().isEmpty());
        QVERIFY(w.Edit8->text().isEmpty());
        QCOMPARE(w.Label14->text(), QStringLiteral("￥0"));
        QVERIFY(!w.CheckBox1->isChecked());
        QVERIFY(!w.Button3->isEnabled());
    } else {
        QCOMPARE(boxes.size(), 1);
    }
}

void TestFrmCard::lossReportRefusals_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("beeps");
    QTest::newRow("no card number") << "" << kNoCard << 0;
    QTest::newRow("lost card") << "100002" << kInvalid << 1;
    // Five digits are refused with the invalid-card text and a beep, just as the lost card is.
    QTest::newRow("short number") << "10000" << kInvalid << 1;
}

void TestFrmCard::lossReportRefusals()
{
    QFETCH(QString, card);
    QFETCH(QString, text);
    QFETCH(int, beeps);
    TestDb t;
    addCards();
    TFrmCard w;
    w.show();
    w.PageControl1->setCurrentIndex(1);
    {
        // Signals are blocked so setting the text runs no lookup; the only box then comes from the
        // click.
        const QSignalBlocker quiet(w.Edit5);
        w.Edit5->setText(card);
    }
    // Ticked, so the refusal comes from the card number and not from an unarmed button.
    w.CheckBox1->setChecked(true);
    Msg::ScriptedAnswerer ans;
    w.Button3Click();
    QCOMPARE(ans.boxes().size(), 1);
    QCOMPARE(ans.boxes().at(0).text, text);
    QCOMPARE(ans.boxes().at(0).flags, 16);
    QCOMPARE(ans.beeps(), beeps);
    QCOMPARE(w.focusWidget(), w.Edit5);
    QVERIFY(w.isVisible());
    // Only 100002, created lost, has cardstate 1; nothing was reported.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_card"), QStringLiteral("cardstate=1")), 1);
}

void TestFrmCard::lossReportFailureGoesToErrorHandler()
{
    TestDb t;
    addCards();
    // From here the card table refuses updates.
    refuseCardUpdates();
    TFrmCard w;
    w.show();
    w.PageControl1->setCurrentIndex(1);
    Msg::ScriptedAnswerer ans;
    QTest::keyClicks(w.Edit5, QStringLiteral("100001"));
    w.CheckBox1->setChecked(true);
    // The window lets DbError out of Button3Click, instead of showing a failure box as the top-up
    // does.
    QVERIFY_THROWS_EXCEPTION(DbError, w.Button3Click());
    QCOMPARE(ans.boxes().size(), 1);  // the question only, no "操作成功!"
    // The window, the number and the ticked box stay as they were, and the card stays valid.
    QVERIFY(w.isVisible());
    QCOMPARE(w.Edit5->text(), QStringLiteral("100001"));
    QVERIFY(w.CheckBox1->isChecked());
    QCOMPARE(field(QStringLiteral("100001"), QStringLiteral("cardstate")).toInt(), 0);
}

void TestFrmCard::checkBoxArmsConfirm()
{
    TestDb t;
    TFrmCard w;
    w.show();
    QVERIFY(!w.Button3->isEnabled());
    // Each click toggles the box, and the button follows it both ways.
    w.CheckBox1->click();
    QVERIFY(w.Button3->isEnabled());
    w.CheckBox1->click();
    QVERIFY(!w.Button3->isEnabled());
    // The box's caption sits on Label11.
    QCOMPARE(w.Label11->text(), QStringLiteral("是否挂失"));
}

void TestFrmCard::lossTabClearsBalanceTabKeeps()
{
    TestDb t;
    addCards();
    TFrmCard w;
    w.show();
    Msg::ScriptedAnswerer ans;
    // The loss tab's number and the balance tab's number are filled for the same card; each fills
    // its own display.
    QTest::keyClicks(w.Edit5, QStringLiteral("100001"));
    QTest::keyClicks(w.Edit6, QStringLiteral("100001"));
    QCOMPARE(w.Edit9->text(), QStringLiteral("30"));
    QCOMPARE(w.Edit10->text(), QStringLiteral("赵敏"));
    QCOMPARE(w.Edit11->text(), QStringLiteral("13900000001"));

    // One Backspace makes the loss tab's number incomplete, and its display empties at once.
    QTest::keyClick(w.Edit5, Qt::Key_Backspace);
    QVERIFY(w.Edit7->text().isEmpty());
    QVERIFY(w.Edit8->text().isEmpty());
    QCOMPARE(w.Label14->text(), QStringLiteral("￥0"));

    // The balance tab instead keeps the last card shown while its number is incomplete, even after
    // two Backspaces.
    QTest::keyClick(w.Edit6, Qt::Key_Backspace);
    QTest::keyClick(w.Edit6, Qt::Key_Backspace);
    QCOMPARE(w.Edit9->text(), QStringLiteral("30"));
    QCOMPARE(w.Edit10->text(), QStringLiteral("赵敏"));
    QCOMPARE(w.Edit11->text(), QStringLiteral("13900000001"));

    // another card replaces them
    QTest::keyClicks(w.Edit6, QStringLiteral("03"));
    // "1000" plus "03" makes 100003, whose balance and name replace the old ones without any box.
    QCOMPARE(w.Edit9->text(), QStringLiteral("12.5"));
    QCOMPARE(w.Edit10->text(), QStringLiteral("孙丽"));
    QVERIFY(ans.boxes().isEmpty());
}

void TestFrmCard::balanceShownAsStored()
{
    TestDb t;
    addCards();
    TFrmCard w;
    w.show();
    QTest::keyClicks(w.Edit5, QStringLiteral("100003"));
    // The balance shows as stored, 12.5, not padded to 12.50, and the same in both tabs.
    QCOMPARE(w.Label14->text(), QStringLiteral("￥12.5"));
    QTest::keyClicks(w.Edit6, QStringLiteral("100003"));
    QCOMPARE(w.Edit9->text(), QStringLiteral("12.5"));
}

void TestFrmCard::balanceOnTheFenEverywhere_data()
{
    QTest::addColumn<QString>("topUp");   // typed in the window; empty: STORED written directly
    QTest::addColumn<double>("stored");
    QTest::addColumn<int>("payments");    // of 12.8, debited as settlement does
    QTest::addColumn<double>("exact");    // the balance without binary artefact
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("formatted");
    // By hand, 1000 - 11 × 12.8 = 1000 - 140.8 = 859.2. Done as eleven SQL subtractions on a REAL
    // column, the result is not exactly 859.2.
    QTest::newRow("1000 less eleven payments of 12.8") << "1000" << 0.0 << 11 << 859.2 << "859.2" << "859.20";
    // A stored artefact just under 0.1, which must still show as 0.1 and be listed as 0.10.
    QTest::newRow("artefact stored") << "" << 0.0999999999999996 << 0 << 0.1 << "0.1" << "0.10";
}

void TestFrmCard::balanceOnTheFenEverywhere()
{
    QFETCH(QString, topUp);
    QFETCH(double, stored);
    QFETCH(int, payments);
    QFETCH(double, exact);
    QFETCH(QString, plain);
    QFETCH(QString, formatted);
    TestDb t;
    addCard(QStringLiteral("100005"), stored, QStringLiteral("周芳"), QStringLiteral("13900000005"));
    // Made before the top-up so its boxes are caught here. It is cleared once the balance is set,
    // so only the checks below are counted.
    Msg::ScriptedAnswerer ans;
    // An empty topUp skips the window and keeps the value addCard stored.
    if (!topUp.isEmpty()) {
        TFrmCard w;
        w.show();
        QTest::keyClicks(w.Edit1, QStringLiteral("100005"));
        QTest::keyClicks(w.Edit2, topUp);
        w.Button1Click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }
    for (int i = 0; i < payments; ++i) {
        addPayment(QStringLiteral("100005"), QStringLiteral("12"), QStringLiteral("搓澡"), 12.8,
                   QStringLiteral("2024-01-31 10:%1:00").arg(i, 2, 10, QChar(u'0')));
        // The debit is a subtraction in SQL, so any artefact comes from the database's own
        // arithmetic.
        TestDb::exec(QStringLiteral("Update tbl_card set cardmoney=cardmoney-:p1 where cardno=:p2"),
                     {{QStringLiteral(":p1"), 12.8}, {QStringLiteral(":p2"), QStringLiteral("100005")}});
    }
    // SQLite's REAL column does hold an artefact; PostgreSQL's numeric
    // column holds the exact balance, and the window shows the same
    if (TestDb::onServer())
        QVERIFY(balance(QStringLiteral("100005")) == exact);
    else
        QVERIFY(balance(QStringLiteral("100005")) != exact);
    ans.clear();

    // Made before the card window. The card window opens this instance, as allCardsList checks
    // through the dialog pointer.
    TFrmSearchCard search;
    TFrmCard w;
    w.show();
    QTest::keyClicks(w.Edit5, QStringLiteral("100005"));
    // The shown balance is rounded to the fen and printed plainly: "859.2", not the raw double.
    QCOMPARE(w.Label14->text(), QStringLiteral("￥") + plain);
    QTest::keyClicks(w.Edit6, QStringLiteral("100005"));
    QCOMPARE(w.Edit9->text(), plain);

    QTest::keyClicks(w.Edit12, QStringLiteral("100005"));
    QString header, listed, paid;
    int rows = 0;
    // Runs while the list dialog is modal. It reads the header and the first row's money, then
    // calls SpeedButton1Click in the search window, after which the model holds the card's row
    // plus one row per payment.
    ModalProbe probe([&](QDialog *) {
        header = search.Label8->text();
        listed = search.model()->index(0, cards::ColMoney).data().toString();
        search.SpeedButton1Click();
        rows = search.model()->rowCount();
        if (rows > 1)
            paid = search.model()->index(1, cards::ColMobile).data().toString();
    });
    QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
    QCOMPARE(probe.shown(), 1);
    // MoneyText carries the same plain form the card window showed.
    QCOMPARE(search.MoneyText, plain);
    QCOMPARE(header, QStringLiteral("余额：￥") + plain);
    // In the list, money is formatted to two places, "859.20", unlike the header's plain "859.2".
    QCOMPARE(listed, QStringLiteral("￥") + formatted);
    QCOMPARE(rows, 1 + payments);
    if (payments > 0)
        QCOMPARE(paid, QStringLiteral("￥12.80"));
    // Neither the lookups nor the list raised a box.
    QVERIFY(ans.boxes().isEmpty());
}

void TestFrmCard::topUpShowsTheBalanceItReplaces_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("erased");  // Backspaces after it
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("boxes");
    // A complete number shows the balance the top-up will replace, in plain form.
    QTest::newRow("whole balance") << "100001" << 0 << "当前余额：￥30" << QStringList();
    QTest::newRow("balance with a fraction") << "100003" << 0 << "当前余额：￥12.5" << QStringList();
    // Five digits: no lookup yet, so nothing is shown.
    QTest::newRow("not complete yet") << "10000" << 0 << "" << QStringList();
    // Taking back a digit of a complete number clears what was shown.
    QTest::newRow("a digit taken back") << "100001" << 1 << "" << QStringList();
    // A lost or unknown card shows no balance and raises the invalid-card box instead.
    QTest::newRow("lost card") << "100002" << 0 << "" << QStringList{kInvalid};
    QTest::newRow("unknown card") << "100009" << 0 << "" << QStringList{kInvalid};
}

// As soon as the number is whole the cashier sees the balance the top-up
// will replace; an incomplete or refused number shows none.
void TestFrmCard::topUpShowsTheBalanceItReplaces()
{
    QFETCH(QString, typed);
    QFETCH(int, erased);
    QFETCH(QString, shown);
    QFETCH(QStringList, boxes);
    TestDb t;
    addCards();
    TFrmCard w;
    w.show();
    // Empty before any number is typed.
    QVERIFY(w.Label15->text().isEmpty());
    Msg::ScriptedAnswerer ans;
    QTest::keyClicks(w.Edit1, typed);
    for (int i = 0; i < erased; ++i)
        QTest::keyClick(w.Edit1, Qt::Key_Backspace);
    QCOMPARE(w.Label15->text(), shown);
    // The label stays visible even when empty; only its text changes.
    QCOMPARE(w.Label15->isVisible(), true);
    QStringList seen;
    for (const auto &b : ans.boxes())
        seen << b.text;
    QCOMPARE(seen, boxes);
}

void TestFrmCard::cardLogOpensForTheListCard_data()
{
    QTest::addColumn<QString>("typed");  // in the list tab's card number
    QTest::addColumn<QString>("card");   // the ledger window's
    // A complete number opens the ledger window on that card.
    QTest::newRow("a whole number") << "100003" << "100003";
    // An empty or incomplete number opens it on every card, with an empty card field.
    QTest::newRow("no number: every card") << "" << "";
    QTest::newRow("an incomplete number: every card") << "1000" << "";
}

void TestFrmCard::cardLogOpensForTheListCard()
{
    QFETCH(QString, typed);
    QFETCH(QString, card);
    TestDb t;
    addCards();
    TFrmCard w;
    w.show();
    w.PageControl1->setCurrentIndex(3);
    // The ledger button sits on the list tab.
    QVERIFY(w.Button8->isVisible());
    QCOMPARE(w.Button8->text(), QStringLiteral("会员卡流水"));
    QTest::keyClicks(w.Edit12, typed);
    QString caption, shownCard;
    // Runs while the ledger window is modal, reading its caption and card field before it closes.
    ModalProbe probe([&](QDialog *d) {
        auto *log = qobject_cast<TFrmCardLog *>(d);
        QVERIFY(log);
        caption = log->caption();
        shownCard = log->Edit1->text();
    });
    QTest::mouseClick(w.Button8, Qt::LeftButton);
    // Opened exactly once, and the card window stays open behind it.
    QCOMPARE(probe.shown(), 1);
    QCOMPARE(caption, QStringLiteral("会员卡流水"));
    QCOMPARE(shownCard, card);
    QVERIFY(w.isVisible());
}

void TestFrmCard::allCardsList()
{
    TestDb t;
    addCards();
    TFrmSearchCard search;
    // Cleared beforehand, so finding it set afterwards shows that Button7 asked for every card.
    search.AllCards = false;
    TFrmCard w;
    w.show();
    w.PageControl1->setCurrentIndex(3);
    QString header;
    int rows = -1;
    ModalProbe probe([&](QDialog *d) {
        // The card window opens the search window created above, not one of its own.
        QCOMPARE(d, &search);
        header = search.Label8->text();
        rows = search.model()->rowCount();
    });
    QTest::mouseClick(w.Button7, Qt::LeftButton);
    QCOMPARE(probe.shown(), 1);
    QVERIFY(search.AllCards);
    // All three cards are counted, the lost 100002 among them.
    QCOMPARE(header, QStringLiteral("共开会员卡：3 张"));
    QCOMPARE(rows, 3);
    QVERIFY(w.isVisible());
}

void TestFrmCard::oneCardList()
{
    TestDb t;
    addCards();
    // A card carrying the reserved mobile number, which is listed like any other.
    addCard(QStringLiteral("100004"), 40, QStringLiteral("店内"), cards::ReservedMobileNo);
    TFrmSearchCard search;
    TFrmCard w;
    w.show();
    w.PageControl1->setCurrentIndex(3);
    Msg::ScriptedAnswerer ans;
    // Typed key by key, so the complete number is looked up before the list button is clicked.
    QTest::keyClicks(w.Edit12, QStringLiteral("100004"));
    QStringList seen;
    ModalProbe probe([&](QDialog *) {
        // Read while the search window is modal: card type, number, name, mobile, the balance
        // header and the row count.
        seen << search.Label2->text() << search.Label3->text() << search.Label5->text() << search.Label7->text()
             << search.Label8->text() << QString::number(search.model()->rowCount());
    });
    QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
    QCOMPARE(probe.shown(), 1);
    QVERIFY(!search.AllCards);
    // The card window hands the card's number, name, mobile and plain balance to the search window
    // before opening it.
    QCOMPARE(search.CardNoText, QStringLiteral("100004"));
    QCOMPARE(search.NameText, QStringLiteral("店内"));
    QCOMPARE(search.MobileText, cards::ReservedMobileNo);
    QCOMPARE(search.MoneyText, QStringLiteral("40"));
    QCOMPARE(seen, (QStringList{QStringLiteral("贵宾卡"), QStringLiteral("100004"), QStringLiteral("店内"),
                                cards::ReservedMobileNo, QStringLiteral("余额：￥40"), QStringLiteral("1")}));
    // No box, not even for the reserved mobile.
    QVERIFY(ans.boxes().isEmpty());
}

void TestFrmCard::oneCardListRefusesLostCard()
{
    TestDb t;
    addCards();
    TFrmSearchCard search;
    TFrmCard w;
    w.show();
    {
        // Blocked so the lost number is not refused as soon as it is set; the refusal comes from
        // the click.
        const QSignalBlocker quiet(w.Edit12);
        w.Edit12->setText(QStringLiteral("100002"));
    }
    Msg::ScriptedAnswerer ans;
    ModalProbe probe([](QDialog *) {});
    w.SpeedButton1Click();
    // The search window is never opened for a lost card.
    QCOMPARE(probe.shown(), 0);
    QCOMPARE(ans.boxes().size(), 1);
    QCOMPARE(ans.boxes().at(0).text, kInvalid);
    QCOMPARE(ans.beeps(), 1);
    // Focus returns to the list tab's card number.
    QCOMPARE(w.focusWidget(), w.Edit12);
}

void TestFrmCard::oneCardListNeedsFullNumber()
{
    TestDb t;
    addCards();
    TFrmSearchCard search;
    TFrmCard w;
    w.show();
    // Five digits typed key by key, one short of a complete number.
    QTest::keyClicks(w.Edit12, QStringLiteral("10000"));
    Msg::ScriptedAnswerer ans;
    ModalProbe probe([](QDialog *) {});
    w.SpeedButton1Click();
    QCOMPARE(probe.shown(), 0);
    // Nothing opens and nothing is said: no box and no beep.
    QVERIFY(ans.records.isEmpty());
}

// Fields that take digits only keep what is no digit out, however it
// arrives: pasted from the context menu or the keyboard, or inserted as the
// middle mouse button and a drop do; the card window's and the bill dialogs'.
void TestFrmCard::digitFieldsRefuseWhatIsNoDigits_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("kept");  // the field's text afterwards, from "1"
    // The fields checked, one for each window and purpose.
    const struct {
        const char *window, *field, *what;
    } fields[] = {
        {"TFrmdoGoWomen", "Edit4", "card number"},
        {"TFrmEditLibDate", "Edit2", "new plate"},
        {"TFrmCard", "Edit1", "card number of the top-up"},
        {"TFrmCard", "Edit2", "top-up amount"},
        {"TFrmCard", "Edit4", "mobile"},
        {"TFrmCard", "Edit5", "card number of the loss report"},
    };
    for (const auto &f : fields) {
        // Each bad text is refused whole: "2.5" leaves "1", not "125". Typing differs, since
        // digitFilter keeps the digits of "1.5x0". Full-width "１２" is refused here, though a
        // top-up amount set in code accepts it.
        for (const char *bad : {"-5", "2.5", "1e3", "3元", "１２"})
            QTest::addRow("%s: %s", f.what, bad) << f.window << f.field << QString::fromUtf8(bad) << "1";
        // Plain digits are appended after the "1" already there.
        QTest::addRow("%s: digits", f.what) << f.window << f.field << "23" << "123";
    }
    // The merge lists take '*' and blanks between plate numbers, but not a minus sign or letters.
    QTest::newRow("men's merge list: a list") << "TFrmSum" << "Edit1" << "*2 5" << "1*2 5";
    QTest::newRow("men's merge list: minus") << "TFrmSum" << "Edit1" << "-2" << "1";
    QTest::newRow("women's merge list: letters") << "TFrmSum" << "Edit2" << "a" << "1";
}

void TestFrmCard::digitFieldsRefuseWhatIsNoDigits()
{
    QFETCH(QString, window);
    QFETCH(QString, field);
    QFETCH(QString, pasted);
    QFETCH(QString, kept);
    TestDb t;
    // Owns whichever window is built, so the window is destroyed at the end of each row.
    std::unique_ptr<QWidget> w;
    if (window == QLatin1String("TFrmdoGoWomen"))
        w = std::make_unique<TFrmdoGoWomen>();
    else if (window == QLatin1String("TFrmEditLibDate"))
        w = std::make_unique<TFrmEditLibDate>();
    else if (window == QLatin1String("TFrmSum"))
        w = std::make_unique<TFrmSum>();
    else
        w = std::make_unique<TFrmCard>();
    auto *edit = w->findChild<QLineEdit *>(field);
    QVERIFY(edit);
    // Pass 0 goes through the clipboard and pass 1 through insert; both must leave the same text.
    for (int how = 0; how < 2; ++how) {
        // Reset to "1" with the cursor at the end and nothing selected, so an accepted insertion
        // is appended: "23" makes "123".
        edit->setText(QStringLiteral("1"));
        edit->end(false);
        if (how == 0) {
            // Uses the application's clipboard and overwrites whatever it held.
            QGuiApplication::clipboard()->setText(pasted);
            edit->paste();  // the context menu's Paste and Ctrl+V
        } else {
            edit->insert(pasted);  // the middle mouse button and a drop
        }
        QCOMPARE(edit->text(), kept);
    }
}

QTEST_MAIN(TestFrmCard)
#include "test_frmcard.moc"
