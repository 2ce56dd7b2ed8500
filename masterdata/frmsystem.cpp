#include "masterdata/frmsystem.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "data/clock.h"
#include "data/dberror.h"
#include "data/format.h"
#include "data/settings.h"
#include "masterdata/items_ops.h"
#include "masterdata/mdwidgets.h"
#include "masterdata/service_ops.h"
#include "ui/msgbox.h"

namespace {

const QString kTitle = QStringLiteral("系统提示");
const QString kStockPrefix = QStringLiteral("盘点库存：");

int box(const QString &text, int flags) { return Msg::box(text, kTitle, flags); }

QString yuan(Money v) { return QStringLiteral("￥") + fmt::money(v); }

// The caption the price fields carry, without the blanks that space it out.
const QString kPriceField = QStringLiteral("单价");

// Whole numbers without sign: the digits and Backspace.
void digitsOnly(QLineEdit *e)
{
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
}

QHBoxLayout *buttonRow(const QList<QPushButton *> &buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton *b : buttons)
        row->addWidget(b);
    row->addStretch(1);
    return row;
}

}  // namespace

TFrmSystem::TFrmSystem(QWidget *parent) : TFrmMidShell(parent)
{
    setObjectName(QStringLiteral("FrmSystem"));
    Label1 = labCaption;
    setCaption(QStringLiteral("系 统 参 数 设 置"));

    auto *outer = new QVBoxLayout(panClient);
    PageControl1 = new QTabWidget(panClient);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    outer->addWidget(PageControl1);

    // Items.
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    {
        QWidget *t = TabSheet1;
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
        lay->addLayout(buttonRow({btnadd, btnedit, Button1, btncancel, btnsave, btnexit}));
    }
    PageControl1->addTab(TabSheet1, QStringLiteral("系统参数"));

    // Stock receipts.
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    {
        QWidget *t = TabSheet2;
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
        for (QLineEdit *e : {Edit6, Edit7, Edit8})
            e->setEnabled(false);
        Edit9 = md::edit(t, QStringLiteral("Edit9"));
        edtinput_num = md::edit(t, QStringLiteral("edtinput_num"));
        digitsOnly(edtinput_num);
        DateTimePicker1 = new QDateEdit(t);
        DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
        DateTimePicker1->setCalendarPopup(true);
        DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        Edit12 = md::edit(t, QStringLiteral("Edit12"));
        Edit12->setVisible(false);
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
        lay->addLayout(buttonRow({btninput_add, Button13, btninput_cancel, btninput_save, Button8}));
    }
    PageControl1->addTab(TabSheet2, QStringLiteral("商品入库"));

    // Stock initialisation.
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    {
        QWidget *t = TabSheet3;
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
        lay->addLayout(buttonRow({Button4, Button5, Button6, Button2}));
    }
    PageControl1->addTab(TabSheet3, QStringLiteral("初始化库存"));

    // Services.
    TabSheet4 = new QWidget;
    TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
    {
        QWidget *t = TabSheet4;
        ListView4 = md::reportList(t, QStringLiteral("ListView4"),
                                   {{QStringLiteral("编号"), 0},
                                    {QStringLiteral("项目名称"), 150},
                                    {QStringLiteral(" 单  价"), 70},
                                    {QStringLiteral(" 备  注"), 120}});
        edtxm_mc = md::edit(t, QStringLiteral("edtxm_mc"));
        edtxm_mc->setMaxLength(30);
        edtxm_price = md::edit(t, QStringLiteral("edtxm_price"));
        edtxm_price->setMaxLength(4);
        digitsOnly(edtxm_price);
        edtxm_bz = md::edit(t, QStringLiteral("edtxm_bz"));
        edtxm_bz->setMaxLength(50);
        Edit11 = md::edit(t, QStringLiteral("Edit11"));
        Edit11->setVisible(false);
        btnxm_add = md::button(t, QStringLiteral("btnxm_add"), QStringLiteral("添加"));
        btnxm_cancel = md::button(t, QStringLiteral("btnxm_cancel"), QStringLiteral("取消"));
        btnxm_delete = md::button(t, QStringLiteral("btnxm_delete"), QStringLiteral("删除"));
        btnxm_save = md::button(t, QStringLiteral("btnxm_save"), QStringLiteral("保存"));
        Button14 = md::button(t, QStringLiteral("Button14"), QStringLiteral("退出"));

        auto *form = new QGridLayout;
        form->addWidget(md::label(t, QStringLiteral("参数名称")), 0, 0);
        form->addWidget(edtxm_mc, 0, 1);
        form->addWidget(md::label(t, QStringLiteral("单  价")), 0, 2);
        form->addWidget(edtxm_price, 0, 3);
        form->addWidget(md::label(t, QStringLiteral("备  注")), 1, 0);
        form->addWidget(edtxm_bz, 1, 1, 1, 3);
        form->setColumnStretch(1, 2);
        form->setColumnStretch(3, 1);

        auto *lay = new QVBoxLayout(t);
        lay->addWidget(ListView4, 1);
        lay->addLayout(form);
        lay->addLayout(buttonRow({btnxm_add, btnxm_cancel, btnxm_delete, btnxm_save, Button14}));
    }
    PageControl1->addTab(TabSheet4, QStringLiteral("服务项目维护"));

    resize(760, 540);

    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TFrmSystem::ListView1Change);
    connect(btnadd, &QPushButton::clicked, this, &TFrmSystem::btnaddClick);
    connect(btnedit, &QPushButton::clicked, this, &TFrmSystem::btneditClick);
    connect(btncancel, &QPushButton::clicked, this, &TFrmSystem::btncancelClick);
    connect(btnsave, &QPushButton::clicked, this, &TFrmSystem::btnsaveClick);
    connect(Button1, &QPushButton::clicked, this, &TFrmSystem::Button1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmSystem::BitBtn1Click);

    connect(combo_param, &QComboBox::currentIndexChanged, this, &TFrmSystem::combo_paramChange);
    connect(ListView3->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TFrmSystem::ListView3Change);
    connect(btninput_add, &QPushButton::clicked, this, &TFrmSystem::btninput_addClick);
    connect(btninput_cancel, &QPushButton::clicked, this, &TFrmSystem::btninput_cancelClick);
    connect(btninput_save, &QPushButton::clicked, this, &TFrmSystem::btninput_saveClick);
    connect(Button13, &QPushButton::clicked, this, &TFrmSystem::Button13Click);

    connect(ListView2->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TFrmSystem::ListView2Change);
    connect(Button4, &QPushButton::clicked, this, &TFrmSystem::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TFrmSystem::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TFrmSystem::Button6Click);

    connect(ListView4->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TFrmSystem::ListView4Change);
    connect(btnxm_add, &QPushButton::clicked, this, &TFrmSystem::btnxm_addClick);
    connect(btnxm_cancel, &QPushButton::clicked, this, &TFrmSystem::btnxm_cancelClick);
    connect(btnxm_save, &QPushButton::clicked, this, &TFrmSystem::btnxm_saveClick);
    connect(btnxm_delete, &QPushButton::clicked, this, &TFrmSystem::btnxm_deleteClick);

    for (QPushButton *exit : {btnexit, Button8, Button2, Button14})
        connect(exit, &QPushButton::clicked, this, &QDialog::close);
}

