// What the occupancy lists' actions build without a window: the bill
// tooltip of both sections, 挂账, the settle field's rule and the filling
// of the settlement dialog.

#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest>

#include "billing/dialogfill.h"
#include "billing/frmdogowomen.h"
#include "frontdesk/listaction_ops.h"
#include "frontdesk/listactions.h"
#include "tests/billing/billfixture.h"
#include "ui/msgbox.h"

// The declaration lets QTest hold SettleInput values as a data column in settleInput_data.
Q_DECLARE_METATYPE(SettleInput)

namespace {
// Expected tooltips use bare carriage returns as line breaks; DisplayTooltip turns them into "\n"
// only for showing.
const QString CR = QStringLiteral("\r");
}

// Each test gets a fresh TestDb and scripted answerer from init, and cleanup frees them after
// closing any open dialogs. Visits and lines are built per test through the fx helpers.
class TestListActions : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tooltipWithoutMergedLines_data();
    void tooltipWithoutMergedLines();
    void tooltipWithMergedLines_data();
    void tooltipWithMergedLines();
    void tooltipKeepsMergedLinesOfAVisitWithoutOwnLines();
    void tooltipShowsLinesForDisplay();
    void putOnAccount();
    void putOnAccountAnsweredNo();
    void putOnAccountIsOneStep();
    void settleInput_data();
    void settleInput();
    void fillsSettlementForBothSections_data();
    void fillsSettlementForBothSections();
    void itemPlate();

private:
    TestDb *m_db = nullptr;
    // Records every message box with its text, title and flags, so a test can check both the
    // question and the report that follows it.
    Msg::ScriptedAnswerer *m_ans = nullptr;
    // The visit id under test, set anew by each test; it carries no meaning from one test to the
    // next.
    qint64 m_visit = 0;
};

void TestListActions::init()
{
    m_db = new TestDb;
    m_ans = new Msg::ScriptedAnswerer;
    // Technician "8" gets a name, so a line created with technician 8 shows 小李 in the tooltip
    // while a line without one leaves that column blank.
    fx::technician(QStringLiteral("8"), QStringLiteral("小李"));
}

void TestListActions::cleanup()
{
    fx::closeModals();
    delete m_ans;
    delete m_db;
}

void TestListActions::tooltipWithoutMergedLines_data()
{
    QTest::addColumn<int>("sex");
    QTest::addColumn<QString>("expected");
    // Both sections share this middle part: each open line on its own with a two-decimal amount
    // and a blank technician when none is set, separated by CR CR. The merge part then states that
    // nothing was merged.
    const QString lines =
        QStringLiteral("【消费项】 ： 浴资    【金 额】：   ￥5.00   【技 师】：     【时 间】：2024-05-01 10:00:00") + CR + CR +
        QStringLiteral("【消费项】 ： 服务费    【金 额】：   ￥30.00   【技 师】： 小李    【时 间】：2024-05-01 11:00:00") +
        CR + CR + QStringLiteral("【 合 帐 部 分 】") + CR + CR + QStringLiteral(" 无合帐信息！");
    // The men's text runs the total straight after the merge notice, while the women's text puts
    // an extra CR CR before it; both end with a single CR.
    QTest::newRow("men") << 0
                         << CR + CR + QStringLiteral("::: 男部  12 号 ：") + CR + CR + lines +
                                QStringLiteral(" 总 计 ￥35.00元") + CR;
    QTest::newRow("women") << 1
                           << CR + CR + QStringLiteral("::: 女部  12 号 ：") + CR + CR + lines + CR + CR +
                                  QStringLiteral(" 总 计 ￥35.00元") + CR;
}

