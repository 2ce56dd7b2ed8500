// The cashier's day through the real main window and its dialogs: a visit
// opened, charged, served, looked at and settled from the keyboard; bills
// merged and moved from the icon menus; every navigation button opening
// its window.

#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <functional>

#include "billing/frmdogowomen.h"
#include "billing/frmeditlibdate.h"
#include "billing/frmsum.h"
#include "data/clock.h"
#include "data/database.h"
#include "frontdesk/frmmain.h"
#include "reports/frmsearchjs.h"
#include "reports/techrecordmodel.h"
#include "tests/support/testdb.h"
#include "ui/application.h"
#include "ui/frmshell.h"
#include "ui/msgbox.h"

namespace {

// Looks for a modal window every 20 ms until one is open, runs WORK on it
// and closes it if WORK left it open.
void pollForModal(const std::shared_ptr<bool> &ran, const std::function<void(QWidget *)> &work)
{
    // The timer fires only while an event loop runs, so the poll keeps going through the nested
    // loop that a modal window runs while the test's triggering click is still inside its call.
    QTimer::singleShot(20, [ran, work] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w) {
            // With no modal window yet the poll schedules itself again with no limit; if no window
            // ever opens, the flag stays false and the caller's QVERIFY on it fails.
            pollForModal(ran, work);
            return;
        }
        *ran = true;
        // A QVERIFY or QCOMPARE that fails inside WORK returns only from this lambda; the failure
        // is still recorded, and the window is still closed below.
        work(w);
        // Only a QDialog can be rejected here; any other modal widget is left open, and cleanup
        // closes whatever is still open.
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
            d->reject();
    });
}

// Runs WORK on the next modal window to open, then closes that window if
// WORK left it open. Returns a flag that tells whether it ran.
std::shared_ptr<bool> onNextModal(std::function<void(QWidget *)> work)
{
    // The flag is shared, not a plain bool, because the timer lambdas hold it and run after
    // onNextModal has returned.
    auto ran = std::make_shared<bool>(false);
    pollForModal(ran, work);
    return ran;
}

// Item texts in row order, so a list with one visit compares equal to a one-element list; an empty
// list gives an empty QStringList.
QStringList captions(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

void type(QWidget *w, const QString &text)
{
    // Types the text and then presses Return, the way the cashier submits a line, so every call is
    // one complete entry.
    QTest::keyClicks(w, text);
    QTest::keyClick(w, Qt::Key_Return);
}

}  // namespace

// Each test function gets a fresh database and a fresh main window from init, and cleanup deletes
// both.
class TestTypicalVisit : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void visitFromCheckInToSettlement();
    void mergeAndPlateChangeFromTheMenus();
    void navigationOpensItsWindows_data();
    void navigationOpensItsWindows();
    void iconTotalsStayOnTheFen_data();
    void iconTotalsStayOnTheFen();

private:
    TestDb *m_db = nullptr;
    TFrmMain *m_main = nullptr;
};

void TestTypicalVisit::init()
{
    m_db = new TestDb;
    // Item '3' is kept in stock (Ifkc=1) with 48 on hand; the visit test sells two and expects 46
    // afterwards.
    TestDb::exec("insert into tbl_param(ParamNO,ParamName,ParamPrice,Remark,Ifkc,inikc) values('3','红牛',8,'',1,48)");
    // Technician '8', the number the service lines below report against.
    TestDb::exec("insert into tbl_js(jsno,jsname,remark) values('8','李娜','')");
    m_main = new TFrmMain;
    // The resident windows are created before the window is shown, so every control the tests
    // touch exists.
    m_main->createResidentWindows();
    m_main->show();
    // Key clicks only reach a window that is exposed, so the tests wait for that first.
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
}

void TestTypicalVisit::cleanup()
{
    // A failed test can leave a dialog open; closing modal windows first keeps them from outliving
    // the main window and the database.
    while (QWidget *w = QApplication::activeModalWidget())
        w->close();
    // The window goes before the database it reads from.
    delete m_main;
    m_main = nullptr;
    delete m_db;
    m_db = nullptr;
}

