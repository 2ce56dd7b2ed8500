// The main window driven as the cashier drives it: function keys, typing
// and Enter in the entry fields, the occupancy lists and what they carry,
// the quit prompt and the initialisation behind the query password.

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "data/clock.h"
#include "data/procedures.h"
#include "frontdesk/frmmain.h"
#include "frontdesk/lookup_ops.h"
#include "tests/support/testdb.h"
#include "ui/frmshell.h"
#include "ui/msgbox.h"

namespace {

// Inserts one row into tbl_lib and returns its ID. The plate goes into cardno, the total into
// libmoney and the opening time into libtime. Sex 0 shows in LVman and sex 1 in LVwomen. A flag of
// 0 leaves the visit open; the tests use 1 for settled and 8 for on account, and neither of those
// is listed.
qint64 addVisit(const QString &plate, int sex, double total, const QString &opened, int flag = 0)
{
    TestDb::exec(QStringLiteral("insert into tbl_lib(cardno,libmoney,libflag,sex,libtime) values(:p1,:p2,:p3,:p4,:p5)"),
                 {{":p1", plate}, {":p2", total}, {":p3", flag}, {":p4", sex}, {":p5", opened}});
    // Takes the new row's ID as the largest ID in the table. This holds only while IDs grow with
    // each insert.
    return TestDb::scalar(QStringLiteral("select max(ID) from tbl_lib")).toLongLong();
}

// Keeps the items in list order, so comparing the result also checks the order of the items.
QStringList captions(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Counts the key presses that reach a widget after the program's filters.
class KeySpy : public QObject {
public:
    // The spy is installed as an event filter on the target and counts the events that pass
    // through it. It can be created after focus is set, so it counts only later presses.
    explicit KeySpy(QObject *target) { target->installEventFilter(this); }
    int presses = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Adds 1 for each KeyPress event, auto-repeats included, and adds 0 for any other event
        // type.
        presses += e->type() == QEvent::KeyPress;
        // Returning false lets every event go on, so the spy never changes what the widget
        // receives.
        return false;
    }
};

}  // namespace

// QtTest runs init before and cleanup after every private slot below. Each slot with a _data twin
// runs once for each row its twin adds.
class TestFrmMain : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controls();
    void nothingIsLoadedBeforeTheFirstTick();
    void listCaptions_data();
    void listCaptions();
    void listsShowTheOpenVisitsOfTheirSection();
    void picturesAreMadeOnce();
    void aPlateWithoutPictureLeavesTheOthersWhole();
    void refreshKeepsTheSelectedVisit();
    void aFailedTickSaysWhy();
    void popupMenuFollowsTheSelection();

    void cashierChecksInAndCharges();
    void reportThroughTheButton();
    void entryMessages_data();
    void entryMessages();
    void emptyFieldSubmitsNothing();

    void hotKeys_data();
    void hotKeys();
    void f5FromTheWomensEntryLeavesTheRadiosAlone();
    void hotKeyActsOncePerPress();
    void startsReadyForTheMensEntry();
    void hotKeyActsOnceWhateverItsWindowDoes_data();
    void hotKeyActsOnceWhateverItsWindowDoes();
    void hotKeysNeverSwallowTheKey();
    void hotKeysRestWhileAModalWindowIsOpen();
    void keypadStarEmptiesTheField_data();
    void keypadStarEmptiesTheField();
    void f8RunsTheAccountQuery();

    void quit_data();
    void quit();
    void initialisation_data();
    void initialisation();

private:
    // Shows the window and waits until it is active. Key clicks sent to windowHandle() and the
    // focus checks rely on an active window.
    void showWindow();

    // A fresh test database is created for each test function and deleted in cleanup.
    TestDb *m_db = nullptr;
    TFrmMain *m_w = nullptr;
    // While it exists, message boxes and input prompts are recorded in its records and answered
    // from its answers and inputs. hotKeyActsOnceWhateverItsWindowDoes deletes it so that real
    // boxes open.
    Msg::ScriptedAnswerer *m_ans = nullptr;
};

void TestFrmMain::init()
{
    // Fixes the program clock at a moment later than every visit opening time the tests insert.
    // This keeps anything that depends on the time repeatable.
    Clock::pin(QDateTime(QDate(2024, 1, 31), QTime(10, 15, 0)));
    m_db = new TestDb;
    // Adds item '3' at price 8 with stock inikc 48. Entries such as "12.3.3" charge this item, and
    // "12.99" names an item that does not exist.
    TestDb::exec("insert into tbl_param(ParamNO,ParamName,ParamPrice,Remark,Ifkc,inikc) values('3','红牛',8,'',1,48)");
    // Technician '8' makes report entries ending in ".8" valid. No technician '99' exists, so
    // ".99" gives the unknown-technician message.
    TestDb::exec("insert into tbl_js(jsno,jsname,remark) values('8','李娜','')");
    m_ans = new Msg::ScriptedAnswerer;
    // The answerer is created before the window, so the window's prompts are scripted from its
    // first moment.
    m_w = new TFrmMain;
    // The tests tick themselves.
    m_w->Timer1->stop();
}

void TestFrmMain::cleanup()
{
    // Closes any modal window a failed test left open. Closing one can bring another to the front,
    // so the loop runs until none is left.
    while (QWidget *modal = QApplication::activeModalWidget())
        modal->close();
    // Tears down in the reverse order of init: the window first, then the answerer, then the
    // database, and finally the clock is released.
    delete m_w;
    m_w = nullptr;
    delete m_ans;
    m_ans = nullptr;
    delete m_db;
    m_db = nullptr;
    Clock::unpin();
}

void TestFrmMain::showWindow()
{
    m_w->show();
    // QVERIFY returns only from this helper. If the window never activates, the calling test goes
    // on to its own checks.
    QVERIFY(QTest::qWaitForWindowActive(m_w));
}

