/*
 * Books stock receipts against an item and lists them. An item is picked in one of two ways:
 * choosing it in the drop-down lists that item's receipts, and selecting a receipt row moves the
 * drop-down to that row's item. Both set m_item, the key that btninput_saveClick books against.
 * The EditorState built in the constructor handles the add, cancel and save buttons and the
 * quantity field. After each save or delete the lists are reloaded, and a save also reloads the
 * window's item list.
 */
#include "masterdata/receiptssheet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "data/clock.h"
#include "data/dberror.h"
#include "masterdata/frmsystem.h"
#include "masterdata/items_ops.h"
#include "masterdata/mdwidgets.h"
#include "ui/fields.h"
#include "ui/handler.h"
#include "ui/msgbox.h"

namespace {

void fillReceipts(QTreeWidget *list, const QList<items::Receipt> &rows)
{
    // The selection model's signals are blocked while the list is rebuilt, so clearing it does not
    // run ListView3Change and send a Deselect to the editor state.
    const QSignalBlocker block(list->selectionModel());
    list->clear();
    // Columns are 0 the hidden key, 1 the item number, 2 the name, 3 the price as "￥0.00", 4 the
    // remark, 5 the quantity and 6 the date. ListView3Change and Button13Click read them by these
    // indexes.
    for (const items::Receipt &r : rows)
        new QTreeWidgetItem(list, {r.id, r.no, r.name, md::yuan(r.price), r.remark, r.inputs,
                                   r.date.toString(QStringLiteral("yyyy-MM-dd"))});
}

}  // namespace

TReceiptsSheet::TReceiptsSheet(TFrmSystem &window) : m_window(window)
{
    setObjectName(QStringLiteral("TabSheet2"));
    QWidget *t = this;
    combo_param = new QComboBox(t);
    combo_param->setObjectName(QStringLiteral("combo_param"));
    combo_param->setMinimumWidth(220);
    combo_param->setPlaceholderText(QStringLiteral("请选择商品"));
    ListView3 = md::reportList(t, QStringLiteral("ListView3"),
                               {{QStringLiteral("编号"), 0},
                                {QStringLiteral("参数代号"), 70},
                                {QStringLiteral("参数名称"), 150},
                                {QStringLiteral("单价"), 80},
                                {QStringLiteral(" 备  注"), 120},
                                {QStringLiteral("入库数量"), 100},
                                {QStringLiteral("入库时间"), 180}});
    Edit6 = md::edit(t, QStringLiteral("Edit6"));
    Edit7 = md::edit(t, QStringLiteral("Edit7"));
    Edit8 = md::edit(t, QStringLiteral("Edit8"));
    // Item number, name and price only show the chosen item and cannot be typed in; the user
    // enters the remark, quantity and date.
    for (QLineEdit *e : {Edit6, Edit7, Edit8})
        e->setEnabled(false);
    Edit9 = md::edit(t, QStringLiteral("Edit9"));
    edtinput_num = md::edit(t, QStringLiteral("edtinput_num"));
    digitsOnly(edtinput_num);
    DateTimePicker1 = new QDateEdit(t);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    btninput_add = md::button(t, QStringLiteral("btninput_add"), QStringLiteral("添加"));
    Button13 = md::button(t, QStringLiteral("Button13"), QStringLiteral("删除"));
    btninput_cancel = md::button(t, QStringLiteral("btninput_cancel"), QStringLiteral("取消"));
    btninput_save = md::button(t, QStringLiteral("btninput_save"), QStringLiteral("保存"));
    Button8 = md::button(t, QStringLiteral("Button8"), QStringLiteral("退出"));

    auto *choose = new QHBoxLayout;
    choose->addWidget(md::label(t, QStringLiteral("请选择商品")));
    choose->addWidget(combo_param);
    choose->addStretch(1);

    auto *form = new QGridLayout;
    form->addWidget(md::label(t, QStringLiteral("参数代码")), 0, 0);
    form->addWidget(Edit6, 0, 1);
    form->addWidget(md::label(t, QStringLiteral("参数名称")), 0, 2);
    form->addWidget(Edit7, 0, 3);
    form->addWidget(md::label(t, QStringLiteral("单  价")), 0, 4);
    form->addWidget(Edit8, 0, 5);
    form->addWidget(md::label(t, QStringLiteral("备  注")), 1, 0);
    form->addWidget(Edit9, 1, 1);
    form->addWidget(md::label(t, QStringLiteral("入库数量")), 1, 2);
    form->addWidget(edtinput_num, 1, 3);
    form->addWidget(md::label(t, QStringLiteral("入库日期")), 1, 4);
    form->addWidget(DateTimePicker1, 1, 5);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);
    form->setColumnStretch(5, 1);

    auto *lay = new QVBoxLayout(t);
    lay->addLayout(choose);
    lay->addWidget(ListView3, 1);
    lay->addLayout(form);
    lay->addLayout(md::buttonRow({btninput_add, Button13, btninput_cancel, btninput_save, Button8}));

    EditorState::Buttons buttons;
    buttons.add = btninput_add;
    buttons.cancel = btninput_cancel;
    buttons.save = btninput_save;
    // Only the quantity field is lockable, and the state gets just the add, cancel and save
    // buttons.
    m_state.emplace(EditorState::entryEditor(), buttons, lockable());

    connectHandler(combo_param, &QComboBox::currentIndexChanged, this, &TReceiptsSheet::combo_paramChange);
    connectHandler(ListView3->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TReceiptsSheet::ListView3Change);
    connectHandler(btninput_add, &QPushButton::clicked, this, &TReceiptsSheet::btninput_addClick);
    connectHandler(btninput_cancel, &QPushButton::clicked, this, &TReceiptsSheet::btninput_cancelClick);
    connectHandler(btninput_save, &QPushButton::clicked, this, &TReceiptsSheet::btninput_saveClick);
    connectHandler(Button13, &QPushButton::clicked, this, &TReceiptsSheet::Button13Click);
}

