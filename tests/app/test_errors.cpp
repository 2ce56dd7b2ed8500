// The general error handler and the message-box layer.

#include <QPushButton>
#include <QtTest>

#include "data/dberror.h"
#include "data/query.h"
#include "tests/support/testdb.h"
#include "ui/application.h"
#include "ui/msgbox.h"

class TestErrors : public QObject {
    Q_OBJECT

private slots:
    void databaseErrorInAHandlerIsShownAndTheWindowStays();
    void scriptedAnswersInOrder();
    void firstButtonIsTheDefault();
};

void TestErrors::databaseErrorInAHandlerIsShownAndTheWindowStays()
{
    TestDb t;
    Msg::ScriptedAnswerer ans;
    QPushButton button(QStringLiteral("go"));
    int reached = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        ++reached;
        execSql(QStringLiteral("insert into tbl_lib(cardno) values('1')"));
        execSql(QStringLiteral("insert into no_such_table values(1)"));
        ++reached;  // never gets here
    });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(reached, 1);
    QCOMPARE(ans.boxes().size(), 1);
    QCOMPARE(ans.boxes().at(0).title, QStringLiteral("CalderisV1.1"));
    QCOMPARE(ans.boxes().at(0).flags, 16);
    QVERIFY2(ans.boxes().at(0).text.contains(QStringLiteral("no_such_table")), qPrintable(ans.boxes().at(0).text));
    // The statement before the failure stays; the program goes on.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_lib")), 1);
    QVERIFY(button.isVisible());
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(reached, 2);
    QCOMPARE(ans.boxes().size(), 2);
}

void TestErrors::scriptedAnswersInOrder()
{
    Msg::ScriptedAnswerer ans;
    ans.answers = {Msg::No};
    ans.inputs = {QStringLiteral("531864")};
    QCOMPARE(Msg::box(QStringLiteral("确定吗？"), QStringLiteral("系统提示"), 36), int(Msg::No));
    QCOMPARE(Msg::box(QStringLiteral("确定吗？"), QStringLiteral("系统提示"), 52), int(Msg::Yes));
    QCOMPARE(Msg::box(QStringLiteral("好"), QStringLiteral("系统提示"), 64), int(Msg::Ok));
    QCOMPARE(Msg::input(QStringLiteral("系统查询权限确认"), QStringLiteral("KeyCode "), QString(), true),
             QStringLiteral("531864"));
    QCOMPARE(Msg::input(QStringLiteral("系统查询权限确认"), QStringLiteral("KeyCode ")), QString());
    Msg::beep();
    QCOMPARE(ans.boxes().size(), 3);
    QCOMPARE(ans.beeps(), 1);
    QCOMPARE(ans.records.size(), 6);
    QVERIFY(ans.records.at(3).password);
}

void TestErrors::firstButtonIsTheDefault()
{
    // A real box: Enter answers 是, Escape answers 否, as on the original platform.
    for (const auto &[key, expected] : {std::pair{Qt::Key_Return, int(Msg::Yes)}, std::pair{Qt::Key_Escape, int(Msg::No)}}) {
        QTimer::singleShot(50, [key = key] {
            QWidget *w = QApplication::activeModalWidget();
            QVERIFY(w);
            const QList<QPushButton *> buttons = w->findChildren<QPushButton *>();
            QStringList texts;
            for (QPushButton *b : buttons)
                texts << b->text();
            QVERIFY(texts.contains(QStringLiteral("是")) && texts.contains(QStringLiteral("否")));
            QTest::keyClick(w, key);
        });
        QCOMPARE(Msg::box(QStringLiteral("确定要退出系统吗？"), QStringLiteral("系统退出提示"), 36), expected);
    }
    QTimer::singleShot(50, [] {
        QWidget *w = QApplication::activeModalWidget();
        QVERIFY(w);
        QVERIFY(w->findChild<QPushButton *>()->text() == QStringLiteral("确定"));
        QTest::keyClick(w, Qt::Key_Return);
    });
    QCOMPARE(Msg::box(QStringLiteral("系统初始化完毕！"), QStringLiteral("系统提示"), 64), int(Msg::Ok));
}

int main(int argc, char **argv)
{
    CalderisApp app(argc, argv);
    TestErrors t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_errors.moc"
