// The system-parameter window driven as the owner uses it: items, receipts,
// stock initialisation and services.
#include <QtTest>

#include "data/clock.h"
#include "data/dberror.h"
#include "data/money.h"
#include "masterdata/frmsystem.h"
#include "masterdata/items_ops.h"
#include "masterdata/service_ops.h"
#include "mdfixture.h"
#include "ui/application.h"
#include "ui/msgbox.h"

using namespace mdfixture;

namespace {

// Title every box() expectation carries. A box shown under any other title, such as the
// application's own title for errors, never matches a box() string.
const QString kTitle = QStringLiteral("系统提示");

// Scans the top-level rows in order and compares one column's text exactly. It returns the first
// match, so with duplicate texts the earliest row wins. Tests use the nullptr result to assert
// that a row is gone.
QTreeWidgetItem *rowWith(QTreeWidget *list, int column, const QString &text)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(column) == text)
            return list->topLevelItem(i);
    return nullptr;
}

void select(QTreeWidget *list, int column, const QString &text)
{
    // A missing row fails the test here. QVERIFY2 returns only from this helper, so the failure is
    // recorded but the calling test goes on running.
    QTreeWidgetItem *row = rowWith(list, column, text);
    QVERIFY2(row, qPrintable(text));
    // Unless the list's selection mode is NoSelection, setCurrentItem also selects the item. That
    // fires the window's row-selection handlers, as a click on the row would, which is what fills
    // the editor fields in the tests.
    list->setCurrentItem(row);
}

// Types TEXT as the owner does; Chinese text arrives as an input method's
// commit would, through insert().
void typeInto(QLineEdit *e, const QString &text)
{
    // Decides how the whole string is entered. One non-ASCII character sends all of it through
    // insert(), so a field that refuses that text refuses all of it. For the service price, typing
    // 3元 leaves the field empty, while typing 12,8 key by key leaves 128.
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 128;
    // QTest::keyClicks sends one key event per character, so key filters see each character in
    // turn. A leading or trailing blank, as in " 20 ", arrives as a real space key.
    if (ascii)
        QTest::keyClicks(e, text);
    else
        e->insert(text);
}

QStringList column(QTreeWidget *list, int c)
{
    // Returns one column's text for every top-level row in display order. Comparing the whole list
    // checks both the values and the row count.
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(c);
    return out;
}

QStringList entries(QComboBox *combo)
{
    // Returns every entry's text in order, so a comparison also fails on an unexpected extra
    // entry.
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

void choose(QComboBox *combo, const QString &entry)
{
    // findText matches exactly and case-sensitively by default. A misspelt entry therefore fails
    // the test instead of picking a near match.
    const int at = combo->findText(entry);
    QVERIFY2(at >= 0, qPrintable(entry));
    // The combo reacts only when the index changes. Choosing the entry that is already current
    // fires nothing, so the receipt tab would not reload.
    combo->setCurrentIndex(at);
}

// The last box shown, as "text|flags|title".
QString lastBox(const Msg::ScriptedAnswerer &ans)
{
    // Boxes are recorded in the order they were shown, and only the last one is compared. Tests
    // that need exactly one box also check boxes().size().
    const QList<Msg::Record> b = ans.boxes();
    if (b.isEmpty())
        return QString();
    // The text, the flags as a decimal number and the title are joined with '|'. Swapped flags or
    // a wrong title then show up in the same failure message as wrong text.
    return b.last().text + QLatin1Char('|') + QString::number(b.last().flags) + QLatin1Char('|') + b.last().title;
}

// Builds the expected string in lastBox's layout with the fixed title kTitle. A box shown under
// another title cannot match.
QString box(const QString &text, int flags) { return text + QLatin1Char('|') + QString::number(flags) + QLatin1Char('|') + kTitle; }

// Enabled states of the items tab's 添加 编辑 删除 取消 保存 as "10100".
QString itemButtons(const TFrmSystem &w)
{
    QString s;
    // The order of this list fixes the meaning of each position in the expected strings such as
    // "10100". Reordering it would silently change every expectation in itemButtonStates_data and
    // failedItemSaveKeepsTheEditorAsItWas_data.
    for (QPushButton *b : {w.TabSheet1->btnadd, w.TabSheet1->btnedit, w.TabSheet1->Button1, w.TabSheet1->btncancel, w.TabSheet1->btnsave})
        s += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

}  // namespace

// Each test builds its own TestDb, answerer and window on the stack, so nothing carries over from
// one test to the next except the settings a test stores with setStation. QtTest runs the private
// slots in the order they are declared, and each _data slot runs just before its test.
class TestFrmSystem : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function, even a failed one.
    void cleanup();

    void showingSetsTheWindowUp();
    void initialisationTabFollowsIfShowIni_data();
    void initialisationTabFollowsIfShowIni();
    void listsShowTheStoredRows();
    void itemButtonStates_data();
    void itemButtonStates();
    void addItemFromTheWindow();
    void addItemRefusesTakenName();
    void editWithoutRetypingThePriceKeepsIt();
    void editToAnotherItemsNameIsRefused();
    void itemSwitchedOutOfStockKeeping();
    void failedItemStatementReachesTheErrorHandler();
    void failedItemSaveKeepsTheEditorAsItWas_data();
    void failedItemSaveKeepsTheEditorAsItWas();
    void typedPrices_data();
    void typedPrices();
    void deleteItemAsksFirst();
    void stocktakingSetsTheCount();
    void stocktakingWithoutSelectionDoesNothing();

    void choosingAnItemShowsItsReceipts();
    void receiptRaisesStock();
    void receiptOfZeroIsRecorded();
    void receiptNeedsAQuantity();
    void receiptWithoutItemDoesNothing();
    void receiptAfterSelectingAReceiptRowBooksAgainstThatItem();
    void failedReceiptIsSilentAndLeavesStock();
    void receiptForADeletedItem_data();
    void receiptForADeletedItem();
    void deleteReceiptAsksAndLowersStock();
    void receiptTabStates();
    void quantityAndServicePriceTakeDigitsOnly();

    void initialiseStockFromTheWindow();
    void initialiseWithoutSelectionDoesNothing();

    void serviceRefusals_data();
    void serviceRefusals();
    void addServiceFromTheWindow();
    void deleteServiceAsksFirst();
    void serviceTabStates();
    void failedServiceSaveKeepsAdding_data();
    void failedServiceSaveKeepsAdding();
};

void TestFrmSystem::cleanup()
{
    // Keeps closing the active modal widget until none is left. Without this, a dialog left open
    // by a failing test would block every test after it.
    while (QWidget *w = QApplication::activeModalWidget())
        w->close();
}

void TestFrmSystem::showingSetsTheWindowUp()
{
    TestDb t;
    Msg::ScriptedAnswerer ans;
    // The clock is pinned before the window is built and shown, so the receipt date picker takes
    // this date. Unpinning right after show keeps later tests on the real clock.
    Clock::pin(QDateTime(QDate(2024, 6, 1), QTime(10, 0)));
    TFrmSystem w;
    w.show();
    Clock::unpin();
    QCOMPARE(w.caption(), QStringLiteral("系 统 参 数 设 置"));
    QCOMPARE(w.Label1->text(), QStringLiteral("系 统 参 数 设 置"));
    QCOMPARE(w.PageControl1->currentIndex(), 0);
    QCOMPARE(w.PageControl1->tabText(0), QStringLiteral("系统参数"));
    QCOMPARE(w.PageControl1->tabText(1), QStringLiteral("商品入库"));
    QCOMPARE(w.PageControl1->tabText(2), QStringLiteral("初始化库存"));
    QCOMPARE(w.PageControl1->tabText(3), QStringLiteral("服务项目维护"));
    // At start, 添加 and 删除 are on even though no row is selected; 编辑, 取消 and 保存 are off.
    QCOMPARE(itemButtons(w), QStringLiteral("10100"));
    QVERIFY(w.TabSheet1->edtno->isReadOnly());
    QVERIFY(w.TabSheet2->edtinput_num->isReadOnly());
    QVERIFY(w.TabSheet4->edtxm_mc->isReadOnly());
    // The stock labels stay hidden until a stock-kept item is selected. The stocktaking button
    // BitBtn1 is visible from the start.
    QVERIFY(w.TabSheet1->Label23->isHidden());
    QVERIFY(w.TabSheet1->Label24->isHidden());
    QVERIFY(!w.TabSheet1->BitBtn1->isHidden());
    QCOMPARE(w.TabSheet1->Label25->text(), QStringLiteral("盘点库存："));
    QCOMPARE(w.TabSheet3->Edit5->text(), QStringLiteral("0"));
    // No item is chosen for a receipt at start. Index -1 is why bookedItem() is empty and why a
    // receipt save does nothing until an item is picked.
    QCOMPARE(w.TabSheet2->combo_param->currentIndex(), -1);
    QCOMPARE(w.TabSheet2->DateTimePicker1->date(), QDate(2024, 6, 1));
    // The keys of the receipt's item and of the selected service are values
    // of their tabs, not hidden fields; none is set yet.
    QVERIFY(!w.TabSheet2->bookedItem());
    QVERIFY(!w.TabSheet4->selectedService());
    // These names must not be found anywhere in the window, because the item and service keys live
    // in the tabs' values shown above.
    for (const char *name : {"Edit11", "Edit12"})
        QVERIFY2(!w.findChild<QLineEdit *>(QLatin1String(name)), name);
    // The services tab starts browsing, with 添加 and 删除 on and 保存 off, before any service exists or
    // is selected.
    QVERIFY(!w.TabSheet2->btninput_save->isEnabled());
    QVERIFY(!w.TabSheet4->btnxm_save->isEnabled());
    QVERIFY(w.TabSheet4->btnxm_add->isEnabled());
    QVERIFY(w.TabSheet4->btnxm_delete->isEnabled());
    // Every control answers to its own name.
    for (const char *name : {"ListView1", "ListView2", "ListView3", "ListView4", "edtno", "edtname", "edtprice",
                             "edtmemo", "ComboBox1", "BitBtn1", "Label23", "Label24", "Label25", "btnadd", "btnedit",
                             "Button1", "btncancel", "btnsave", "btnexit", "combo_param", "Edit6", "Edit9",
                             "edtinput_num", "DateTimePicker1", "btninput_add", "Button13",
                             "btninput_cancel", "btninput_save", "Button8", "Edit1", "Edit5", "Button4", "Button5",
                             "Button6", "Button2", "edtxm_mc", "edtxm_price", "edtxm_bz", "btnxm_add",
                             "btnxm_cancel", "btnxm_delete", "btnxm_save", "Button14", "PageControl1"})
        QVERIFY2(w.findChild<QWidget *>(QLatin1String(name)), name);
    // Showing the window must not raise any message box.
    QVERIFY(ans.boxes().isEmpty());
}

