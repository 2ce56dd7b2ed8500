// The password window and its operation.
#include <QtTest>

#include "masterdata/frmini.h"
#include "masterdata/password_ops.h"
#include "tests/support/testdb.h"
#include "ui/msgbox.h"

namespace {

// Reads the password column of tbl_qx. The tests that call it keep the table at the single seeded
// row.
QString stored() { return TestDb::scalar(QStringLiteral("select password from tbl_qx")).toString(); }

}  // namespace

class TestPassword : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void change_data();
    void change();
    void everyRowIsUpdated();
    void emptyTableRefusesEvenTheDefault();
    void windowShowsItsFields();
    void wrongOldPasswordKeepsTheFields();
    void twoChangesInARow();
    void hiddenButtonDoesTheSame();
};

void TestPassword::cleanup()
{
    // Closing a modal widget can leave another one active, so the loop runs until none is left.
    // This way no message box from one test is still open when the next test starts.
    while (QWidget *w = QApplication::activeModalWidget())
        w->close();
}

void TestPassword::change_data()
{
    // Every row assumes that a fresh TestDb holds "531864". "blanks around both" shows that both
    // entries are trimmed before they are compared and stored. "empty new is taken" shows that an
    // empty new password is accepted.
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("after");
    QTest::newRow("right") << "531864" << "7788" << true << "7788";
    QTest::newRow("blanks around both") << "  531864 " << " 7788  " << true << "7788";
    QTest::newRow("wrong") << "531865" << "7788" << false << "531864";
    QTest::newRow("empty old") << "" << "7788" << false << "531864";
    QTest::newRow("empty new is taken") << "531864" << "" << true << "";
}

void TestPassword::change()
{
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(bool, changed);
    QFETCH(QString, after);
    // Each data row builds its own TestDb. The "wrong" row still expects "531864" after the
    // "right" row changed it, so one row's change does not carry into the next.
    TestDb t;
    QCOMPARE(password::changePassword(oldPassword, newPassword), changed);
    QCOMPARE(stored(), after);
    // stored() would give "" for a NULL just as for an empty string, so this count is what proves
    // that an empty new password is written as text and not as NULL.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_qx"), QStringLiteral("password is null")), 0);
}

void TestPassword::everyRowIsUpdated()
{
    TestDb t;
    TestDb::exec(QStringLiteral("insert into tbl_qx(password) values('other')"));
    // The old password only has to match one of the rows, yet the count of 2 shows that the update
    // rewrites every row.
    QVERIFY(password::changePassword(QStringLiteral("other"), QStringLiteral("new")));
    QCOMPARE(TestDb::count(QStringLiteral("tbl_qx"), QStringLiteral("password='new'")), 2);
}

void TestPassword::emptyTableRefusesEvenTheDefault()
{
    TestDb t;
    // With the table empty, even the value that is stored in a fresh database is refused. The
    // check reads the rows and has no built-in fallback, and no row is inserted.
    TestDb::exec(QStringLiteral("delete from tbl_qx"));
    // ans records each message box the window raises, with its text, title and flags, for the
    // checks below.
    Msg::ScriptedAnswerer ans;
    TFrmini w;
    w.show();
    QTest::keyClicks(w.Edit1, QStringLiteral("531864"));
    QTest::keyClicks(w.Edit2, QStringLiteral("1"));
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    QCOMPARE(ans.boxes().size(), 1);
    QCOMPARE(ans.boxes().first().text, QStringLiteral("原密码输入错误！"));
    QCOMPARE(TestDb::count(QStringLiteral("tbl_qx")), 0);
}

void TestPassword::windowShowsItsFields()
{
    TestDb t;
    TFrmini w;
    // This text is set before show(), and show() clears it.
    w.Edit1->setText(QStringLiteral("left over"));
    w.show();
    QCOMPARE(w.caption(), QStringLiteral("密 码 修 改 "));
    QCOMPARE(w.Edit1->text(), QString());
    QCOMPARE(w.Edit2->text(), QString());
    QCOMPARE(w.Edit1->echoMode(), QLineEdit::Password);
    QCOMPARE(w.Edit2->echoMode(), QLineEdit::Password);
    QCOMPARE(w.BitBtn1->text(), QStringLiteral("修 改 密 码"));
    // Button1 exists under its own text but starts hidden. BitBtn1 is the visible button.
    QVERIFY(w.Button1->isHidden());
    QCOMPARE(w.Button1->text(), QStringLiteral("  修 改 密 码  "));
    QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("Edit1")), w.Edit1);
    QCOMPARE(w.findChild<QPushButton *>(QStringLiteral("BitBtn1")), w.BitBtn1);
}

void TestPassword::wrongOldPasswordKeepsTheFields()
{
    TestDb t;
    Msg::ScriptedAnswerer ans;
    TFrmini w;
    w.show();
    QTest::keyClicks(w.Edit1, QStringLiteral("123"));
    QTest::keyClicks(w.Edit2, QStringLiteral("456"));
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    QCOMPARE(ans.boxes().size(), 1);
    QCOMPARE(ans.boxes().first().text, QStringLiteral("原密码输入错误！"));
    QCOMPARE(ans.boxes().first().title, QStringLiteral("系统提示"));
    // This wrong-password box uses flags 16. The success box in twoChangesInARow uses 64.
    QCOMPARE(ans.boxes().first().flags, 16);
    QCOMPARE(stored(), QStringLiteral("531864"));
    QCOMPARE(w.Edit1->text(), QStringLiteral("123"));
    QCOMPARE(w.Edit2->text(), QStringLiteral("456"));
    QVERIFY(w.isVisible());
}

void TestPassword::twoChangesInARow()
{
    TestDb t;
    Msg::ScriptedAnswerer ans;
    TFrmini w;
    w.show();
    // The padded entries are trimmed when saved, so "1111" is stored. The fields keep the text as
    // typed.
    QTest::keyClicks(w.Edit1, QStringLiteral(" 531864 "));
    QTest::keyClicks(w.Edit2, QStringLiteral(" 1111 "));
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    QCOMPARE(ans.boxes().last().text, QStringLiteral("密码修改完毕！"));
    QCOMPARE(ans.boxes().last().flags, 64);
    QCOMPARE(ans.boxes().last().title, QStringLiteral("系统提示"));
    QCOMPARE(stored(), QStringLiteral("1111"));
    QCOMPARE(w.Edit1->text(), QStringLiteral(" 531864 "));  // fields stay as typed

    // The same entry again: the old password is no longer right.
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    QCOMPARE(ans.boxes().last().text, QStringLiteral("原密码输入错误！"));
    QCOMPARE(stored(), QStringLiteral("1111"));

    w.Edit1->clear();
    QTest::keyClicks(w.Edit1, QStringLiteral("1111"));
    w.Edit2->clear();
    QTest::keyClicks(w.Edit2, QStringLiteral("2222"));
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    QCOMPARE(ans.boxes().last().text, QStringLiteral("密码修改完毕！"));
    QCOMPARE(stored(), QStringLiteral("2222"));
}

void TestPassword::hiddenButtonDoesTheSame()
{
    TestDb t;
    Msg::ScriptedAnswerer ans;
    TFrmini w;
    w.show();
    // setText() is used instead of keyClicks() here. Clicking the hidden button runs the same
    // change as BitBtn1.
    w.Edit1->setText(QStringLiteral("531864"));
    w.Edit2->setText(QStringLiteral("9"));
    w.Button1->click();
    QCOMPARE(stored(), QStringLiteral("9"));
}

QTEST_MAIN(TestPassword)
#include "test_password.moc"
