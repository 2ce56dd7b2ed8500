/*
 * A tabbed window holding four sheets: items, receipts, stock initialisation and services. Each
 * sheet gets a reference to this window and calls back into it, and the window fans show, load,
 * clear, lock and unlock out to the sheets. Locking and unlocking act on the lockable() fields of
 * all four tabs together, while only the items sheet's editor state follows locking.
 */
#include "masterdata/frmsystem.h"

#include <QShowEvent>
#include <QVBoxLayout>

#include "data/settings.h"
#include "ui/handler.h"

TFrmSystem::TFrmSystem(QWidget *parent) : TFrmMidShell(parent)
{
    setObjectName(QStringLiteral("FrmSystem"));
    Label1 = labCaption;
    setCaption(QStringLiteral("系 统 参 数 设 置"));

    auto *outer = new QVBoxLayout(panClient);
    PageControl1 = new QTabWidget(panClient);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    outer->addWidget(PageControl1);

    // Each sheet keeps a reference to this window, which its handlers use for LoadItems,
    // LockFields, ClearFields and the like.
    TabSheet1 = new TItemsSheet(*this);
    TabSheet2 = new TReceiptsSheet(*this);
    TabSheet3 = new TStockInitSheet(*this);
    TabSheet4 = new TServicesSheet(*this);
    PageControl1->addTab(TabSheet1, QStringLiteral("系统参数"));
    PageControl1->addTab(TabSheet2, QStringLiteral("商品入库"));
    PageControl1->addTab(TabSheet3, QStringLiteral("初始化库存"));
    PageControl1->addTab(TabSheet4, QStringLiteral("服务项目维护"));

    // Every tab's 退出 closes the window.
    for (QPushButton *exit : {TabSheet1->btnexit, TabSheet2->Button8, TabSheet3->Button2, TabSheet4->Button14})
        connectHandler(exit, &QPushButton::clicked, this, &QDialog::close);

    resize(760, 540);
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
    TabSheet1->FormShow();
    TabSheet3->FormShow();
    TabSheet4->FormShow();

    // The stock initialisation tab is shown only while station().IfShowIni is 0, and the first tab
    // is made current on every show.
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet3), station().IfShowIni == 0);
    PageControl1->setCurrentIndex(0);

    TabSheet2->FormShow();
}

void TFrmSystem::LoadItems()
{
    TabSheet1->LoadItems();
    TabSheet3->LoadItems();
}

void TFrmSystem::LoadStockItemChoice() { TabSheet2->LoadStockItemChoice(); }

void TFrmSystem::ClearFields()
{
    TabSheet1->ClearFields();
    TabSheet2->ClearFields();
    TabSheet3->ClearFields();
    TabSheet4->ClearFields();
}

QList<QLineEdit *> TFrmSystem::lockable() const
{
    // The four sheets' lists are joined in the order items, stock initialisation, services,
    // receipts.
    return TabSheet1->lockable() + TabSheet3->lockable() + TabSheet4->lockable() + TabSheet2->lockable();
}

void TFrmSystem::LockFields()
{
    for (QLineEdit *e : lockable())
        e->setReadOnly(true);
    // Only the items editor is told Save; the other sheets' editor states are left as they were.
    TabSheet1->state().apply(EditorState::Save);
}

void TFrmSystem::UnlockFields()
{
    for (QLineEdit *e : lockable())
        e->setReadOnly(false);
}

void TFrmSystem::ResetItemButtons()
{
    // Deselect goes to the items editor, then every tab is emptied, not just the items tab.
    TabSheet1->state().apply(EditorState::Deselect);
    ClearFields();
}