void TestFrmMain::controls()
{
    // Uses a local window whose timer was not stopped, so the check can see the timer as it is
    // after construction.
    TFrmMain w;
    QCOMPARE(w.caption(), QStringLiteral("CalderisV1.1"));
    QCOMPARE(w.Label4->text(), QStringLiteral("CalderisV1.1"));
    QVERIFY(w.Timer1->isActive());
    QCOMPARE(w.Timer1->interval(), 3000);

    // The navigation bar, left to right.
    const QStringList names{"SpeedButton3", "SpeedButton2", "SpeedButton6", "SpeedButton4", "SpeedButton9",
                            "SpeedButton10", "SpeedButton11", "SpeedButton5", "SpeedButton1", "SpeedButton8",
                            "SpeedButton7"};
    const QStringList texts{"【系统参数设置】", "【技师信息维护】", "【技师数据查询】", "【统计数据查询】", "【会员卡管理】",
                            "【出库查询】", "【交班】", "【关于系统】", "【退出系统】", "", ""};
    // Gives the bar a fixed width and runs its layout so that the buttons' x() values are settled
    // without showing the window.
    w.resize(1024, 740);
    w.Panel8->layout()->activate();
    int left = -1;
    for (int i = 0; i < names.size(); ++i) {
        auto *b = w.Panel8->findChild<QToolButton *>(names.at(i));
        QVERIFY2(b, qPrintable(names.at(i)));
        QCOMPARE(b->text(), texts.at(i));
        // Each button must sit strictly to the right of the one before it. Starting from -1 lets
        // the first button sit at x = 0.
        QVERIFY(b->x() > left);
        left = b->x();
    }
    // The last two buttons have no text. Their fixed widths of 25 and 15 are what make them
    // present but small.
    QCOMPARE(w.SpeedButton8->width(), 25);
    QCOMPARE(w.SpeedButton7->width(), 15);

    // Designer names as object names.
    const QList<std::pair<QObject *, const char *>> named = {
        {w.Panel8, "Panel8"}, {w.Splitter1, "Splitter1"}, {w.Splitter2, "Splitter2"}, {w.Panel6, "Panel6"},
        {w.Panel7, "Panel7"}, {w.Label2, "Label2"}, {w.Label3, "Label3"}, {w.Image1, "Image1"},
        {w.Image2, "Image2"}, {w.LVwomen, "LVwomen"}, {w.LVman, "LVman"}, {w.Panel4, "Panel4"},
        {w.GroupBox1, "GroupBox1"}, {w.GroupBox2, "GroupBox2"}, {w.GroupBox3, "GroupBox3"},
        {w.GroupBox4, "GroupBox4"}, {w.GroupBox5, "GroupBox5"}, {w.Edit1, "Edit1"}, {w.Edit2, "Edit2"},
        {w.Edit3, "Edit3"}, {w.Edit4, "Edit4"}, {w.rbtnwinput, "rbtnwinput"}, {w.rbtnwup, "rbtnwup"},
        {w.rbtnminput, "rbtnminput"}, {w.rbtnmup, "rbtnmup"}, {w.Button2, "Button2"}, {w.Button3, "Button3"},
        {w.Button4, "Button4"}, {w.Button5, "Button5"}, {w.Button6, "Button6"},
        {w.PopupMenuWomen, "PopupMenuWomen"}, {w.PopupMenuMan, "PopupMenuMan"}, {w.N1, "N1"}, {w.N2, "N2"},
        {w.N3, "N3"}, {w.N4, "N4"}, {w.N5, "N5"}, {w.N6, "N6"}, {w.Timer1, "Timer1"}};
    // Checks the pointer before its name, so a null member fails with its designer name instead of
    // crashing.
    for (const auto &[obj, name] : named) {
        QVERIFY2(obj, name);
        QCOMPARE(obj->objectName(), QLatin1String(name));
    }
    QCOMPARE(w.Label2->text(), QStringLiteral(" 女   部"));
    QCOMPARE(w.Label3->text(), QStringLiteral(" 男   部"));
    QCOMPARE(w.Label2->font().pixelSize(), 27);
    QCOMPARE(w.GroupBox3->title(), QStringLiteral(" 女部数据录入"));
    QCOMPARE(w.GroupBox2->title(), QStringLiteral("  女 部 结  算  "));
    QCOMPARE(w.GroupBox4->title(), QStringLiteral(" 男部数据录入"));
    QCOMPARE(w.GroupBox1->title(), QStringLiteral("  男 部 结  算  "));
    QCOMPARE(w.Button2->text(), QStringLiteral("录  入"));
    QCOMPARE(w.Button5->text(), QStringLiteral("录  入"));
    QCOMPARE(w.Button3->text(), QStringLiteral("结  算"));
    QCOMPARE(w.Button4->text(), QStringLiteral("结  算"));
    QCOMPARE(w.Button6->text(), QStringLiteral("帐 目 查 询"));
    QCOMPARE(w.Edit1->maxLength(), 3);
    QCOMPARE(w.Edit2->maxLength(), 3);
    QVERIFY(w.rbtnwinput->isChecked() && !w.rbtnwup->isChecked());
    QVERIFY(w.rbtnminput->isChecked() && !w.rbtnmup->isChecked());
    QCOMPARE(w.rbtnwup->text(), QStringLiteral("报账"));
    // The women's section on the left.
    QCOMPARE(w.Splitter2->indexOf(w.Panel6), 0);
    QCOMPARE(w.Splitter2->indexOf(w.Panel7), 1);
    // The lower band, left to right.
    QList<QGroupBox *> boxes = w.Panel4->findChildren<QGroupBox *>(Qt::FindDirectChildrenOnly);
    // findChildren returns children in creation order, so the boxes are sorted by x to get the
    // on-screen order.
    std::sort(boxes.begin(), boxes.end(), [](QGroupBox *a, QGroupBox *b) { return a->x() < b->x(); });
    QStringList order;
    for (QGroupBox *b : boxes)
        order << b->objectName();
    QCOMPARE(order, (QStringList{"GroupBox3", "GroupBox2", "GroupBox5", "GroupBox4", "GroupBox1"}));
    // The hint labels beside their fields.
    for (const auto &[box, hints] : QList<std::pair<QGroupBox *, QStringList>>{
             {w.GroupBox3, {"F1", "F3"}}, {w.GroupBox2, {"F5"}}, {w.GroupBox5, {"F8"}},
             {w.GroupBox4, {"F2", "F4"}}, {w.GroupBox1, {"F6"}}})
        for (const QString &h : hints) {
            // Each hint label is found by the name "labHint" plus its key, for example labHintF3
            // in GroupBox3. Every hint label must be disabled.
            auto *l = box->findChild<QLabel *>(QStringLiteral("labHint") + h);
            QVERIFY2(l, qPrintable(h));
            QCOMPARE(l->text(), h);
            QVERIFY(!l->isEnabled());
        }

    // Popup menus: 挂账 exists but is never offered.
    QCOMPARE(w.N1->text(), QStringLiteral("挂账"));
    QCOMPARE(w.N3->text(), QStringLiteral("挂账"));
    // A QAction that is not visible is left out of its menu even though it is still in actions().
    QVERIFY(!w.N1->isVisible() && !w.N3->isVisible());
    QCOMPARE(w.N2->text(), QStringLiteral("合帐"));
    QCOMPARE(w.N4->text(), QStringLiteral("合帐"));
    QCOMPARE(w.N5->text(), QStringLiteral("换号"));
    QCOMPARE(w.N6->text(), QStringLiteral("换号"));
    // actions() lists the entries in menu order, so this fixes both which entries there are and
    // their order.
    QCOMPARE(w.PopupMenuWomen->actions(), (QList<QAction *>{w.N1, w.N2, w.N5}));
    QCOMPARE(w.PopupMenuMan->actions(), (QList<QAction *>{w.N3, w.N4, w.N6}));
}

