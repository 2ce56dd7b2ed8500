// The main window's actions on open visits and its navigation: settle
// triggers, bill tooltips, the bill detail, the list menus (合帐, 换号,
// the hidden 挂账) and the windows behind the navigation buttons.

#include <QHelpEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolTip>

#include "billing/dialogfill.h"
#include "billing/frmdogowomen.h"
#include "billing/frmeditlibdate.h"
#include "billing/frminfro.h"
#include "billing/frmlook.h"
#include "billing/frmsum.h"
#include "cards/frmcard.h"
#include "cards/frmsearchcard.h"
#include "data/dberror.h"
#include "frontdesk/entry_ops.h"
#include "frontdesk/frmmain.h"
#include "frontdesk/listaction_ops.h"
#include "frontdesk/listactions.h"
#include "masterdata/frmini.h"
#include "masterdata/frmjs.h"
#include "masterdata/frmsystem.h"
#include "reports/frmoutput.h"
#include "reports/frmsearchjs.h"
#include "reports/frmsearchlib.h"
#include "reports/frmshift.h"
#include "ui/frmabout.h"
#include "ui/handler.h"
#include "ui/msgbox.h"

// Connects the settle buttons, the double-clicks, and all six list menu actions. It then installs
// this window as event filter on each list's viewport rather than the list itself. In a
// QAbstractScrollArea the viewport is the widget that receives the mouse and help events over the
// items.
void TFrmMain::wireBillActions()
{
    connectHandler(Button3, &QPushButton::clicked, this, &TFrmMain::Button3Click);
    connectHandler(Button4, &QPushButton::clicked, this, &TFrmMain::Button4Click);
    connectHandler(LVman, &QListWidget::itemDoubleClicked, this, &TFrmMain::LVmanDblClick);
    connectHandler(LVwomen, &QListWidget::itemDoubleClicked, this, &TFrmMain::LVwomenDblClick);
    connectHandler(N1, &QAction::triggered, this, &TFrmMain::N1Click);
    connectHandler(N2, &QAction::triggered, this, &TFrmMain::N2Click);
    connectHandler(N3, &QAction::triggered, this, &TFrmMain::N3Click);
    connectHandler(N4, &QAction::triggered, this, &TFrmMain::N4Click);
    connectHandler(N5, &QAction::triggered, this, &TFrmMain::N5Click);
    connectHandler(N6, &QAction::triggered, this, &TFrmMain::N6Click);
    LVman->viewport()->installEventFilter(this);
    LVwomen->viewport()->installEventFilter(this);
}

// Each dialog is created only while its pointer is still null, so repeated calls keep a single
// instance of each. FrmSum's reloadList connection is made together with its creation, so it is
// never connected twice.
void TFrmMain::createResidentWindows()
{
    if (!FrmdoGoWomen)
        FrmdoGoWomen = new TFrmdoGoWomen(this);
    if (!FrmSum) {
        FrmSum = new TFrmSum(this);
        connectHandler(FrmSum, &TFrmSum::reloadList, this, &TFrmMain::reloadSection);
    }
    if (!FrmInfro)
        FrmInfro = new TFrmInfro(this);
    if (!FrmSearchCard)
        FrmSearchCard = new TFrmSearchCard(this);
}

// Target of the dialogs' reloadList signals, which name the section whose list must be rebuilt;
// only that section's list is reloaded.
void TFrmMain::reloadSection(Section section) { loadList(section); }

// ---------------------------------------------------------------------------
// Settle triggers

void TFrmMain::Settle(Section section)
{
    // The plate field of the section: Edit1 for men, Edit2 for women.
    QLineEdit *field = side(section).settle;
    // Clears and refocuses the plate field so the cashier can type the next plate at once.
    const auto done = [field] {
        field->clear();
        field->setFocus();
    };
    // Ignore leaves the typed text as it is, Refuse clears it silently, and Invalid shows the
    // failure message before clearing.
    switch (ClassifySettleInput(field->text())) {
    case SettleInput::Ignore:
        return;
    case SettleInput::Refuse:
        done();
        return;
    case SettleInput::Invalid:
        Msg::box(SettleFailedText(), SettleFailedTitle(), Msg::Stop);
        done();
        return;
    case SettleInput::Settle:
        break;
    }
    // Settle can be reached before the resident dialogs exist, so they are made here if needed.
    createResidentWindows();
    try {
        // Plates are stored as the decimal text of their value: "012" is 12.
        const QString plate = ParsePlate(field->text().trimmed()).value_or(field->text().trimmed());
        FillSettlement(*FrmdoGoWomen, section, plate);
        // exec blocks until the dialog closes. Only then are the field cleared and the list
        // reloaded, whatever the dialog's outcome.
        FrmdoGoWomen->exec();
        done();
        reloadSection(section);
    } catch (const DbError &) {
        Msg::box(SettleFailedText(), SettleFailedTitle(), Msg::Stop);
        done();
    }
}

void TFrmMain::Edit1KeyDown(int key)
{
    // Both the main Return key and the keypad Enter settle.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        Settle(Section::Men);
}

void TFrmMain::Edit2KeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        Settle(Section::Women);
}