void TFrmSystem::showEvent(QShowEvent *e)
{
    TFrmMidShell::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void TFrmSystem::FormShow()
{
    LoadItems();
    ClearFields();
    LockFields();
    IsEditing = false;
    m_editId.clear();

    LoadServices();

    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet3), station().IfShowIni == 0);
    PageControl1->setCurrentIndex(0);

    btnxm_cancel->setEnabled(false);
    btnxm_save->setEnabled(false);

    DateTimePicker1->setDate(Clock::today());
    edtinput_num->clear();
    Edit12->clear();
    btninput_cancel->setEnabled(false);
    btninput_save->setEnabled(false);
    LoadStockItemChoice();
    LoadReceipts();

    Label23->setVisible(false);
    Label24->setVisible(false);
    Label24->clear();
}

// ---- lists ---------------------------------------------------------------

void TFrmSystem::LoadItems()
{
    const QList<items::Item> all = items::all();
    {
        const QSignalBlocker block(ListView1->selectionModel());
        ListView1->clear();
        for (const items::Item &it : all) {
            auto *row = new QTreeWidgetItem(ListView1, {it.id, it.no, it.name, yuan(it.price), it.remark,
                                                        it.ifkc != 0 ? QStringLiteral("参与") : QStringLiteral("不参与"),
                                                        it.inikc, it.pandiankc});
            row->setData(3, Qt::UserRole, QVariant::fromValue(it.price));
        }
    }
    const QList<items::Item> kept = items::stockKept();
    const QSignalBlocker block(ListView2->selectionModel());
    ListView2->clear();
    for (const items::Item &it : kept) {
        auto *row = new QTreeWidgetItem(ListView2, {it.id, it.no, it.name, yuan(it.price), it.remark, it.inikc});
        row->setData(3, Qt::UserRole, QVariant::fromValue(it.price));
    }
}