void TestFrmMain::nothingIsLoadedBeforeTheFirstTick()
{
    addVisit("12", 0, 5, "2024-01-31 09:00:00");
    showWindow();
    // Showing the window loads nothing. The lists fill only when Timer1Timer runs, and init
    // stopped the timer.
    QCOMPARE(m_w->LVman->count(), 0);
    m_w->Timer1Timer();
    QCOMPARE(m_w->LVman->count(), 1);
    QCOMPARE(m_w->LVwomen->count(), 0);
}

void TestFrmMain::listCaptions_data()
{
    QTest::addColumn<QString>("plate");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("picture");
    // Each row gives a plate, a total, the expected caption and whether the item has a picture.
    // The caption drops trailing zeros: 25.0 gives "￥25 元" and 12.5 gives "￥12.5 元". Numeric
    // plates 0 to 200 have pictures; 201 and "12_1" have none.
    QTest::newRow("whole") << "12" << 25.0 << "￥25 元" << true;
    QTest::newRow("half") << "12" << 12.5 << "￥12.5 元" << true;
    QTest::newRow("zero") << "7" << 0.0 << "￥0 元" << true;
    QTest::newRow("2009") << "7" << 2009.0 << "￥2009 元" << true;
    QTest::newRow("plate 100") << "100" << 5.0 << "￥5 元" << true;
    QTest::newRow("plate 101") << "101" << 5.0 << "￥5 元" << true;
    QTest::newRow("plate 200") << "200" << 5.0 << "￥5 元" << true;
    QTest::newRow("plate 201") << "201" << 5.0 << "￥5 元" << false;
    QTest::newRow("plate 0") << "0" << 5.0 << "￥5 元" << true;
    QTest::newRow("plate not a number") << "12_1" << 5.0 << "￥5 元" << false;
}

void TestFrmMain::listCaptions()
{
    QFETCH(QString, plate);
    QFETCH(double, total);
    QFETCH(QString, caption);
    QFETCH(bool, picture);
    for (int sex : {0, 1}) {
        // Empties the table on each pass, so both sections are checked with exactly one visit.
        TestDb::exec("delete from tbl_lib");
        const qint64 id = addVisit(plate, sex, total, "2024-01-31 09:00:00");
        m_w->refresh();
        QListWidget *list = sex == 0 ? m_w->LVman : m_w->LVwomen;
        QCOMPARE(list->count(), 1);
        const QListWidgetItem *item = list->item(0);
        QCOMPARE(item->text(), caption);
        const TFrmMain::Visit v = TFrmMain::visitOf(item);
        QCOMPARE(v.caption, caption);
        // The sub-items are the amount, the ID and the plate. The amount is the caption without
        // its first character and its last two: "￥25 元" becomes "25 元" and then "25".
        QCOMPARE(item->data(TFrmMain::SubItemsRole).toStringList(),
                 (QStringList{caption.mid(1).chopped(2), QString::number(id), plate}));
        QCOMPARE(v.id, QString::number(id));
        QCOMPARE(v.plate, plate);
        QCOMPARE(!item->icon().isNull(), picture);
        if (picture) {
            const QList<QIcon> &pictures = sex == 0 ? m_w->ImageList1 : m_w->ImageList2;
            // The icon must be the very icon stored in its section's list at the plate's index
            // (ImageList1 for men, ImageList2 for women), which is why cache keys are compared.
            QCOMPARE(item->icon().cacheKey(), pictures.at(plate.toInt()).cacheKey());
        }
    }
}

void TestFrmMain::listsShowTheOpenVisitsOfTheirSection()
{
    // The men's visits are inserted out of time order, so the expected list order can only come
    // from the opening times.
    addVisit("30", 0, 5, "2024-01-31 09:30:00");
    addVisit("10", 0, 15, "2024-01-31 08:00:00");
    addVisit("20", 0, 25, "2024-01-31 09:00:00");
    addVisit("40", 0, 35, "2024-01-31 07:00:00", 1);  // settled
    addVisit("50", 0, 45, "2024-01-31 07:00:00", 8);  // on account
    addVisit("10", 1, 12.5, "2024-01-31 09:10:00");
    m_w->refresh();
    QStringList plates;
    for (int i = 0; i < m_w->LVman->count(); ++i)
        plates << TFrmMain::visitOf(m_w->LVman->item(i)).plate;
    // Only open visits (flag 0) appear, ordered by opening time: 08:00, 09:00 and 09:30 give
    // plates 10, 20 and 30. Plates 40 and 50 are left out by their flags.
    QCOMPARE(plates, (QStringList{"10", "20", "30"}));  // oldest first
    QCOMPARE(captions(m_w->LVwomen), QStringList{"￥12.5 元"});

    // A settled visit leaves at the next refresh, a raised total shows.
    TestDb::exec("update tbl_lib set libflag=1 where cardno='20' and sex=0");
    TestDb::exec("update tbl_lib set libmoney=20 where cardno='30' and sex=0");
    m_w->refresh();
    // Plate 20 is gone once settled, and plate 30 now shows its new total of 20 after the 15 of
    // plate 10.
    QCOMPARE(captions(m_w->LVman), (QStringList{"￥15 元", "￥20 元"}));
    // With no rows left, both lists must be emptied rather than keep their old items.
    TestDb::exec("delete from tbl_lib");
    m_w->refresh();
    QCOMPARE(m_w->LVman->count(), 0);
    QCOMPARE(m_w->LVwomen->count(), 0);
}

