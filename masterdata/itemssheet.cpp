/*
 * The items tab of the system window: a list of chargeable items, their fields, a stock-keeping
 * choice, the current and counted stock of the selected item, and the editing buttons. Its
 * EditorState drives the five buttons as for technicians, but the editing handlers lock, unlock
 * and clear through TFrmSystem, so these reach the fields of every tab. Saving first checks the
 * price, then adds or updates through the items functions and has the window reload the lists. A
 * write that succeeded also refreshes the receipt tab's drop-down.
 */
#include "masterdata/itemssheet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "data/format.h"
#include "masterdata/frmsystem.h"
#include "masterdata/items_ops.h"
#include "masterdata/mdwidgets.h"
#include "ui/handler.h"
#include "ui/msgbox.h"

namespace {

// Label25 always shows this prefix followed by the stocktaking count.
const QString kStockPrefix = QStringLiteral("盘点库存：");

// The price field's caption without the blanks that space it out.
const QString kPriceField = QStringLiteral("单价");

// The message of a refused name or number; none when the item was written.
std::optional<QString> refusal(items::Check check)
{
    switch (check) {
    case items::Check::NameTaken:
        return QStringLiteral("此参数已经存在,请重新添加!");
    case items::Check::NumberTaken:
        return QStringLiteral("此参数编号已经存在,请重新添加!");
    case items::Check::Done:
        break;
    }
    // Done leaves the switch and gets no message.
    return std::nullopt;
}

}  // namespace

TItemsSheet::TItemsSheet(TFrmSystem &window) : m_window(window)
{
    setObjectName(QStringLiteral("TabSheet1"));
    QWidget *t = this;
    // The code relies on this column layout: 0 ID, 1 number, 2 name, 3 price text, 4 remark, 5 the
    // 参与/不参与 text, 6 current stock, 7 stocktaking count; the width-0 columns 0, 6 and 7 are still
    // read by index.
    ListView1 = md::reportList(t, QStringLiteral("ListView1"),
                               {{QStringLiteral("编号"), 0},
                                {QStringLiteral("参数代号"), 70},
                                {QStringLiteral("参数名称"), 150},
                                {QStringLiteral(" 单  价"), 70},
                                {QStringLiteral(" 备  注"), 120},
                                {QStringLiteral("参与库存"), 80},
                                {QStringLiteral("当前库存"), 0},
                                {QStringLiteral("盘点库存"), 0}});
    edtno = md::edit(t, QStringLiteral("edtno"));
    edtname = md::edit(t, QStringLiteral("edtname"));
    edtprice = md::edit(t, QStringLiteral("edtprice"));
    edtmemo = md::edit(t, QStringLiteral("edtmemo"));
    ComboBox1 = new QComboBox(t);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // Index 0 is 不参与 and index 1 is 参与; the index is saved as ifkc unchanged, so this order must
    // match ifkc 0 and 1.
    ComboBox1->addItems({QStringLiteral("不参与"), QStringLiteral("参与")});
    ComboBox1->setCurrentIndex(0);
    Label23 = md::label(t, QStringLiteral("当前库存"));
    Label23->setObjectName(QStringLiteral("Label23"));
    Label24 = md::label(t, QString());
    Label24->setObjectName(QStringLiteral("Label24"));
    Label24->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    Label24->setMinimumWidth(50);
    BitBtn1 = md::button(t, QStringLiteral("BitBtn1"), QStringLiteral("库存盘点"));
    Label25 = md::label(t, kStockPrefix);
    Label25->setObjectName(QStringLiteral("Label25"));
    Label25->setStyleSheet(QStringLiteral("color: blue;"));
    btnadd = md::button(t, QStringLiteral("btnadd"), QStringLiteral("添加"));
    btnedit = md::button(t, QStringLiteral("btnedit"), QStringLiteral("编辑"));
    Button1 = md::button(t, QStringLiteral("Button1"), QStringLiteral("删除"));
    btncancel = md::button(t, QStringLiteral("btncancel"), QStringLiteral("取消"));
    btnsave = md::button(t, QStringLiteral("btnsave"), QStringLiteral("保存"));
    btnexit = md::button(t, QStringLiteral("btnexit"), QStringLiteral("退出"));

    auto *form = new QGridLayout;
    form->addWidget(md::label(t, QStringLiteral("参数代码")), 0, 0);
    form->addWidget(edtno, 0, 1);
    form->addWidget(md::label(t, QStringLiteral("参数名称")), 0, 2);
    form->addWidget(edtname, 0, 3);
    form->addWidget(md::label(t, QStringLiteral("单  价")), 1, 0);
    form->addWidget(edtprice, 1, 1);
    form->addWidget(md::label(t, QStringLiteral("备  注")), 1, 2);
    form->addWidget(edtmemo, 1, 3);
    form->addWidget(md::label(t, QStringLiteral("是否参与库存计算")), 2, 0);
    form->addWidget(ComboBox1, 2, 1);
    auto *stock = new QHBoxLayout;
    stock->addWidget(Label23);
    stock->addWidget(Label24);
    stock->addStretch(1);
    stock->addWidget(BitBtn1);
    stock->addWidget(Label25);
    stock->addStretch(1);
    form->addLayout(stock, 2, 2, 1, 2);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);

    auto *lay = new QVBoxLayout(t);
    lay->addWidget(ListView1, 1);
    lay->addLayout(form);
    lay->addLayout(md::buttonRow({btnadd, btnedit, Button1, btncancel, btnsave, btnexit}));

    // Built after every widget exists; its fields are this sheet's lockable() list, the same list
    // ClearFields empties.
    m_state.emplace(EditorState::rowEditor(), EditorState::Buttons{btnadd, btnedit, Button1, btncancel, btnsave},
                    lockable());

    connectHandler(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TItemsSheet::ListView1Change);
    connectHandler(btnadd, &QPushButton::clicked, this, &TItemsSheet::btnaddClick);
    connectHandler(btnedit, &QPushButton::clicked, this, &TItemsSheet::btneditClick);
    connectHandler(btncancel, &QPushButton::clicked, this, &TItemsSheet::btncancelClick);
    connectHandler(btnsave, &QPushButton::clicked, this, &TItemsSheet::btnsaveClick);
    connectHandler(Button1, &QPushButton::clicked, this, &TItemsSheet::Button1Click);
    connectHandler(BitBtn1, &QPushButton::clicked, this, &TItemsSheet::BitBtn1Click);
}