void TFrmSystem::LoadServices()
{
    const QList<services::Service> all = services::all();
    const QSignalBlocker block(ListView4->selectionModel());
    ListView4->clear();
    for (const services::Service &s : all) {
        auto *row = new QTreeWidgetItem(ListView4, {s.id, s.name, yuan(s.price), s.remark});
        row->setData(2, Qt::UserRole, QVariant::fromValue(s.price));
    }
}

namespace {
void fillReceipts(QTreeWidget *list, const QList<items::Receipt> &rows)
{
    const QSignalBlocker block(list->selectionModel());
    list->clear();
    for (const items::Receipt &r : rows)
        new QTreeWidgetItem(list, {r.id, r.no, r.name, yuan(r.price), r.remark, r.inputs,
                                   r.date.toString(QStringLiteral("yyyy-MM-dd"))});
}
}  // namespace

void TFrmSystem::LoadReceipts() { fillReceipts(ListView3, items::receipts()); }

void TFrmSystem::LoadItemReceipts(const QString &number) { fillReceipts(ListView3, items::itemReceipts(number)); }

void TFrmSystem::LoadStockItemChoice()
{
    const QStringList entries = items::stockChoice();
    const QSignalBlocker block(combo_param);
    const QString chosen = combo_param->currentText();
    combo_param->clear();
    combo_param->addItems(entries);
    // The item chosen before stays chosen while it is still offered.
    combo_param->setCurrentIndex(chosen.isEmpty() ? -1 : combo_param->findText(chosen));
}

void TFrmSystem::ClearFields()
{
    for (QLineEdit *e : {edtno, edtname, edtprice, edtmemo, Edit1, Edit2, Edit3, Edit4, edtxm_mc, edtxm_price,
                         edtxm_bz, edtinput_num, Edit6, Edit7, Edit8, Edit9})
        e->clear();
    Edit5->setText(QStringLiteral("0"));
}

QList<QLineEdit *> TFrmSystem::lockable() const
{
    return {edtno, edtname, edtprice, edtmemo, Edit5, edtxm_mc, edtxm_price, edtxm_bz, edtinput_num};
}

void TFrmSystem::LockFields()
{
    for (QLineEdit *e : lockable())
        e->setReadOnly(true);
    btnedit->setEnabled(false);
    btncancel->setEnabled(false);
    btnsave->setEnabled(false);
    btnadd->setEnabled(true);
}

void TFrmSystem::UnlockFields()
{
    for (QLineEdit *e : lockable())
        e->setReadOnly(false);
}

void TFrmSystem::ResetItemButtons()
{
    btncancel->setEnabled(false);
    btnsave->setEnabled(false);
    btnedit->setEnabled(false);
    Button1->setEnabled(false);
    ClearFields();
}

// ---- items tab -----------------------------------------------------------

void TFrmSystem::fillItemFields(QTreeWidgetItem *row)
{
    edtno->setText(row->text(1));
    edtname->setText(row->text(2));
    // The plain number, so that saving without retyping stores it.
    edtprice->setText(fmt::general(row->data(3, Qt::UserRole).value<Money>()));
    edtmemo->setText(row->text(4));
}

void TFrmSystem::ListView1Change(const QItemSelection &selected, const QItemSelection &deselected)
{
    if (!deselected.isEmpty())
        ResetItemButtons();
    QTreeWidgetItem *row = md::rowIn(ListView1, selected);
    if (!row)
        return;
    fillItemFields(row);
    btnedit->setEnabled(true);
    Button1->setEnabled(true);
    for (QLineEdit *e : {edtno, edtname, edtprice, edtmemo})
        e->setReadOnly(true);
    const bool kept = row->text(5) != QStringLiteral("不参与");
    ComboBox1->setCurrentIndex(kept ? 1 : 0);
    Label23->setVisible(kept);
    Label24->setVisible(kept);
    BitBtn1->setVisible(kept);
    Label25->setVisible(kept);
    if (kept) {
        Label24->setText(row->text(6));
        Label25->setText(kStockPrefix + row->text(7));
    }
}