void TestFrmMain::picturesAreMadeOnce()
{
    // A second window is built so that its icons can be compared with m_w's.
    TFrmMain other;
    // 201 icons per section cover the plate numbers 0 to 200.
    QCOMPARE(m_w->ImageList1.size(), 201);
    QCOMPARE(m_w->ImageList2.size(), 201);
    for (int n : {0, 1, 50, 100, 150, 200}) {
        // Equal cache keys across two windows show that the icons are made once and shared.
        // Differing keys between the lists show that men and women have separate pictures.
        QCOMPARE(other.ImageList1.at(n).cacheKey(), m_w->ImageList1.at(n).cacheKey());
        QVERIFY(m_w->ImageList1.at(n).cacheKey() != m_w->ImageList2.at(n).cacheKey());
        // value(0) yields an empty QSize when an icon has no sizes, so an empty icon fails the
        // compare instead of crashing.
        QCOMPARE(m_w->ImageList1.at(n).availableSizes().value(0), QSize(48, 48));
    }
}

void TestFrmMain::aPlateWithoutPictureLeavesTheOthersWhole()
{
    addVisit("12", 1, 5, "2024-01-31 08:00:00");
    addVisit("150", 1, 5, "2024-01-31 09:00:00");
    showWindow();
    m_w->refresh();
    const QRect pictured = m_w->LVwomen->visualItemRect(m_w->LVwomen->item(0));
    // The first item's cell must be at least as tall as a 48-pixel icon plus one line of text.
    QVERIFY2(pictured.height() >= 48 + m_w->LVwomen->fontMetrics().height(),
             qPrintable(QString::number(pictured.height())));
}

void TestFrmMain::refreshKeepsTheSelectedVisit()
{
    addVisit("10", 0, 5, "2024-01-31 08:00:00");
    // The ID of the visit that is selected below.
    const qint64 id = addVisit("20", 0, 5, "2024-01-31 09:00:00");
    m_w->refresh();
    m_w->LVman->setCurrentRow(1);
    QCOMPARE(TFrmMain::selectedVisit(m_w->LVman).id, QString::number(id));

    // New visits before and after it, and a changed total of its own.
    addVisit("5", 0, 5, "2024-01-31 07:00:00");
    addVisit("30", 0, 5, "2024-01-31 10:00:00");
    TestDb::exec("update tbl_lib set libmoney=13 where ID=:p1", {{":p1", id}});
    m_w->refresh();
    QCOMPARE(m_w->LVman->count(), 4);
    const TFrmMain::Visit v = TFrmMain::selectedVisit(m_w->LVman);
    QCOMPARE(v.id, QString::number(id));
    QCOMPARE(v.caption, QStringLiteral("￥13 元"));
    QCOMPARE(m_w->LVman->currentRow(), 2);
    // LVmanPopup points at the men's menu only while a visit is selected.
    QCOMPARE(m_w->LVmanPopup, m_w->PopupMenuMan);

    // Once settled, nothing is selected and the menu is gone.
    TestDb::exec("update tbl_lib set libflag=1 where ID=:p1", {{":p1", id}});
    m_w->refresh();
    // When the selected visit leaves the list, the selection is cleared and the menu is detached
    // with it.
    QVERIFY(!TFrmMain::selectedVisit(m_w->LVman).isValid());
    QCOMPARE(m_w->LVmanPopup, nullptr);
}

void TestFrmMain::aFailedTickSaysWhy()
{
    addVisit("12", 0, 5, "2024-01-31 08:00:00");
    // The first tick loads one visit. Renaming the table makes the second tick's query fail.
    m_w->Timer1Timer();
    TestDb::exec("alter table tbl_lib rename to tbl_lib_gone");
    m_w->Timer1Timer();
    const QList<Msg::Record> boxes = m_ans->boxes();
    // A failing tick shows exactly one box, and its text names the table, so the cashier can see
    // what broke.
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.at(0).text.contains(QStringLiteral("tbl_lib")), qPrintable(boxes.at(0).text));
    QCOMPARE(boxes.at(0).flags, 16);
    QCOMPARE(m_w->LVman->count(), 1);  // the last good list stays
    TestDb::exec("alter table tbl_lib_gone rename to tbl_lib");
    // Changing the total after the rename shows that the next good tick really reloads the list
    // rather than keeping the old one.
    TestDb::exec("update tbl_lib set libmoney=7");
    m_w->Timer1Timer();
    QCOMPARE(captions(m_w->LVman), QStringList{"￥7 元"});
}