void TItemsSheet::FormShow()
{
    m_state->apply(EditorState::Show);
    m_editId.clear();
    // The stock display waits for a row; the stocktaking button and its
    // count stay as designed until then.
    Label23->setVisible(false);
    Label24->setVisible(false);
    Label24->clear();
}

void TItemsSheet::LoadItems()
{
    const QList<items::Item> all = items::all();
    const QSignalBlocker block(ListView1->selectionModel());
    ListView1->clear();
    for (const items::Item &it : all) {
        auto *row = new QTreeWidgetItem(ListView1, {it.id, it.no, it.name, md::yuan(it.price), it.remark,
                                                    it.ifkc != 0 ? QStringLiteral("参与") : QStringLiteral("不参与"),
                                                    it.inikc, it.pandiankc});
        // The exact Money is kept in column 3's UserRole beside the yuan text, so fillItemFields
        // reads the amount instead of parsing the display.
        row->setData(3, Qt::UserRole, QVariant::fromValue(it.price));
    }
}

void TItemsSheet::ClearFields()
{
    for (QLineEdit *e : lockable())
        e->clear();
}

void TItemsSheet::fillItemFields(QTreeWidgetItem *row)
{
    edtno->setText(row->text(1));
    edtname->setText(row->text(2));
    // The plain number, so that saving without retyping stores it.
    edtprice->setText(fmt::general(row->data(3, Qt::UserRole).value<Money>()));
    edtmemo->setText(row->text(4));
}

void TItemsSheet::ListView1Change(const QItemSelection &selected, const QItemSelection &deselected)
{
    // ResetItemButtons empties the fields of all four tabs, so clicking another row here also
    // clears what was typed on the other tabs.
    if (!deselected.isEmpty())
        m_window.ResetItemButtons();
    QTreeWidgetItem *row = md::rowIn(ListView1, selected);
    if (!row)
        return;
    fillItemFields(row);
    m_state->apply(EditorState::Select);
    // Any text other than 不参与 counts as stock-kept, which matches what LoadItems writes for a
    // non-zero ifkc.
    const bool kept = row->text(5) != QStringLiteral("不参与");
    ComboBox1->setCurrentIndex(kept ? 1 : 0);
    Label23->setVisible(kept);
    Label24->setVisible(kept);
    BitBtn1->setVisible(kept);
    Label25->setVisible(kept);
    // The texts change only for kept items; for other rows the old values stay, hidden.
    if (kept) {
        Label24->setText(row->text(6));
        Label25->setText(kStockPrefix + row->text(7));
    }
}

