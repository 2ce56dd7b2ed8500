/*
 * Builds the stock-initialisation tab: a list of stock-kept items, four disabled fields that
 * mirror the selected row, one editable stock field, and edit/cancel/save buttons driven by an
 * EditorState. Selecting a row copies its columns into the fields and moves the editor to Select.
 * 编辑 unlocks the stock field. 保存 writes the stock for the code in Edit1, reloads through the
 * window and puts the editor in its Save state. The sheet shares the window object: losing the
 * selection resets the items tab's buttons, and locking and reloading go through the window.
 */
#include "masterdata/stockinitsheet.h"

#include <QGridLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "masterdata/frmsystem.h"
#include "masterdata/items_ops.h"
#include "masterdata/mdwidgets.h"
#include "ui/handler.h"
#include "ui/msgbox.h"

TStockInitSheet::TStockInitSheet(TFrmSystem &window) : m_window(window)
{
    setObjectName(QStringLiteral("TabSheet3"));
    QWidget *t = this;
    // The 编号 column gets width 0, so each row still carries its key in column 0 while the visible
    // fields read columns 1 to 5.
    ListView2 = md::reportList(t, QStringLiteral("ListView2"),
                               {{QStringLiteral("编号"), 0},
                                {QStringLiteral("参数代号"), 70},
                                {QStringLiteral("参数名称"), 150},
                                {QStringLiteral(" 单  价"), 70},
                                {QStringLiteral(" 备  注"), 120},
                                {QStringLiteral("初始化库存"), 100}});
    Edit1 = md::edit(t, QStringLiteral("Edit1"));
    Edit2 = md::edit(t, QStringLiteral("Edit2"));
    Edit3 = md::edit(t, QStringLiteral("Edit3"));
    Edit4 = md::edit(t, QStringLiteral("Edit4"));
    // Edits 1 to 4 only display the selected row; lockable() lists only Edit5, so the editor state
    // never unlocks them.
    for (QLineEdit *e : {Edit1, Edit2, Edit3, Edit4})
        e->setEnabled(false);
    Edit5 = md::edit(t, QStringLiteral("Edit5"));
    Button4 = md::button(t, QStringLiteral("Button4"), QStringLiteral("编辑"));
    Button5 = md::button(t, QStringLiteral("Button5"), QStringLiteral("取消"));
    Button6 = md::button(t, QStringLiteral("Button6"), QStringLiteral("保存"));
    Button2 = md::button(t, QStringLiteral("Button2"), QStringLiteral("退出"));

    auto *form = new QGridLayout;
    form->addWidget(md::label(t, QStringLiteral("参数代码")), 0, 0);
    form->addWidget(Edit1, 0, 1);
    form->addWidget(md::label(t, QStringLiteral("参数名称")), 0, 2);
    form->addWidget(Edit2, 0, 3);
    form->addWidget(md::label(t, QStringLiteral("单  价")), 1, 0);
    form->addWidget(Edit3, 1, 1);
    form->addWidget(md::label(t, QStringLiteral("备  注")), 1, 2);
    form->addWidget(Edit4, 1, 3);
    form->addWidget(md::label(t, QStringLiteral("初始库存")), 2, 0);
    form->addWidget(Edit5, 2, 1);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);

    auto *lay = new QVBoxLayout(t);
    lay->addWidget(ListView2, 1);
    lay->addLayout(form);
    lay->addLayout(md::buttonRow({Button4, Button5, Button6, Button2}));

    EditorState::Buttons buttons;
    buttons.edit = Button4;
    buttons.cancel = Button5;
    buttons.save = Button6;
    // The editor state needs its buttons and lockable fields, so it is built only after every
    // widget exists, which is why m_state is an optional emplaced here.
    m_state.emplace(EditorState::valueEditor(), buttons, lockable());

    connectHandler(ListView2->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TStockInitSheet::ListView2Change);
    connectHandler(Button4, &QPushButton::clicked, this, &TStockInitSheet::Button4Click);
    connectHandler(Button5, &QPushButton::clicked, this, &TStockInitSheet::Button5Click);
    connectHandler(Button6, &QPushButton::clicked, this, &TStockInitSheet::Button6Click);
}

void TStockInitSheet::FormShow() { m_state->apply(EditorState::Show); }

void TStockInitSheet::LoadItems()
{
    const QList<items::Item> kept = items::stockKept();
    // The blocker keeps clear() and the refill from emitting selectionChanged, so ListView2Change
    // does not run and reset the items tab while the list is rebuilt.
    const QSignalBlocker block(ListView2->selectionModel());
    ListView2->clear();
    for (const items::Item &it : kept)
        new QTreeWidgetItem(ListView2, {it.id, it.no, it.name, md::yuan(it.price), it.remark, it.inikc});
}

void TStockInitSheet::ClearFields()
{
    for (QLineEdit *e : {Edit1, Edit2, Edit3, Edit4})
        e->clear();
    // Edit5 goes back to "0" rather than empty, so a cleared form still holds a stock value.
    Edit5->setText(QStringLiteral("0"));
}

void TStockInitSheet::ListView2Change(const QItemSelection &selected, const QItemSelection &deselected)
{
    // Losing the selection resets the items tab's editor, as the window
    // has always done.
    if (!deselected.isEmpty())
        m_window.ResetItemButtons();
    // When the selection holds no row, the fields keep their previous text and the editor state
    // stays as it is.
    QTreeWidgetItem *row = md::rowIn(ListView2, selected);
    if (!row)
        return;
    // Column 0, the hidden key, is not copied; Edit1 receives the code, and InitialiseStock writes
    // the stock by that code.
    Edit1->setText(row->text(1));
    Edit2->setText(row->text(2));
    Edit3->setText(row->text(3));
    Edit4->setText(row->text(4));
    Edit5->setText(row->text(5));
    m_state->apply(EditorState::Select);
}

void TStockInitSheet::Button4Click()
{
    m_state->apply(EditorState::Edit);
    // The editor moves to Edit before the window unlocks the fields.
    m_window.UnlockFields();
}

void TStockInitSheet::Button5Click() { m_state->apply(EditorState::Cancel); }

void TStockInitSheet::Button6Click()
{
    // Only the item selected in the list is initialised.
    if (!md::selectedRow(ListView2))
        return;
    // Order: lock the fields, write the stock, reload through the window, then apply Save.
    m_window.LockFields();
    InitialiseStock();
    m_window.LoadItems();
    m_state->apply(EditorState::Save);
}

void TStockInitSheet::InitialiseStock()
{
    // Edit5's text is passed as typed; nothing here checks that it is a number.
    items::initialiseStock(Edit1->text(), Edit5->text());
    md::box(QStringLiteral("初始化库存成功！"), Msg::Information);
}
