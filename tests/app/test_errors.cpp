// The general error handler and the message-box layer.

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include "data/dberror.h"
#include "data/query.h"
#include "tests/support/testdb.h"
#include "reports/frmsearchjs.h"
#include "ui/application.h"
#include "ui/handler.h"
#include "ui/msgbox.h"

// Each private slot is one QtTest case, run in declaration order under the CalderisApp that main
// builds, so the program's own application object is in place for every case.
class TestErrors : public QObject {
    Q_OBJECT

private slots:
    void databaseErrorInAHandlerIsShownAndTheWindowStays();
    void handlersStopTheirOwnErrors_data();
    void handlersStopTheirOwnErrors();
    void windowHandlerErrorStaysInTheHandler();
    void qtSpeaksChinese();
    void boxIsWideEnoughForItsTitle();
    void scriptedAnswersInOrder();
    void firstButtonIsTheDefault();
};

// One click runs one insert that works and then one that fails. The count of 1 shows that the
// first insert is not undone by the failure. The second click shows the button still answers, with
// exactly one new box per failure.
void TestErrors::databaseErrorInAHandlerIsShownAndTheWindowStays()
{
    TestDb t;
    // Collects the boxes raised while it lives instead of showing them, so ans.boxes() can be
    // counted and read.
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
    // Delivered as a real mouse event, unlike the direct click(), trigger() and setText() calls in
    // handlersStopTheirOwnErrors.
    QTest::mouseClick(&button, Qt::LeftButton);
    // Still 1 means the failing execSql threw and the increment after it was skipped.
    QCOMPARE(reached, 1);
    QCOMPARE(ans.boxes().size(), 1);
    QCOMPARE(ans.boxes().at(0).title, QStringLiteral("CalderisV1.1"));
    // Every error box checked in this file carries the flags value 16.
    QCOMPARE(ans.boxes().at(0).flags, 16);
    QVERIFY2(ans.boxes().at(0).text.contains(QStringLiteral("no_such_table")), qPrintable(ans.boxes().at(0).text));
    // The statement before the failure stays; the program goes on.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_lib")), 1);
    QVERIFY(button.isVisible());
    // Clicking again shows the connection survived the failure; reached goes to 2 because again
    // only the first increment runs.
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(reached, 2);
    QCOMPARE(ans.boxes().size(), 2);
}

namespace {

// A handler in the shape the windows have: a member function, with or
// without the signal's argument.
class Handlers : public QObject {
public:
    // Counts entries into a handler, so a test can check the slot ran exactly once before failing.
    int reached = 0;
    void fail()
    {
        ++reached;
        execSql(QStringLiteral("insert into no_such_table values(1)"));
    }
    void failWith(const QString &) { fail(); }
    // Throws an exception that is not the database's, to check that any failure is stopped and its
    // text reaches the box.
    void failOther() { ++reached; throw std::runtime_error("磁盘已满"); }
};

}  // namespace

// "how" picks the branch of the switch in handlersStopTheirOwnErrors, and "shown" is text the
// error box must contain.
void TestErrors::handlersStopTheirOwnErrors_data()
{
    // How the signal is raised: straight from code, so that no event and
    // no application handler stands between the slot and the caller.
    QTest::addColumn<int>("how");
    QTest::addColumn<QString>("shown");
    QTest::newRow("button clicked in code, member handler") << 0 << "no_such_table";
    QTest::newRow("action triggered, handler taking no argument") << 1 << "no_such_table";
    QTest::newRow("text set in code, handler taking the text") << 2 << "no_such_table";
    QTest::newRow("lambda handler") << 3 << "no_such_table";
    QTest::newRow("another failure than the database's") << 4 << QStringLiteral("磁盘已满");
}

// Each case connects through connectHandler and raises the signal directly. If an exception
// escapes to this caller, returned stays false and the check after the try fails.
void TestErrors::handlersStopTheirOwnErrors()
{
    QFETCH(int, how);
    QFETCH(QString, shown);
    TestDb t;
    Msg::ScriptedAnswerer ans;
    Handlers h;
    QPushButton button;
    QAction action(nullptr);
    QLineEdit edit;
    bool returned = false;
    // Catches everything, so an escaping failure is reported by QVERIFY2 instead of ending the
    // whole test run.
    try {
        switch (how) {
        case 0:
            connectHandler(&button, &QPushButton::clicked, &h, &Handlers::fail);
            button.click();
            break;
        case 1:
            connectHandler(&action, &QAction::triggered, &h, &Handlers::fail);
            action.trigger();
            break;
        case 2:
            connectHandler(&edit, &QLineEdit::textChanged, &h, &Handlers::failWith);
            edit.setText(QStringLiteral("12"));
            break;
        case 3:
            // The lambda case passes &h as context, like the member cases, so the connection has a
            // receiver.
            connectHandler(&button, &QPushButton::clicked, &h, [&h] { h.fail(); });
            button.click();
            break;
        case 4:
            connectHandler(&button, &QPushButton::clicked, &h, &Handlers::failOther);
            button.click();
            break;
        }
        returned = true;
    } catch (...) {
    }
    QVERIFY2(returned, "the failure left the slot");
    QCOMPARE(h.reached, 1);
    QCOMPARE(ans.boxes().size(), 1);
    QCOMPARE(ans.boxes().at(0).title, QStringLiteral("CalderisV1.1"));
    QCOMPARE(ans.boxes().at(0).flags, 16);
    QVERIFY2(ans.boxes().at(0).text.contains(shown), qPrintable(ans.boxes().at(0).text));
}