void TestFrmSystem::initialisationTabFollowsIfShowIni_data()
{
    QTest::addColumn<int>("ifShowIni");
    QTest::addColumn<bool>("shown");
    // IfShowIni works in the opposite sense to its name: 1 hides the stock-initialisation tab and
    // 0 shows it.
    QTest::newRow("default 1 hides it") << 1 << false;
    QTest::newRow("0 shows it") << 0 << true;
}

void TestFrmSystem::initialisationTabFollowsIfShowIni()
{
    QFETCH(int, ifShowIni);
    QFETCH(bool, shown);
    TestDb t;
    StationSettings s;
    // The station setting is stored before the window is built and shown, which is when the tab's
    // visibility is checked here.
    s.IfShowIni = ifShowIni;
    setStation(s);
    TFrmSystem w;
    w.show();
    // The tab is hidden, not removed, so the indexes of the other tabs stay put. The services tab
    // is still index 3 in typedPrices with the default setting.
    QCOMPARE(w.PageControl1->isTabVisible(w.PageControl1->indexOf(w.TabSheet3)), shown);
    QVERIFY(w.PageControl1->isTabVisible(w.PageControl1->indexOf(w.TabSheet1)));
    QCOMPARE(w.PageControl1->currentIndex(), 0);
}

void TestFrmSystem::listsShowTheStoredRows()
{
    TestDb t;
    // Item 12 keeps stock and starts with stock 8. The receipt of 5 below raises it, so both lists
    // show 13 in their stock columns.
    const QString id = addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::fromFen(350), 1, 8, QStringLiteral("罐装"));
    // Item 13 has Ifkc 0, so it must not appear on the initialisation list or in the receipt
    // drop-down, which hold only the stock-kept item 12.
    addItem(QStringLiteral("13"), QStringLiteral("毛巾"), Money::yuan(2), 0);
    items::addReceipt(id, QStringLiteral("5"), QDate(2024, 3, 1), QStringLiteral("早班"));
    services::addService(QStringLiteral("搓背"), Money::yuan(20), QStringLiteral("男部"));
    TFrmSystem w;
    w.show();

    QTreeWidget *l1 = w.TabSheet1->ListView1;
    // Columns 0, 6 and 7 carry the ID, the stock and the counted stock; they are hidden but still
    // readable.
    QCOMPARE(l1->columnCount(), 8);
    QCOMPARE(l1->headerItem()->text(3), QStringLiteral(" 单  价"));
    QVERIFY(l1->isColumnHidden(0));
    QVERIFY(l1->isColumnHidden(6));
    QVERIFY(l1->isColumnHidden(7));
    QTreeWidgetItem *cola = rowWith(l1, 1, QStringLiteral("12"));
    QVERIFY(cola);
    QCOMPARE(cola->text(0), id);
    QCOMPARE(cola->text(2), QStringLiteral("可乐"));
    // 350 fen is shown with the currency sign and two decimals. The edit field shows the same
    // price as "3.5", as editWithoutRetypingThePriceKeepsIt checks.
    QCOMPARE(cola->text(3), QStringLiteral("￥3.50"));
    QCOMPARE(cola->text(4), QStringLiteral("罐装"));
    // Column 5 turns Ifkc into words: 1 reads 参与 and 0 reads 不参与.
    QCOMPARE(cola->text(5), QStringLiteral("参与"));
    QCOMPARE(cola->text(6), QStringLiteral("13"));
    QCOMPARE(cola->text(7), QStringLiteral("0"));
    QCOMPARE(rowWith(l1, 1, QStringLiteral("13"))->text(5), QStringLiteral("不参与"));

    QCOMPARE(column(w.TabSheet3->ListView2, 1), QStringList{QStringLiteral("12")});
    QCOMPARE(w.TabSheet3->ListView2->topLevelItem(0)->text(5), QStringLiteral("13"));
    QCOMPARE(w.TabSheet3->ListView2->headerItem()->text(5), QStringLiteral("初始化库存"));

    // Drop-down entries read number, underscore, name.
    QCOMPARE(entries(w.TabSheet2->combo_param), QStringList{QStringLiteral("12_可乐")});

    QCOMPARE(w.TabSheet2->ListView3->topLevelItemCount(), 1);
    QTreeWidgetItem *r = w.TabSheet2->ListView3->topLevelItem(0);
    QCOMPARE(r->text(3), QStringLiteral("￥3.50"));
    // The remark shown for a receipt is the item's (罐装), not the receipt's own 早班.
    QCOMPARE(r->text(4), QStringLiteral("罐装"));  // the item's remark
    QCOMPARE(r->text(5), QStringLiteral("5"));
    // The receipt date is shown as yyyy-MM-dd.
    QCOMPARE(r->text(6), QStringLiteral("2024-03-01"));
    QVERIFY(w.TabSheet2->ListView3->isColumnHidden(0));

    QCOMPARE(w.TabSheet4->ListView4->topLevelItemCount(), 1);
    QCOMPARE(w.TabSheet4->ListView4->topLevelItem(0)->text(1), QStringLiteral("搓背"));
    QCOMPARE(w.TabSheet4->ListView4->topLevelItem(0)->text(2), QStringLiteral("￥20.00"));
    QCOMPARE(w.TabSheet4->ListView4->topLevelItem(0)->text(3), QStringLiteral("男部"));
}

void TestFrmSystem::itemButtonStates_data()
{
    // Steps, then 添加 编辑 删除 取消 保存, then whether the item fields are read-only.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("buttons");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("no");
    // The columns are the steps, the expected 添加 编辑 删除 取消 保存 states, whether all four item fields
    // are read-only, and the number expected in edtno. Two items are stored, so "other" has a
    // second row to move to.
    QTest::newRow("browsing") << "" << "10100" << true << "";
    QTest::newRow("row selected") << "select" << "11100" << true << "12";
    QTest::newRow("row deselected") << "select deselect" << "10000" << true << "";
    QTest::newRow("adding") << "add" << "00111" << false << "";
    QTest::newRow("adding with a row selected") << "select add" << "01111" << false << "";
    QTest::newRow("editing") << "select edit" << "10111" << false << "12";
    // Typing 99 into a new item and then pressing 编辑 puts the selected row's number 12 back into
    // edtno.
    QTest::newRow("edit after typing a new item") << "select add type edit" << "10111" << false << "12";
    QTest::newRow("cancel refills from the row") << "select edit type cancel" << "10100" << true << "12";
    // With no row selected, cancel leaves edtno empty and not the typed 99.
    QTest::newRow("cancel without a row clears") << "add type cancel" << "10100" << true << "";
    QTest::newRow("locked after save") << "select edit save" << "10100" << true << "12";
    // Selecting another row while editing leaves editing: the fields lock and show item 13.
    QTest::newRow("another row while editing") << "select edit other" << "11100" << true << "13";
}

void TestFrmSystem::itemButtonStates()
{
    QFETCH(QString, steps);
    QFETCH(QString, buttons);
    QFETCH(bool, readOnly);
    QFETCH(QString, no);
    TestDb t;
    addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1, 8);
    addItem(QStringLiteral("13"), QStringLiteral("雪碧"), Money::yuan(3), 1, 8);
    Msg::ScriptedAnswerer ans;
    TFrmSystem w;
    w.show();
    // Each word of steps becomes one action on the items tab. An unknown word does nothing.
    for (const QString &step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (step == QStringLiteral("select"))
            select(w.TabSheet1->ListView1, 1, QStringLiteral("12"));
        else if (step == QStringLiteral("other"))
            select(w.TabSheet1->ListView1, 1, QStringLiteral("13"));
        else if (step == QStringLiteral("deselect"))
            w.TabSheet1->ListView1->clearSelection();
        else if (step == QStringLiteral("add"))
            QTest::mouseClick(w.TabSheet1->btnadd, Qt::LeftButton);
        else if (step == QStringLiteral("edit"))
            QTest::mouseClick(w.TabSheet1->btnedit, Qt::LeftButton);
        else if (step == QStringLiteral("cancel"))
            QTest::mouseClick(w.TabSheet1->btncancel, Qt::LeftButton);
        else if (step == QStringLiteral("save"))
            QTest::mouseClick(w.TabSheet1->btnsave, Qt::LeftButton);
        else if (step == QStringLiteral("type"))
            typeInto(w.TabSheet1->edtno, QStringLiteral("99"));
    }
    // The four item fields always share one read-only state in these rows, so each of them is
    // compared with the same flag.
    QCOMPARE(itemButtons(w), buttons);
    for (QLineEdit *e : {w.TabSheet1->edtno, w.TabSheet1->edtname, w.TabSheet1->edtprice, w.TabSheet1->edtmemo})
        QCOMPARE(e->isReadOnly(), readOnly);
    // Rows ending in save skip the edtno check, so the "12" in the "locked after save" row is
    // never compared.
    if (!steps.endsWith(QStringLiteral("save")))
        QCOMPARE(w.TabSheet1->edtno->text(), no);
}

