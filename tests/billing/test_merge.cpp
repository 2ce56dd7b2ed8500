// The merge dialog: plate lists, what moves from the source visits to the
// paying one, skipped entries, and failures part-way through a list.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

#include "billing/dialogfill.h"
#include "billing/frmdogowomen.h"
#include "billing/frmsum.h"
#include "billing/history_ops.h"
#include "billing/merge_ops.h"
#include "billing/settlement_ops.h"
#include "data/settings.h"
#include "frontdesk/listaction_ops.h"
#include "tests/billing/billfixture.h"
#include "ui/msgbox.h"

// Every test starts from the state init builds: a fresh TFrmSum, a paying men's visit on plate 1
// worth 5, and men's visits on plates 2, 5 and 18 worth 10, 20.5 and 30.
class TestMerge : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void splitsPlateLists_data();
    void splitsPlateLists();
    void fillsFromTheSelectedVisit();
    void mergesListedPlates_data();
    void mergesListedPlates();
    void movesMoneyLinesAndStatus();
    void mergesBothSectionsInOrder();
    void sameNumberInOtherSectionIsNotSelf();
    void payingVisitClosedMeanwhile();
    void noToTheQuestion();
    void failureKeepsEarlierMergesOnly();
    void enterInAFilledFieldMerges();
    void mergedLinesShowInTooltipAndSettlement();
    void nothingMergedSaysSo_data();
    void nothingMergedSaysSo();
    void linesMergedInMoveOnWithTheVisit();
    void mergedAwayVisitIsNoSettledBill_data();
    void mergedAwayVisitIsNoSettledBill();

private:
    TestDb *m_db = nullptr;
    Msg::ScriptedAnswerer *m_ans = nullptr;
    TFrmSum *m_dlg = nullptr;
    // The men's plate 1 visit that other visits are merged into; it holds one line of 5.
    qint64 m_paying = 0;
    QHash<QString, qint64> m_men;  // men's plates 2, 5, 18 -> visit

    // Reads one tbl_lib column of a visit by id. In these tests libflag is 0 while a visit is open
    // and 1 once it has been merged away or settled.
    double money(qint64 id) { return fx::field("tbl_lib", "libmoney", id).toDouble(); }
    int libflag(qint64 id) { return fx::field("tbl_lib", "libflag", id).toInt(); }
};

void TestMerge::init()
{
    m_db = new TestDb;
    m_ans = new Msg::ScriptedAnswerer;
    m_dlg = new TFrmSum;
    fx::technician(QStringLiteral("8"), QStringLiteral("小李"));
    m_paying = fx::visit(QStringLiteral("1"), 0, 5);
    fx::line(m_paying, QStringLiteral("1"), QStringLiteral("浴资"), 5);
    m_men.clear();
    // Each source visit gets a 5 line plus a second line for the rest: plate 2 is 5+5, plate 5 is
    // 5+15.5 and plate 18 is 5+25. amounts[i - 1] reads the value that i++ just consumed.
    const double amounts[] = {10, 20.5, 30};
    int i = 0;
    for (const QString &plate : {QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("18")}) {
        const qint64 v = fx::visit(plate, 0, amounts[i++]);
        fx::line(v, plate, QStringLiteral("浴资"), 5);
        fx::line(v, plate, QStringLiteral("可乐"), amounts[i - 1] - 5);
        m_men.insert(plate, v);
    }
    // Plate 5 also gets a service of 10 by technician 8, which adds a tbl_lib_js row. Its tbl_lib
    // money stays 20.5, as the 25.5 total after merging it shows.
    fx::service(m_men.value("5"), QStringLiteral("5"), QStringLiteral("8"), 10);
}

void TestMerge::cleanup()
{
    fx::closeModals();
    delete m_dlg;
    delete m_ans;
    delete m_db;
}