void TestListActions::tooltipWithoutMergedLines()
{
    QFETCH(int, sex);
    QFETCH(QString, expected);
    // The visit is created with a total of 35, matching its two open lines of 5 and 30, so the
    // tooltip reads ¥35.00.
    m_visit = fx::visit(QStringLiteral("12"), sex, 35);
    fx::line(m_visit, QStringLiteral("12"), QStringLiteral("浴资"), 5, QString(), QStringLiteral("2024-05-01 10:00:00"));
    fx::line(m_visit, QStringLiteral("12"), QStringLiteral("服务费"), 30, QStringLiteral("8"),
             QStringLiteral("2024-05-01 11:00:00"));
    // Closed lines and the other section's plate 12 are not part of it.
    fx::line(m_visit, QStringLiteral("12"), QStringLiteral("旧"), 1, QString(), QStringLiteral("2024-05-01 09:00:00"), 1);
    // 1 - sex picks the other section for either row, so the same plate in the other section must
    // not leak into this tooltip.
    const qint64 other = fx::visit(QStringLiteral("12"), 1 - sex, 9);
    fx::line(other, QStringLiteral("12"), QStringLiteral("别的"), 9);
    // Section(sex) maps 0 to men and 1 to women, as the expected headers show.
    QCOMPARE(VisitTooltip(Section(sex), QStringLiteral("12"), m_visit), expected);
}

void TestListActions::tooltipWithMergedLines_data()
{
    QTest::addColumn<int>("sex");
    QTest::addColumn<QString>("merged");
    // Merged lines carry their source plate and a blank technician when none was given. Men's
    // lines begin with a blank and women's lines do not; each line ends with CR CR.
    QTest::newRow("men") << 0
                         << QStringLiteral(" 【号码牌】： 5   【消费项】： 果盘     【金 额】：￥18.00  【技 师】： 小李     "
                                           "【时 间】：2024-05-01 09:00:00") +
                                CR + CR +
                                QStringLiteral(" 【号码牌】： 6   【消费项】： 茶     【金 额】：￥2.50  【技 师】：      "
                                               "【时 间】：2024-05-01 09:30:00") +
                                CR + CR;
    QTest::newRow("women") << 1
                           << QStringLiteral("【号码牌】： 5   消费项】： 果盘     【金 额】：￥18.00  【技 师】： 小李     "
                                             "【时 间】：2024-05-01 09:00:00") +
                                  CR + CR +
                                  QStringLiteral("【号码牌】： 6   消费项】： 茶     【金 额】：￥2.50  【技 师】：      "
                                                 "【时 间】：2024-05-01 09:30:00") +
                                  CR + CR;
}

void TestListActions::tooltipWithMergedLines()
{
    QFETCH(int, sex);
    QFETCH(QString, merged);
    m_visit = fx::visit(QStringLiteral("12"), sex, 25.5);
    fx::line(m_visit, QStringLiteral("12"), QStringLiteral("浴资"), 5, QString(), QStringLiteral("2024-05-01 10:00:00"));
    // Source visits 5 and 6 belong to different sections, yet both appear under either section's
    // plate 12, so merged lines follow the paying visit and not the section.
    const qint64 five = fx::visit(QStringLiteral("5"), 0, 18, 1);
    const qint64 six = fx::visit(QStringLiteral("6"), 1, 2.5, 1);
    fx::merged(m_visit, five, QStringLiteral("5"), QStringLiteral("果盘"), 18, QStringLiteral("8"),
               QStringLiteral("2024-05-01 09:00:00"));
    fx::merged(m_visit, six, QStringLiteral("6"), QStringLiteral("茶"), 2.5, QString(),
               QStringLiteral("2024-05-01 09:30:00"));
    // The expected total is 25.50, from 5 for the own line plus 18 and 2.5 for the merged lines,
    // which matches the visit's stored 25.5.
    const QString expected = CR + CR + (sex ? QStringLiteral("::: 女部  ") : QStringLiteral("::: 男部  ")) +
                             QStringLiteral("12 号 ：") + CR + CR +
                             QStringLiteral("【消费项】 ： 浴资    【金 额】：   ￥5.00   【技 师】：     【时 间】：2024-05-01 10:00:00") +
                             CR + CR + QStringLiteral("【 合 帐 部 分 】") + CR + CR + merged +
                             QStringLiteral(" 总 计 ￥25.50元") + CR;
    QCOMPARE(VisitTooltip(Section(sex), QStringLiteral("12"), m_visit), expected);
}