void TestFrmMain::popupMenuFollowsTheSelection()
{
    const qint64 a = addVisit("10", 1, 5, "2024-01-31 08:00:00");
    addVisit("20", 1, 7, "2024-01-31 09:00:00");
    showWindow();
    m_w->refresh();
    QCOMPARE(m_w->LVwomenPopup, nullptr);
    QCOMPARE(m_w->LVmanPopup, nullptr);

    // Without a selection a right-click shows nothing.
    emit m_w->LVwomen->customContextMenuRequested(QPoint(5, 5));
    QVERIFY(!m_w->PopupMenuWomen->isVisible());

    // A click on an icon selects it and attaches the menu.
    const QRect r = m_w->LVwomen->visualItemRect(m_w->LVwomen->item(0));
    // A left click on the item selects it, and that alone attaches the women's menu.
    QTest::mouseClick(m_w->LVwomen->viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(m_w->LVwomenPopup, m_w->PopupMenuWomen);
    emit m_w->LVwomen->customContextMenuRequested(r.center());
    // QTRY_VERIFY waits because the menu may appear only after the event loop runs.
    QTRY_VERIFY(m_w->PopupMenuWomen->isVisible());
    QCOMPARE(m_w->popupVisitWomen.id, QString::number(a));
    QCOMPARE(m_w->popupVisitWomen.plate, QStringLiteral("10"));
    QCOMPARE(m_w->popupVisitWomen.caption, QStringLiteral("￥5 元"));
    // The menu's visit stays while the lists refresh behind it.
    TestDb::exec("update tbl_lib set libmoney=9 where ID=:p1", {{":p1", a}});
    m_w->refresh();
    QCOMPARE(m_w->popupVisitWomen.id, QString::number(a));
    m_w->PopupMenuWomen->close();

    // Clearing the selection detaches the menu again.
    m_w->LVwomen->clearSelection();
    QCOMPARE(m_w->LVwomenPopup, nullptr);
}

void TestFrmMain::cashierChecksInAndCharges()
{
    showWindow();
    // F2 sent to the platform window moves focus to the men's field in entry mode.
    QTest::keyClick(m_w->windowHandle(), Qt::Key_F2);
    QCOMPARE(QApplication::focusWidget(), m_w->Edit4);
    QTest::keyClicks(m_w->Edit4, "12");
    QTest::keyClick(m_w->Edit4, Qt::Key_Return);
    // A good entry shows no box. The new visit of plate 12 shows ￥5, and its icon is picture 12 of
    // the men's list.
    QVERIFY(m_ans->records.isEmpty());
    QCOMPARE(captions(m_w->LVman), QStringList{"￥5 元"});
    QCOMPARE(TFrmMain::visitOf(m_w->LVman->item(0)).plate, QStringLiteral("12"));
    QCOMPARE(m_w->LVman->item(0)->icon().cacheKey(), m_w->ImageList1.at(12).cacheKey());
    // After each submission the field is emptied and keeps the focus, ready for the next plate.
    QCOMPARE(m_w->Edit4->text(), QString());
    QCOMPARE(QApplication::focusWidget(), m_w->Edit4);
    QCOMPARE(m_w->LVwomen->count(), 0);

    // The plate followed by item 3 twice: 5 + 8 + 8 = 21, and the stock of item 3 drops from 48 to
    // 46.
    QTest::keyClicks(m_w->Edit4, "12.3.3");
    QTest::keyClick(m_w->Edit4, Qt::Key_Enter);  // the keypad's Enter
    QCOMPARE(captions(m_w->LVman), QStringList{"￥21 元"});
    QCOMPARE(TestDb::scalar("select inikc from tbl_param where ParamNO='3'").toInt(), 46);

    // The women's side through its own field.
    QTest::keyClick(m_w->windowHandle(), Qt::Key_F1);
    // A leading zero is dropped: "012" opens plate 12.
    QTest::keyClicks(m_w->Edit3, "012");
    QTest::keyClick(m_w->Edit3, Qt::Key_Return);
    QCOMPARE(captions(m_w->LVwomen), QStringList{"￥5 元"});
    QCOMPARE(TFrmMain::visitOf(m_w->LVwomen->item(0)).plate, QStringLiteral("12"));
    QVERIFY(m_ans->records.isEmpty());
}

void TestFrmMain::reportThroughTheButton()
{
    showWindow();
    // F4 checks the men's report radio and focuses Edit4.
    QTest::keyClick(m_w->windowHandle(), Qt::Key_F4);
    QVERIFY(m_w->rbtnmup->isChecked());
    // Read as plate 12, amount 30, technician 8. The visit shows ￥30 and one tbl_lib_js row
    // records technician 8 with 30.
    QTest::keyClicks(m_w->Edit4, "12.30.8");
    // Button5 submits the men's field just as Return does.
    QTest::mouseClick(m_w->Button5, Qt::LeftButton);
    QVERIFY(m_ans->records.isEmpty());
    QCOMPARE(captions(m_w->LVman), QStringList{"￥30 元"});
    QCOMPARE(TestDb::count("tbl_lib_js", "jsno='8' and domoney=30"), 1);
    QCOMPARE(m_w->Edit4->text(), QString());
    QCOMPARE(QApplication::focusWidget(), m_w->Edit4);
    // The mode stays for the next entry.
    QVERIFY(m_w->rbtnmup->isChecked());
    // A second report of 20 for the same plate adds to the visit: 30 + 20 = 50.
    QTest::keyClicks(m_w->Edit4, "12.20.8");
    QTest::keyClick(m_w->Edit4, Qt::Key_Return);
    QCOMPARE(captions(m_w->LVman), QStringList{"￥50 元"});

    QTest::keyClick(m_w->windowHandle(), Qt::Key_F3);
    QVERIFY(m_w->rbtnwup->isChecked());
    QTest::keyClicks(m_w->Edit3, "12.30.8");
    // Button2 submits the women's field.
    QTest::mouseClick(m_w->Button2, Qt::LeftButton);
    QCOMPARE(captions(m_w->LVwomen), QStringList{"￥30 元"});
}

void TestFrmMain::entryMessages_data()
{
    // Each row is one bad entry in one section and mode, with the box it must raise. reloaded says
    // whether the section's list holds the visit afterwards. The test never ticks, so the list can
    // hold the visit only if the entry itself refreshed it.
    QTest::addColumn<int>("sex");
    QTest::addColumn<bool>("report");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("reloaded");
    const QString tip = QStringLiteral("系统提示"), warn = QStringLiteral("系统警告");
    const QString failed = QStringLiteral("提交数据失败，请检查数据的合法性！");
    const QString missing = QStringLiteral("请进行对应的参数设置！");
    QTest::newRow("men, unknown item") << 0 << false << "12.99" << tip << missing << 48 << true;
    QTest::newRow("women, unknown item") << 1 << false << "12.3.99" << tip << missing << 48 << true;
    QTest::newRow("men, blanks only") << 0 << false << "   " << warn << failed << 16 << false;
    QTest::newRow("women, blanks only") << 1 << true << "  " << warn << failed << 16 << false;
    QTest::newRow("men, plate 201") << 0 << false << "201" << warn << failed << 16 << false;
    QTest::newRow("women, plate 1a") << 1 << false << "1a.3" << warn << failed << 16 << false;
    QTest::newRow("women, report for plate 1a") << 1 << true << "1a.30.8" << warn << failed << 16 << false;
    const QString noTechnician = QStringLiteral("技师【99】不存在!");
    QTest::newRow("men, unknown technician") << 0 << true << "12.30.99" << tip << noTechnician << 48 << true;
    QTest::newRow("women, unknown technician") << 1 << true << "12.30.99" << tip << noTechnician << 48 << true;
    QTest::newRow("women, amount not in digits") << 1 << true << "12.3x.8" << warn << failed << 16 << false;
    QTest::newRow("women, plate alone") << 1 << true << "12" << warn << failed << 16 << false;
    QTest::newRow("women, plate and amount of an open visit") << 1 << true << "12.30" << tip
                                                              << QStringLiteral("非法报账！") << 16 << true;
    QTest::newRow("women, plate and amount, no open visit") << 1 << true << "20.30" << warn << failed << 16 << false;
    QTest::newRow("men, no technician") << 0 << true << "12.30" << warn << failed << 16 << false;
}

void TestFrmMain::entryMessages()
{
    QFETCH(int, sex);
    QFETCH(bool, report);
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(int, flags);
    QFETCH(bool, reloaded);
    // Seeds an open visit for plate 12 in the tested section, so entries for plate 12 refer to it
    // while "20.30" has no open visit.
    addVisit("12", sex, 5, "2024-01-31 09:00:00");
    showWindow();
    // F1 to F4 choose the section and the mode: F2 and F4 are men's entry and report, F1 and F3
    // are women's.
    QTest::keyClick(m_w->windowHandle(), sex == 0 ? (report ? Qt::Key_F4 : Qt::Key_F2)
                                                  : (report ? Qt::Key_F3 : Qt::Key_F1));
    QLineEdit *edit = sex == 0 ? m_w->Edit4 : m_w->Edit3;
    QCOMPARE(QApplication::focusWidget(), edit);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);

    // Exactly one box per bad entry, and the field is still emptied and keeps the focus as after a
    // good one.
    const QList<Msg::Record> boxes = m_ans->boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.at(0).title, title);
    QCOMPARE(boxes.at(0).text, message);
    QCOMPARE(boxes.at(0).flags, flags);
    QCOMPARE(edit->text(), QString());
    QCOMPARE(QApplication::focusWidget(), edit);
    // Nothing was written ...
    QCOMPARE(TestDb::count("tbl_lib"), 1);
    QCOMPARE(TestDb::count("tbl_detail"), 0);
    QCOMPARE(TestDb::count("tbl_lib_js"), 0);
    QCOMPARE(TFrmMain::visitOf((sex == 0 ? m_w->LVman : m_w->LVwomen)->item(0)).isValid(), reloaded);
}