void TestMerge::splitsPlateLists_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("entries");
    // Stars and any whitespace split the entries and empty pieces are dropped. Non-numeric entries
    // are kept, and the merge step skips them later.
    QTest::newRow("stars") << "2*5*18" << QStringList{"2", "5", "18"};
    QTest::newRow("blank") << "2 5" << QStringList{"2", "5"};
    QTest::newRow("leading blanks, double and trailing star") << "  2**5*" << QStringList{"2", "5"};
    QTest::newRow("tab and blanks around stars") << "2\t5 * 18" << QStringList{"2", "5", "18"};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("words stay entries") << "2*a*3.5" << QStringList{"2", "a", "3.5"};
}

void TestMerge::splitsPlateLists()
{
    QFETCH(QString, list);
    QFETCH(QStringList, entries);
    QCOMPARE(SplitPlateList(list), entries);
}

void TestMerge::fillsFromTheSelectedVisit()
{
    // Stale text is placed in Edit1 to show that FillMerge clears both list fields.
    m_dlg->Edit1->setText(QStringLiteral("old"));
    FillMerge(*m_dlg, Section::Women, QStringLiteral("7"));
    QCOMPARE(m_dlg->Label7->text(), QStringLiteral("女宾 7 号"));
    // The section and plate are kept in visit, which the merge button uses as the paying side.
    QCOMPARE(m_dlg->visit.section, Section::Women);
    QCOMPARE(m_dlg->visit.plate, QStringLiteral("7"));
    QVERIFY(m_dlg->Edit1->text().isEmpty() && m_dlg->Edit2->text().isEmpty());
    FillMerge(*m_dlg, Section::Men, QStringLiteral("1"));
    QCOMPARE(m_dlg->Label7->text(), QStringLiteral("男宾 1 号"));
    QCOMPARE(m_dlg->caption(), QStringLiteral("账 目 合 并"));
    QCOMPARE(m_dlg->Label10->text(), QStringLiteral("格式：2*5*18"));
}

void TestMerge::mergesListedPlates_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("merged");
    QTest::addColumn<double>("total");
    // Each total is 5 plus the money of each merged visit: 5+10+20.5+30 = 65.5 and 5+10+20.5 =
    // 35.5. A repeated plate merges once and plate 1 is the paying visit. "x" and "2.0" are not
    // whole numbers, 44 has no visit, and leading zeros still find plates 2 and 5.
    QTest::newRow("2*5*18") << "2*5*18" << QStringList{"2", "5", "18"} << 65.5;
    QTest::newRow("2 5") << "2 5" << QStringList{"2", "5"} << 35.5;
    QTest::newRow("plate listed twice") << "2*2" << QStringList{"2"} << 15.0;
    QTest::newRow("the paying visit itself is skipped") << "1*18" << QStringList{"18"} << 35.0;
    QTest::newRow("not whole numbers are skipped") << "x*2.0*18" << QStringList{"18"} << 35.0;
    QTest::newRow("plate without visit") << "44*2" << QStringList{"2"} << 15.0;
    QTest::newRow("plates typed with zeros") << "02*005" << QStringList{"2", "5"} << 35.5;
}