void TFrmSystem::btnaddClick()
{
    UnlockFields();
    ClearFields();
    btnsave->setEnabled(true);
    btncancel->setEnabled(true);
    btnadd->setEnabled(false);
}

void TFrmSystem::btneditClick()
{
    IsEditing = true;
    QTreeWidgetItem *row = md::selectedRow(ListView1);
    m_editId = row ? row->text(0) : QString();
    btncancel->setEnabled(true);
    btnsave->setEnabled(true);
    btnadd->setEnabled(false);
    UnlockFields();
}

void TFrmSystem::btncancelClick()
{
    IsEditing = false;
    LockFields();
    btnedit->setEnabled(false);
    btncancel->setEnabled(false);
    btnsave->setEnabled(false);
    btnadd->setEnabled(true);
    if (QTreeWidgetItem *row = md::selectedRow(ListView1))
        fillItemFields(row);
    else
        ClearFields();
}

void TFrmSystem::btnsaveClick()
{
    // A price that is not an amount stores nothing; the owner corrects it
    // and saves again.
    const std::optional<Money> price = md::typedMoney(edtprice, kPriceField, kTitle);
    if (!price)
        return;
    LockFields();
    if (IsEditing)
        UpdateItem(*price);
    else
        AddItem(*price);
    IsEditing = false;
    LoadItems();
}

void TFrmSystem::AddItem(Money price)
{
    switch (items::addItem(edtno->text(), edtname->text(), price, edtmemo->text(),
                           ComboBox1->currentIndex())) {
    case items::Check::NameTaken:
        box(QStringLiteral("此参数已经存在,请重新添加!"), Msg::Warning);
        return;
    case items::Check::NumberTaken:
        box(QStringLiteral("此参数编号已经存在,请重新添加!"), Msg::Warning);
        return;
    case items::Check::Done:
        break;
    }
    box(QStringLiteral("参数成功添加！"), Msg::Information);
    LoadStockItemChoice();
}

void TFrmSystem::UpdateItem(Money price)
{
    // The item chosen for editing; without one there is nothing to update.
    if (m_editId.isEmpty())
        return;
    switch (items::updateItem(m_editId, edtno->text(), edtname->text(), price, edtmemo->text(),
                              ComboBox1->currentIndex())) {
    case items::Check::NameTaken:
        box(QStringLiteral("此参数已经存在,请重新添加!"), Msg::Warning);
        return;
    case items::Check::NumberTaken:
        box(QStringLiteral("此参数编号已经存在,请重新添加!"), Msg::Warning);
        return;
    case items::Check::Done:
        break;
    }
    box(QStringLiteral("参数编辑成功！"), Msg::Information);
    LoadStockItemChoice();
}

void TFrmSystem::Button1Click()
{
    QTreeWidgetItem *row = md::selectedRow(ListView1);
    if (!row)
        return;
    if (box(QStringLiteral("确定要删除吗？"), Msg::Question) != Msg::Yes)
        return;
    items::deleteItem(row->text(0));
    box(QStringLiteral("删除成功!"), Msg::Information);
    LoadItems();
    // The row is gone: nothing is selected any more, and the item is no
    // longer offered for receipts.
    ResetItemButtons();
    LoadStockItemChoice();
}

void TFrmSystem::BitBtn1Click()
{
    // Counts the item selected in the list; with none selected nothing is counted.
    QTreeWidgetItem *row = md::selectedRow(ListView1);
    if (!row)
        return;
    const int count = items::takeStock(row->text(1));
    LoadItems();
    box(QStringLiteral("库存盘点成功！"), Msg::Information);
    Label25->setText(kStockPrefix + QString::number(count));
}

// ---- receipts tab --------------------------------------------------------

void TFrmSystem::combo_paramChange()
{
    const QString number = items::numberOfChoice(combo_param->currentText());
    const std::optional<items::Item> item = items::byNumber(number);
    LoadItemReceipts(number.trimmed());
    if (!item)
        return;
    Edit12->setText(item->id);
    Edit6->setText(item->no);
    Edit8->setText(yuan(item->price));
    Edit7->setText(item->name);
    Edit9->setText(item->remark);
}