void TestFrmMain::emptyFieldSubmitsNothing()
{
    addVisit("12", 0, 5, "2024-01-31 09:00:00");
    showWindow();
    // An empty men's field, submitted by Return and by the button, must raise no box and write
    // nothing.
    QTest::keyClick(m_w->Edit4, Qt::Key_Return);
    QTest::mouseClick(m_w->Button5, Qt::LeftButton);
    QVERIFY(m_ans->records.isEmpty());
    // The list stays empty because no tick ran and the empty entry did not refresh it.
    QCOMPARE(m_w->LVman->count(), 0);  // not even a reload
}

void TestFrmMain::hotKeys_data()
{
    // Each row gives a key, the field that must get the focus, the radio the key checks and the
    // twin that radio must clear.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focus");    // the field that gets the focus; empty: none moves
    QTest::addColumn<QString>("checked");  // the radio button the key checks, if any
    QTest::addColumn<QString>("other");    // its twin, checked before the key
    QTest::newRow("F1") << int(Qt::Key_F1) << "Edit3" << "rbtnwinput" << "rbtnwup";
    QTest::newRow("F2") << int(Qt::Key_F2) << "Edit4" << "rbtnminput" << "rbtnmup";
    QTest::newRow("F3") << int(Qt::Key_F3) << "Edit3" << "rbtnwup" << "rbtnwinput";
    QTest::newRow("F4") << int(Qt::Key_F4) << "Edit4" << "rbtnmup" << "rbtnminput";
    // F5 and F6 move the focus to the settlement fields without touching any radio. F7 changes
    // nothing.
    QTest::newRow("F5") << int(Qt::Key_F5) << "Edit2" << "" << "";
    QTest::newRow("F6") << int(Qt::Key_F6) << "Edit1" << "" << "";
    QTest::newRow("F7") << int(Qt::Key_F7) << "" << "" << "";
}

void TestFrmMain::hotKeys()
{
    QFETCH(int, key);
    QFETCH(QString, focus);
    QFETCH(QString, checked);
    QFETCH(QString, other);
    showWindow();
    // Both sections start in report mode, and the row's twin radio is then checked, so every key
    // that checks a radio has to change one.
    m_w->rbtnwup->setChecked(true);
    m_w->rbtnmup->setChecked(true);
    if (!other.isEmpty())
        m_w->findChild<QRadioButton *>(other)->setChecked(true);
    // Starts the focus somewhere other than the expected field, so any focus move the key makes
    // can be seen.
    QLineEdit *start = focus == QLatin1String("Edit1") ? m_w->Edit2 : m_w->Edit1;
    start->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), start);
    const auto radios = [&] {
        return QList<bool>{m_w->rbtnwinput->isChecked(), m_w->rbtnwup->isChecked(), m_w->rbtnminput->isChecked(),
                           m_w->rbtnmup->isChecked()};
    };
    const QList<bool> before = radios();

    QTest::keyClick(m_w->windowHandle(), Qt::Key(key));
    // With an empty focus column the focus must stay where it started.
    QCOMPARE(QApplication::focusWidget()->objectName(), focus.isEmpty() ? start->objectName() : focus);
    if (checked.isEmpty()) {
        QCOMPARE(radios(), before);
    } else {
        QVERIFY(m_w->findChild<QRadioButton *>(checked)->isChecked());
        QVERIFY(!m_w->findChild<QRadioButton *>(other)->isChecked());
    }
    // No hot key in this table may raise a box.
    QVERIFY(m_ans->records.isEmpty());
}

void TestFrmMain::f5FromTheWomensEntryLeavesTheRadiosAlone()
{
    showWindow();
    // F3 leaves the women's section in report mode. F5, pressed inside Edit3, must keep that mode,
    // the men's entry mode and the typed text.
    QTest::keyClick(m_w->windowHandle(), Qt::Key_F3);
    QCOMPARE(QApplication::focusWidget(), m_w->Edit3);
    QTest::keyClicks(m_w->Edit3, "12");
    QTest::keyClick(m_w->Edit3, Qt::Key_F5);
    QCOMPARE(QApplication::focusWidget(), m_w->Edit2);
    QVERIFY(m_w->rbtnwup->isChecked());
    QVERIFY(m_w->rbtnminput->isChecked());
    QCOMPARE(m_w->Edit3->text(), QStringLiteral("12"));
}

