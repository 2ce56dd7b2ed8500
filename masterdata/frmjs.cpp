/*
 * Maintains technicians through a list with number, name and a password column, three fields below
 * it, and add, edit, delete, cancel, save and exit buttons. An EditorState built from the
 * row-editor scheme enables the five editing buttons and the three fields, and each handler feeds
 * it one event such as Select, Add, Edit or Save. m_editId holds the ID of the row 编辑 was pressed
 * for; saving updates that technician while the state's mode is Editing and inserts one otherwise.
 * Stored data is read and written through the technicians functions, and the list is reloaded
 * after saving and after deleting.
 */
#include "masterdata/frmjs.h"

#include <QGridLayout>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "masterdata/mdwidgets.h"
#include "masterdata/technician_ops.h"
#include "ui/handler.h"
#include "ui/msgbox.h"

TFrmJS::TFrmJS(QWidget *parent) : TFrmMidShell(parent)
{
    setObjectName(QStringLiteral("FrmJS"));
    Label1 = labCaption;
    setCaption(QStringLiteral("技 师 维 护"));

    QWidget *c = panClient;
    // Column 0 has width 0 and holds the technician's ID, which edits and deletes read with
    // text(0); the fields show columns 1 to 3.
    ListView1 = md::reportList(c, QStringLiteral("ListView1"),
                               {{QStringLiteral("序号"), 0},
                                {QStringLiteral("技师编号"), 120},
                                {QStringLiteral("技师姓名"), 150},
                                {QStringLiteral("备注"), 230}});
    edtno = md::edit(c, QStringLiteral("edtno"));
    edtname = md::edit(c, QStringLiteral("edtname"));
    edtmemo = md::edit(c, QStringLiteral("edtmemo"));
    md::maskWithStars(edtmemo);
    btnadd = md::button(c, QStringLiteral("btnadd"), QStringLiteral("添加"));
    btnedit = md::button(c, QStringLiteral("btnedit"), QStringLiteral("编辑"));
    Button2 = md::button(c, QStringLiteral("Button2"), QStringLiteral("删除"));
    btncancel = md::button(c, QStringLiteral("btncancel"), QStringLiteral("取消"));
    btnsave = md::button(c, QStringLiteral("btnsave"), QStringLiteral("保存"));
    btnexit = md::button(c, QStringLiteral("btnexit"), QStringLiteral("退出"));

    auto *form = new QGridLayout;
    form->addWidget(md::label(c, QStringLiteral("技师编号")), 0, 0);
    form->addWidget(edtno, 0, 1);
    form->addWidget(md::label(c, QStringLiteral("技师姓名")), 0, 2);
    form->addWidget(edtname, 0, 3);
    form->addWidget(md::label(c, QStringLiteral("密   码")), 1, 0);
    form->addWidget(edtmemo, 1, 1);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);

    auto *lay = new QVBoxLayout(c);
    lay->addWidget(ListView1, 1);
    lay->addLayout(form);
    lay->addLayout(md::buttonRow({btnadd, btnedit, Button2, btncancel, btnsave, btnexit}));
    resize(560, 460);

    // Emplaced here, once every button and field exists, because the state is built from them;
    // every handler below dereferences it.
    m_state.emplace(EditorState::rowEditor(), EditorState::Buttons{btnadd, btnedit, Button2, btncancel, btnsave},
                    QList<QLineEdit *>{edtno, edtname, edtmemo});

    connectHandler(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TFrmJS::ListView1Change);
    connectHandler(btnadd, &QPushButton::clicked, this, &TFrmJS::btnaddClick);
    connectHandler(btnedit, &QPushButton::clicked, this, &TFrmJS::btneditClick);
    connectHandler(btncancel, &QPushButton::clicked, this, &TFrmJS::btncancelClick);
    connectHandler(btnsave, &QPushButton::clicked, this, &TFrmJS::btnsaveClick);
    connectHandler(Button2, &QPushButton::clicked, this, &TFrmJS::Button2Click);
    connectHandler(btnexit, &QPushButton::clicked, this, &QDialog::close);
}

