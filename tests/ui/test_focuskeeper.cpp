// The keyboard goes back to the window underneath when a dialog or a
// message box closes, however it was closed.

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include "ui/focuskeeper.h"
#include "ui/frmshell.h"
#include "ui/msgbox.h"

class TestFocusKeeper : public QObject {
    Q_OBJECT

private slots:
    void windowUnderneathIsActiveAgain_data();
    void windowUnderneathIsActiveAgain();
};

// Each row is one way of closing: 0 clicks the dialog's button, 1 answers a message box with Enter
// while no dialog is open, and 2 has the button's handler show a box, answers that box with Enter,
// then accepts the dialog.
void TestFocusKeeper::windowUnderneathIsActiveAgain_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("dialog closed by a click on its button") << 0;
    QTest::newRow("message box answered by Enter") << 1;
    QTest::newRow("dialog ended from code after a box") << 2;
}

void TestFocusKeeper::windowUnderneathIsActiveAgain()
{
    QFETCH(int, how);
    FocusKeeper keeper;
    QWidget main;
    auto *field = new QLineEdit(&main);
    auto *other = new QLineEdit(&main);
    auto *lay = new QVBoxLayout(&main);
    lay->addWidget(field);
    lay->addWidget(other);
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    field->setFocus();

    TFrmMidShell dlg(&main);
    auto *ok = new QPushButton(QStringLiteral("结  账"), dlg.panClient);
    QObject::connect(ok, &QPushButton::clicked, &dlg, [&] {
        if (how == 2)
            Msg::box(QStringLiteral("结账成功!"), QStringLiteral("系统提示"), Msg::Information);
        dlg.accept();
    });
    // exec() and Msg::box both block in their own loops, so the input has to be scheduled before
    // them. In case 2 the second timer is armed before the click, because the click only returns
    // once the box it opens is closed.
    QTimer::singleShot(50, [&] {
        if (how == 1) {
            QWidget *box = QApplication::activeModalWidget();
            QTest::keyClick(box, Qt::Key_Return);
            return;
        }
        if (how == 2)
            QTimer::singleShot(50, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return); });
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    if (how == 1)
        Msg::box(QStringLiteral("确定要刷卡消费吗？"), QStringLiteral("系统提示"), Msg::Information);
    else
        dlg.exec();
    // Activation comes back through window events after the loop has ended, so the compare is
    // retried until it holds.
    QTRY_COMPARE(QApplication::activeWindow(), &main);
    QCOMPARE(QApplication::focusWidget(), field);
}

QTEST_MAIN(TestFocusKeeper)
#include "test_focuskeeper.moc"