void TReceiptsSheet::FormShow()
{
    DateTimePicker1->setDate(Clock::today());
    edtinput_num->clear();
    // m_item is emptied before the choices reload, so LoadStockItemChoice does not call forgetItem
    // here. The drop-down may still show the earlier choice, because its signals are blocked, yet
    // nothing is booked until an item is picked again.
    m_item.reset();
    m_state->apply(EditorState::Show);
    LoadStockItemChoice();
    LoadReceipts();
}

void TReceiptsSheet::ClearFields()
{
    for (QLineEdit *e : {edtinput_num, Edit6, Edit7, Edit8, Edit9})
        e->clear();
}

void TReceiptsSheet::LoadReceipts() { fillReceipts(ListView3, items::receipts()); }

void TReceiptsSheet::LoadItemReceipts(const QString &number) { fillReceipts(ListView3, items::itemReceipts(number)); }

void TReceiptsSheet::LoadStockItemChoice()
{
    const QStringList entries = items::stockChoice();
    // Blocking the combo's signals keeps clear and addItems from running combo_paramChange and
    // reloading the list.
    const QSignalBlocker block(combo_param);
    const QString chosen = combo_param->currentText();
    combo_param->clear();
    combo_param->addItems(entries);
    // The item chosen before stays chosen while it is still offered; once
    // it is gone (deleted, or out of stock keeping) nothing is booked
    // against it any more and the tab starts again from choosing an item.
    const int at = chosen.isEmpty() ? -1 : combo_param->findText(chosen);
    // Index -1 leaves no entry chosen, so the placeholder text shows again.
    combo_param->setCurrentIndex(at);
    if (at < 0 && m_item)
        forgetItem();
}

void TReceiptsSheet::forgetItem()
{
    m_item.reset();
    ClearFields();
    m_state->apply(EditorState::Cancel);
    LoadReceipts();
}

void TReceiptsSheet::combo_paramChange()
{
    // The item number comes from the chosen entry's text. The list shows that number's receipts
    // even when byNumber finds no item, and in that case m_item and the fields keep what they
    // held.
    const QString number = items::numberOfChoice(combo_param->currentText());
    const std::optional<items::Item> item = items::byNumber(number);
    LoadItemReceipts(number.trimmed());
    if (!item)
        return;
    m_item = item->id.toLongLong();
    Edit6->setText(item->no);
    Edit8->setText(md::yuan(item->price));
    Edit7->setText(item->name);
    Edit9->setText(item->remark);
}