void TestMerge::mergesListedPlates()
{
    QFETCH(QString, list);
    QFETCH(QStringList, merged);
    QFETCH(double, total);
    FillMerge(*m_dlg, Section::Men, QStringLiteral("1"));
    // The spy counts reloadList emissions; only the men's field is filled here, so exactly one is
    // expected.
    QSignalSpy reload(m_dlg, &TFrmSum::reloadList);
    m_dlg->show();
    m_dlg->Edit1->setText(list);
    QTest::mouseClick(m_dlg->Button1, Qt::LeftButton);

    // A successful merge accepts the dialog, asks first and then reports completion, and clears
    // Edit1.
    QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
    QCOMPARE(m_ans->boxes().size(), 2);
    QCOMPARE(m_ans->boxes().at(0).text, QStringLiteral("确定进行合帐吗？"));
    QCOMPARE(m_ans->boxes().at(0).flags, 36);
    QCOMPARE(m_ans->boxes().at(1).text, QStringLiteral("账目合并完毕！"));
    QCOMPARE(m_ans->boxes().at(1).title, QStringLiteral("系统提示"));
    QCOMPARE(m_ans->boxes().at(1).flags, 64);
    QCOMPARE(reload.size(), 1);
    QVERIFY(reload.at(0).at(0).value<Section>() == Section::Men);
    QVERIFY(m_dlg->Edit1->text().isEmpty());

    // The paying visit stays open; each listed source gets libflag 1 and the unlisted plates stay
    // at 0.
    QCOMPARE(money(m_paying), total);
    QCOMPARE(libflag(m_paying), 0);
    for (auto it = m_men.cbegin(); it != m_men.cend(); ++it)
        QCOMPARE(libflag(it.value()), merged.contains(it.key()) ? 1 : 0);
    // Each merged visit copies its two lines into tbl_detail_hz, all tagged with the paying
    // visit's id in hztail. Plate 5's service is not among them.
    QCOMPARE(TestDb::count("tbl_detail_hz"), 2 * merged.size());
    QCOMPARE(TestDb::count("tbl_detail_hz", QStringLiteral("hztail=%1").arg(m_paying)), 2 * merged.size());
}

void TestMerge::movesMoneyLinesAndStatus()
{
    const qint64 five = m_men.value("5");
    // The arguments are paying section, source section, paying plate and source plate; the result
    // is how many visits were merged.
    QCOMPARE(MergeInto(Section::Men, Section::Men, QStringLiteral("1"), QStringLiteral("5")), 1);
    // 5 + 20.5 = 25.5.
    QCOMPARE(money(m_paying), 25.5);
    QCOMPARE(libflag(five), 1);
    // The merged-away visit keeps a null gotime. Its two detail lines and its service row are
    // flagged 1, and its 15.5 line is copied with the source plate in cardno.
    QVERIFY(fx::field("tbl_lib", "gotime", five).isNull());
    QCOMPARE(TestDb::count("tbl_detail", QStringLiteral("keyid=%1 and flag=1").arg(five)), 2);
    QCOMPARE(TestDb::count("tbl_lib_js", QStringLiteral("KEYID=%1 and flag=1").arg(five)), 1);
    QCOMPARE(TestDb::count("tbl_detail_hz", QStringLiteral("keyid=%1 and cardno='5' and flag=1 and hztail=%2 "
                                                           "and dotail='可乐' and domoney=15.5")
                                                .arg(five)
                                                .arg(m_paying)),
             1);
    // The paying visit's own line stays open.
    QCOMPARE(TestDb::count("tbl_detail", QStringLiteral("keyid=%1 and flag=0").arg(m_paying)), 1);
}

void TestMerge::mergesBothSectionsInOrder()
{
    const qint64 w3 = fx::visit(QStringLiteral("3"), 1, 7);
    fx::line(w3, QStringLiteral("3"), QStringLiteral("浴资"), 7);
    FillMerge(*m_dlg, Section::Men, QStringLiteral("1"));
    QSignalSpy reload(m_dlg, &TFrmSum::reloadList);
    // When the men's list is reloaded the men's merge is done and the
    // women's not yet.
    QList<QPair<int, int>> seen;
    // The lambda records the section code and the number of merged visits at each reload. That
    // proves men's plates are merged and reloaded before women's: 1 after the men's merge, 2 after
    // the women's.
    connect(m_dlg, &TFrmSum::reloadList, this,
            [&](Section s) { seen.append({sexCode(s), int(TestDb::count("tbl_lib", "libflag=1"))}); });
    m_dlg->Edit1->setText(QStringLiteral("2"));
    m_dlg->Edit2->setText(QStringLiteral("3"));
    m_dlg->Button1Click();
    QCOMPARE(seen, (QList<QPair<int, int>>{{0, 1}, {1, 2}}));
    // 5 + 10 from men's plate 2 + 7 from women's plate 3 = 22.
    QCOMPARE(money(m_paying), 22.0);
    QCOMPARE(libflag(w3), 1);
    QCOMPARE(m_ans->boxes().last().text, QStringLiteral("账目合并完毕！"));
}

