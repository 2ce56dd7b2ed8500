// The plate-change dialog: the refusals, the accepted plates, what is
// rewritten and what keeps its plate.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "billing/dialogfill.h"
#include "billing/frmeditlibdate.h"
#include "billing/platechange_ops.h"
#include "tests/billing/billfixture.h"
#include "ui/msgbox.h"

// Lets PlateChange values sit in a QTest data column, as operationTakesPlatesOf0To100InDigits_data
// does with its expected result.
Q_DECLARE_METATYPE(PlateChange)

class TestPlateChange : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fillsFromTheListItem();
    void refuses_data();
    void refuses();
    void accepts_data();
    void accepts();
    void rewritesOnlyOpenRowsOfTheVisit();
    void typingAndEnter();
    void failureChangesNothing();
    void visitGoneMeanwhile_data();
    void visitGoneMeanwhile();
    void operationTakesPlatesOf0To100InDigits_data();
    void operationTakesPlatesOf0To100InDigits();

private:
    TestDb *m_db = nullptr;
    Msg::ScriptedAnswerer *m_ans = nullptr;
    TFrmEditLibDate *m_dlg = nullptr;
    // ID of the open men's visit on plate 12 that the dialog is filled with; the IDs below are
    // rows whose plate is checked after a change.
    qint64 m_visit = 0;
    qint64 m_line = 0;
    // A line of the same visit given a time and a trailing 1, which ChangePlate must leave on
    // plate 12.
    qint64 m_closedLine = 0;
    qint64 m_service = 0;
    // Row of tbl_detail_hz merged into the visit from plate 4; it keeps plate 4 whatever the
    // visit's new plate is.
    qint64 m_merged = 0;
};

void TestPlateChange::init()
{
    m_db = new TestDb;
    m_ans = new Msg::ScriptedAnswerer;
    // Men's plate 12, with a women's 7 and a men's 9 open as well.
    m_visit = fx::visit(QStringLiteral("12"), 0, 35);
    m_line = fx::line(m_visit, QStringLiteral("12"), QStringLiteral("浴资"), 5);
    m_closedLine = fx::line(m_visit, QStringLiteral("12"), QStringLiteral("可乐"), 3, QString(),
                            QStringLiteral("2024-05-01 10:00:00"), 1);
    m_service = fx::service(m_visit, QStringLiteral("12"), QStringLiteral("8"), 30);
    // Plate 4's visit is made with the trailing 1 and only lends its line to the merge below.
    const qint64 src = fx::visit(QStringLiteral("4"), 0, 0, 1);
    m_merged = fx::merged(m_visit, src, QStringLiteral("4"), QStringLiteral("茶"), 2);
    // The open women's 7 lets the "open in the other section only" row accept plate 7, while the
    // open men's 9 below is refused as in use.
    fx::visit(QStringLiteral("7"), 1, 5);
    fx::visit(QStringLiteral("9"), 0, 5);
    m_dlg = new TFrmEditLibDate;
    // The amount text is passed apart from the VisitRef; fillsFromTheListItem finds it in both
    // Label7 and Edit3.
    FillPlateChange(*m_dlg, {Section::Men, QStringLiteral("12"), m_visit}, QStringLiteral("￥35 元"));
    m_dlg->show();
}

void TestPlateChange::cleanup()
{
    fx::closeModals();
    delete m_dlg;
    delete m_ans;
    delete m_db;
}

void TestPlateChange::fillsFromTheListItem()
{
    QCOMPARE(m_dlg->caption(), QStringLiteral("数 据 修 改"));
    QCOMPARE(m_dlg->Label6->text(), QStringLiteral("12"));
    QCOMPARE(m_dlg->Label7->text(), QStringLiteral("￥35 元"));
    QCOMPARE(m_dlg->Edit3->text(), QStringLiteral("￥35 元"));
    QVERIFY(m_dlg->Edit3->isReadOnly());
    QCOMPARE(m_dlg->visit, (VisitRef{Section::Men, QStringLiteral("12"), m_visit}));
    // The visit travels as a value, not in hidden fields.
    QCOMPARE(m_dlg->findChildren<QLineEdit *>().size(), 2);
    // The plate field starts empty and takes at most three characters, enough for 100, the highest
    // plate accepted.
    QVERIFY(m_dlg->Edit2->text().isEmpty());
    QCOMPARE(m_dlg->Edit2->maxLength(), 3);
}

