// The bill detail window: what it shows, the clicks that close it, and the
// deletion of own lines with IfManage set.

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <QtTest>

#include "billing/billdetail_ops.h"
#include "billing/dialogfill.h"
#include "billing/frminfro.h"
#include "data/settings.h"
#include "tests/billing/billfixture.h"
#include "ui/msgbox.h"

// Drives the TFrmInfro window, as filled by FillBillDetail, against rows the fixtures write. Every
// slot starts from the fresh database, answerer and dialog that init builds.
class TestBillDetail : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsTheVisitOfItsSection();
    void clicks_data();
    void clicks();
    void noMenuWithoutIfManage();
    void menuOnOwnLinesOnly();
    void deleteLineWithoutTechnician();
    void deleteLineWithTechnician();
    void redRowIsNotDeleted();
    void noToTheQuestion();
    void failureChangesNothing();
    void totalNeverGoesBelowZero_data();
    void totalNeverGoesBelowZero();

private:
    TestDb *m_db = nullptr;
    // Records each message box shown and gives the scripted answers.
    Msg::ScriptedAnswerer *m_ans = nullptr;
    TFrmInfro *m_dlg = nullptr;
    qint64 m_visit = 0;
    // ID of the 可乐 line, which is also the ID given to the merged 果盘 row.
    qint64 m_drink = 0;
    // ID of the technician line of 30, paired with the service record of 30.
    qint64 m_serviceLine = 0;
    qint64 m_merged = 0;

    // IfManage decides whether the list offers deletion, as noMenuWithoutIfManage and
    // menuOnOwnLinesOnly check.
    void manage(int on)
    {
        StationSettings s = station();
        s.IfManage = on;
        setStation(s);
    }
    void open(int sex = 1, const QString &plate = QStringLiteral("12"))
    {
        // Section(sex) maps 1 to Women and 0 to Men, which showsTheVisitOfItsSection checks
        // through the shown images and VisitRef.
        FillBillDetail(*m_dlg, Section(sex), plate);
        m_dlg->show();
    }
    QTreeWidgetItem *rowOf(const QString &item)
    {
        // Rows are found by the item text in column 2. Null comes back when nothing matches, so
        // callers can also test for absence.
        for (int i = 0; i < m_dlg->ListView1->topLevelItemCount(); ++i)
            if (m_dlg->ListView1->topLevelItem(i)->text(2) == item)
                return m_dlg->ListView1->topLevelItem(i);
        return nullptr;
    }
    void select(const QString &item)
    {
        QTreeWidgetItem *row = rowOf(item);
        // QVERIFY returns from select only. The test is marked failed, but the caller goes on
        // running.
        QVERIFY(row);
        m_dlg->ListView1->setCurrentItem(row);
    }
};

void TestBillDetail::init()
{
    m_db = new TestDb;
    m_ans = new Msg::ScriptedAnswerer;
    fx::technician(QStringLiteral("8"), QStringLiteral("小李"));
    // Women's plate 12: admission 5, a drink 3, two services of technician
    // 8 (30 and 50); 18 merged in from plate 4.
    m_visit = fx::visit(QStringLiteral("12"), 1, 106);
    fx::line(m_visit, QStringLiteral("12"), QStringLiteral("浴资"), 5);
    m_drink = fx::line(m_visit, QStringLiteral("12"), QStringLiteral("可乐"), 3);
    m_serviceLine = fx::line(m_visit, QStringLiteral("12"), QStringLiteral("服务费"), 30, QStringLiteral("8"));
    fx::line(m_visit, QStringLiteral("12"), QStringLiteral("足疗"), 50, QStringLiteral("8"));
    // Two records of technician 8 (50 and 30) let deleteLineWithTechnician check that only the one
    // of the line's amount goes.
    fx::service(m_visit, QStringLiteral("12"), QStringLiteral("8"), 50);
    fx::service(m_visit, QStringLiteral("12"), QStringLiteral("8"), 30);
    // Plate 4's source visit has total 0 and libflag 1.
    const qint64 src = fx::visit(QStringLiteral("4"), 1, 0, 1);
    // The merged row's number is also the number of an own line (可乐),
    // which the red row must never reach.
    TestDb::exec(QStringLiteral("insert into tbl_detail_hz(ID,keyid,cardno,jsno,dotail,domoney,dotime,flag,hztail) "
                                "values(:p0,:p1,'4','','果盘',18,'2024-05-01 09:00:00',1,:p2)"),
                 {{":p0", m_drink}, {":p1", src}, {":p2", m_visit}});
    // Rows are selected by item text, so the shared ID checks that a click on the red 果盘 never
    // deletes the 可乐 row with the same number.
    m_merged = m_drink;
    m_dlg = new TFrmInfro;
}