void TestMerge::sameNumberInOtherSectionIsNotSelf()
{
    const qint64 w1 = fx::visit(QStringLiteral("1"), 1, 9);
    // Women's plate 1 has the same number as the paying plate but is merged rather than skipped,
    // because it is in the other section: 5 + 9 = 14.
    QCOMPARE(MergeInto(Section::Men, Section::Women, QStringLiteral("1"), QStringLiteral("1")), 1);
    QCOMPARE(libflag(w1), 1);
    QCOMPARE(libflag(m_paying), 0);
    QCOMPARE(money(m_paying), 14.0);
}

void TestMerge::payingVisitClosedMeanwhile()
{
    FillMerge(*m_dlg, Section::Men, QStringLiteral("1"));
    m_dlg->show();
    // The paying visit is closed in the database after the dialog was filled, so the check must
    // happen when the button is clicked.
    TestDb::exec(QStringLiteral("update tbl_lib set libflag=1 where ID=:p1"), {{":p1", m_paying}});
    QSignalSpy reload(m_dlg, &TFrmSum::reloadList);
    m_dlg->Edit1->setText(QStringLiteral("2*5"));
    m_dlg->Button1Click();
    QCOMPARE(m_ans->boxes().size(), 2);
    QCOMPARE(m_ans->boxes().at(1).text, QStringLiteral("男宾 1 号已没有未结的账目，不能合帐！"));
    // A warning replaces the report. Nothing is merged, no reload is emitted and the dialog stays
    // open.
    QCOMPARE(m_ans->boxes().at(1).flags, 48);
    QCOMPARE(TestDb::count("tbl_lib", "libflag=1"), 1);
    QCOMPARE(TestDb::count("tbl_detail_hz"), 0);
    QCOMPARE(reload.size(), 0);
    QVERIFY(m_dlg->isVisible());
    // The operation alone refuses as well.
    QCOMPARE(MergeInto(Section::Men, Section::Men, QStringLiteral("1"), QStringLiteral("2")), 0);
    QCOMPARE(libflag(m_men.value("2")), 0);
}

void TestMerge::noToTheQuestion()
{
    FillMerge(*m_dlg, Section::Men, QStringLiteral("1"));
    m_dlg->Edit1->setText(QStringLiteral("2"));
    m_ans->answers = {Msg::No};
    // A No answer changes nothing, and the list text stays in the field.
    m_dlg->Button1Click();
    QCOMPARE(TestDb::count("tbl_lib", "libflag=1"), 0);
    QCOMPARE(m_dlg->Edit1->text(), QStringLiteral("2"));
}