void TestPlateChange::refuses_data()
{
    // Each row types a plate into Edit2, may first clear the amount field, and names the one
    // warning expected.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("emptyAmount");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty plate") << "" << false << "请输入号牌!";
    // With the amount cleared even a free plate such as 20 is refused, with the same text as an
    // empty plate.
    QTest::newRow("empty amount") << "20" << true << "请输入号牌!";
    QTest::newRow("101") << "101" << false << "请输入正确号牌!";
    QTest::newRow("999") << "999" << false << "请输入正确号牌!";
    // The visit's own plate counts as in use, so 12 is refused rather than rewritten to itself.
    QTest::newRow("its own plate") << "12" << false << "此号牌已经在使用中!";
    QTest::newRow("open in the same section") << "9" << false << "此号牌已经在使用中!";
    // "09" is matched as plate 9, so a leading zero does not get round the in-use check.
    QTest::newRow("open, typed with a zero") << "09" << false << "此号牌已经在使用中!";
    // Pasted past the key filter.
    QTest::newRow("minus sign") << "-5" << false << "请输入正确号牌!";
    QTest::newRow("plus sign") << "+20" << false << "请输入正确号牌!";
    // Refused although Unicode classes full-width forms as decimal digits.
    QTest::newRow("full-width digits") << "２０" << false << "请输入正确号牌!";
}

void TestPlateChange::refuses()
{
    QFETCH(QString, typed);
    QFETCH(bool, emptyAmount);
    QFETCH(QString, message);
    if (emptyAmount)
        m_dlg->Edit3->clear();
    QSignalSpy reload(m_dlg, &TFrmEditLibDate::reloadList);
    m_dlg->Edit2->setText(typed);
    QTest::mouseClick(m_dlg->btnsave, Qt::LeftButton);

    // Every refusal ends the same way: one box with the shared title and flags 48, the typed plate
    // cleared, focus back in Edit2, the dialog still open, no reloadList, and plate 12 still on
    // its one visit and its two detail lines.
    QCOMPARE(m_ans->boxes().size(), 1);
    QCOMPARE(m_ans->boxes().at(0).text, message);
    QCOMPARE(m_ans->boxes().at(0).title, QStringLiteral("系统提示"));
    QCOMPARE(m_ans->boxes().at(0).flags, 48);
    QVERIFY(m_dlg->Edit2->text().isEmpty());
    QCOMPARE(m_dlg->focusWidget(), m_dlg->Edit2);
    QVERIFY(m_dlg->isVisible());
    QCOMPARE(reload.size(), 0);
    QCOMPARE(TestDb::count("tbl_lib", "cardno='12'"), 1);
    QCOMPARE(TestDb::count("tbl_detail", "cardno='12'"), 2);
}

void TestPlateChange::accepts_data()
{
    // The stored column is what tbl_lib holds afterwards; "007" is saved as "7".
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("0") << "0" << "0";
    QTest::newRow("100") << "100" << "100";
    QTest::newRow("open in the other section only") << "7" << "7";
    QTest::newRow("leading zeros") << "007" << "7";
}

