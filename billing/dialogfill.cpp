/*
 * Fills the bill dialogs from the main window's occupancy lists before they are shown. Each
 * function sets the dialog's visit, looked up by section and plate or passed in, and writes the
 * labels the dialog shows; the dialogs read that visit when they load their lines.
 */
#include "billing/dialogfill.h"

#include <QLabel>
#include <QLineEdit>

#include "billing/frmdogowomen.h"
#include "billing/frmeditlibdate.h"
#include "billing/frminfro.h"
#include "billing/frmsum.h"
#include "data/format.h"
#include "frontdesk/lookup_ops.h"

void FillSettlement(TFrmdoGoWomen &dlg, Section section, const QString &plateText)
{
    dlg.Label3->setText(plateText + QStringLiteral(" 号："));
    // The total is read on its own by plate and section, separately from the OpenVisitRef lookup
    // below.
    dlg.Label1->setText(QStringLiteral("合计：") + fmt::general(OpenVisitTotal(plateText, section)) +
                        QStringLiteral(" 元"));
    dlg.visit = OpenVisitRef(section, plateText);
}

void FillBillDetail(TFrmInfro &dlg, Section section, const QString &plate)
{
    dlg.visit = OpenVisitRef(section, plate);
    dlg.Image1->setVisible(section == Section::Women);
    dlg.Image2->setVisible(section == Section::Men);
    dlg.Label3->setText(plate + QStringLiteral(" 号 "));
    // The total ends with a carriage return, QChar(13).
    dlg.Label5->setText(QStringLiteral(" 总 计 ￥") + fmt::money(OpenVisitTotal(plate, section)) +
                        QStringLiteral("元") + QChar(13));
}

void FillMerge(TFrmSum &dlg, Section section, const QString &plate)
{
    dlg.Label7->setText(guestName(section) + QStringLiteral(" ") + plate + QStringLiteral(" 号"));
    dlg.visit = OpenVisitRef(section, plate);
    // Both edits are cleared, so plates typed for an earlier merge are not offered again.
    dlg.Edit1->clear();
    dlg.Edit2->clear();
}

void FillPlateChange(TFrmEditLibDate &dlg, const VisitRef &visit, const QString &caption)
{
    dlg.visit = visit;
    dlg.Label6->setText(visit.plate);
    dlg.Label7->setText(caption);
    dlg.Edit3->setText(caption);
    dlg.Edit2->clear();
}