void TestMerge::failureKeepsEarlierMergesOnly()
{
    FillMerge(*m_dlg, Section::Men, QStringLiteral("1"));
    m_dlg->show();
    // The condition makes only the insert of plate 5's merged lines fail. Plate 2 is merged before
    // the error, while plate 18 and the women's list are never reached.
    fx::failOn(QStringLiteral("tbl_detail_hz"), QStringLiteral("insert"), QStringLiteral("new.cardno='5'"));
    QSignalSpy reload(m_dlg, &TFrmSum::reloadList);
    m_dlg->Edit1->setText(QStringLiteral("2*5*18"));
    m_dlg->Edit2->setText(QStringLiteral("3"));
    m_dlg->Button1Click();

    QCOMPARE(libflag(m_men.value("2")), 1);
    QCOMPARE(libflag(m_men.value("5")), 0);
    // Plate 5's lines and its service row stay open, so its partial work is undone while plate 2's
    // merge remains: the paying total is 5 + 10 = 15.
    QCOMPARE(TestDb::count("tbl_detail", QStringLiteral("keyid=%1 and flag=0").arg(m_men.value("5"))), 2);
    QCOMPARE(TestDb::count("tbl_lib_js", "flag=0"), 1);
    QCOMPARE(libflag(m_men.value("18")), 0);
    QCOMPARE(money(m_paying), 15.0);
    QCOMPARE(TestDb::count("tbl_detail_hz"), 2);

    QCOMPARE(m_ans->boxes().size(), 2);
    QCOMPARE(m_ans->boxes().at(1).title, QStringLiteral("系统提示"));
    // The error box carries the database's message. The men's list is still reloaded once for
    // plate 2, both fields are cleared and the dialog stays visible.
    QCOMPARE(m_ans->boxes().at(1).flags, 16);
    QVERIFY(m_ans->boxes().at(1).text.contains(QStringLiteral("disk I/O error")));
    QCOMPARE(reload.size(), 1);
    QVERIFY(m_dlg->Edit1->text().isEmpty() && m_dlg->Edit2->text().isEmpty());
    QVERIFY(m_dlg->isVisible());
}

void TestMerge::enterInAFilledFieldMerges()
{
    FillMerge(*m_dlg, Section::Men, QStringLiteral("1"));
    m_dlg->show();
    // Return in an empty field shows no box at all; with text in the field it runs the merge as
    // Button1 does.
    QTest::keyClick(m_dlg->Edit1, Qt::Key_Return);  // empty: nothing
    QVERIFY(m_ans->records.isEmpty());
    QTest::keyClicks(m_dlg->Edit1, QStringLiteral("2*5"));
    QTest::keyClick(m_dlg->Edit1, Qt::Key_Return);
    QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
    QCOMPARE(libflag(m_men.value("5")), 1);
}

void TestMerge::mergedLinesShowInTooltipAndSettlement()
{
    MergeInto(Section::Men, Section::Men, QStringLiteral("1"), QStringLiteral("5"));
    const qint64 five = m_men.value("5");
    // The lowest tbl_detail_hz ID, which the settlement list must show as the first column of the
    // first merged row.
    const QString hz1 = TestDb::scalar(QStringLiteral("select min(ID) from tbl_detail_hz")).toString();

    const QString tip = VisitTooltip(Section::Men, QStringLiteral("1"), m_paying);
    QVERIFY(tip.contains(QStringLiteral(" 【号码牌】： 5   【消费项】： 可乐     【金 额】：￥15.50")));
    QVERIFY(!tip.contains(QStringLiteral("无合帐信息")));
    QVERIFY(tip.endsWith(QStringLiteral(" 总 计 ￥25.50元\r")));

    TFrmdoGoWomen settle;
    FillSettlement(settle, Section::Men, QStringLiteral("1"));
    settle.FormShow();
    // The list holds three rows: plate 1's own line and the two merged lines of plate 5. Row 1
    // shows the hz ID, source plate 5 in red and 是 in column 6.
    QCOMPARE(settle.ListView1->topLevelItemCount(), 3);
    QTreeWidgetItem *row = settle.ListView1->topLevelItem(1);
    QCOMPARE(row->text(0), hz1);
    QCOMPARE(row->text(1), QStringLiteral("5"));
    QCOMPARE(row->text(6), QStringLiteral("是"));
    QCOMPARE(row->foreground(1).color(), QColor(Qt::red));
    Q_UNUSED(five);
}

void TestMerge::nothingMergedSaysSo_data()
{
    QTest::addColumn<QString>("men");
    QTest::addColumn<QString>("women");
    // No row leaves any visit to merge; in the last row, women's plates 2 and 5 have none because
    // init opens men's visits only. Each case gives a warning, closes nothing and keeps the paying
    // total at 5.
    QTest::newRow("no open visit") << "44" << "";
    QTest::newRow("the paying visit itself") << "1" << "";
    QTest::newRow("not plates") << "x*2.0*-5" << "";
    QTest::newRow("both lists without a visit") << "44" << "2*5";
}

