/*
 * Lists the service-fee items and lets the user add or delete them; there is no editing. Selecting
 * a row copies it into the three fields and keeps its key in m_service, which the delete uses. The
 * add reads the fields, leaves the refusals to services::addService and shows one message for each
 * kind of refusal. After each change the list is reloaded from the table, with selection signals
 * blocked while it is rebuilt.
 */
#include "masterdata/servicessheet.h"

#include <QGridLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "data/dberror.h"
#include "data/format.h"
#include "masterdata/frmsystem.h"
#include "masterdata/mdwidgets.h"
#include "masterdata/service_ops.h"
#include "ui/fields.h"
#include "ui/handler.h"
#include "ui/msgbox.h"

namespace {
// The price field's caption without the blanks that space it out.
const QString kPriceField = QStringLiteral("单价");
}  // namespace

TServicesSheet::TServicesSheet(TFrmSystem &window) : m_window(window)
{
    setObjectName(QStringLiteral("TabSheet4"));
    QWidget *t = this;
    ListView4 = md::reportList(t, QStringLiteral("ListView4"),
                               {{QStringLiteral("编号"), 0},
                                {QStringLiteral("项目名称"), 150},
                                {QStringLiteral(" 单  价"), 70},
                                {QStringLiteral(" 备  注"), 120}});
    edtxm_mc = md::edit(t, QStringLiteral("edtxm_mc"));
    edtxm_mc->setMaxLength(30);
    edtxm_price = md::edit(t, QStringLiteral("edtxm_price"));
    // At most four characters can be typed, for example "9999".
    edtxm_price->setMaxLength(4);
    digitsOnly(edtxm_price);
    edtxm_bz = md::edit(t, QStringLiteral("edtxm_bz"));
    edtxm_bz->setMaxLength(50);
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
    lay->addLayout(md::buttonRow({btnxm_add, btnxm_cancel, btnxm_delete, btnxm_save, Button14}));

    EditorState::Buttons buttons;
    buttons.add = btnxm_add;
    buttons.del = btnxm_delete;
    buttons.cancel = btnxm_cancel;
    buttons.save = btnxm_save;
    // The state gets the add, delete, cancel and save buttons; this sheet has no edit button.
    m_state.emplace(EditorState::addOnlyEditor(), buttons, lockable());

    connectHandler(ListView4->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TServicesSheet::ListView4Change);
    connectHandler(btnxm_add, &QPushButton::clicked, this, &TServicesSheet::btnxm_addClick);
    connectHandler(btnxm_cancel, &QPushButton::clicked, this, &TServicesSheet::btnxm_cancelClick);
    connectHandler(btnxm_save, &QPushButton::clicked, this, &TServicesSheet::btnxm_saveClick);
    connectHandler(btnxm_delete, &QPushButton::clicked, this, &TServicesSheet::btnxm_deleteClick);
}

void TServicesSheet::FormShow()
{
    LoadServices();
    m_state->apply(EditorState::Show);
}

void TServicesSheet::ClearFields()
{
    for (QLineEdit *e : lockable())
        e->clear();
}

void TServicesSheet::LoadServices()
{
    const QList<services::Service> all = services::all();
    // Blocked so clearing the list sends no Deselect, which would also clear every tab's fields
    // through the window.
    const QSignalBlocker block(ListView4->selectionModel());
    ListView4->clear();
    for (const services::Service &s : all) {
        auto *row = new QTreeWidgetItem(ListView4, {s.id, s.name, md::yuan(s.price), s.remark});
        // The price is also stored as Money in column 2's user data, so the editor reads the
        // amount itself instead of parsing the "￥" text.
        row->setData(2, Qt::UserRole, QVariant::fromValue(s.price));
    }
}

void TServicesSheet::ListView4Change(const QItemSelection &selected, const QItemSelection &deselected)
{
    // Deselect is handled before the new row is read, so the window's ClearFields runs first and
    // does not wipe the fields filled below.
    if (!deselected.isEmpty()) {
        m_state->apply(EditorState::Deselect);
        // Losing the selection empties the fields of every tab, as the
        // window has always done.
        m_window.ClearFields();
    }
    QTreeWidgetItem *row = md::rowIn(ListView4, selected);
    if (!row)
        return;
    // m_service is set only when a row is selected; losing the selection leaves it as it was.
    m_service = row->text(0).toLongLong();
    edtxm_mc->setText(row->text(1));
    edtxm_price->setText(fmt::general(row->data(2, Qt::UserRole).value<Money>()));
    edtxm_bz->setText(row->text(3));
    m_state->apply(EditorState::Select);
}

void TServicesSheet::btnxm_addClick()
{
    ClearFields();
    m_state->apply(EditorState::Add);
}

void TServicesSheet::btnxm_cancelClick()
{
    ClearFields();
    m_state->apply(EditorState::Cancel);
}

void TServicesSheet::btnxm_saveClick()
{
    // No price typed is refused below with its own message; a text that is
    // not an amount is refused here.
    std::optional<Money> price;
    if (!edtxm_price->text().trimmed().isEmpty()) {
        // kPriceField names the field in the warning; typedMoney has already put the focus back,
        // so the save just stops.
        price = md::typedMoney(edtxm_price, kPriceField);
        if (!price)
            return;
    }
    services::Check check = services::Check::Done;
    try {
        // The name and remark are passed untrimmed; addService trims them before checking and
        // writing.
        check = services::addService(edtxm_mc->text(), price, edtxm_bz->text());
    } catch (const DbError &) {
        return;  // nothing written; the fields keep their texts
    }
    switch (check) {
    case services::Check::NameMissing:
        md::box(QStringLiteral("请输入服务项目名称!"), Msg::Stop);
        edtxm_mc->setFocus();
        return;
    case services::Check::PriceMissing:
        md::box(QStringLiteral("请输入服务项目单价!"), Msg::Stop);
        edtxm_price->setFocus();
        return;
    case services::Check::NameTaken:
        md::box(QStringLiteral("服务名称重复!"), Msg::Stop);
        edtxm_mc->setFocus();
        return;
    case services::Check::Done:
        break;
    }
    // Reached only for Done, because every refusal returns inside the switch.
    md::box(QStringLiteral("添加成功"), Msg::Information);
    ClearFields();
    m_state->apply(EditorState::Save);
    // The service is already committed here, so a failed reload leaves it added while the list
    // stays as it was.
    try {
        LoadServices();
    } catch (const DbError &) {
    }
}

void TServicesSheet::btnxm_deleteClick()
{
    const QString name = edtxm_mc->text().trimmed();
    // Both a kept key and a name in the field are needed. The confirmation shows the field's text,
    // but the row removed is the one with key m_service.
    if (!m_service || name.isEmpty())
        return;
    if (md::box(QStringLiteral("确定要删除项目【") + name + QStringLiteral("】吗?"), Msg::Question) != Msg::Yes)
        return;
    try {
        services::deleteService(QString::number(*m_service));
        md::box(QStringLiteral("删除数据成功!"), Msg::Information);
        // The service is gone: its key and fields go with it.
        m_service.reset();
        ClearFields();
        LoadServices();
    } catch (const DbError &) {
    }
}