void TestFrmSystem::addItemFromTheWindow()
{
    TestDb t;
    Msg::ScriptedAnswerer ans;
    TFrmSystem w;
    w.show();
    QTest::mouseClick(w.TabSheet1->btnadd, Qt::LeftButton);
    // The blanks around 20 are typed, yet the row is looked up below as "20", which shows the
    // number is stored trimmed.
    typeInto(w.TabSheet1->edtno, QStringLiteral(" 20 "));
    typeInto(w.TabSheet1->edtname, QStringLiteral("茶"));
    typeInto(w.TabSheet1->edtprice, QStringLiteral("8.5"));
    typeInto(w.TabSheet1->edtmemo, QStringLiteral("绿茶"));
    // Index 1 of ComboBox1 stores Ifkc 1, so the new item joins stock keeping. That is why it must
    // also show up on the initialisation list and in the receipt drop-down.
    w.TabSheet1->ComboBox1->setCurrentIndex(1);
    QTest::mouseClick(w.TabSheet1->btnsave, Qt::LeftButton);
    QCOMPARE(lastBox(ans), box(QStringLiteral("参数成功添加！"), 64));
    QCOMPARE(itemField(QStringLiteral("20"), QStringLiteral("ParamPrice")).toDouble(), 8.5);
    QCOMPARE(itemField(QStringLiteral("20"), QStringLiteral("Ifkc")).toInt(), 1);
    QCOMPARE(itemField(QStringLiteral("20"), QStringLiteral("Remark")).toString(), QStringLiteral("绿茶"));
    // A new item starts with stock 0.
    QCOMPARE(stock(QStringLiteral("20")), 0);
    QVERIFY(rowWith(w.TabSheet1->ListView1, 1, QStringLiteral("20")));
    QVERIFY(rowWith(w.TabSheet3->ListView2, 1, QStringLiteral("20")));
    QVERIFY(entries(w.TabSheet2->combo_param).contains(QStringLiteral("20_茶")));
    // After a successful add, the selection is cleared and only 添加 is sure to be on.
    QVERIFY(w.TabSheet1->ListView1->selectedItems().isEmpty());
    QCOMPARE(itemButtons(w).left(1), QStringLiteral("1"));
    QVERIFY(!w.TabSheet1->IsEditing());
}

void TestFrmSystem::addItemRefusesTakenName()
{
    TestDb t;
    addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1);
    Msg::ScriptedAnswerer ans;
    TFrmSystem w;
    w.show();
    // The number 12 is already taken, even though the name typed here differs.
    QTest::mouseClick(w.TabSheet1->btnadd, Qt::LeftButton);
    typeInto(w.TabSheet1->edtno, QStringLiteral("12"));
    typeInto(w.TabSheet1->edtname, QStringLiteral("雪碧"));
    typeInto(w.TabSheet1->edtprice, QStringLiteral("3"));
    QTest::mouseClick(w.TabSheet1->btnsave, Qt::LeftButton);
    QCOMPARE(lastBox(ans), box(QStringLiteral("此参数编号已经存在,请重新添加!"), 48));
    // Two rows are the pre-existing admission item and 可乐; no new row is written.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_param")), 2);
    // Save locked the fields: the owner starts again with 添加.
    QVERIFY(w.TabSheet1->edtno->isReadOnly());
    // This refusal returns to browsing, unlike the price and statement failures in
    // failedItemSaveKeepsTheEditorAsItWas, which keep the editor open.
    QCOMPARE(itemButtons(w), QStringLiteral("10100"));
}

void TestFrmSystem::editWithoutRetypingThePriceKeepsIt()
{
    TestDb t;
    addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::fromFen(350), 1, 8);
    Msg::ScriptedAnswerer ans;
    TFrmSystem w;
    w.show();
    select(w.TabSheet1->ListView1, 1, QStringLiteral("12"));
    // Selecting the row fills the price field from the stored 350 fen as "3.5". Saving that text
    // unchanged must store 3.5 again, which is what this test guards.
    QCOMPARE(w.TabSheet1->edtprice->text(), QStringLiteral("3.5"));
    // ComboBox1 index 1 is Ifkc 1, so the selection loads the stock-keeping flag into the combo.
    QCOMPARE(w.TabSheet1->ComboBox1->currentIndex(), 1);
    QTest::mouseClick(w.TabSheet1->btnedit, Qt::LeftButton);
    typeInto(w.TabSheet1->edtmemo, QStringLiteral("罐装"));
    QTest::mouseClick(w.TabSheet1->btnsave, Qt::LeftButton);
    QCOMPARE(lastBox(ans), box(QStringLiteral("参数编辑成功！"), 64));
    QCOMPARE(itemField(QStringLiteral("12"), QStringLiteral("ParamPrice")).toDouble(), 3.5);
    QCOMPARE(itemField(QStringLiteral("12"), QStringLiteral("Remark")).toString(), QStringLiteral("罐装"));
    // An edit keeps the item's stock of 8.
    QCOMPARE(stock(QStringLiteral("12")), 8);
    QCOMPARE(rowWith(w.TabSheet1->ListView1, 1, QStringLiteral("12"))->text(3), QStringLiteral("￥3.50"));
}

void TestFrmSystem::editToAnotherItemsNameIsRefused()
{
    TestDb t;
    addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1);
    addItem(QStringLiteral("13"), QStringLiteral("雪碧"), Money::yuan(3), 1);
    Msg::ScriptedAnswerer ans;
    TFrmSystem w;
    w.show();
    select(w.TabSheet1->ListView1, 1, QStringLiteral("12"));
    QTest::mouseClick(w.TabSheet1->btnedit, Qt::LeftButton);
    // setText replaces the texts outright. The number moves to the free 14, so only the name clash
    // with item 13 can cause the refusal.
    w.TabSheet1->edtname->setText(QStringLiteral("雪碧"));
    w.TabSheet1->edtno->setText(QStringLiteral("14"));
    QTest::mouseClick(w.TabSheet1->btnsave, Qt::LeftButton);
    // The message differs from the number clash in addItemRefusesTakenName. Row 12 keeps its name
    // and no row 14 appears.
    QCOMPARE(lastBox(ans), box(QStringLiteral("此参数已经存在,请重新添加!"), 48));
    QCOMPARE(itemField(QStringLiteral("12"), QStringLiteral("ParamName")).toString(), QStringLiteral("可乐"));
    QCOMPARE(TestDb::count(QStringLiteral("tbl_param"), QStringLiteral("ParamNO='14'")), 0);
}

void TestFrmSystem::itemSwitchedOutOfStockKeeping()
{
    TestDb t;
    StationSettings s;
    // IfShowIni 0 shows the initialisation tab. The stock labels are checked under that setting.
    s.IfShowIni = 0;
    setStation(s);
    addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1, 8);
    Msg::ScriptedAnswerer ans;
    TFrmSystem w;
    w.show();
    select(w.TabSheet1->ListView1, 1, QStringLiteral("12"));
    QVERIFY(!w.TabSheet1->Label23->isHidden());
    QVERIFY(!w.TabSheet1->Label24->isHidden());
    // Label24 shows the selected item's stock of 8.
    QCOMPARE(w.TabSheet1->Label24->text(), QStringLiteral("8"));
    QVERIFY(!w.TabSheet1->BitBtn1->isHidden());
    QVERIFY(!w.TabSheet1->Label25->isHidden());
    QTest::mouseClick(w.TabSheet1->btnedit, Qt::LeftButton);
    // Index 0 turns stock keeping off. The item must then leave the receipt drop-down and the
    // initialisation list, and its labels must hide when it is reselected.
    w.TabSheet1->ComboBox1->setCurrentIndex(0);
    QTest::mouseClick(w.TabSheet1->btnsave, Qt::LeftButton);
    QCOMPARE(lastBox(ans), box(QStringLiteral("参数编辑成功！"), 64));
    QCOMPARE(itemField(QStringLiteral("12"), QStringLiteral("Ifkc")).toInt(), 0);
    QVERIFY(!entries(w.TabSheet2->combo_param).contains(QStringLiteral("12_可乐")));
    QVERIFY(!rowWith(w.TabSheet3->ListView2, 1, QStringLiteral("12")));
    QCOMPARE(rowWith(w.TabSheet1->ListView1, 1, QStringLiteral("12"))->text(5), QStringLiteral("不参与"));
    select(w.TabSheet1->ListView1, 1, QStringLiteral("12"));
    QCOMPARE(w.TabSheet1->ComboBox1->currentText(), QStringLiteral("不参与"));
    QVERIFY(w.TabSheet1->Label23->isHidden());
    QVERIFY(w.TabSheet1->Label24->isHidden());
    QVERIFY(w.TabSheet1->BitBtn1->isHidden());
    QVERIFY(w.TabSheet1->Label25->isHidden());
}

void TestFrmSystem::failedItemStatementReachesTheErrorHandler()
{
    TestDb t;
    addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1);
    // Any insert into tbl_param fails from here on with the message "locked". The pre-existing row
    // 12 was written before this.
    failOn(QStringLiteral("tbl_param"), QStringLiteral("insert"));
    Msg::ScriptedAnswerer ans;
    TFrmSystem w;
    w.show();
    QTest::mouseClick(w.TabSheet1->btnadd, Qt::LeftButton);
    typeInto(w.TabSheet1->edtno, QStringLiteral("20"));
    typeInto(w.TabSheet1->edtname, QStringLiteral("茶"));
    typeInto(w.TabSheet1->edtprice, QStringLiteral("8"));
    // Clicked through the application object, as the owner's click is.
    QTest::mouseClick(w.TabSheet1->btnsave, Qt::LeftButton);
    // The failed insert raised the error handler exactly once: the application's title, flags 16
    // and the database's "locked" text.
    QCOMPARE(ans.boxes().size(), 1);
    QCOMPARE(ans.boxes().first().title, CalderisApp::title());
    QCOMPARE(ans.boxes().first().flags, 16);
    QVERIFY(ans.boxes().first().text.contains(QStringLiteral("locked")));
    QCOMPARE(TestDb::count(QStringLiteral("tbl_param"), QStringLiteral("ParamNO='20'")), 0);
    // The error does not close the window.
    QVERIFY(w.isVisible());

    // The same failure leaves the handler as a database error.
    QTest::mouseClick(w.TabSheet1->btnadd, Qt::LeftButton);
    // The fields are reset with setText so that 保存 has the same input as before.
    w.TabSheet1->edtno->setText(QStringLiteral("20"));
    w.TabSheet1->edtprice->setText(QStringLiteral("8"));
    // Calling the handler directly skips the application object, so DbError reaches the test
    // instead of a box.
    QVERIFY_THROWS_EXCEPTION(DbError, w.TabSheet1->btnsaveClick());
}