void TestFrmMain::hotKeyActsOncePerPress()
{
    showWindow();
    // Four No answers keep the window open however many quit prompts the presses below raise.
    m_ans->answers = {Msg::No, Msg::No, Msg::No, Msg::No};
    m_w->Edit4->setFocus();
    // Through the platform window to the field and up its parents.
    QTest::keyClick(m_w->windowHandle(), Qt::Key_F10);
    QCOMPARE(m_ans->boxes().size(), 1);
    // Straight to the field, which passes it on to its parents.
    QTest::keyClick(m_w->Edit4, Qt::Key_F10);
    QCOMPARE(m_ans->boxes().size(), 2);
    // An auto-repeat acts like a press.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(m_w->Edit4, &repeat);
    QCOMPARE(m_ans->boxes().size(), 3);
    // The release does nothing.
    QTest::keyRelease(m_w->Edit4, Qt::Key_F10);
    QCOMPARE(m_ans->boxes().size(), 3);
    QVERIFY(m_w->isVisible());
}

void TestFrmMain::startsReadyForTheMensEntry()
{
    // Digits typed as soon as the program is up land in the men's field.
    m_w->rbtnmup->setChecked(true);
    showWindow();
    // QTRY_COMPARE waits because the focus arrives only after the window is activated.
    QTRY_COMPARE(QApplication::focusWidget(), m_w->Edit4);
    QVERIFY(m_w->rbtnminput->isChecked());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12"));
    QCOMPARE(m_w->Edit4->text(), QStringLiteral("12"));
}

void TestFrmMain::hotKeyActsOnceWhateverItsWindowDoes_data()
{
    // The key pressed in the main window, the key the cashier then presses
    // in the window it opened, and what is left open afterwards.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("open");
    QTest::newRow("F8, Esc in the settled bills") << int(Qt::Key_F8) << int(Qt::Key_Escape) << true;
    QTest::newRow("F9, Esc in the handover") << int(Qt::Key_F9) << int(Qt::Key_Escape) << true;
    QTest::newRow("F10, Esc on the question") << int(Qt::Key_F10) << int(Qt::Key_Escape) << true;
    // Enter on the quit question closes the program. Esc on it keeps the window open.
    QTest::newRow("F10, Enter on the question") << int(Qt::Key_F10) << int(Qt::Key_Return) << false;
}

void TestFrmMain::hotKeyActsOnceWhateverItsWindowDoes()
{
    QFETCH(int, key);
    QFETCH(int, answer);
    QFETCH(bool, open);
    // Real windows and boxes with their own event loops, answered by keys.
    delete m_ans;
    m_ans = nullptr;
    showWindow();
    m_w->Edit4->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), m_w->Edit4);
    int opened = 0;
    // A QPointer becomes null when its window is deleted, so a later window that reuses the same
    // address still counts as new.
    QPointer<QWidget> last;
    QTimer poll;
    poll.setInterval(20);
    // keyClick blocks while the modal window runs. This timer fires inside that window's loop and
    // answers each new modal window once.
    connect(&poll, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == last)
            return;
        last = modal;
        ++opened;
        QTest::keyClick(modal, Qt::Key(answer));
    });
    poll.start();
    // Into the field that has the focus, and on up its parents.
    QTest::keyClick(m_w->Edit4, Qt::Key(key));
    poll.stop();
    // Exactly one window opens per press, whatever key closes it.
    QCOMPARE(opened, 1);
    QCOMPARE(m_w->isVisible(), open);
}

void TestFrmMain::hotKeysNeverSwallowTheKey()
{
    showWindow();
    m_w->Edit3->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), m_w->Edit3);
    // The focus starts in Edit3, so the spies show which field F2 is finally delivered to.
    KeySpy spyEdit3(m_w->Edit3), spyEdit4(m_w->Edit4);
    // The key goes on to the field that has the focus once F2 is done.
    QTest::keyClick(m_w->windowHandle(), Qt::Key_F2);
    // F2 moves the focus to Edit4 and the key then reaches Edit4, not the field that had the focus
    // before.
    QCOMPARE(spyEdit4.presses, 1);
    QCOMPARE(spyEdit3.presses, 0);
    // Sent straight to a field, the field gets it.
    QTest::keyClick(m_w->Edit4, Qt::Key_F1);
    QCOMPARE(spyEdit4.presses, 2);
    QCOMPARE(QApplication::focusWidget(), m_w->Edit3);
}

void TestFrmMain::hotKeysRestWhileAModalWindowIsOpen()
{
    showWindow();
    m_w->Edit1->setFocus();
    // A modal dialog owned by the main window, with its own field holding the focus.
    QDialog dlg(m_w);
    auto *field = new QLineEdit(&dlg);
    dlg.setModal(true);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QCOMPARE(QApplication::activeModalWidget(), &dlg);
    field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), field);
    KeySpy spy(field);
    // Keys that would normally focus fields, switch modes or ask to quit are all sent to the
    // dialog's window.
    for (Qt::Key key : {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F10})
        QTest::keyClick(dlg.windowHandle(), key);
    QVERIFY(m_ans->records.isEmpty());
    // None of them acted: no box, both sections still in entry mode, and the main window's own
    // focus still in Edit1.
    QVERIFY(m_w->rbtnwinput->isChecked() && m_w->rbtnminput->isChecked());
    QCOMPARE(m_w->focusWidget(), m_w->Edit1);
    QCOMPARE(QApplication::focusWidget(), field);
    // All six presses still reached the dialog's field.
    QCOMPARE(spy.presses, 6);  // the dialog still gets its keys
    dlg.close();
    m_w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_w));
    // Once the dialog is closed and the main window is active again, F2 works as before.
    QTest::keyClick(m_w->windowHandle(), Qt::Key_F2);
    QTRY_COMPARE(QApplication::focusWidget(), m_w->Edit4);
}

void TestFrmMain::keypadStarEmptiesTheField_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("Edit1") << "Edit1";
    QTest::newRow("Edit2") << "Edit2";
    QTest::newRow("Edit3") << "Edit3";
    QTest::newRow("Edit4") << "Edit4";
}

void TestFrmMain::keypadStarEmptiesTheField()
{
    QFETCH(QString, field);
    showWindow();
    auto *edit = m_w->findChild<QLineEdit *>(field);
    edit->setFocus();
    QTest::keyClicks(edit, "12");
    // The keypad's "*" empties any of the four fields and leaves the focus in it.
    QTest::keyClick(edit, Qt::Key_Asterisk, Qt::KeypadModifier);
    QCOMPARE(edit->text(), QString());
    QCOMPARE(QApplication::focusWidget(), edit);
    // The "*" of the main keyboard is an ordinary character.
    QTest::keyClicks(edit, "1");
    // Without the keypad modifier, "*" is typed like any other character.
    QTest::keyClick(edit, Qt::Key_Asterisk, Qt::NoModifier);
    QCOMPARE(edit->text(), QStringLiteral("1*"));
}