void TestTypicalVisit::visitFromCheckInToSettlement()
{
    // Records the message boxes that come up; the visit test expects none from its typed lines.
    Msg::ScriptedAnswerer ans;
    TFrmMain &w = *m_main;

    // F2 selects the entry mode (rbtnminput), in which Edit4 takes plates and items.
    QTest::keyClick(&w, Qt::Key_F2);
    QVERIFY(w.rbtnminput->isChecked());
    // A bare plate opens the visit with only the admission, ￥5, and the field is cleared for the
    // next line.
    type(w.Edit4, QStringLiteral("12"));
    QCOMPARE(captions(w.LVman), QStringList{QStringLiteral("￥5 元")});
    QCOMPARE(w.Edit4->text(), QString());

    // Two of item 3 at 8 each on the already open plate 12: 5 + 8 + 8 = 21.
    type(w.Edit4, QStringLiteral("12.3.3"));
    QCOMPARE(captions(w.LVman), QStringList{QStringLiteral("￥21 元")});

    // F4 switches to the report mode (rbtnmup), in which the line reads plate, amount, technician:
    // 21 + 30 = 51.
    QTest::keyClick(&w, Qt::Key_F4);
    QVERIFY(w.rbtnmup->isChecked());
    type(w.Edit4, QStringLiteral("12.30.8"));
    QCOMPARE(captions(w.LVman), QStringList{QStringLiteral("￥51 元")});
    QCOMPARE(ans.boxes().size(), 0);

    const TFrmMain::Visit visit = TFrmMain::visitOf(w.LVman->item(0));
    const QString tip = w.InfoTip(Section::Men, visit);
    // The tooltip is built from the visit stored in the list item, not from the caption.
    QVERIFY2(tip.contains(QStringLiteral("::: 男部  12 号 ：")), qPrintable(tip));
    // Each drink entered is its own line in the tooltip, so two lines of 红牛 appear.
    QCOMPARE(tip.count(QStringLiteral("【消费项】 ： 红牛")), 2);
    QVERIFY(tip.contains(QStringLiteral("服务费")) && tip.contains(QStringLiteral("李娜")));
    QVERIFY2(tip.contains(QStringLiteral(" 无合帐信息！ 总 计 ￥51")), qPrintable(tip));

    // F6 moves to the checkout field Edit1; the dialog only opens on Return, after the poll is
    // already armed.
    QTest::keyClick(&w, Qt::Key_F6);
    QTest::keyClicks(w.Edit1, QStringLiteral("12"));
    const auto ran = onNextModal([&](QWidget *modal) {
        auto *dlg = qobject_cast<TFrmdoGoWomen *>(modal);
        QVERIFY(dlg);
        QCOMPARE(dlg->Label1->text(), QStringLiteral("合计：51 元"));
        // Four lines on the bill, matching the four tbl_detail rows checked after settlement.
        QCOMPARE(dlg->ListView1->topLevelItemCount(), 4);
        dlg->BitBtn1Click();  // cash
    });
    QTest::keyClick(w.Edit1, Qt::Key_Return);
    // Proves that the checkout dialog opened and that the checks inside it ran.
    QVERIFY(*ran);
    QCOMPARE(w.Edit1->text(), QString());
    QCOMPARE(w.LVman->count(), 0);

    // After the cash settlement the visit is closed (libflag=1) with a leaving time, and no visit
    // is left open.
    QCOMPARE(TestDb::count("tbl_lib", "cardno='12' and sex=0 and libflag=1 and gotime is not null"), 1);
    QCOMPARE(TestDb::count("tbl_lib", "libflag=0"), 0);
    QCOMPARE(TestDb::count("tbl_detail", "flag=1"), 4);
    // Each of the four detail lines is also copied to tbl_detail_back.
    QCOMPARE(TestDb::count("tbl_detail_back"), 4);
    QCOMPARE(TestDb::count("tbl_lib_js", "flag=1 and jsno='8' and domoney=30"), 1);
    QCOMPARE(TestDb::count("tbl_output"), 2);
    // Stock of item 3 went from 48 to 46 for the two drinks sold.
    QCOMPARE(TestDb::scalar("select inikc from tbl_param where ParamNO='3'").toInt(), 46);
    QCOMPARE(TestDb::scalar("select mycount from tbl_mycount where sex=0").toInt(), 1);
}