void TestPlateChange::accepts()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QSignalSpy reload(m_dlg, &TFrmEditLibDate::reloadList);
    m_dlg->Edit2->setText(typed);
    QTest::mouseClick(m_dlg->btnsave, Qt::LeftButton);

    QCOMPARE(m_ans->boxes().size(), 1);
    QCOMPARE(m_ans->boxes().at(0).text, QStringLiteral("换号成功！"));
    QCOMPARE(m_ans->boxes().at(0).flags, 64);
    // A success closes the dialog as Accepted, after its one box with flags 64.
    QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
    QVERIFY(!m_dlg->isVisible());
    // reloadList fires once per section, women's first and then men's, so the lists of both
    // sections are asked to reload.
    QCOMPARE(reload.size(), 2);
    QVERIFY(reload.at(0).at(0).value<Section>() == Section::Women);
    QVERIFY(reload.at(1).at(0).value<Section>() == Section::Men);
    QCOMPARE(fx::field("tbl_lib", "cardno", m_visit).toString(), stored);
    // Total and open flag are as before: only the plate changes.
    QCOMPARE(fx::field("tbl_lib", "libmoney", m_visit).toDouble(), 35.0);
    QCOMPARE(fx::field("tbl_lib", "libflag", m_visit).toInt(), 0);
}

void TestPlateChange::rewritesOnlyOpenRowsOfTheVisit()
{
    // Another visit of plate 12, closed, keeps its plate as well.
    const qint64 old = fx::visit(QStringLiteral("12"), 0, 5, 1);
    const qint64 oldLine = fx::line(old, QStringLiteral("12"), QStringLiteral("浴资"), 5, QString(),
                                    QStringLiteral("2024-04-01 10:00:00"), 1);
    // Called without the dialog; the rows below show which of plate 12's rows it rewrites.
    QCOMPARE(ChangePlate({Section::Men, QStringLiteral("12"), m_visit}, QStringLiteral("20")), PlateChange::Done);
    QCOMPARE(fx::field("tbl_detail", "cardno", m_line).toString(), QStringLiteral("20"));
    QCOMPARE(fx::field("tbl_lib_js", "cardno", m_service).toString(), QStringLiteral("20"));
    // A line with its trailing 1 stays on 12 though it belongs to the changed visit.
    QCOMPARE(fx::field("tbl_detail", "cardno", m_closedLine).toString(), QStringLiteral("12"));
    QCOMPARE(fx::field("tbl_detail_hz", "cardno", m_merged).toString(), QStringLiteral("4"));
    QCOMPARE(fx::field("tbl_lib", "cardno", old).toString(), QStringLiteral("12"));
    QCOMPARE(fx::field("tbl_detail", "cardno", oldLine).toString(), QStringLiteral("12"));
    // The visit keeps its ID, so rows that point to it by ID still find it.
    QCOMPARE(fx::field("tbl_lib", "ID", m_visit).toLongLong(), m_visit);
}

void TestPlateChange::typingAndEnter()
{
    m_dlg->Edit2->setFocus();
    // The key filter drops the letters, the dot and the minus, leaving "234".
    QTest::keyClicks(m_dlg->Edit2, QStringLiteral("2a.-3x4"));
    QCOMPARE(m_dlg->Edit2->text(), QStringLiteral("234"));
    QTest::keyClick(m_dlg->Edit2, Qt::Key_Backspace);
    QTest::keyClick(m_dlg->Edit2, Qt::Key_Backspace);
    QCOMPARE(m_dlg->Edit2->text(), QStringLiteral("2"));
    // Return saves as the save button does; "2" is free, so the change goes through.
    QTest::keyClick(m_dlg->Edit2, Qt::Key_Return);
    QCOMPARE(m_ans->boxes().size(), 1);
    QCOMPARE(m_ans->boxes().at(0).text, QStringLiteral("换号成功！"));
    QCOMPARE(fx::field("tbl_lib", "cardno", m_visit).toString(), QStringLiteral("2"));
}

void TestPlateChange::failureChangesNothing()
{
    // From here every update of tbl_detail fails with DbError.
    fx::failOn(QStringLiteral("tbl_detail"), QStringLiteral("update"));
    QVERIFY_THROWS_EXCEPTION(DbError, ChangePlate({Section::Men, QStringLiteral("12"), m_visit}, QStringLiteral("20")));
    // The visit and service rows still read 12 after the throw, so all rewrites stand or fall
    // together.
    QCOMPARE(fx::field("tbl_lib", "cardno", m_visit).toString(), QStringLiteral("12"));
    QCOMPARE(fx::field("tbl_lib_js", "cardno", m_service).toString(), QStringLiteral("12"));
}