void TFrmMain::Button3Click() { Settle(Section::Men); }
void TFrmMain::Button4Click() { Settle(Section::Women); }

// ---------------------------------------------------------------------------
// Icons

QString TFrmMain::InfoTip(Section section, const Visit &visit) const
{
    // The plate comes from sub-item 2 through ItemPlate and the key from sub-item 1. toLongLong
    // gives 0 for text that is not a number.
    return DisplayTooltip(VisitTooltip(section, ItemPlate(visit.plate), visit.id.toLongLong()));
}

bool TFrmMain::showVisitTooltip(QListWidget *list, QHelpEvent *event)
{
    // Returning true in both branches consumes the help event. Over empty space any earlier tip is
    // hidden instead of being left on screen.
    const QListWidgetItem *item = list->itemAt(event->pos());
    if (!item) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // Passing the item's rectangle makes Qt hide the tip once the cursor leaves that item.
    QToolTip::showText(event->globalPos(), InfoTip(sectionOf(list), visitOf(item)), list->viewport(),
                       list->visualItemRect(item));
    return true;
}

void TFrmMain::showBillDetail(Section section)
{
    // The double-click acts on the current selection; with nothing selected no detail opens.
    const Visit v = selectedVisit(side(section).list);
    if (!v.isValid())
        return;
    createResidentWindows();
    FillBillDetail(*FrmInfro, section, v.plate);
    FrmInfro->exec();
}

void TFrmMain::LVmanDblClick() { showBillDetail(Section::Men); }
void TFrmMain::LVwomenDblClick() { showBillDetail(Section::Women); }

// The menu actions act on the visit selected when the menu opened; invoked
// otherwise (a test, a key), on the list's selection.
namespace {
TFrmMain::Visit menuVisit(const TFrmMain::SectionSide &side)
{
    // The visit remembered when the menu opened takes precedence, so a refresh that changed the
    // selection meanwhile does not redirect the action.
    return side.popupVisit.isValid() ? side.popupVisit : TFrmMain::selectedVisit(side.list);
}
}  // namespace

void TFrmMain::putOnAccount(Section section)
{
    const Visit v = menuVisit(side(section));
    // The list is rebuilt only when PutOnAccountAction reports success.
    if (v.isValid() && PutOnAccountAction(section, ItemPlate(v.plate)))
        reloadSection(section);
}

void TFrmMain::merge(Section section)
{
    const Visit v = menuVisit(side(section));
    if (!v.isValid())
        return;
    createResidentWindows();
    // No reload is done here; FrmSum's reloadList signal, connected in createResidentWindows,
    // rebuilds the list.
    FillMerge(*FrmSum, section, ItemPlate(v.plate));
    FrmSum->exec();
}

void TFrmMain::changePlate(Section section)
{
    const Visit v = menuVisit(side(section));
    if (!v.isValid())
        return;
    // A fresh dialog on the stack, so its reloadList connection ends when the dialog is destroyed
    // on return.
    TFrmEditLibDate dlg(this);
    FillPlateChange(dlg, {section, v.plate, v.id.toLongLong()}, v.caption);
    connectHandler(&dlg, &TFrmEditLibDate::reloadList, this, &TFrmMain::reloadSection);
    dlg.exec();
}

void TFrmMain::N1Click() { putOnAccount(Section::Women); }
void TFrmMain::N3Click() { putOnAccount(Section::Men); }
void TFrmMain::N2Click() { merge(Section::Women); }
void TFrmMain::N4Click() { merge(Section::Men); }
void TFrmMain::N5Click() { changePlate(Section::Women); }
void TFrmMain::N6Click() { changePlate(Section::Men); }

// ---------------------------------------------------------------------------
// Navigation bar and the account query: a fresh window each time, modal.

namespace {
template <class W>
void openModal(QWidget *parent)
{
    // The window lives on the stack and is destroyed when exec returns, so every opening starts
    // from fresh state.
    W w(parent);
    w.exec();
}
}  // namespace

void TFrmMain::SpeedButton3Click() { openModal<TFrmSystem>(this); }
void TFrmMain::SpeedButton2Click() { openModal<TFrmJS>(this); }
// A plate changed from a statistics window shows in the lists at once.
void TFrmMain::SpeedButton6Click()
{
    TFrmSearchJS w(this);
    // The connection lives only as long as this modal window.
    connectHandler(&w, &TFrmSearchJS::reloadList, this, &TFrmMain::reloadSection);
    w.exec();
}

void TFrmMain::SpeedButton4Click()
{
    TFrmSearchLib w(this);
    // As with the technician query, a plate change made here reloads the affected section's list
    // immediately.
    connectHandler(&w, &TFrmSearchLib::reloadList, this, &TFrmMain::reloadSection);
    w.exec();
}
void TFrmMain::SpeedButton9Click() { openModal<TFrmCard>(this); }
void TFrmMain::SpeedButton10Click() { openModal<TFrmOutput>(this); }
void TFrmMain::SpeedButton11Click() { openModal<TFrmShift>(this); }
void TFrmMain::SpeedButton5Click() { openModal<TFrmAbout>(this); }
void TFrmMain::SpeedButton8Click() { openModal<TFrmini>(this); }
void TFrmMain::Button6Click() { openModal<TFrmLook>(this); }