void TReceiptsSheet::ListView3Change(const QItemSelection &selected, const QItemSelection &)
{
    if (QTreeWidgetItem *row = md::rowIn(ListView3, selected)) {
        Edit6->setText(row->text(1));
        Edit7->setText(row->text(2));
        Edit8->setText(row->text(3));
        Edit9->setText(row->text(4));
        edtinput_num->setText(row->text(5));
        // fillReceipts wrote the date as yyyy-MM-dd, so it parses back with the same format.
        DateTimePicker1->setDate(QDate::fromString(row->text(6), QStringLiteral("yyyy-MM-dd")));
        // A new receipt is booked against the item of this row, the one
        // shown in Edit6; the drop-down follows it.
        if (const std::optional<items::Item> item = items::byNumber(row->text(1))) {
            m_item = item->id.toLongLong();
            // Drop-down entries read "<number>_<name>". When the item is not offered, findText
            // gives -1 and the drop-down stays as it is while m_item still changes.
            const int at = combo_param->findText(item->no + QLatin1Char('_') + item->name);
            if (at >= 0) {
                // Blocked so combo_paramChange does not reload the list and drop the row just
                // selected.
                const QSignalBlocker block(combo_param);
                combo_param->setCurrentIndex(at);
            }
        }
        m_state->apply(EditorState::Select);
    } else {
        m_state->apply(EditorState::Deselect);
    }
}

void TReceiptsSheet::btninput_addClick()
{
    edtinput_num->clear();
    m_state->apply(EditorState::Add);
}

void TReceiptsSheet::btninput_cancelClick()
{
    edtinput_num->clear();
    m_state->apply(EditorState::Cancel);
}

void TReceiptsSheet::btninput_saveClick()
{
    // With no item booked, the save does nothing and shows no message.
    if (!m_item)
        return;
    // Only emptiness is checked here; the quantity text goes to addReceipt untrimmed.
    if (edtinput_num->text().trimmed().isEmpty()) {
        md::box(QStringLiteral("请输入入库数量！"), Msg::Stop);
        edtinput_num->clear();
        return;
    }
    try {
        // False from addReceipt means the booked item is no longer there. The item list and the
        // choices are then reloaded and the item is forgotten.
        if (!items::addReceipt(QString::number(*m_item), edtinput_num->text(), DateTimePicker1->date(),
                               Edit9->text())) {
            md::box(QStringLiteral("此商品已不存在,请重新选择商品!"), Msg::Warning);
            m_window.LoadItems();
            LoadStockItemChoice();
            forgetItem();
            return;
        }
        m_window.LoadItems();
        md::box(QStringLiteral("添加入库记录成功!"), Msg::Information);
        edtinput_num->clear();
        m_state->apply(EditorState::Save);
        // The second load replaces the first, so the list ends up showing the receipts of the
        // drop-down's current entry.
        LoadReceipts();
        LoadItemReceipts(items::numberOfChoice(combo_param->currentText()));
    } catch (const DbError &) {
        // The receipt and the stock stay as they were.
    }
}

void TReceiptsSheet::Button13Click()
{
    // The hidden column 0 gives the receipt key; the quantity in column 5 and the item number in
    // column 1 are passed to deleteReceipt with it.
    QTreeWidgetItem *row = md::selectedRow(ListView3);
    if (!row)
        return;
    if (md::box(QStringLiteral("确定要删除编号为：") + row->text(0) + QStringLiteral(" 的记录吗?"), Msg::Question) !=
        Msg::Yes)
        return;
    try {
        items::deleteReceipt(row->text(0), row->text(5), row->text(1));
        md::box(QStringLiteral("删除成功！"), Msg::Information);
        // After a delete every receipt is listed, whatever item the drop-down shows.
        LoadReceipts();
    } catch (const DbError &) {
        // The receipt and the stock stay as they were.
    }
}