void TestBillDetail::cleanup()
{
    // Boxes still open are closed first; then the objects are freed in reverse order of creation.
    fx::closeModals();
    delete m_dlg;
    delete m_ans;
    delete m_db;
}

void TestBillDetail::showsTheVisitOfItsSection()
{
    fx::visit(QStringLiteral("12"), 0, 77);  // the men's plate 12 is another visit
    open(1);
    QVERIFY(!m_dlg->Image1->isHidden());
    QVERIFY(m_dlg->Image2->isHidden());
    QCOMPARE(m_dlg->visit, (VisitRef{Section::Women, QStringLiteral("12"), m_visit}));
    QVERIFY(m_dlg->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(m_dlg->palette().color(QPalette::Window), QColor(192, 220, 192));
    QCOMPARE(m_dlg->Label3->text(), QStringLiteral("12 号 "));
    // Label5 shows libmoney. Here it also equals the listed sum 5 + 3 + 30 + 50 + 18 = 106.
    QCOMPARE(m_dlg->Label5->text(), QStringLiteral(" 总 计 ￥106.00元\r"));
    // Five rows: the four own lines plus the merged 果盘, which comes last and is drawn red.
    QCOMPARE(m_dlg->ListView1->topLevelItemCount(), 5);
    QVERIFY(!m_dlg->ListView1->isColumnHidden(0));
    QCOMPARE(m_dlg->ListView1->columnWidth(0), 80);
    QCOMPARE(m_dlg->ListView1->headerItem()->text(4), QStringLiteral("技  师"));
    QTreeWidgetItem *last = m_dlg->ListView1->topLevelItem(4);
    QCOMPARE(last->text(2), QStringLiteral("果盘"));
    QCOMPARE(last->foreground(2).color(), QColor(Qt::red));
    QCOMPARE(rowOf(QStringLiteral("服务费"))->text(4), QStringLiteral("小李"));

    m_dlg->hide();
    open(0);
    QVERIFY(m_dlg->Image1->isHidden());
    QVERIFY(!m_dlg->Image2->isHidden());
    QCOMPARE(m_dlg->visit.section, Section::Men);
    QCOMPARE(m_dlg->Label5->text(), QStringLiteral(" 总 计 ￥77.00元\r"));
    // The men's visit of plate 12 has a total of 77 but no lines, so its list is empty.
    QCOMPARE(m_dlg->ListView1->topLevelItemCount(), 0);
}

void TestBillDetail::clicks_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<bool>("closes");
    // closes: left clicks on the background, the list and the total hide the window. Left clicks
    // on the labels or the picture, and any right click, leave it open.
    QTest::newRow("background") << "" << int(Qt::LeftButton) << false << true;
    QTest::newRow("background, double") << "" << int(Qt::LeftButton) << true << true;
    QTest::newRow("list") << "ListView1" << int(Qt::LeftButton) << false << true;
    QTest::newRow("total") << "Label5" << int(Qt::LeftButton) << false << true;
    QTest::newRow("total, double") << "Label5" << int(Qt::LeftButton) << true << true;
    QTest::newRow("plate label") << "Label3" << int(Qt::LeftButton) << false << false;
    QTest::newRow("caption") << "Label6" << int(Qt::LeftButton) << false << false;
    QTest::newRow("note") << "Label7" << int(Qt::LeftButton) << false << false;
    QTest::newRow("picture") << "Image1" << int(Qt::LeftButton) << false << false;
    QTest::newRow("right on the list") << "ListView1" << int(Qt::RightButton) << false << false;
    QTest::newRow("right on the background") << "" << int(Qt::RightButton) << false << false;
}

void TestBillDetail::clicks()
{
    QFETCH(QString, target);
    QFETCH(int, button);
    QFETCH(bool, doubleClick);
    QFETCH(bool, closes);
    open(1);
    // The window must be exposed before synthetic mouse events reach it.
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg));
    QWidget *w = m_dlg;
    // (4,4) is the point used for a background click on the dialog itself.
    QPoint at(4, 4);
    if (target == QStringLiteral("ListView1")) {
        w = m_dlg->ListView1->viewport();
        // List clicks go to the viewport, at the centre of the first row.
        at = m_dlg->ListView1->visualItemRect(m_dlg->ListView1->topLevelItem(0)).center();
    } else if (!target.isEmpty()) {
        w = m_dlg->findChild<QWidget *>(target);
        QVERIFY(w);
        at = w->rect().center();
    }
    if (doubleClick)
        QTest::mouseDClick(w, Qt::MouseButton(button), {}, at);
    else
        QTest::mouseClick(w, Qt::MouseButton(button), {}, at);
    QCOMPARE(!m_dlg->isVisible(), closes);
}