void TestListActions::tooltipKeepsMergedLinesOfAVisitWithoutOwnLines()
{
    // Visit 12 has merged lines but no lines of its own; the merge part must still be listed and
    // must not claim that nothing was merged.
    m_visit = fx::visit(QStringLiteral("12"), 0, 18);
    const qint64 five = fx::visit(QStringLiteral("5"), 0, 18, 1);
    fx::merged(m_visit, five, QStringLiteral("5"), QStringLiteral("果盘"), 18);
    const QString tip = VisitTooltip(Section::Men, QStringLiteral("12"), m_visit);
    QVERIFY(tip.contains(QStringLiteral("【 合 帐 部 分 】") + CR + CR + QStringLiteral(" 【号码牌】： 5")));
    QVERIFY(!tip.contains(QStringLiteral("无合帐信息")));
    // A plate without an open visit shows a total of 0.
    QVERIFY(VisitTooltip(Section::Women, QStringLiteral("44"), 0).endsWith(QStringLiteral(" 无合帐信息！") + CR + CR +
                                                              QStringLiteral(" 总 计 ￥0.00元") + CR));
}

void TestListActions::tooltipShowsLinesForDisplay()
{
    // Each CR becomes a newline and nothing else changes.
    QCOMPARE(DisplayTooltip(CR + CR + QStringLiteral("a") + CR), QStringLiteral("\n\na\n"));
}

void TestListActions::putOnAccount()
{
    // A women's visit 12 with a plain line and a service line, next to a men's visit on the same
    // plate that must stay untouched by the women's posting.
    m_visit = fx::visit(QStringLiteral("12"), 1, 35);
    fx::line(m_visit, QStringLiteral("12"), QStringLiteral("浴资"), 5);
    fx::service(m_visit, QStringLiteral("12"), QStringLiteral("8"), 30);
    const qint64 men = fx::visit(QStringLiteral("12"), 0, 5);
    fx::line(men, QStringLiteral("12"), QStringLiteral("浴资"), 5);

    // PutOnAccountAction asks first and reports afterwards, and both boxes are recorded.
    QVERIFY(PutOnAccountAction(Section::Women, QStringLiteral("12")));
    const QList<Msg::Record> boxes = m_ans->boxes();
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes.at(0).text, QStringLiteral("确定要对女宾【  12 】 号挂账吗？"));
    QCOMPARE(boxes.at(0).title, QStringLiteral("系统提示"));
    // The test pins the exact flag values of the question box and of the success box.
    QCOMPARE(boxes.at(0).flags, 36);
    QCOMPARE(boxes.at(1).text, QStringLiteral("对女宾【12】 号挂账成功！"));
    QCOMPARE(boxes.at(1).flags, 64);
    // Posting to account sets the visit's libflag to 8, its detail line's flag to 8 and its
    // tbl_lib_js row's flag to 8. The men's visit and its line stay at 0.
    QCOMPARE(fx::field("tbl_lib", "libflag", m_visit).toInt(), 8);
    QCOMPARE(TestDb::count("tbl_detail", QStringLiteral("keyid=%1 and flag=8").arg(m_visit)), 1);
    QCOMPARE(TestDb::count("tbl_lib_js", "flag=8"), 1);
    QCOMPARE(fx::field("tbl_lib", "libflag", men).toInt(), 0);
    // The men's line is the only detail line still at flag 0.
    QCOMPARE(TestDb::count("tbl_detail", "flag=0"), 1);

    m_ans->clear();
    QVERIFY(PutOnAccountAction(Section::Men, QStringLiteral("12")));
    QCOMPARE(m_ans->boxes().at(0).text, QStringLiteral("确定要对男宾【  12 】 号挂账吗？"));
    QCOMPARE(m_ans->boxes().at(1).text, QStringLiteral("对男宾【12】 号挂账成功！"));
    QCOMPARE(fx::field("tbl_lib", "libflag", men).toInt(), 8);

    // Nothing left to put on account: no success is reported.
    m_ans->clear();
    // PutOnAccount is the step without any boxes. With nothing open it returns false, so the
    // action that follows shows only its question.
    QVERIFY(!PutOnAccount(Section::Men, QStringLiteral("12")));
    PutOnAccountAction(Section::Men, QStringLiteral("12"));
    QCOMPARE(m_ans->boxes().size(), 1);
}