void TestErrors::windowHandlerErrorStaysInTheHandler()
{
    // The technician statistics' query on a file without its records table:
    // the button pressed from code returns, the error box shows the
    // database's text and the window stays open.
    TestDb t;
    // Without this table the form's query fails inside the database, which is the error the box
    // must name.
    execSql(QStringLiteral("drop table tbl_lib_js"));
    Msg::ScriptedAnswerer ans;
    TFrmSearchJS w;
    w.show();
    w.Edit2->setText(QStringLiteral("8"));
    bool returned = false;
    try {
        // A direct click, so no event handling sits between the form's slot and this call.
        w.BitBtn1->click();
        returned = true;
    } catch (...) {
    }
    QVERIFY(returned);
    QCOMPARE(ans.boxes().size(), 1);
    QVERIFY2(ans.boxes().at(0).text.contains(QStringLiteral("tbl_lib_js")), qPrintable(ans.boxes().at(0).text));
    QVERIFY(w.isVisible());
}

void TestErrors::qtSpeaksChinese()
{
    // Whatever the machine's locale (the tests run under C.UTF-8).
    QCOMPARE(QLocale().language(), QLocale::Chinese);
    QCOMPARE(QLocale().monthName(12), QStringLiteral("十二月"));
    QCOMPARE(QLocale().dayName(1, QLocale::ShortFormat), QStringLiteral("周一"));
    QLineEdit edit;
    // createStandardContextMenu hands ownership of the menu to the caller, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << a->text().section(u'\t', 0, 0);
    QVERIFY2(texts.contains(QStringLiteral("粘贴(&P)")), qPrintable(texts.join(u'|')));
}

void TestErrors::boxIsWideEnoughForItsTitle()
{
    const QString title = QStringLiteral("连接数据库失败,请重新配置数据库信息");
    int width = 0;
    // Msg::box is modal and blocks. The timer fires inside the box's own event loop, reads its
    // width, and closes it with Return.
    QTimer::singleShot(50, [&] {
        QWidget *w = QApplication::activeModalWidget();
        QVERIFY(w);
        width = w->width();
        QTest::keyClick(w, Qt::Key_Return);
    });
    Msg::box(QStringLiteral("好"), title, Msg::Information);
    QFont bold = QApplication::font();
    bold.setBold(true);
    // The box must be at least 100 pixels wider than the title drawn in the bold application font.
    QVERIFY2(width >= QFontMetrics(bold).horizontalAdvance(title) + 100, qPrintable(QString::number(width)));
}

void TestErrors::scriptedAnswersInOrder()
{
    Msg::ScriptedAnswerer ans;
    // Answers and inputs are used up in order. Once answers is empty, the next two boxes return
    // Yes and Ok, and the second input returns an empty string.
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
    // Six records: three boxes, two inputs and one beep. Index 3 is the first input, the one
    // called with the password argument true.
    QCOMPARE(ans.records.size(), 6);
    QVERIFY(ans.records.at(3).password);
}

void TestErrors::firstButtonIsTheDefault()
{
    // A real box: Enter answers 是, Escape answers 否, as on the original platform.
    for (const auto &[key, expected] : {std::pair{Qt::Key_Return, int(Msg::Yes)}, std::pair{Qt::Key_Escape, int(Msg::No)}}) {
        // An init-capture, because C++17 lambdas cannot capture a structured binding directly.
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
        // For flags 36, Enter selects 是 and Escape selects 否, as the two loop rounds expect.
        QCOMPARE(Msg::box(QStringLiteral("确定要退出系统吗？"), QStringLiteral("系统退出提示"), 36), expected);
    }
    QTimer::singleShot(50, [] {
        QWidget *w = QApplication::activeModalWidget();
        QVERIFY(w);
        // findChild returns the first button found, which for flags 64 must be 确定.
        QVERIFY(w->findChild<QPushButton *>()->text() == QStringLiteral("确定"));
        QTest::keyClick(w, Qt::Key_Return);
    });
    QCOMPARE(Msg::box(QStringLiteral("系统初始化完毕！"), QStringLiteral("系统提示"), 64), int(Msg::Ok));
}

int main(int argc, char **argv)
{
    // Built before qExec so every case runs under the program's own application object, which the
    // locale checks in qtSpeaksChinese rely on.
    CalderisApp app(argc, argv);
    TestErrors t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_errors.moc"