void TestBillDetail::noMenuWithoutIfManage()
{
    manage(0);
    open();
    // With IfManage off, the list has no context menu. Calling N1Click directly must still neither
    // ask anything nor delete, so all four own lines remain.
    QCOMPARE(m_dlg->ListView1->contextMenuPolicy(), Qt::NoContextMenu);
    QVERIFY(!m_dlg->offersDelete(rowOf(QStringLiteral("可乐"))));
    select(QStringLiteral("可乐"));
    m_dlg->N1Click();
    QVERIFY(m_ans->records.isEmpty());
    QCOMPARE(TestDb::count("tbl_detail"), 4);
    QCOMPARE(m_dlg->N1->text(), QStringLiteral("删除"));
}

void TestBillDetail::menuOnOwnLinesOnly()
{
    manage(1);
    open();
    QCOMPARE(m_dlg->ListView1->contextMenuPolicy(), Qt::CustomContextMenu);
    QVERIFY(m_dlg->offersDelete(rowOf(QStringLiteral("可乐"))));
    QVERIFY(!m_dlg->offersDelete(rowOf(QStringLiteral("果盘"))));
    // A null row, as with no current item, is never offered for deletion.
    QVERIFY(!m_dlg->offersDelete(nullptr));
}

void TestBillDetail::deleteLineWithoutTechnician()
{
    manage(1);
    open();
    select(QStringLiteral("可乐"));
    m_dlg->N1Click();
    const QList<Msg::Record> boxes = m_ans->boxes();
    // With no answers scripted, the test expects the confirmation (flags 52) to be accepted and
    // followed by the success notice (flags 64).
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes.at(0).text, QStringLiteral("删除后数据不可恢复，确定要删除吗？"));
    QCOMPARE(boxes.at(0).title, QStringLiteral("系统提示"));
    QCOMPARE(boxes.at(0).flags, 52);
    QCOMPARE(boxes.at(1).text, QStringLiteral("删除成功！"));
    QCOMPARE(boxes.at(1).flags, 64);
    // Only the drink line goes. The merged row with the same ID and both service records stay, and
    // the total drops from 106 - 3 to 103.
    QCOMPARE(TestDb::count("tbl_detail", QStringLiteral("ID=%1").arg(m_drink)), 0);
    QCOMPARE(TestDb::count("tbl_detail_hz"), 1);
    QCOMPARE(TestDb::count("tbl_lib_js"), 2);
    QCOMPARE(fx::field("tbl_lib", "libmoney", m_visit).toDouble(), 103.0);
    QCOMPARE(m_dlg->Label5->text(), QStringLiteral(" 总 计 ￥103.00元"));
    QCOMPARE(m_dlg->ListView1->topLevelItemCount(), 4);
    QVERIFY(!rowOf(QStringLiteral("可乐")));
}

void TestBillDetail::deleteLineWithTechnician()
{
    // The same technician and amount for plate 12 in the men's section: that
    // record is another visit's. Of this visit's two records of technician 8
    // only the one of the line's amount goes.
    const qint64 men = fx::visit(QStringLiteral("12"), 0, 40);
    const qint64 menRec = fx::service(men, QStringLiteral("12"), QStringLiteral("8"), 30);
    manage(1);
    open();
    select(QStringLiteral("服务费"));
    m_dlg->N1Click();
    QCOMPARE(TestDb::count("tbl_detail", QStringLiteral("ID=%1").arg(m_serviceLine)), 0);
    // Of this visit's two records, only the one of 30 is removed and the one of 50 is left. The
    // total goes from 106 - 30 to 76, and the men's visit keeps 40.
    QCOMPARE(TestDb::count("tbl_lib_js", QStringLiteral("KEYID=%1").arg(m_visit)), 1);
    QCOMPARE(TestDb::count("tbl_lib_js", QStringLiteral("KEYID=%1 and domoney=50").arg(m_visit)), 1);
    QCOMPARE(TestDb::count("tbl_lib_js", QStringLiteral("ID=%1").arg(menRec)), 1);
    QCOMPARE(fx::field("tbl_lib", "libmoney", m_visit).toDouble(), 76.0);
    QCOMPARE(fx::field("tbl_lib", "libmoney", men).toDouble(), 40.0);
    QCOMPARE(m_dlg->Label5->text(), QStringLiteral(" 总 计 ￥76.00元"));
}

void TestBillDetail::redRowIsNotDeleted()
{
    manage(1);
    open();
    select(QStringLiteral("果盘"));
    m_dlg->N1Click();
    // A red row gets no box at all, not even the confirmation.
    QVERIFY(m_ans->records.isEmpty());
    QCOMPARE(TestDb::count("tbl_detail"), 4);
    QCOMPARE(TestDb::count("tbl_detail_hz"), 1);
    QCOMPARE(fx::field("tbl_lib", "libmoney", m_visit).toDouble(), 106.0);
}