// A save that fails (a price that is not an amount, a statement the
// database refuses) writes nothing and leaves the editor adding or editing,
// with its buttons and fields saying so, so that the owner corrects and saves
// again or cancels. 添加 after a failed edit starts a new item: saving it
// inserts one and leaves the edited item, its stock and receipts as they were.
void TestFrmSystem::failedItemSaveKeepsTheEditorAsItWas_data()
{
    // The columns are whether the failed save was an edit of item 12 or a new item, what fails,
    // and the 添加 编辑 删除 取消 保存 states expected after the failure.
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("failure");  // "price": the price is refused; else the statement the database refuses
    QTest::addColumn<QString>("buttons");  // 添加 编辑 删除 取消 保存
    QTest::newRow("adding, price") << false << "price" << "00111";
    QTest::newRow("adding, statement") << false << "insert" << "00111";
    QTest::newRow("editing, price") << true << "price" << "10111";
    QTest::newRow("editing, statement") << true << "update" << "10111";
}

void TestFrmSystem::failedItemSaveKeepsTheEditorAsItWas()
{
    QFETCH(bool, editing);
    QFETCH(QString, failure);
    QFETCH(QString, buttons);
    TestDb t;
    const QString cola = addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1, 8);
    items::addReceipt(cola, QStringLiteral("5"), QDate(2024, 3, 1), QString());
    // The price cases leave the database working, so only the refused price causes the failure.
    if (failure != QStringLiteral("price"))
        failOn(QStringLiteral("tbl_param"), failure);
    Msg::ScriptedAnswerer ans;
    TFrmSystem w;
    w.show();
    TItemsSheet &items = *w.TabSheet1;
    if (editing) {
        select(items.ListView1, 1, QStringLiteral("12"));
        QTest::mouseClick(items.btnedit, Qt::LeftButton);
    } else {
        QTest::mouseClick(items.btnadd, Qt::LeftButton);
    }
    items.edtno->setText(QStringLiteral("91"));
    items.edtname->setText(QStringLiteral("雪碧"));
    // setText skips any key filter. 3元 reaches the save check as it is; 4 is a valid amount, so
    // that save fails only at the refused statement.
    items.edtprice->setText(failure == QStringLiteral("price") ? QStringLiteral("3元") : QStringLiteral("4"));
    QTest::mouseClick(items.btnsave, Qt::LeftButton);

    QCOMPARE(ans.boxes().size(), 1);
    // A refused price shows flags 48; a refused statement shows flags 16 through the error
    // handler.
    QCOMPARE(ans.boxes().first().flags, failure == QStringLiteral("price") ? 48 : 16);
    // Neither the new number nor the new name may be stored, whether by insert or by update.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_param"), QStringLiteral("ParamNO='91' or ParamName='雪碧'")), 0);
    QCOMPARE(itemField(QStringLiteral("12"), QStringLiteral("ParamName")).toString(), QStringLiteral("可乐"));
    QCOMPARE(items.IsEditing(), editing);
    QCOMPARE(items.state().mode(), editing ? EditorState::Editing : EditorState::Adding);
    QCOMPARE(itemButtons(w), buttons);
    // All the lockable fields stay writable, so the owner can correct the input and save again.
    for (QLineEdit *e : items.lockable())
        QVERIFY(!e->isReadOnly());
    QCOMPARE(items.edtname->text(), QStringLiteral("雪碧"));
    if (!editing)
        return;

    // 添加 after a failed edit must leave editing and clear the fields. Otherwise the next save
    // would update item 12 instead of inserting 91.
    QTest::mouseClick(items.btnadd, Qt::LeftButton);
    QVERIFY(!items.IsEditing());
    QCOMPARE(itemButtons(w).left(2), QStringLiteral("00"));
    QCOMPARE(items.edtno->text(), QString());
    typeInto(items.edtno, QStringLiteral("91"));
    typeInto(items.edtname, QStringLiteral("雪碧"));
    typeInto(items.edtprice, QStringLiteral("3"));
    // The statement cases refuse only update, so this insert goes through in every case that
    // reaches here.
    QTest::mouseClick(items.btnsave, Qt::LeftButton);

    QCOMPARE(lastBox(ans), box(QStringLiteral("参数成功添加！"), 64));
    // Three rows: the admission item, 可乐 and 雪碧.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_param")), 3);  // the admission item, 可乐, 雪碧
    QCOMPARE(itemField(QStringLiteral("12"), QStringLiteral("ID")).toString(), cola);
    QCOMPARE(itemField(QStringLiteral("12"), QStringLiteral("ParamName")).toString(), QStringLiteral("可乐"));
    QCOMPARE(itemField(QStringLiteral("12"), QStringLiteral("ParamPrice")).toDouble(), 3.0);
    // 8 + 5 = 13: the failed edit left item 12's stock alone.
    QCOMPARE(stock(QStringLiteral("12")), 13);
    QCOMPARE(stock(QStringLiteral("91")), 0);
    QCOMPARE(items::itemReceipts(QStringLiteral("12")).size(), 1);
    // The new item 91 takes none of item 12's receipts.
    QVERIFY(items::itemReceipts(QStringLiteral("91")).isEmpty());
}

void TestFrmSystem::typedPrices_data()
{
    // The item's price field takes any text; the service's lets digits only
    // through its key filter, and text set past the filter is checked the
    // same way as the item's. STORED is the price in fen, -1 when nothing is
    // stored.
    QTest::addColumn<QString>("editor");
    QTest::addColumn<bool>("pastTheKeyFilter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("fieldText");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("flags");
    QTest::addColumn<qint64>("stored");
    const QString added = QStringLiteral("参数成功添加！");
    const QString serviceAdded = QStringLiteral("添加成功");
    const QString noPrice = QStringLiteral("请输入服务项目单价!");
    // The refusal message quotes the text exactly as it stood in the field. For the empty price,
    // the brackets are empty.
    auto invalid = [](const QString &typed) { return QStringLiteral("单价【%1】不是有效的金额!").arg(typed); };
    // The item's save refuses each of these: a comma, a currency sign, three decimals, a negative
    // amount and an empty price.
    for (const QString &typed : {QStringLiteral("12,8"), QStringLiteral("3元"), QStringLiteral("1.005"),
                                QStringLiteral("-5"), QString()})
        QTest::addRow("item %s", qPrintable(typed)) << "item" << false << typed << typed << invalid(typed) << 48
                                                  << qint64(-1);
    // Full-width digits are accepted: １２.５ is stored as 1250 fen.
    QTest::newRow("item full-width") << "item" << false << "１２.５" << "１２.５" << added << 64 << qint64(1250);
    QTest::newRow("item 12.8") << "item" << false << "12.8" << "12.8" << added << 64 << qint64(1280);
    // Blanks around the price are accepted and stored as 1280 fen.
    QTest::newRow("item blanks around") << "item" << false << " 12.8 " << " 12.8 " << added << 64 << qint64(1280);

    // The service key filter drops the comma, so 12,8 becomes 128 and is stored as 12800 fen.
    QTest::newRow("service typed 12,8") << "service" << false << "12,8" << "128" << serviceAdded << 64
                                        << qint64(12800);
    // The 元 makes typeInto insert the whole string, which the service field refuses. The empty
    // field then draws the missing-price message with flags 16, not the invalid-amount one.
    QTest::newRow("service typed 3元") << "service" << false << "3元" << "" << noPrice << 16 << qint64(-1);
    // The dot is dropped: 1.005 becomes 1005, which is stored as 100500 fen.
    QTest::newRow("service typed 1.005") << "service" << false << "1.005" << "1005" << serviceAdded << 64
                                         << qint64(100500);
    // The minus sign is dropped, so -5 becomes 5, which is stored as 500 fen.
    QTest::newRow("service typed -5") << "service" << false << "-5" << "5" << serviceAdded << 64 << qint64(500);
    QTest::newRow("service typed empty") << "service" << false << "" << "" << noPrice << 16 << qint64(-1);
    QTest::newRow("service typed full-width") << "service" << false << "１２.５" << "" << noPrice << 16
                                              << qint64(-1);
    QTest::newRow("service typed 12.8") << "service" << false << "12.8" << "128" << serviceAdded << 64
                                        << qint64(12800);
    // Set past the filter, these texts reach the service save check, which refuses them with the
    // same message and flags as the item's.
    for (const QString &typed : {QStringLiteral("12,8"), QStringLiteral("3元"), QStringLiteral("-5")})
        QTest::addRow("service set %s", qPrintable(typed)) << "service" << true << typed << typed << invalid(typed)
                                                           << 48 << qint64(-1);
    // Full-width digits set past the filter are accepted by the service check, as they are for
    // items.
    QTest::newRow("service set full-width") << "service" << true << "１２.５" << "１２.５" << serviceAdded << 64
                                            << qint64(1250);
    QTest::newRow("service set 12.8") << "service" << true << "12.8" << "12.8" << serviceAdded << 64
                                      << qint64(1280);
}

void TestFrmSystem::typedPrices()
{
    QFETCH(QString, editor);
    QFETCH(bool, pastTheKeyFilter);
    QFETCH(QString, typed);
    QFETCH(QString, fieldText);
    QFETCH(QString, message);
    QFETCH(int, flags);
    QFETCH(qint64, stored);
    const bool item = editor == QStringLiteral("item");
    TestDb t;
    Msg::ScriptedAnswerer ans;
    TFrmSystem w;
    w.show();
    // The services tab is index 3 even when the initialisation tab is hidden.
    w.PageControl1->setCurrentIndex(item ? 0 : 3);
    w.activateWindow();
    // The window must be active before the focus check at the end, because focusWidget is tracked
    // only for the active window.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The widgets are found by name, so the same steps drive either editor.
    auto child = [&](const char *name) { return w.findChild<QWidget *>(QLatin1String(name)); };
    QLineEdit *price = qobject_cast<QLineEdit *>(child(item ? "edtprice" : "edtxm_price"));
    QPushButton *save = qobject_cast<QPushButton *>(child(item ? "btnsave" : "btnxm_save"));
    QVERIFY(price && save);
    QTest::mouseClick(qobject_cast<QPushButton *>(child(item ? "btnadd" : "btnxm_add")), Qt::LeftButton);
    if (item) {
        typeInto(qobject_cast<QLineEdit *>(child("edtno")), QStringLiteral("20"));
        typeInto(qobject_cast<QLineEdit *>(child("edtname")), QStringLiteral("茶"));
    } else {
        typeInto(qobject_cast<QLineEdit *>(child("edtxm_mc")), QStringLiteral("修脚"));
    }
    if (pastTheKeyFilter)
        price->setText(typed);
    else
        typeInto(price, typed);
    // This confirms what the key filter or insert() left in the field before 保存 is pressed.
    QCOMPARE(price->text(), fieldText);
    QTest::mouseClick(save, Qt::LeftButton);

    // Exactly one box: the success or the refusal, with nothing shown before it.
    QCOMPARE(ans.boxes().size(), 1);
    QCOMPARE(lastBox(ans), box(message, flags));
    const QString where = item ? QStringLiteral("ParamNO='20'") : QStringLiteral("servicename='修脚'");
    const QString table = item ? QStringLiteral("tbl_param") : QStringLiteral("tbl_service");
    if (stored < 0) {
        // A refused item save leaves only the pre-existing admission item; a refused service save
        // leaves the table empty.
        QCOMPARE(TestDb::count(table), item ? 1 : 0);  // the admission item only
        // Still adding, the typed text kept and the focus back in the field.
        QVERIFY(save->isEnabled());
        QVERIFY(!price->isReadOnly());
        QCOMPARE(price->text(), fieldText);
        // A refused save returns the focus to the price field.
        QCOMPARE(QApplication::focusWidget(), price);
    } else {
        QCOMPARE(TestDb::count(table, where), 1);
        const double value =
            TestDb::scalar(QStringLiteral("select %1 from %2 where %3")
                               .arg(item ? QStringLiteral("ParamPrice") : QStringLiteral("serviceprice"), table, where))
                .toDouble();
        // The stored amount is the fen value divided by 100: 1280 fen reads back as 12.8.
        QCOMPARE(value, double(stored) / 100.0);
        // Reading the stored value back through Money must give the same fen amount, so nothing is
        // lost in rounding.
        QCOMPARE(Money::fromStored(value), Money::fromFen(stored));
    }
}

void TestFrmSystem::deleteItemAsksFirst()
{
    TestDb t;
    addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1);
    Msg::ScriptedAnswerer ans;
    // Answers are used in order: the first question gets No, the second Yes.
    ans.answers << Msg::No << Msg::Yes;
    TFrmSystem w;
    w.show();
    select(w.TabSheet1->ListView1, 1, QStringLiteral("12"));
    QTest::mouseClick(w.TabSheet1->Button1, Qt::LeftButton);
    QCOMPARE(lastBox(ans), box(QStringLiteral("确定要删除吗？"), 36));
    // After the No, the row is still there.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_param"), QStringLiteral("ParamNO='12'")), 1);
    QTest::mouseClick(w.TabSheet1->Button1, Qt::LeftButton);
    QCOMPARE(lastBox(ans), box(QStringLiteral("删除成功!"), 64));
    QCOMPARE(TestDb::count(QStringLiteral("tbl_param"), QStringLiteral("ParamNO='12'")), 0);
    QVERIFY(!rowWith(w.TabSheet1->ListView1, 1, QStringLiteral("12")));
    QVERIFY(!entries(w.TabSheet2->combo_param).contains(QStringLiteral("12_可乐")));
    // After the delete, nothing is selected, so 删除 goes off.
    QCOMPARE(itemButtons(w), QStringLiteral("10000"));
    // Nothing selected any more: a second press does nothing.
    ans.clear();
    QTest::mouseClick(w.TabSheet1->Button1, Qt::LeftButton);
    // With no selection, pressing 删除 shows neither the question nor anything else.
    QVERIFY(ans.boxes().isEmpty());
}