void TFrmJS::showEvent(QShowEvent *e)
{
    TFrmMidShell::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void TFrmJS::FormShow()
{
    // m_editId is cleared so that a save after reopening the window never updates the row edited
    // before.
    LoadTechnicians();
    ClearFields();
    m_state->apply(EditorState::Show);
    m_editId.clear();
}

void TFrmJS::LoadTechnicians()
{
    const QList<technicians::Technician> all = technicians::all();
    // Blocking the selection model keeps clear() from firing ListView1Change, so reloading does
    // not run rowGone; callers that need the reset call it themselves.
    const QSignalBlocker block(ListView1->selectionModel());
    ListView1->clear();
    for (const technicians::Technician &t : all)
        new QTreeWidgetItem(ListView1, {t.id, t.no, t.name, placeholder()});
}

void TFrmJS::ClearFields()
{
    edtno->clear();
    edtname->clear();
    edtmemo->clear();
}

void TFrmJS::fillFields(QTreeWidgetItem *row)
{
    edtno->setText(row->text(1));
    edtname->setText(row->text(2));
    edtmemo->setText(row->text(3));
}

// What losing the selection does: also used when the selected row is gone.
void TFrmJS::rowGone()
{
    m_state->apply(EditorState::Deselect);
    ClearFields();
}

void TFrmJS::ListView1Change(const QItemSelection &selected, const QItemSelection &deselected)
{
    // Moving from one row to another brings both a deselected and a selected part: the editor is
    // first reset, then filled from the new row.
    if (!deselected.isEmpty())
        rowGone();
    QTreeWidgetItem *row = md::rowIn(ListView1, selected);
    if (!row)
        return;
    fillFields(row);
    m_state->apply(EditorState::Select);
}

void TFrmJS::btnaddClick()
{
    // A new technician, also when an edit was under way: saving it inserts.
    m_editId.clear();
    ClearFields();
    m_state->apply(EditorState::Add);
}

void TFrmJS::btneditClick()
{
    // The technician edited is the selected one, with its own values in the
    // fields, whatever was typed for a new one before.
    QTreeWidgetItem *row = md::selectedRow(ListView1);
    // Without a selected row m_editId stays empty, and UpdateTechnician then only applies Save.
    m_editId = row ? row->text(0) : QString();
    if (row)
        fillFields(row);
    m_state->apply(EditorState::Edit);
}

void TFrmJS::btncancelClick()
{
    m_state->apply(EditorState::Cancel);
    if (QTreeWidgetItem *row = md::selectedRow(ListView1))
        fillFields(row);
    else
        ClearFields();
}

void TFrmJS::btnsaveClick()
{
    // A statement that fails leaves the window adding or editing as it was;
    // only a save that got an answer locks the fields.
    if (IsEditing())
        UpdateTechnician();
    else
        AddTechnician();
    LoadTechnicians();
}

void TFrmJS::AddTechnician()
{
    const bool added = technicians::addTechnician(edtno->text(), edtname->text(), edtmemo->text());
    // Save is applied whether or not the number was refused, so a refused add also ends adding,
    // with the typed values left in the fields.
    m_state->apply(EditorState::Save);
    if (!added) {
        md::box(QStringLiteral("此技师编号已经存在,请重新添加!"), Msg::Warning);
        return;
    }
    md::box(QStringLiteral("技师成功添加！"), Msg::Information);
}

void TFrmJS::UpdateTechnician()
{
    if (m_editId.isEmpty()) {
        m_state->apply(EditorState::Save);
        return;
    }
    // The placeholder left as it was shown keeps the stored password; only a
    // retyped one replaces it.
    std::optional<QString> password;
    // QLineEdit::setText in fillFields resets isModified, so an untouched "***" gives no value and
    // the stored password stays; retyping "abc" marks the field modified and stores "abc", and
    // even retyping "***" by hand stores it.
    if (edtmemo->isModified() || edtmemo->text() != placeholder())
        password = edtmemo->text();
    const bool updated = technicians::updateTechnician(m_editId, edtno->text(), edtname->text(), password);
    m_state->apply(EditorState::Save);
    if (!updated) {
        // A false result is shown with the same duplicate-number message as adding.
        md::box(QStringLiteral("此技师编号已经存在,请重新添加!"), Msg::Warning);
        return;
    }
    md::box(QStringLiteral("技师信息编辑成功！"), Msg::Information);
}

void TFrmJS::Button2Click()
{
    QTreeWidgetItem *row = md::selectedRow(ListView1);
    if (!row)
        return;
    if (md::box(QStringLiteral("确定要删除吗？"), Msg::Question) != Msg::Yes)
        return;
    // Deletes by the ID in column 0; the reload blocks selection signals, so rowGone is called
    // afterwards to reset the editor and empty the fields.
    technicians::deleteTechnician(row->text(0));
    md::box(QStringLiteral("删除成功!"), Msg::Information);
    LoadTechnicians();
    rowGone();
}