void TItemsSheet::btnaddClick()
{
    // A new item, also when an edit was under way: saving it inserts.
    m_editId.clear();
    // Unlocking and clearing span every tab, not just this one.
    m_window.UnlockFields();
    m_window.ClearFields();
    m_state->apply(EditorState::Add);
}

void TItemsSheet::btneditClick()
{
    // The item edited is the selected one, with its own values in the
    // fields, whatever was typed for a new item before.
    QTreeWidgetItem *row = md::selectedRow(ListView1);
    m_editId = row ? row->text(0) : QString();
    if (row) {
        fillItemFields(row);
        ComboBox1->setCurrentIndex(row->text(5) != QStringLiteral("不参与") ? 1 : 0);
    }
    m_state->apply(EditorState::Edit);
    // The window unlocks after the state has taken Edit, so every tab's fields end up writable.
    m_window.UnlockFields();
}

void TItemsSheet::btncancelClick()
{
    // Cancel goes through the window's LockFields, which gives this editor Save rather than
    // Cancel; the fields then show the selected row again or are emptied.
    m_window.LockFields();
    if (QTreeWidgetItem *row = md::selectedRow(ListView1))
        fillItemFields(row);
    else
        m_window.ClearFields();
}

void TItemsSheet::btnsaveClick()
{
    // A price that is not an amount stores nothing; the owner corrects it
    // and saves again. A statement that fails leaves the editor adding or
    // editing as it was; only a save that got an answer locks the fields.
    const std::optional<Money> price = md::typedMoney(edtprice, kPriceField);
    // A rejected price leaves the mode, the fields and the list untouched.
    if (!price)
        return;
    if (IsEditing())
        UpdateItem(*price);
    else
        AddItem(*price);
    // Reached after every add or update that returned, refused ones included; LoadItems blocks
    // selection signals, so no Deselect runs here.
    m_window.LoadItems();
}

void TItemsSheet::AddItem(Money price)
{
    // ComboBox1's index goes in directly as ifkc.
    const items::Check check =
        items::addItem(edtno->text(), edtname->text(), price, edtmemo->text(), ComboBox1->currentIndex());
    // The fields lock whether or not the name or number was refused; the typed values remain.
    m_window.LockFields();
    if (const std::optional<QString> refused = refusal(check)) {
        md::box(*refused, Msg::Warning);
        return;
    }
    md::box(QStringLiteral("参数成功添加！"), Msg::Information);
    // Only a successful write refreshes the receipt drop-down, whose entries are built from the
    // number and name of each stock-kept item.
    m_window.LoadStockItemChoice();
}

void TItemsSheet::UpdateItem(Money price)
{
    // The item chosen for editing; without one there is nothing to update.
    if (m_editId.isEmpty()) {
        m_window.LockFields();
        return;
    }
    const items::Check check = items::updateItem(m_editId, edtno->text(), edtname->text(), price, edtmemo->text(),
                                                 ComboBox1->currentIndex());
    m_window.LockFields();
    if (const std::optional<QString> refused = refusal(check)) {
        md::box(*refused, Msg::Warning);
        return;
    }
    md::box(QStringLiteral("参数编辑成功！"), Msg::Information);
    // As with adding, a renamed or renumbered item or a changed ifkc reaches the drop-down only
    // here.
    m_window.LoadStockItemChoice();
}

void TItemsSheet::Button1Click()
{
    QTreeWidgetItem *row = md::selectedRow(ListView1);
    if (!row)
        return;
    if (md::box(QStringLiteral("确定要删除吗？"), Msg::Question) != Msg::Yes)
        return;
    // Deleted by the ID in column 0, once the user has answered Yes.
    items::deleteItem(row->text(0));
    md::box(QStringLiteral("删除成功!"), Msg::Information);
    m_window.LoadItems();
    // The row is gone: nothing is selected any more, and the item is no
    // longer offered for receipts.
    m_window.ResetItemButtons();
    m_window.LoadStockItemChoice();
}

void TItemsSheet::BitBtn1Click()
{
    // Counts the item selected in the list; with none selected nothing is counted.
    QTreeWidgetItem *row = md::selectedRow(ListView1);
    if (!row)
        return;
    // Stocktaking copies the item's current stock into its count; with current stock 12 the count
    // becomes 12 and Label25 reads 盘点库存：12.
    const int count = items::takeStock(row->text(1));
    m_window.LoadItems();
    md::box(QStringLiteral("库存盘点成功！"), Msg::Information);
    // Set from the returned count, because the reload just before cleared the list and its
    // selection without running ListView1Change.
    Label25->setText(kStockPrefix + QString::number(count));
}
