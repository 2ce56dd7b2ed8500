#include "billing/dialogfill.h"

#include <QLabel>
#include <QLineEdit>

#include "billing/frmdogowomen.h"
#include "billing/frmeditlibdate.h"
#include "billing/frminfro.h"
#include "billing/frmsum.h"
#include "data/format.h"
#include "frontdesk/lookup_ops.h"

void FillSettlement(TFrmdoGoWomen &dlg, int sex, const QString &plateText)
{
    dlg.Label3->setText(plateText + QStringLiteral(" 号："));
    dlg.Label1->setText(QStringLiteral("合计：") + fmt::general(OpenVisitTotal(plateText, sex)) + QStringLiteral(" 元"));
    dlg.Edit1->setText(plateText);
    dlg.Edit2->setText(sex == 0 ? QStringLiteral("0") : QStringLiteral("1"));
    dlg.Edit3->setText(QString::number(OpenVisitId(sex, plateText)));
}

void FillBillDetail(TFrmInfro &dlg, int sex, const QString &plate)
{
    dlg.Edit1->setText(plate);
    dlg.Edit3->setText(QString::number(OpenVisitId(sex, plate)));
    dlg.Image1->setVisible(sex != 0);
    dlg.Image2->setVisible(sex == 0);
    dlg.Label3->setText(plate + QStringLiteral(" 号 "));
    dlg.Label5->setText(QStringLiteral(" 总 计 ￥") + fmt::money(OpenVisitTotal(plate, sex)) + QStringLiteral("元") +
                        QChar(13));
}

void FillMerge(TFrmSum &dlg, int sex, const QString &plate)
{
    dlg.Label7->setText((sex == 0 ? QStringLiteral("男宾 ") : QStringLiteral("女宾 ")) + plate + QStringLiteral(" 号"));
    dlg.Edit3->setText(sex == 0 ? QStringLiteral("0") : QStringLiteral("1"));
    dlg.Edit4->setText(plate);
    dlg.Edit1->clear();
    dlg.Edit2->clear();
}

void FillPlateChange(TFrmEditLibDate &dlg, int sex, const QString &visitId, const QString &plate,
                     const QString &caption)
{
    dlg.Edit1->setText(visitId);
    dlg.Label6->setText(plate);
    dlg.Label7->setText(caption);
    dlg.Edit4->setText(plate);
    dlg.Edit5->setText(sex == 0 ? QStringLiteral("0") : QStringLiteral("1"));
    dlg.Edit3->setText(caption);
    dlg.Edit2->clear();
}