void TFrmSystem::ListView3Change(const QItemSelection &selected, const QItemSelection &)
{
    QTreeWidgetItem *row = md::rowIn(ListView3, selected);
    if (row) {
        Edit6->setText(row->text(1));
        Edit7->setText(row->text(2));
        Edit8->setText(row->text(3));
        Edit9->setText(row->text(4));
        edtinput_num->setText(row->text(5));
        DateTimePicker1->setDate(QDate::fromString(row->text(6), QStringLiteral("yyyy-MM-dd")));
        // A new receipt is booked against the item of this row, the one
        // shown in Edit6; the drop-down follows it.
        if (const std::optional<items::Item> item = items::byNumber(row->text(1))) {
            Edit12->setText(item->id);
            const int at = combo_param->findText(item->no + QLatin1Char('_') + item->name);
            if (at >= 0) {
                const QSignalBlocker block(combo_param);
                combo_param->setCurrentIndex(at);
            }
        }
    }
    edtinput_num->setReadOnly(true);
    btninput_add->setEnabled(true);
    btninput_cancel->setEnabled(false);
    btninput_save->setEnabled(false);
}

void TFrmSystem::btninput_addClick()
{
    edtinput_num->setReadOnly(false);
    edtinput_num->clear();
    btninput_cancel->setEnabled(true);
    btninput_save->setEnabled(true);
    btninput_add->setEnabled(false);
}

void TFrmSystem::btninput_cancelClick()
{
    edtinput_num->setReadOnly(true);
    edtinput_num->clear();
    btninput_add->setEnabled(true);
    btninput_save->setEnabled(false);
    btninput_cancel->setEnabled(false);
}

void TFrmSystem::btninput_saveClick()
{
    if (Edit12->text().trimmed().isEmpty())
        return;
    if (edtinput_num->text().trimmed().isEmpty()) {
        box(QStringLiteral("请输入入库数量！"), Msg::Stop);
        edtinput_num->clear();
        return;
    }
    try {
        items::addReceipt(Edit12->text(), edtinput_num->text(), DateTimePicker1->date(), Edit9->text());
        LoadItems();
        box(QStringLiteral("添加入库记录成功!"), Msg::Information);
        edtinput_num->clear();
        edtinput_num->setReadOnly(true);
        btninput_add->setEnabled(true);
        btninput_cancel->setEnabled(false);
        btninput_save->setEnabled(false);
        LoadReceipts();
        LoadItemReceipts(items::numberOfChoice(combo_param->currentText()));
    } catch (const DbError &) {
        // The receipt and the stock stay as they were.
    }
}

void TFrmSystem::Button13Click()
{
    QTreeWidgetItem *row = md::selectedRow(ListView3);
    if (!row)
        return;
    if (box(QStringLiteral("确定要删除编号为：") + row->text(0) + QStringLiteral(" 的记录吗?"), Msg::Question) != Msg::Yes)
        return;
    try {
        items::deleteReceipt(row->text(0), row->text(5), row->text(1));
        box(QStringLiteral("删除成功！"), Msg::Information);
        LoadReceipts();
    } catch (const DbError &) {
        // The receipt and the stock stay as they were.
    }
}

// ---- stock initialisation tab --------------------------------------------

void TFrmSystem::ListView2Change(const QItemSelection &selected, const QItemSelection &deselected)
{
    if (!deselected.isEmpty())
        ResetItemButtons();
    QTreeWidgetItem *row = md::rowIn(ListView2, selected);
    if (!row)
        return;
    Edit1->setText(row->text(1));
    Edit2->setText(row->text(2));
    Edit3->setText(row->text(3));
    Edit4->setText(row->text(4));
    Edit5->setText(row->text(5));
    Button4->setEnabled(true);
    Button5->setEnabled(false);
    Button6->setEnabled(false);
}

void TFrmSystem::Button4Click()
{
    Button5->setEnabled(true);
    Button6->setEnabled(true);
    Button4->setEnabled(false);
    UnlockFields();
}

void TFrmSystem::Button5Click()
{
    Button4->setEnabled(true);
    Button5->setEnabled(false);
    Button6->setEnabled(false);
    Edit5->setReadOnly(true);
}