void TestFrmSystem::stocktakingSetsTheCount()
{
    TestDb t;
    addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1, 12);
    Msg::ScriptedAnswerer ans;
    TFrmSystem w;
    w.show();
    select(w.TabSheet1->ListView1, 1, QStringLiteral("12"));
    // On selection, the label gets the counted stock appended, 0 here, because addItem writes
    // pandiankc 0.
    QCOMPARE(w.TabSheet1->Label25->text(), QStringLiteral("盘点库存：0"));
    // BitBtn1 copies the current stock of 12 into pandiankc. The label and the hidden list column
    // 7 then show 12.
    QTest::mouseClick(w.TabSheet1->BitBtn1, Qt::LeftButton);
    QCOMPARE(lastBox(ans), box(QStringLiteral("库存盘点成功！"), 64));
    QCOMPARE(w.TabSheet1->Label25->text(), QStringLiteral("盘点库存：12"));
    QCOMPARE(counted(QStringLiteral("12")), 12);
    QCOMPARE(rowWith(w.TabSheet1->ListView1, 1, QStringLiteral("12"))->text(7), QStringLiteral("12"));

    // A receipt afterwards moves the stock, not the count.
    choose(w.TabSheet2->combo_param, QStringLiteral("12_可乐"));
    QTest::mouseClick(w.TabSheet2->btninput_add, Qt::LeftButton);
    typeInto(w.TabSheet2->edtinput_num, QStringLiteral("5"));
    QTest::mouseClick(w.TabSheet2->btninput_save, Qt::LeftButton);
    // The receipt adds 5 to the stock (12 + 5 = 17) and leaves the counted 12 alone.
    QCOMPARE(stock(QStringLiteral("12")), 17);
    QCOMPARE(counted(QStringLiteral("12")), 12);
}

void TestFrmSystem::stocktakingWithoutSelectionDoesNothing()
{
    TestDb t;
    addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1, 12);
    // An item with an empty number is stored, so a press that looked an item up by the blank edtno
    // would find it and count it.
    addItem(QStringLiteral(""), QStringLiteral("无编号"), Money::yuan(3), 1, 7);
    Msg::ScriptedAnswerer ans;
    TFrmSystem w;
    w.show();
    QVERIFY(!w.TabSheet1->BitBtn1->isHidden());
    QTest::mouseClick(w.TabSheet1->BitBtn1, Qt::LeftButton);
    QVERIFY(ans.boxes().isEmpty());
    // No row has a nonzero count, so nothing was counted, including the item with the empty
    // number.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_param"), QStringLiteral("pandiankc<>0")), 0);
    QCOMPARE(w.TabSheet1->Label25->text(), QStringLiteral("盘点库存："));
}

void TestFrmSystem::choosingAnItemShowsItsReceipts()
{
    TestDb t;
    const QString a = addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::fromFen(350), 1, 0, QStringLiteral("罐装"));
    const QString b = addItem(QStringLiteral("13"), QStringLiteral("雪碧"), Money::yuan(3), 1);
    items::addReceipt(a, QStringLiteral("5"), QDate(2024, 3, 1), QString());
    items::addReceipt(b, QStringLiteral("6"), QDate(2024, 3, 1), QString());
    TFrmSystem w;
    w.show();
    // Until an item is chosen, the receipts list shows every item's receipts.
    QCOMPARE(w.TabSheet2->ListView3->topLevelItemCount(), 2);
    choose(w.TabSheet2->combo_param, QStringLiteral("12_可乐"));
    QCOMPARE(column(w.TabSheet2->ListView3, 1), QStringList{QStringLiteral("12")});
    // Choosing an item keys the receipt to the item's ID, not to its number.
    QCOMPARE(w.TabSheet2->bookedItem(), std::optional<qint64>(a.toLongLong()));
    QCOMPARE(w.TabSheet2->Edit6->text(), QStringLiteral("12"));
    QCOMPARE(w.TabSheet2->Edit7->text(), QStringLiteral("可乐"));
    QCOMPARE(w.TabSheet2->Edit8->text(), QStringLiteral("￥3.50"));
    QCOMPARE(w.TabSheet2->Edit9->text(), QStringLiteral("罐装"));
    // Edit6 only shows the chosen item's number; it cannot be edited.
    QVERIFY(!w.TabSheet2->Edit6->isEnabled());
}

void TestFrmSystem::receiptRaisesStock()
{
    TestDb t;
    addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1, 10);
    Msg::ScriptedAnswerer ans;
    TFrmSystem w;
    w.show();
    choose(w.TabSheet2->combo_param, QStringLiteral("12_可乐"));
    // The date picker sets the receipt date, and it is stored at midnight of that day.
    w.TabSheet2->DateTimePicker1->setDate(QDate(2024, 5, 6));
    QTest::mouseClick(w.TabSheet2->btninput_add, Qt::LeftButton);
    typeInto(w.TabSheet2->edtinput_num, QStringLiteral("5"));
    QTest::mouseClick(w.TabSheet2->btninput_save, Qt::LeftButton);
    QCOMPARE(lastBox(ans), box(QStringLiteral("添加入库记录成功!"), 64));
    // 10 + 5 = 15.
    QCOMPARE(stock(QStringLiteral("12")), 15);
    QCOMPARE(TestDb::scalar(QStringLiteral("select InputsTime from tbl_input")).toString(),
             QStringLiteral("2024-05-06 00:00:00"));
    // The items list is refreshed with the new stock in its hidden column 6.
    QCOMPARE(rowWith(w.TabSheet1->ListView1, 1, QStringLiteral("12"))->text(6), QStringLiteral("15"));
    QCOMPARE(w.TabSheet2->ListView3->topLevelItemCount(), 1);
    // After the save, the quantity field is cleared and locked, and only 添加 is on.
    QCOMPARE(w.TabSheet2->edtinput_num->text(), QString());
    QVERIFY(w.TabSheet2->edtinput_num->isReadOnly());
    QVERIFY(w.TabSheet2->btninput_add->isEnabled());
    QVERIFY(!w.TabSheet2->btninput_save->isEnabled());
    QVERIFY(!w.TabSheet2->btninput_cancel->isEnabled());
}

void TestFrmSystem::receiptOfZeroIsRecorded()
{
    TestDb t;
    addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1, 10);
    Msg::ScriptedAnswerer ans;
    TFrmSystem w;
    w.show();
    choose(w.TabSheet2->combo_param, QStringLiteral("12_可乐"));
    QTest::mouseClick(w.TabSheet2->btninput_add, Qt::LeftButton);
    typeInto(w.TabSheet2->edtinput_num, QStringLiteral("0"));
    QTest::mouseClick(w.TabSheet2->btninput_save, Qt::LeftButton);
    QCOMPARE(lastBox(ans), box(QStringLiteral("添加入库记录成功!"), 64));
    // A quantity of 0 is written as a receipt row but changes nothing: the stock stays 10.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_input"), QStringLiteral("Inputs=0")), 1);
    QCOMPARE(stock(QStringLiteral("12")), 10);
}

