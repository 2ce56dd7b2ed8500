#pragma once
// The pieces of the occupancy lists' actions that need no window: the bill
// tooltip of an icon, putting a visit on account, and what a settle field's
// text asks for.

#include <QString>

#include "data/section.h"

// The tooltip of an icon: the visit's open lines, the lines merged into it
// (found by the visit's own key) and its total. Lines end with a carriage
// return (character 13); DisplayTooltip() makes the text showable.
QString VisitTooltip(Section section, const QString &plate, qint64 visitId);

// The tooltip with its carriage returns as line breaks, as a tooltip shows it.
QString DisplayTooltip(const QString &tooltip);

// Puts the open visit of PLATE in the section on account (挂账): the visit,
// its lines and its service records get status 8, in one transaction.
// Returns false, changing nothing, when the plate has no open visit there.
bool PutOnAccount(Section section, const QString &plate);

// What a settle trigger does with the text of its field.
enum class SettleInput {
    Ignore,   // empty field: nothing happens
    Refuse,   // a plate above 200: the field is emptied and focused, no message
    Invalid,  // not a whole number: SettleFailedText() is shown, field emptied and focused
    Settle,   // fill the settlement dialog and show it
};
SettleInput ClassifySettleInput(const QString &fieldText);

// The settle trigger's failure box: SettleFailedText(), title "系统警告", flags 16.
QString SettleFailedText();
QString SettleFailedTitle();

// The plate of a list item from its sub-item 2: the first field before "_".
QString ItemPlate(const QString &subItem2);