void TestPlateChange::visitGoneMeanwhile_data()
{
    // SQL run after the dialog was filled and before the save, each making the VisitRef it holds
    // out of date.
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("settled") << "update tbl_lib set libflag=1 where ID=:p1";
    QTest::newRow("moved to another plate") << "update tbl_lib set cardno='13' where ID=:p1";
}

void TestPlateChange::visitGoneMeanwhile()
{
    // The dialog was filled while the visit was open on plate 12.
    QFETCH(QString, meanwhile);
    TestDb::exec(meanwhile, {{":p1", m_visit}});
    QSignalSpy reload(m_dlg, &TFrmEditLibDate::reloadList);
    m_dlg->Edit2->setText(QStringLiteral("20"));
    QTest::mouseClick(m_dlg->btnsave, Qt::LeftButton);

    QCOMPARE(m_ans->boxes().size(), 1);
    // The save re-reads the visit and refuses when it is no longer open on plate 12, with the
    // warning title and flags of the other refusals and no reloadList.
    QCOMPARE(m_ans->boxes().at(0).text, QStringLiteral("此账目已结账或已换号，未做修改！"));
    QCOMPARE(m_ans->boxes().at(0).title, QStringLiteral("系统提示"));
    QCOMPARE(m_ans->boxes().at(0).flags, 48);
    QCOMPARE(reload.size(), 0);
    QCOMPARE(TestDb::count("tbl_lib", "cardno='20'"), 0);
    QCOMPARE(fx::field("tbl_detail", "cardno", m_line).toString(), QStringLiteral("12"));
    QCOMPARE(fx::field("tbl_lib_js", "cardno", m_service).toString(), QStringLiteral("12"));
}

void TestPlateChange::operationTakesPlatesOf0To100InDigits_data()
{
    // ChangePlate checks the plate itself, not only the dialog: a plate must be digits alone with
    // a value from 0 to 100, leading zeros are dropped ("0020" stores "20"), and a blank, a sign
    // or a letter gives BadPlate.
    QTest::addColumn<QString>("plate");
    QTest::addColumn<PlateChange>("result");
    QTest::addColumn<QString>("stored");  // the visit's plate afterwards
    QTest::newRow("20") << "20" << PlateChange::Done << "20";
    QTest::newRow("0") << "0" << PlateChange::Done << "0";
    QTest::newRow("100") << "100" << PlateChange::Done << "100";
    QTest::newRow("leading zeros") << "0020" << PlateChange::Done << "20";
    QTest::newRow("101") << "101" << PlateChange::BadPlate << "12";
    QTest::newRow("minus sign") << "-5" << PlateChange::BadPlate << "12";
    QTest::newRow("plus sign") << "+5" << PlateChange::BadPlate << "12";
    QTest::newRow("blank before") << " 5" << PlateChange::BadPlate << "12";
    QTest::newRow("letter") << "5a" << PlateChange::BadPlate << "12";
    QTest::newRow("empty") << "" << PlateChange::BadPlate << "12";
    // Plate 9 is open in the men's section, so InUse; the three rows stay on 12.
    QTest::newRow("open in the section") << "9" << PlateChange::InUse << "12";
}

void TestPlateChange::operationTakesPlatesOf0To100InDigits()
{
    QFETCH(QString, plate);
    QFETCH(PlateChange, result);
    QFETCH(QString, stored);
    // Each row checks the result and that the visit, its open line and its service row all carry
    // the same plate afterwards.
    QCOMPARE(ChangePlate({Section::Men, QStringLiteral("12"), m_visit}, plate), result);
    QCOMPARE(fx::field("tbl_lib", "cardno", m_visit).toString(), stored);
    QCOMPARE(fx::field("tbl_detail", "cardno", m_line).toString(), stored);
    QCOMPARE(fx::field("tbl_lib_js", "cardno", m_service).toString(), stored);
}

// Builds main, which creates the application object and runs each private slot as a test, once per
// data row, with init before and cleanup after each run.
QTEST_MAIN(TestPlateChange)
#include "test_platechange.moc"