void TestFrmSystem::receiptNeedsAQuantity()
{
    TestDb t;
    addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1, 10);
    Msg::ScriptedAnswerer ans;
    TFrmSystem w;
    w.show();
    choose(w.TabSheet2->combo_param, QStringLiteral("12_可乐"));
    QTest::mouseClick(w.TabSheet2->btninput_add, Qt::LeftButton);
    // The quantity is left empty.
    QTest::mouseClick(w.TabSheet2->btninput_save, Qt::LeftButton);
    // An empty quantity draws flags 16 and writes no receipt.
    QCOMPARE(lastBox(ans), box(QStringLiteral("请输入入库数量！"), 16));
    QCOMPARE(TestDb::count(QStringLiteral("tbl_input")), 0);
    QCOMPARE(stock(QStringLiteral("12")), 10);
}

void TestFrmSystem::receiptWithoutItemDoesNothing()
{
    TestDb t;
    addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1, 10);
    Msg::ScriptedAnswerer ans;
    TFrmSystem w;
    w.show();
    // No item is chosen: combo_param stays at index -1.
    QTest::mouseClick(w.TabSheet2->btninput_add, Qt::LeftButton);
    typeInto(w.TabSheet2->edtinput_num, QStringLiteral("5"));
    QTest::mouseClick(w.TabSheet2->btninput_save, Qt::LeftButton);
    // With no item booked, the save does nothing and says nothing.
    QVERIFY(ans.boxes().isEmpty());
    QCOMPARE(TestDb::count(QStringLiteral("tbl_input")), 0);
}

void TestFrmSystem::receiptAfterSelectingAReceiptRowBooksAgainstThatItem()
{
    TestDb t;
    const QString a = addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1, 10);
    const QString b = addItem(QStringLiteral("13"), QStringLiteral("雪碧"), Money::yuan(3), 1, 20);
    // Item 12 starts with stock 10. Receipts of 1 and 2 raise it to 13; item 13's receipt of 6
    // raises it from 20 to 26.
    items::addReceipt(a, QStringLiteral("1"), QDate(2024, 3, 1), QString());
    items::addReceipt(a, QStringLiteral("2"), QDate(2024, 3, 1), QString());
    items::addReceipt(b, QStringLiteral("6"), QDate(2024, 3, 2), QString());
    Msg::ScriptedAnswerer ans;
    TFrmSystem w;
    w.show();
    // The drop-down on 可乐; deleting one of its receipts lists them all again.
    choose(w.TabSheet2->combo_param, QStringLiteral("12_可乐"));
    // Picks 可乐's receipt by its quantity in column 5. Deleting it takes the 1 back off: 13 - 1 =
    // 12.
    select(w.TabSheet2->ListView3, 5, QStringLiteral("1"));
    QTest::mouseClick(w.TabSheet2->Button13, Qt::LeftButton);
    // Two rows are left: 可乐's receipt of 2 and 雪碧's receipt of 6. The list no longer filters on
    // the drop-down.
    QCOMPARE(w.TabSheet2->ListView3->topLevelItemCount(), 2);
    QCOMPARE(stock(QStringLiteral("12")), 12);

    // Selecting another item's receipt moves everything to that item: the number, the booked ID,
    // the quantity, the date and the drop-down entry.
    select(w.TabSheet2->ListView3, 1, QStringLiteral("13"));
    QCOMPARE(w.TabSheet2->Edit6->text(), QStringLiteral("13"));
    QCOMPARE(w.TabSheet2->bookedItem(), std::optional<qint64>(b.toLongLong()));
    QCOMPARE(w.TabSheet2->edtinput_num->text(), QStringLiteral("6"));
    QCOMPARE(w.TabSheet2->DateTimePicker1->date(), QDate(2024, 3, 2));
    QCOMPARE(w.TabSheet2->combo_param->currentText(), QStringLiteral("13_雪碧"));
    QTest::mouseClick(w.TabSheet2->btninput_add, Qt::LeftButton);
    typeInto(w.TabSheet2->edtinput_num, QStringLiteral("4"));
    QTest::mouseClick(w.TabSheet2->btninput_save, Qt::LeftButton);
    // The new receipt of 4 is booked against 雪碧 and not 可乐, whose stock stays 12.
    QCOMPARE(stock(QStringLiteral("13")), 30);  // 20 + 6 + 4
    QCOMPARE(stock(QStringLiteral("12")), 12);
    // After the save, the list is filtered to 雪碧's two receipts, 6 and 4.
    QCOMPARE(column(w.TabSheet2->ListView3, 1), QStringList({QStringLiteral("13"), QStringLiteral("13")}));
}

void TestFrmSystem::failedReceiptIsSilentAndLeavesStock()
{
    TestDb t;
    addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1, 10);
    Msg::ScriptedAnswerer ans;
    TFrmSystem w;
    w.show();
    choose(w.TabSheet2->combo_param, QStringLiteral("12_可乐"));
    // Refusing tbl_param updates makes the stock update fail.
    failOn(QStringLiteral("tbl_param"), QStringLiteral("update"));
    QTest::mouseClick(w.TabSheet2->btninput_add, Qt::LeftButton);
    typeInto(w.TabSheet2->edtinput_num, QStringLiteral("5"));
    QTest::mouseClick(w.TabSheet2->btninput_save, Qt::LeftButton);
    QVERIFY(ans.boxes().isEmpty());
    // No receipt row is kept when the stock update fails, so the receipt and the stock change go
    // together.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_input")), 0);
    QCOMPARE(stock(QStringLiteral("12")), 10);
    // The typed quantity stays in the field, and no box is shown.
    QCOMPARE(w.TabSheet2->edtinput_num->text(), QStringLiteral("5"));
}

// The item chosen for a receipt is deleted: through the items tab the
// drop-down follows at once and nothing is booked; deleted where the window
// cannot see it, the save is refused with a warning. No receipt is written
// either way.
void TestFrmSystem::receiptForADeletedItem_data()
{
    // True deletes 可乐 with the items tab's 删除; false deletes it straight in the database, behind
    // the window.
    QTest::addColumn<bool>("throughTheItemsTab");
    QTest::newRow("deleted on the items tab") << true;
    QTest::newRow("deleted elsewhere") << false;
}

void TestFrmSystem::receiptForADeletedItem()
{
    QFETCH(bool, throughTheItemsTab);
    TestDb t;
    const QString cola = addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1, 10);
    addItem(QStringLiteral("13"), QStringLiteral("雪碧"), Money::yuan(3), 1, 10);
    Msg::ScriptedAnswerer ans;
    // Answers the delete question on the items tab with Yes. The other case shows no question.
    ans.answers << Msg::Yes;
    TFrmSystem w;
    w.show();
    TReceiptsSheet &receipts = *w.TabSheet2;
    choose(receipts.combo_param, QStringLiteral("12_可乐"));
    if (throughTheItemsTab) {
        select(w.TabSheet1->ListView1, 1, QStringLiteral("12"));
        QTest::mouseClick(w.TabSheet1->Button1, Qt::LeftButton);
        QCOMPARE(lastBox(ans), box(QStringLiteral("删除成功!"), 64));
        // The items tab's delete reloads the drop-down at once and clears the booked item and its
        // fields.
        QCOMPARE(entries(receipts.combo_param), QStringList{QStringLiteral("13_雪碧")});
        QCOMPARE(receipts.combo_param->currentIndex(), -1);
        QVERIFY(!receipts.bookedItem());
        QCOMPARE(receipts.Edit6->text(), QString());
        QCOMPARE(receipts.Edit7->text(), QString());
        QCOMPARE(receipts.state().mode(), EditorState::Browsing);
    } else {
        // The window is not told about this delete, so the receipt tab still has 可乐 booked.
        items::deleteItem(cola);
    }
    // Only the boxes from the save below are counted.
    ans.clear();
    QTest::mouseClick(receipts.btninput_add, Qt::LeftButton);
    typeInto(receipts.edtinput_num, QStringLiteral("7"));
    QTest::mouseClick(receipts.btninput_save, Qt::LeftButton);

    QCOMPARE(TestDb::count(QStringLiteral("tbl_input")), 0);
    // 雪碧's stock of 10 shows the receipt was not booked against the remaining item either.
    QCOMPARE(stock(QStringLiteral("13")), 10);
    if (throughTheItemsTab) {
        QVERIFY(ans.boxes().isEmpty());  // no item chosen: the save does nothing
        return;
    }
    QCOMPARE(ans.boxes().size(), 1);
    // The save finds the booked item gone, warns with flags 48, and then reloads the drop-down and
    // clears the booking.
    QCOMPARE(lastBox(ans), box(QStringLiteral("此商品已不存在,请重新选择商品!"), 48));
    QCOMPARE(entries(receipts.combo_param), QStringList{QStringLiteral("13_雪碧")});
    QVERIFY(!receipts.bookedItem());
    QCOMPARE(receipts.Edit7->text(), QString());
    // Back to browsing: a new receipt starts with choosing an item.
    QVERIFY(receipts.btninput_add->isEnabled());
    QVERIFY(!receipts.btninput_save->isEnabled());
    QVERIFY(receipts.edtinput_num->isReadOnly());
}