void TestListActions::putOnAccountAnsweredNo()
{
    m_visit = fx::visit(QStringLiteral("12"), 0, 5);
    m_ans->answers = {Msg::No};
    // A No answer makes the action return false and leaves the visit open.
    QVERIFY(!PutOnAccountAction(Section::Men, QStringLiteral("12")));
    QCOMPARE(fx::field("tbl_lib", "libflag", m_visit).toInt(), 0);
}

void TestListActions::putOnAccountIsOneStep()
{
    m_visit = fx::visit(QStringLiteral("12"), 0, 35);
    fx::line(m_visit, QStringLiteral("12"), QStringLiteral("浴资"), 5);
    fx::service(m_visit, QStringLiteral("12"), QStringLiteral("8"), 30);
    // failOn makes updates on tbl_detail throw DbError. The visit flag and the tbl_lib_js row must
    // stay unchanged, so the posting's earlier writes do not survive a later failure.
    fx::failOn(QStringLiteral("tbl_detail"), QStringLiteral("update"));
    QVERIFY_THROWS_EXCEPTION(DbError, PutOnAccount(Section::Men, QStringLiteral("12")));
    QCOMPARE(fx::field("tbl_lib", "libflag", m_visit).toInt(), 0);
    QCOMPARE(TestDb::count("tbl_lib_js", "flag=0"), 1);
}

void TestListActions::settleInput_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<SettleInput>("result");
    // An empty text is ignored, whole numbers from 0 to 200 settle and larger ones are refused. A
    // sign, a letter or only blanks is invalid, while blanks around a number are trimmed.
    QTest::newRow("empty") << "" << SettleInput::Ignore;
    QTest::newRow("12") << "12" << SettleInput::Settle;
    QTest::newRow("0") << "0" << SettleInput::Settle;
    QTest::newRow("200") << "200" << SettleInput::Settle;
    QTest::newRow("201") << "201" << SettleInput::Refuse;
    QTest::newRow("999") << "999" << SettleInput::Refuse;
    QTest::newRow("letters") << "1a" << SettleInput::Invalid;
    QTest::newRow("blank") << " " << SettleInput::Invalid;
    QTest::newRow("plus sign") << "+5" << SettleInput::Invalid;
    QTest::newRow("minus sign") << "-1" << SettleInput::Invalid;
    QTest::newRow("blanks around") << " 12 " << SettleInput::Settle;
}

void TestListActions::settleInput()
{
    QFETCH(QString, text);
    QFETCH(SettleInput, result);
    QCOMPARE(ClassifySettleInput(text), result);
}

void TestListActions::fillsSettlementForBothSections_data()
{
    QTest::addColumn<int>("sex");
    QTest::newRow("men") << 0;
    QTest::newRow("women") << 1;
}

void TestListActions::fillsSettlementForBothSections()
{
    QFETCH(int, sex);
    // Plate 200 is the highest plate that settleInput still accepts for settling.
    m_visit = fx::visit(QStringLiteral("200"), sex, 35);
    fx::line(m_visit, QStringLiteral("200"), QStringLiteral("浴资"), 5);
    TFrmdoGoWomen dlg;
    // FillSettlement sets the plate label, a total without decimals and the visit reference.
    // FormShow then loads the visit's lines, and BitBtn1Click settles the visit, moving its
    // libflag to 1.
    FillSettlement(dlg, Section(sex), QStringLiteral("200"));
    QCOMPARE(dlg.Label3->text(), QStringLiteral("200 号："));
    QCOMPARE(dlg.Label1->text(), QStringLiteral("合计：35 元"));
    QCOMPARE(dlg.visit, (VisitRef{Section(sex), QStringLiteral("200"), m_visit}));
    dlg.FormShow();
    QCOMPARE(dlg.ListView1->topLevelItemCount(), 1);
    dlg.BitBtn1Click();
    QCOMPARE(fx::field("tbl_lib", "libflag", m_visit).toInt(), 1);
}

void TestListActions::itemPlate()
{
    QCOMPARE(ItemPlate(QStringLiteral("12")), QStringLiteral("12"));
    // ItemPlate keeps only what precedes the underscore.
    QCOMPARE(ItemPlate(QStringLiteral("12_3")), QStringLiteral("12"));
}

QTEST_MAIN(TestListActions)
#include "test_listactions.moc"