void TestTypicalVisit::mergeAndPlateChangeFromTheMenus()
{
    Msg::ScriptedAnswerer ans;
    TFrmMain &w = *m_main;
    QTest::keyClick(&w, Qt::Key_F2);
    // Three visits on plates 2, 5 and 18, each with the ￥5 admission.
    for (const char *plate : {"2", "5", "18"})
        type(w.Edit4, QLatin1String(plate));
    QCOMPARE(w.LVman->count(), 3);

    // 合帐 on plate 2: plates 5 and 18 join its bill.
    w.LVman->setCurrentRow(0);
    // The menu actions work on the selected visit, so row 0 must be plate 2.
    QCOMPARE(TFrmMain::selectedVisit(w.LVman).plate, QStringLiteral("2"));
    // The merge dialog takes the absorbed plates separated by '*'.
    const auto merged = onNextModal([](QWidget *modal) {
        auto *dlg = qobject_cast<TFrmSum *>(modal);
        QVERIFY(dlg);
        dlg->Edit1->setText(QStringLiteral("5*18"));
        dlg->Button1Click();
    });
    w.N4Click();
    QVERIFY(*merged);
    // One visit is left, carrying all three admissions: 3 × 5 = 15.
    QCOMPARE(captions(w.LVman), QStringList{QStringLiteral("￥15 元")});
    // Two rows, one for each of the two absorbed plates in this case.
    QCOMPARE(TestDb::count("tbl_detail_hz"), 2);

    // 换号: plate 2 moves to 40.
    w.LVman->setCurrentRow(0);
    // The plate-change dialog takes the new plate in Edit2 and saves it.
    const auto moved = onNextModal([](QWidget *modal) {
        auto *dlg = qobject_cast<TFrmEditLibDate *>(modal);
        QVERIFY(dlg);
        dlg->Edit2->setText(QStringLiteral("40"));
        dlg->btnsaveClick();
    });
    w.N6Click();
    QVERIFY(*moved);
    QCOMPARE(TFrmMain::visitOf(w.LVman->item(0)).plate, QStringLiteral("40"));
    // The visit is still open and still carries the merged ￥15 under its new plate.
    QCOMPARE(TestDb::count("tbl_lib", "cardno='40' and libflag=0 and libmoney=15"), 1);
    // The merged lines follow the visit, whatever its plate.
    QVERIFY(w.InfoTip(Section::Men, TFrmMain::visitOf(w.LVman->item(0))).contains(QStringLiteral("【号码牌】： 18")));
}

void TestTypicalVisit::navigationOpensItsWindows_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("caption");
    QTest::newRow("system parameters") << "SpeedButton3" << "系 统 参 数 设 置";
    QTest::newRow("technicians") << "SpeedButton2" << "技 师 维 护";
    QTest::newRow("technician pay") << "SpeedButton6" << "技 师 薪 酬 统 计";
    QTest::newRow("statistics") << "SpeedButton4" << "数 据 统 计";
    QTest::newRow("cards") << "SpeedButton9" << "会员卡管理";
    QTest::newRow("stock out") << "SpeedButton10" << "商品出库查询";
    QTest::newRow("handover") << "SpeedButton11" << "交班";
    QTest::newRow("about") << "SpeedButton5" << "关 于 系 统";
    QTest::newRow("password") << "SpeedButton8" << "密 码 修 改 ";
    QTest::newRow("settled bills") << "Button6" << "已结帐目查询";
    // The F8 and F9 rows are key presses on the main window, not button names.
    QTest::newRow("settled bills by F8") << "F8" << "已结帐目查询";
    QTest::newRow("handover by F9") << "F9" << "交班";
}

void TestTypicalVisit::navigationOpensItsWindows()
{
    QFETCH(QString, control);
    QFETCH(QString, caption);
    QString seen;
    const auto ran = onNextModal([&](QWidget *modal) {
        // Every navigation target must open as a TFrmMidShell; its caption identifies which window
        // it is.
        auto *shell = qobject_cast<TFrmMidShell *>(modal);
        QVERIFY(shell);
        seen = shell->caption();
    });
    if (control == QLatin1String("F8") || control == QLatin1String("F9")) {
        QTest::keyClick(m_main, control == QLatin1String("F8") ? Qt::Key_F8 : Qt::Key_F9);
    } else {
        // Buttons are found by objectName, so renaming a control breaks its row here.
        auto *button = m_main->findChild<QAbstractButton *>(control);
        QVERIFY(button);
        button->click();
    }
    QVERIFY(*ran);
    QCOMPARE(seen, caption);
}