void TestFrmSystem::deleteReceiptAsksAndLowersStock()
{
    TestDb t;
    const QString a = addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1, 10);
    items::addReceipt(a, QStringLiteral("5"), QDate(2024, 3, 1), QString());
    // The new receipt's ID; the delete question quotes it.
    const QString rid = TestDb::scalar(QStringLiteral("select ID from tbl_input")).toString();
    Msg::ScriptedAnswerer ans;
    ans.answers << Msg::No << Msg::Yes;
    TFrmSystem w;
    w.show();
    // With nothing selected, Button13 asks nothing.
    QTest::mouseClick(w.TabSheet2->Button13, Qt::LeftButton);  // nothing selected
    QVERIFY(ans.boxes().isEmpty());
    // Picks the row by the ID in its hidden column 0.
    select(w.TabSheet2->ListView3, 0, rid);
    QTest::mouseClick(w.TabSheet2->Button13, Qt::LeftButton);
    QCOMPARE(lastBox(ans), box(QStringLiteral("确定要删除编号为：") + rid + QStringLiteral(" 的记录吗?"), 36));
    // After the No, the stock is still 10 + 5 = 15.
    QCOMPARE(stock(QStringLiteral("12")), 15);
    QTest::mouseClick(w.TabSheet2->Button13, Qt::LeftButton);
    QCOMPARE(lastBox(ans), box(QStringLiteral("删除成功！"), 64));
    // The Yes takes the 5 back off: 15 - 5 = 10.
    QCOMPARE(stock(QStringLiteral("12")), 10);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_input")), 0);
    QCOMPARE(w.TabSheet2->ListView3->topLevelItemCount(), 0);

    // A failing delete changes nothing and says nothing.
    items::addReceipt(a, QStringLiteral("3"), QDate(2024, 3, 1), QString());
    // LoadReceipts refreshes the list so the new row can be selected.
    w.TabSheet2->LoadReceipts();
    failOn(QStringLiteral("tbl_param"), QStringLiteral("update"));
    ans.clear();
    select(w.TabSheet2->ListView3, 5, QStringLiteral("3"));
    QTest::mouseClick(w.TabSheet2->Button13, Qt::LeftButton);
    // A failing stock update still lets the question appear, but no success box follows.
    QCOMPARE(ans.boxes().size(), 1);  // the question only
    QCOMPARE(TestDb::count(QStringLiteral("tbl_input")), 1);
    // Both the receipt and the stock of 13 are kept.
    QCOMPARE(stock(QStringLiteral("12")), 13);
}

void TestFrmSystem::receiptTabStates()
{
    TestDb t;
    const QString a = addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1, 10);
    items::addReceipt(a, QStringLiteral("5"), QDate(2024, 3, 1), QString());
    TFrmSystem w;
    w.show();
    auto states = [&] {
        // QString::number(bool) gives "1" or "0", so the string reads 添加, 取消, 保存, then whether the
        // quantity field is read-only.
        return QString::number(w.TabSheet2->btninput_add->isEnabled()) + QString::number(w.TabSheet2->btninput_cancel->isEnabled()) +
               QString::number(w.TabSheet2->btninput_save->isEnabled()) + QString::number(w.TabSheet2->edtinput_num->isReadOnly());
    };
    QCOMPARE(states(), QStringLiteral("1001"));
    QTest::mouseClick(w.TabSheet2->btninput_add, Qt::LeftButton);
    QCOMPARE(states(), QStringLiteral("0110"));
    typeInto(w.TabSheet2->edtinput_num, QStringLiteral("7"));
    QTest::mouseClick(w.TabSheet2->btninput_cancel, Qt::LeftButton);
    QCOMPARE(states(), QStringLiteral("1001"));
    // Cancel clears the typed 7 and locks the field again.
    QCOMPARE(w.TabSheet2->edtinput_num->text(), QString());
    QTest::mouseClick(w.TabSheet2->btninput_add, Qt::LeftButton);
    // Selecting a receipt row while adding leaves adding and shows that row's quantity of 5.
    select(w.TabSheet2->ListView3, 5, QStringLiteral("5"));
    QCOMPARE(states(), QStringLiteral("1001"));
    QCOMPARE(w.TabSheet2->edtinput_num->text(), QStringLiteral("5"));
    w.TabSheet2->ListView3->clearSelection();
    // Clearing the selection keeps browsing.
    QCOMPARE(states(), QStringLiteral("1001"));
}

void TestFrmSystem::quantityAndServicePriceTakeDigitsOnly()
{
    TestDb t;
    TFrmSystem w;
    w.show();
    QTest::mouseClick(w.TabSheet2->btninput_add, Qt::LeftButton);
    typeInto(w.TabSheet2->edtinput_num, QStringLiteral("-1.5a"));
    // Only the digits get through the quantity filter: -1.5a becomes 15.
    QCOMPARE(w.TabSheet2->edtinput_num->text(), QStringLiteral("15"));
    QTest::keyClick(w.TabSheet2->edtinput_num, Qt::Key_Backspace);
    // Backspace still works under the filter and removes the last digit.
    QCOMPARE(w.TabSheet2->edtinput_num->text(), QStringLiteral("1"));
    QTest::mouseClick(w.TabSheet4->btnxm_add, Qt::LeftButton);
    typeInto(w.TabSheet4->edtxm_price, QStringLiteral("-12.345"));
    // Only digits get through here too, and of the typed 12345 only 1234 remains.
    QCOMPARE(w.TabSheet4->edtxm_price->text(), QStringLiteral("1234"));
    QCOMPARE(w.TabSheet4->edtxm_mc->maxLength(), 30);
    QCOMPARE(w.TabSheet4->edtxm_bz->maxLength(), 50);
}

void TestFrmSystem::initialiseStockFromTheWindow()
{
    TestDb t;
    StationSettings s;
    s.IfShowIni = 0;
    // IfShowIni 0 shows the initialisation tab used here.
    setStation(s);
    addItem(QStringLiteral("12"), QStringLiteral("可乐"), Money::yuan(3), 1, 12);
    addItem(QStringLiteral("13"), QStringLiteral("雪碧"), Money::yuan(3), 1, 4);
    Msg::ScriptedAnswerer ans;
    TFrmSystem w;
    w.show();
    // At first the three buttons are on.
    QVERIFY(w.TabSheet3->Button4->isEnabled() && w.TabSheet3->Button5->isEnabled() && w.TabSheet3->Button6->isEnabled());
    select(w.TabSheet3->ListView2, 1, QStringLiteral("12"));
    QCOMPARE(w.TabSheet3->Edit1->text(), QStringLiteral("12"));
    QCOMPARE(w.TabSheet3->Edit3->text(), QStringLiteral("￥3.00"));
    // Selecting a row fills the fields, with Edit5 holding the stock of 12. Only Button4 is left
    // on.
    QCOMPARE(w.TabSheet3->Edit5->text(), QStringLiteral("12"));
    QVERIFY(w.TabSheet3->Button4->isEnabled() && !w.TabSheet3->Button5->isEnabled() && !w.TabSheet3->Button6->isEnabled());
    QVERIFY(w.TabSheet3->Edit5->isReadOnly());
    // Button4 opens Edit5 and turns on Button5 and Button6.
    QTest::mouseClick(w.TabSheet3->Button4, Qt::LeftButton);
    QVERIFY(!w.TabSheet3->Button4->isEnabled() && w.TabSheet3->Button5->isEnabled() && w.TabSheet3->Button6->isEnabled());
    QVERIFY(!w.TabSheet3->Edit5->isReadOnly());
    w.TabSheet3->Edit5->setText(QStringLiteral("30"));
    QTest::mouseClick(w.TabSheet3->Button6, Qt::LeftButton);
    QCOMPARE(lastBox(ans), box(QStringLiteral("初始化库存成功！"), 64));
    // The initialisation writes the new value as both the stock and the counted stock; item 13
    // keeps its 4.
    QCOMPARE(stock(QStringLiteral("12")), 30);
    QCOMPARE(counted(QStringLiteral("12")), 30);
    QCOMPARE(stock(QStringLiteral("13")), 4);
    QCOMPARE(rowWith(w.TabSheet3->ListView2, 1, QStringLiteral("12"))->text(5), QStringLiteral("30"));
    QVERIFY(w.TabSheet3->Edit5->isReadOnly());
    QVERIFY(!w.TabSheet3->Button5->isEnabled() && !w.TabSheet3->Button6->isEnabled());
    // The items editor's 添加 stays on, so this tab's buttons do not drive the items tab.
    QCOMPARE(itemButtons(w).left(1), QStringLiteral("1"));

    // Cancel keeps the typed value and locks the field.
    select(w.TabSheet3->ListView2, 1, QStringLiteral("13"));
    QTest::mouseClick(w.TabSheet3->Button4, Qt::LeftButton);
    w.TabSheet3->Edit5->setText(QStringLiteral("9"));
    QTest::mouseClick(w.TabSheet3->Button5, Qt::LeftButton);
    // Button5 locks the field but keeps the typed 9, and the stored stock stays 4.
    QCOMPARE(w.TabSheet3->Edit5->text(), QStringLiteral("9"));
    QVERIFY(w.TabSheet3->Edit5->isReadOnly());
    QVERIFY(w.TabSheet3->Button4->isEnabled() && !w.TabSheet3->Button6->isEnabled());
    QCOMPARE(stock(QStringLiteral("13")), 4);

    // Letters fail the statement and reach the error handler.
    QTest::mouseClick(w.TabSheet3->Button4, Qt::LeftButton);
    w.TabSheet3->Edit5->setText(QStringLiteral("三十"));
    // Text that is not a number makes the statement fail. Called directly, the handler lets
    // DbError reach the test, and the stock is unchanged.
    QVERIFY_THROWS_EXCEPTION(DbError, w.TabSheet3->Button6Click());
    QCOMPARE(stock(QStringLiteral("13")), 4);
}

void TestFrmSystem::initialiseWithoutSelectionDoesNothing()
{
    TestDb t;
    StationSettings s;
    s.IfShowIni = 0;
    setStation(s);
    // The only item has an empty number, so a save that read the blank Edit1 could still find a
    // row.
    addItem(QStringLiteral(""), QStringLiteral("无编号"), Money::yuan(3), 1, 7);
    Msg::ScriptedAnswerer ans;
    TFrmSystem w;
    w.show();
    // Nothing is selected, so Button6 shows no box and writes no stock.
    QTest::mouseClick(w.TabSheet3->Button6, Qt::LeftButton);
    QVERIFY(ans.boxes().isEmpty());
    QCOMPARE(stock(QStringLiteral("")), 7);
}

void TestFrmSystem::serviceRefusals_data()
{
    // The columns are the name and price to type, the refusal message, and the objectName of the
    // field that must have focus afterwards.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("empty name") << "" << "20" << "请输入服务项目名称!" << "edtxm_mc";
    // A name of blanks counts as empty.
    QTest::newRow("blank name") << "  " << "20" << "请输入服务项目名称!" << "edtxm_mc";
    QTest::newRow("duplicate name") << "搓背" << "20" << "服务名称重复!" << "edtxm_mc";
    QTest::newRow("empty price") << "修脚" << "" << "请输入服务项目单价!" << "edtxm_price";
}