void TFrmSystem::Button6Click()
{
    // Only the item selected in the list is initialised.
    if (!md::selectedRow(ListView2))
        return;
    LockFields();
    InitialiseStock();
    IsEditing = false;
    LoadItems();
    Edit5->setReadOnly(true);
    Button5->setEnabled(false);
    Button6->setEnabled(false);
}

void TFrmSystem::InitialiseStock()
{
    items::initialiseStock(Edit1->text(), Edit5->text());
    box(QStringLiteral("初始化库存成功！"), Msg::Information);
}

// ---- services tab --------------------------------------------------------

void TFrmSystem::ListView4Change(const QItemSelection &selected, const QItemSelection &deselected)
{
    if (!deselected.isEmpty()) {
        btnxm_cancel->setEnabled(false);
        btnxm_save->setEnabled(false);
        ClearFields();
    }
    QTreeWidgetItem *row = md::rowIn(ListView4, selected);
    if (!row)
        return;
    Edit11->setText(row->text(0));
    edtxm_mc->setText(row->text(1));
    edtxm_price->setText(fmt::general(row->data(2, Qt::UserRole).value<Money>()));
    edtxm_bz->setText(row->text(3));
    btnxm_add->setEnabled(true);
    btnxm_cancel->setEnabled(false);
    btnxm_save->setEnabled(false);
}

void TFrmSystem::btnxm_addClick()
{
    for (QLineEdit *e : {edtxm_mc, edtxm_price, edtxm_bz}) {
        e->setReadOnly(false);
        e->clear();
    }
    btnxm_add->setEnabled(false);
    btnxm_delete->setEnabled(false);
    btnxm_cancel->setEnabled(true);
    btnxm_save->setEnabled(true);
}

void TFrmSystem::btnxm_cancelClick()
{
    for (QLineEdit *e : {edtxm_mc, edtxm_price, edtxm_bz}) {
        e->setReadOnly(true);
        e->clear();
    }
    btnxm_add->setEnabled(true);
    btnxm_delete->setEnabled(true);
    btnxm_cancel->setEnabled(false);
    btnxm_save->setEnabled(false);
}

void TFrmSystem::btnxm_saveClick()
{
    // No price typed is refused below with its own message; a text that is
    // not an amount is refused here.
    std::optional<Money> price;
    if (!edtxm_price->text().trimmed().isEmpty()) {
        price = md::typedMoney(edtxm_price, kPriceField, kTitle);
        if (!price)
            return;
    }
    services::Check check = services::Check::Done;
    try {
        check = services::addService(edtxm_mc->text(), price, edtxm_bz->text());
    } catch (const DbError &) {
        return;  // nothing written; the fields keep their texts
    }
    switch (check) {
    case services::Check::NameMissing:
        box(QStringLiteral("请输入服务项目名称!"), Msg::Stop);
        edtxm_mc->setFocus();
        return;
    case services::Check::PriceMissing:
        box(QStringLiteral("请输入服务项目单价!"), Msg::Stop);
        edtxm_price->setFocus();
        return;
    case services::Check::NameTaken:
        box(QStringLiteral("服务名称重复!"), Msg::Stop);
        edtxm_mc->setFocus();
        return;
    case services::Check::Done:
        break;
    }
    box(QStringLiteral("添加成功"), Msg::Information);
    edtxm_mc->clear();
    edtxm_price->clear();
    edtxm_bz->clear();
    btnxm_add->setEnabled(true);
    btnxm_delete->setEnabled(true);
    btnxm_cancel->setEnabled(false);
    btnxm_save->setEnabled(false);
    try {
        LoadServices();
    } catch (const DbError &) {
    }
}

void TFrmSystem::btnxm_deleteClick()
{
    const QString name = edtxm_mc->text().trimmed();
    if (Edit11->text().trimmed().isEmpty() || name.isEmpty())
        return;
    if (box(QStringLiteral("确定要删除项目【") + name + QStringLiteral("】吗?"), Msg::Question) != Msg::Yes)
        return;
    try {
        services::deleteService(Edit11->text());
        box(QStringLiteral("删除数据成功!"), Msg::Information);
        // The service is gone: its key and fields go with it.
        Edit11->clear();
        edtxm_mc->clear();
        edtxm_price->clear();
        edtxm_bz->clear();
        LoadServices();
    } catch (const DbError &) {
    }
}