void TestMerge::nothingMergedSaysSo()
{
    QFETCH(QString, men);
    QFETCH(QString, women);
    FillMerge(*m_dlg, Section::Men, QStringLiteral("1"));
    m_dlg->show();
    m_dlg->Edit1->setText(men);
    m_dlg->Edit2->setText(women);
    m_dlg->Button1Click();

    QCOMPARE(m_ans->boxes().size(), 2);
    QCOMPARE(m_ans->boxes().at(1).text, QStringLiteral("没有合并任何账目，请检查号牌！"));
    QCOMPARE(m_ans->boxes().at(1).title, QStringLiteral("系统提示"));
    QCOMPARE(m_ans->boxes().at(1).flags, 48);
    QVERIFY(m_dlg->isVisible());
    QCOMPARE(TestDb::count("tbl_lib", "libflag=1"), 0);
    QCOMPARE(money(m_paying), 5.0);
}

void TestMerge::linesMergedInMoveOnWithTheVisit()
{
    // 5 into 2, then 2 into 1: plate 1's bill lists the lines of 2 and 5.
    QCOMPARE(MergeInto(Section::Men, Section::Men, QStringLiteral("2"), QStringLiteral("5")), 1);
    // Merging 2 into 1 also carries the lines that plate 2 had received from plate 5.
    QCOMPARE(MergeInto(Section::Men, Section::Men, QStringLiteral("1"), QStringLiteral("2")), 1);
    // 5 + 10 + 20.5 = 35.5.
    QCOMPARE(money(m_paying), 35.5);
    Money listed;
    // Plate 1's own line, plate 2's two lines and plate 5's two lines make 5 lines summing to 3550
    // fen.
    const QList<VisitLine> lines = LoadVisitLines(QStringLiteral("1"), m_paying);
    for (const VisitLine &l : lines)
        listed += l.amount;
    QCOMPARE(lines.size(), 5);
    QCOMPARE(listed, Money::fromFen(3550));
    // After the second merge, no merged line still names visit 2 as its hztail.
    QCOMPARE(TestDb::count("tbl_detail_hz", QStringLiteral("hztail=%1").arg(m_men.value("2"))), 0);
    // Each merged line still names the visit it came from.
    QCOMPARE(TestDb::count("tbl_detail_hz", QStringLiteral("keyid=%1").arg(m_men.value("5"))), 2);
}

void TestMerge::mergedAwayVisitIsNoSettledBill_data()
{
    QTest::addColumn<bool>("withLines");
    QTest::newRow("with lines") << true;
    QTest::newRow("without lines") << false;
}

void TestMerge::mergedAwayVisitIsNoSettledBill()
{
    QFETCH(bool, withLines);
    // A source visit worth 0, with an optional line of 0, checks that a merged-away visit is never
    // listed as a settled bill.
    const qint64 source = fx::visit(QStringLiteral("44"), 0, 0);
    if (withLines)
        fx::line(source, QStringLiteral("44"), QStringLiteral("毛巾"), 0);
    QCOMPARE(MergeInto(Section::Men, Section::Men, QStringLiteral("1"), QStringLiteral("44")), 1);
    CloseVisit({Section::Men, QStringLiteral("1"), m_paying});

    const QList<SettledVisit> settled = LoadSettledVisits();
    // After plate 1 is settled, it is the only settled visit; the merged-away source is excluded
    // whether or not it had lines.
    QCOMPARE(settled.size(), 1);
    QCOMPARE(settled.at(0).id, m_paying);
    QVERIFY(IsMergedAway(source));
    QVERIFY(!IsMergedAway(m_paying));
}

QTEST_MAIN(TestMerge)
#include "test_merge.moc"