void TestBillDetail::noToTheQuestion()
{
    manage(1);
    open();
    select(QStringLiteral("可乐"));
    // Msg::No answers the confirmation, so that is the only box and nothing is deleted.
    m_ans->answers = {Msg::No};
    m_dlg->N1Click();
    QCOMPARE(m_ans->boxes().size(), 1);
    QCOMPARE(TestDb::count("tbl_detail"), 4);
}

void TestBillDetail::failureChangesNothing()
{
    fx::failOn(QStringLiteral("tbl_detail"), QStringLiteral("delete"));
    // Once every delete on tbl_detail fails, the call must throw DbError and leave the service
    // records and the total as they were.
    QVERIFY_THROWS_EXCEPTION(DbError, DeleteVisitLine(m_serviceLine));
    QCOMPARE(TestDb::count("tbl_lib_js"), 2);
    QCOMPARE(fx::field("tbl_lib", "libmoney", m_visit).toDouble(), 106.0);
    // Deletes still fail here, yet an unknown ID must give NoSuchLine without throwing, so the
    // missing line is found before any delete runs.
    QCOMPARE(DeleteVisitLine(999).result, Deletion::NoSuchLine);
}

void TestBillDetail::totalNeverGoesBelowZero_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("line");
    QTest::addColumn<QString>("warning");  // empty: the line goes
    QTest::addColumn<double>("totalAfter");
    QTest::addColumn<QString>("technician");
    // A visit opened at 5 whose admission item is priced 20.
    QTest::newRow("line above the total") << 5.0 << 20.0 << QStringLiteral("此项金额￥20.00大于账单合计￥5.00，不能删除！")
                                          << 5.0 << QString();
    QTest::newRow("service line above the total")
        << 5.0 << 20.0 << QStringLiteral("此项金额￥20.00大于账单合计￥5.00，不能删除！") << 5.0 << QStringLiteral("8");
    QTest::newRow("total already below zero") << -1.0 << 0.5
                                              << QStringLiteral("此项金额￥0.50大于账单合计￥-1.00，不能删除！") << -1.0
                                              << QString();
    QTest::newRow("line equal to the total") << 20.0 << 20.0 << QString() << 0.0 << QString();
    QTest::newRow("service line equal to the total") << 20.0 << 20.0 << QString() << 0.0 << QStringLiteral("8");
    QTest::newRow("line below the total") << 25.0 << 20.0 << QString() << 5.0 << QString();
}

void TestBillDetail::totalNeverGoesBelowZero()
{
    QFETCH(double, total);
    QFETCH(double, line);
    QFETCH(QString, warning);
    QFETCH(double, totalAfter);
    QFETCH(QString, technician);
    // Plate 30 is a visit of its own whose total is set directly, whatever its single line costs.
    const qint64 v = fx::visit(QStringLiteral("30"), 1, total);
    const qint64 l = fx::line(v, QStringLiteral("30"), QStringLiteral("浴资"), line, technician);
    // A service record exists only for technician rows, paired with the line's amount.
    if (!technician.isEmpty())
        fx::service(v, QStringLiteral("30"), technician, line);
    manage(1);
    open(1, QStringLiteral("30"));
    select(QStringLiteral("浴资"));
    m_dlg->N1Click();

    const QList<Msg::Record> boxes = m_ans->boxes();
    // Either way there are two boxes: the confirmation, then the notice, which is the success text
    // or the warning with flags 48.
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes.at(0).flags, 52);
    QCOMPARE(boxes.at(1).title, QStringLiteral("系统提示"));
    if (warning.isEmpty()) {
        QCOMPARE(boxes.at(1).text, QStringLiteral("删除成功！"));
        QCOMPARE(TestDb::count("tbl_detail", QStringLiteral("ID=%1").arg(l)), 0);
    } else {
        QCOMPARE(boxes.at(1).text, warning);
        QCOMPARE(boxes.at(1).flags, 48);
        QCOMPARE(TestDb::count("tbl_detail", QStringLiteral("ID=%1").arg(l)), 1);
        QVERIFY(rowOf(QStringLiteral("浴资")));
    }
    QCOMPARE(fx::field("tbl_lib", "libmoney", v).toDouble(), totalAfter);
    // A technician's record survives only when the deletion was refused. Without a technician
    // there was never one.
    QCOMPARE(TestDb::count("tbl_lib_js", QStringLiteral("KEYID=%1").arg(v)),
             !technician.isEmpty() && !warning.isEmpty() ? 1 : 0);
}

QTEST_MAIN(TestBillDetail)
#include "test_billdetail.moc"