void TestFrmSystem::serviceRefusals()
{
    QFETCH(QString, name);
    QFETCH(QString, price);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TestDb t;
    // 搓背 is already stored, so the duplicate row clashes with it.
    services::addService(QStringLiteral("搓背"), Money::yuan(20), QString());
    Msg::ScriptedAnswerer ans;
    TFrmSystem w;
    w.show();
    w.PageControl1->setCurrentWidget(w.TabSheet4);
    w.activateWindow();
    // The window must be active so that focusWidget reports the refused field.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::mouseClick(w.TabSheet4->btnxm_add, Qt::LeftButton);
    typeInto(w.TabSheet4->edtxm_mc, name);
    // An empty price sends no keys at all.
    typeInto(w.TabSheet4->edtxm_price, price);
    QTest::mouseClick(w.TabSheet4->btnxm_save, Qt::LeftButton);
    // Every refusal here shows flags 16.
    QCOMPARE(lastBox(ans), box(message, 16));
    QCOMPARE(TestDb::count(QStringLiteral("tbl_service")), 1);
    // A refusal keeps the tab adding, with the typed name still in place.
    QVERIFY(w.TabSheet4->btnxm_save->isEnabled());  // still adding
    QCOMPARE(w.TabSheet4->edtxm_mc->text(), name);
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
}

void TestFrmSystem::addServiceFromTheWindow()
{
    TestDb t;
    Msg::ScriptedAnswerer ans;
    TFrmSystem w;
    w.show();
    QTest::mouseClick(w.TabSheet4->btnxm_add, Qt::LeftButton);
    // The name is non-ASCII, so it is inserted with its blanks. The lookup by 修脚 finds the row,
    // which shows the name is stored trimmed.
    typeInto(w.TabSheet4->edtxm_mc, QStringLiteral(" 修脚 "));
    typeInto(w.TabSheet4->edtxm_price, QStringLiteral("30"));
    typeInto(w.TabSheet4->edtxm_bz, QStringLiteral("女部"));
    QTest::mouseClick(w.TabSheet4->btnxm_save, Qt::LeftButton);
    QCOMPARE(lastBox(ans), box(QStringLiteral("添加成功"), 64));
    QCOMPARE(TestDb::scalar(QStringLiteral("select serviceprice from tbl_service where servicename='修脚'")).toDouble(),
             30.0);
    QCOMPARE(column(w.TabSheet4->ListView4, 1), QStringList{QStringLiteral("修脚")});
    // After the add, the fields are cleared and the tab is back to browsing.
    QCOMPARE(w.TabSheet4->edtxm_mc->text(), QString());
    QVERIFY(w.TabSheet4->btnxm_add->isEnabled() && w.TabSheet4->btnxm_delete->isEnabled());
    QVERIFY(!w.TabSheet4->btnxm_save->isEnabled() && !w.TabSheet4->btnxm_cancel->isEnabled());
}

void TestFrmSystem::deleteServiceAsksFirst()
{
    TestDb t;
    services::addService(QStringLiteral("搓背"), Money::yuan(20), QString());
    services::addService(QStringLiteral("修脚"), Money::yuan(30), QString());
    Msg::ScriptedAnswerer ans;
    ans.answers << Msg::No << Msg::Yes;
    TFrmSystem w;
    w.show();
    // With nothing selected, delete asks nothing.
    QTest::mouseClick(w.TabSheet4->btnxm_delete, Qt::LeftButton);  // nothing selected
    QVERIFY(ans.boxes().isEmpty());
    select(w.TabSheet4->ListView4, 1, QStringLiteral("搓背"));
    // The selected service is keyed by the ID in column 0 of its row.
    QCOMPARE(w.TabSheet4->selectedService(), std::optional<qint64>(w.TabSheet4->ListView4->currentItem()->text(0).toLongLong()));
    // The price field shows 20 without decimals, while the list shows ￥20.00.
    QCOMPARE(w.TabSheet4->edtxm_price->text(), QStringLiteral("20"));
    QTest::mouseClick(w.TabSheet4->btnxm_delete, Qt::LeftButton);
    QCOMPARE(lastBox(ans), box(QStringLiteral("确定要删除项目【搓背】吗?"), 36));
    // After the No, both services are still there.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_service")), 2);
    QTest::mouseClick(w.TabSheet4->btnxm_delete, Qt::LeftButton);
    QCOMPARE(lastBox(ans), box(QStringLiteral("删除数据成功!"), 64));
    QCOMPARE(column(w.TabSheet4->ListView4, 1), QStringList{QStringLiteral("修脚")});
    QCOMPARE(TestDb::count(QStringLiteral("tbl_service")), 1);
    // The deleted service cannot be deleted a second time.
    ans.clear();
    QTest::mouseClick(w.TabSheet4->btnxm_delete, Qt::LeftButton);
    // After the delete, nothing is selected, so a further press asks nothing.
    QVERIFY(ans.boxes().isEmpty());
}

void TestFrmSystem::serviceTabStates()
{
    TestDb t;
    services::addService(QStringLiteral("搓背"), Money::yuan(20), QString());
    TFrmSystem w;
    w.show();
    auto states = [&] {
        QString s;
        // The button order here is 添加, 取消, 删除, 保存, followed by r or w for the name field.
        for (QPushButton *b : {w.TabSheet4->btnxm_add, w.TabSheet4->btnxm_cancel, w.TabSheet4->btnxm_delete, w.TabSheet4->btnxm_save})
            s += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s + (w.TabSheet4->edtxm_mc->isReadOnly() ? QLatin1Char('r') : QLatin1Char('w'));
    };
    QCOMPARE(states(), QStringLiteral("1010r"));
    QTest::mouseClick(w.TabSheet4->btnxm_add, Qt::LeftButton);
    QCOMPARE(states(), QStringLiteral("0101w"));
    typeInto(w.TabSheet4->edtxm_mc, QStringLiteral("修脚"));
    QTest::mouseClick(w.TabSheet4->btnxm_cancel, Qt::LeftButton);
    QCOMPARE(states(), QStringLiteral("1010r"));
    // Cancel clears the typed name.
    QCOMPARE(w.TabSheet4->edtxm_mc->text(), QString());
    select(w.TabSheet4->ListView4, 1, QStringLiteral("搓背"));
    // Selecting a row fills the fields but leaves the buttons as they were in browsing.
    QCOMPARE(states(), QStringLiteral("1010r"));
    QCOMPARE(w.TabSheet4->edtxm_mc->text(), QStringLiteral("搓背"));
    w.TabSheet4->ListView4->clearSelection();
    QCOMPARE(states(), QStringLiteral("1010r"));
    // Clearing the selection empties the fields again.
    QCOMPARE(w.TabSheet4->edtxm_mc->text(), QString());
}

// A service save that fails leaves the tab adding, the typed texts kept;
// the corrected service is then added.
void TestFrmSystem::failedServiceSaveKeepsAdding_data()
{
    // The columns are the name and price to set, and whether inserts into tbl_service are refused.
    QTest::addColumn<QString>("name");
    // setText skips the key filter, so 3元 and -5 reach the save check as typed.
    QTest::addColumn<QString>("price");  // set past the key filter
    QTest::addColumn<bool>("refuseInsert");
    QTest::newRow("price not an amount") << "修脚" << "3元" << false;
    QTest::newRow("negative price") << "修脚" << "-5" << false;
    // 搓背 is stored below, so this name is taken.
    QTest::newRow("name taken") << "搓背" << "30" << false;
    QTest::newRow("statement refused") << "修脚" << "30" << true;
}

void TestFrmSystem::failedServiceSaveKeepsAdding()
{
    QFETCH(QString, name);
    QFETCH(QString, price);
    QFETCH(bool, refuseInsert);
    TestDb t;
    services::addService(QStringLiteral("搓背"), Money::yuan(20), QString());
    if (refuseInsert)
        failOn(QStringLiteral("tbl_service"), QStringLiteral("insert"));
    Msg::ScriptedAnswerer ans;
    TFrmSystem w;
    w.show();
    TServicesSheet &sheet = *w.TabSheet4;
    QTest::mouseClick(sheet.btnxm_add, Qt::LeftButton);
    sheet.edtxm_mc->setText(name);
    sheet.edtxm_price->setText(price);
    QTest::mouseClick(sheet.btnxm_save, Qt::LeftButton);

    // The failed save writes nothing: only 搓背 is in the table.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_service")), 1);
    QCOMPARE(sheet.state().mode(), EditorState::Adding);
    // The tab stays adding: 添加 and 删除 are off, 取消 and 保存 are on, and the fields are writable.
    QVERIFY(!sheet.btnxm_add->isEnabled() && !sheet.btnxm_delete->isEnabled());
    QVERIFY(sheet.btnxm_cancel->isEnabled() && sheet.btnxm_save->isEnabled());
    QVERIFY(!sheet.edtxm_mc->isReadOnly() && !sheet.edtxm_price->isReadOnly());
    QCOMPARE(sheet.edtxm_mc->text(), name);

    if (refuseInsert)
        TestDb::allow(QStringLiteral("fail_tbl_service_insert"), QStringLiteral("tbl_service"));
    sheet.edtxm_mc->setText(QStringLiteral("修脚"));
    sheet.edtxm_price->setText(QStringLiteral("30"));
    QTest::mouseClick(sheet.btnxm_save, Qt::LeftButton);
    // The corrected service is added on the same tab without pressing 添加 again.
    QCOMPARE(lastBox(ans), box(QStringLiteral("添加成功"), 64));
    QCOMPARE(TestDb::count(QStringLiteral("tbl_service")), 2);
    // The earlier failure left 搓背's price of 20 unchanged.
    QCOMPARE(TestDb::scalar(QStringLiteral("select serviceprice from tbl_service where servicename='搓背'")).toDouble(),
             20.0);
}

int main(int argc, char **argv)
{
    // The application object is built first and is the QApplication the tests run under. Clicks
    // that throw then reach its error handler, which failedItemStatementReachesTheErrorHandler
    // relies on.
    CalderisApp app(argc, argv);
    TestFrmSystem t;
    // Records this source file's directory for QtTest's test-data lookups, as QTEST_MAIN would.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "test_frmsystem.moc"