void TestFrmMain::f8RunsTheAccountQuery()
{
    // F8 and the button open the settled-bill history, a fresh one each time.
    showWindow();
    QStringList seen;
    // Schedules a check 50 ms ahead, before the click that blocks. The check then runs inside the
    // opened window's loop, records its caption and closes it.
    const auto closeNext = [&seen] {
        QTimer::singleShot(50, [&seen] {
            if (auto *w = qobject_cast<TFrmMidShell *>(QApplication::activeModalWidget())) {
                seen << w->caption();
                w->reject();
            }
        });
    };
    closeNext();
    QTest::keyClick(m_w->windowHandle(), Qt::Key_F8);
    closeNext();
    QTest::mouseClick(m_w->Button6, Qt::LeftButton);
    // Two captions show that F8 and the button each opened the query window once, and neither
    // raised a box.
    QCOMPARE(seen, (QStringList{QStringLiteral("已结帐目查询"), QStringLiteral("已结帐目查询")}));
    QVERIFY(m_ans->records.isEmpty());
}

void TestFrmMain::quit_data()
{
    // Each row gives how the prompt is raised (F10 or SpeedButton1), the scripted answer and
    // whether the window stays visible.
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("open");
    QTest::newRow("button, no") << false << int(Msg::No) << true;
    QTest::newRow("button, yes") << false << int(Msg::Yes) << false;
    QTest::newRow("F10, no") << true << int(Msg::No) << true;
    QTest::newRow("F10, yes") << true << int(Msg::Yes) << false;
}

void TestFrmMain::quit()
{
    QFETCH(bool, byKey);
    QFETCH(int, answer);
    QFETCH(bool, open);
    showWindow();
    m_ans->answers = {answer};
    if (byKey)
        QTest::keyClick(m_w->windowHandle(), Qt::Key_F10);
    else
        QTest::mouseClick(m_w->SpeedButton1, Qt::LeftButton);
    const QList<Msg::Record> boxes = m_ans->boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.at(0).title, QStringLiteral("系统退出提示"));
    QCOMPARE(boxes.at(0).text, QStringLiteral("确定要退出系统吗？"));
    // The quit prompt is a single box. A Yes answer hides the window and a No answer keeps it.
    QCOMPARE(boxes.at(0).flags, 36);
    QCOMPARE(m_w->isVisible(), open);
}

void TestFrmMain::initialisation_data()
{
    // Each row gives the password setup, the text typed into the prompt, the answer to the
    // confirmation, whether that confirmation is asked and whether the data are wiped. With an
    // empty tbl_qx only "531864" is accepted. With a stored password only the exact stored text is
    // accepted, case included, and "531864" is refused.
    QTest::addColumn<QString>("stored");  // the password row; "-" for an empty tbl_qx
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("confirm");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("done");
    QTest::newRow("empty table, default password") << "-" << "531864" << int(Msg::Yes) << true << true;
    QTest::newRow("empty table, wrong text") << "-" << "531865" << int(Msg::Yes) << false << false;
    QTest::newRow("empty table, cancelled") << "-" << "" << int(Msg::Yes) << false << false;
    QTest::newRow("stored password") << "Ab12" << "Ab12" << int(Msg::Yes) << true << true;
    QTest::newRow("stored password, other case") << "Ab12" << "ab12" << int(Msg::Yes) << false << false;
    QTest::newRow("stored password, default refused") << "Ab12" << "531864" << int(Msg::Yes) << false << false;
    QTest::newRow("confirmation answered no") << "-" << "531864" << int(Msg::No) << true << false;
}

void TestFrmMain::initialisation()
{
    // A server's backup goes into the test's folder.
    procedures::setBackupFolder(TestDb::onServer() ? m_db->dir() : QString());
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(int, confirm);
    QFETCH(bool, asked);
    QFETCH(bool, done);
    if (stored == QLatin1String("-"))
        TestDb::exec("delete from tbl_qx");
    else
        TestDb::exec("update tbl_qx set password=:p1", {{":p1", stored}});
    addVisit("12", 0, 5, "2024-01-31 09:00:00");
    addVisit("13", 1, 5, "2024-01-31 09:00:00");
    // One visit in each section, so the lists show what an initialisation clears.
    m_w->refresh();
    // The prompt receives the row's typed text and the confirmation receives the row's answer. An
    // empty typed text is the cancelled case.
    m_ans->inputs = {typed};
    m_ans->answers = {confirm};

    // SpeedButton7 is the narrow button without text at the end of the bar.
    QTest::mouseClick(m_w->SpeedButton7, Qt::LeftButton);

    QVERIFY(!m_ans->records.isEmpty());
    // The first record is always the password prompt, shown in password mode.
    const Msg::Record input = m_ans->records.at(0);
    QCOMPARE(input.kind, Msg::Record::Input);
    QCOMPARE(input.title, QStringLiteral("系统查询权限确认"));
    QCOMPARE(input.text, QStringLiteral("KeyCode "));
    QVERIFY(input.password);
    const QList<Msg::Record> boxes = m_ans->boxes();
    // Box count: 2 when the data are wiped (confirmation and completion), 1 when the confirmation
    // is asked but answered No, and 0 when the password is refused.
    QCOMPARE(boxes.size(), done ? 2 : asked ? 1 : 0);
    if (asked) {
        QCOMPARE(boxes.at(0).title, QStringLiteral("系统提示"));
        QCOMPARE(boxes.at(0).text, QStringLiteral("系统将进行初始化，所有数据将删除，确定吗？"));
        QCOMPARE(boxes.at(0).flags, 36);
    }
    if (done) {
        QCOMPARE(boxes.at(1).title, QStringLiteral("系统提示"));
        QCOMPARE(boxes.at(1).text, QStringLiteral("系统初始化完毕！"));
        QCOMPARE(boxes.at(1).flags, 64);
    }
    // Initialisation removes the visits from the table and from both lists but keeps item '3' in
    // tbl_param.
    QCOMPARE(TestDb::count("tbl_lib"), done ? 0 : 2);
    QCOMPARE(m_w->LVman->count() + m_w->LVwomen->count(), done ? 0 : 2);
    QCOMPARE(TestDb::count("tbl_param", "ParamNO='3'"), 1);  // the master data stays
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestFrmMain)
#include "test_frmmain.moc"
