#pragma once
// How the main window fills the bill dialogs before showing them, one
// function per action of the occupancy lists.

#include <QString>

#include "data/section.h"

class TFrmdoGoWomen;
class TFrmInfro;
class TFrmSum;
class TFrmEditLibDate;

// Settle trigger: PLATETEXT is the settle field's text. Label3, Label1 and
// the visit.
void FillSettlement(TFrmdoGoWomen &dlg, Section section, const QString &plateText);

// Double-click on an icon: PLATE is the item's sub-item 2.
void FillBillDetail(TFrmInfro &dlg, Section section, const QString &plate);

// 合帐 on an icon: the selected visit absorbs the plates typed in the dialog.
void FillMerge(TFrmSum &dlg, Section section, const QString &plate);

// 换号 on an icon: the visit of the item (its plate as sub-item 2, unsplit)
// and CAPTION, the item's caption ("￥" + total + " 元").
void FillPlateChange(TFrmEditLibDate &dlg, const VisitRef &visit, const QString &caption);