void TestTypicalVisit::iconTotalsStayOnTheFen_data()
{
    QTest::addColumn<QStringList>("entries");  // typed into the men's field, 录入
    QTest::addColumn<QString>("report");       // then typed in 报账 mode, if any
    QTest::addColumn<bool>("deleteRecord");    // the service record deleted from the statistics
    QTest::addColumn<QString>("caption");

    QTest::newRow("6.6, 报账 128, record deleted") << QStringList{QStringLiteral("12.66")} << QStringLiteral("12.128.8")
                                                  << true << QStringLiteral("￥6.6 元");
    QTest::newRow("0.1 and 0.2 in one entry") << QStringList{QStringLiteral("12.01.02")} << QString() << false
                                              << QStringLiteral("￥0.3 元");
    QTest::newRow("0.1 and 0.2, then 0.1") << QStringList{QStringLiteral("12.01.02"), QStringLiteral("12.01")}
                                           << QString() << false << QStringLiteral("￥0.4 元");
    // ￥5 admission plus eleven towels at 12.8: 5 + 140.8 = 145.8.
    QTest::newRow("eleven of 12.8 after the admission")
        << QStringList{QStringLiteral("12"), QStringLiteral("12.128.128.128.128.128.128.128.128.128.128.128")}
        << QString() << false << QStringLiteral("￥145.8 元");
}

void TestTypicalVisit::iconTotalsStayOnTheFen()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, report);
    QFETCH(bool, deleteRecord);
    QFETCH(QString, caption);
    // Items added here are not kept in stock (Ifkc=0), so selling them checks no stock.
    const auto item = [](const char *no, const char *name, double price) {
        TestDb::exec(QStringLiteral("insert into tbl_param(ParamNO,ParamName,ParamPrice,Remark,Ifkc,inikc) "
                                    "values(:p1,:p2,:p3,'',0,0)"),
                     {{":p1", QString::fromUtf8(no)}, {":p2", QString::fromUtf8(name)}, {":p3", price}});
    };
    item("66", "果盘", 6.6);
    item("01", "茶", 0.1);
    item("02", "糖", 0.2);
    item("128", "毛巾", 12.8);
    Msg::ScriptedAnswerer ans;
    TFrmMain &w = *m_main;

    QTest::keyClick(&w, Qt::Key_F2);
    for (const QString &entry : entries)
        type(w.Edit4, entry);
    // A report line, in F4 mode, adds a service of 128 with technician 8 to plate 12.
    if (!report.isEmpty()) {
        QTest::keyClick(&w, Qt::Key_F4);
        type(w.Edit4, report);
    }
    // Deleting the only service record from the statistics window must take the 128 back off the
    // visit, leaving 6.6; the main window is refreshed to reread it.
    if (deleteRecord) {
        TFrmSearchJS stats;
        stats.show();
        stats.Edit2->setText(QStringLiteral("8"));
        stats.BitBtn1Click();
        QCOMPARE(stats.records()->rowCount(), 1);
        stats.ListView1->setCurrentIndex(stats.records()->index(0, 1));
        stats.N1Click();
        QCOMPARE(stats.records()->rowCount(), 0);
        w.refresh();
    }
    // The deletion path is expected to raise exactly two message boxes; the other rows raise none.
    QCOMPARE(ans.boxes().size(), deleteRecord ? 2 : 0);
    QCOMPARE(captions(w.LVman), QStringList{caption});
    const QString tip = w.InfoTip(Section::Men, TFrmMain::visitOf(w.LVman->item(0)));
    // mid(1) drops the leading ￥ and chopped(2) drops the trailing space and 元, so "￥6.6 元" gives
    // "6.6".
    QVERIFY2(tip.contains(QStringLiteral(" 总 计 ￥") + caption.mid(1).chopped(2)), qPrintable(tip));
}

int main(int argc, char **argv)
{
    // The application object must exist before any widget is created, and it receives the command
    // line that qExec also reads.
    CalderisApp app(argc, argv);
    TestTypicalVisit t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_typicalvisit.moc"
