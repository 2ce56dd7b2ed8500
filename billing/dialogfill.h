#pragma once
// How the main window fills the bill dialogs before showing them, one
// function per action of the occupancy lists. Sections: 0 men, 1 women.

#include <QString>

class TFrmdoGoWomen;
class TFrmInfro;
class TFrmSum;
class TFrmEditLibDate;

// Settle trigger: PLATETEXT is the settle field's text. Label3, Label1 and
// the hidden plate, section and visit key.
void FillSettlement(TFrmdoGoWomen &dlg, int sex, const QString &plateText);

// Double-click on an icon: PLATE is the item's sub-item 2.
void FillBillDetail(TFrmInfro &dlg, int sex, const QString &plate);

// 合帐 on an icon: the selected visit absorbs the plates typed in the dialog.
void FillMerge(TFrmSum &dlg, int sex, const QString &plate);

// 换号 on an icon: VISITID is sub-item 1, PLATE sub-item 2 (unsplit),
// CAPTION the item's caption ("￥" + total + " 元").
void FillPlateChange(TFrmEditLibDate &dlg, int sex, const QString &visitId, const QString &plate,
                     const QString &caption);
