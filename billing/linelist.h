#pragma once
// The report-style line list of the bill views: hidden or narrow column
// 流水号 (the line number), plate, item, amount, technician, time, and an
// undisplayed marker "否" (own line) or "是" (merged line, drawn red).

#include <QList>
#include <QPair>
#include <QString>

#include "billing/settlement_ops.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace linelist {

enum Column { Id = 0, Plate, Item, Amount, Technician, Time, Marker };

// Columns with their titles and widths (width 0 hides the column; -1 keeps
// the default); the marker column is added hidden. Lime on dark, whole rows.
void setup(QTreeWidget *list, const QList<QPair<QString, int>> &columns);

// Replaces the rows with LINES; DRAW colours each new row.
void fill(QTreeWidget *list, const QList<VisitLine> &lines, void (*draw)(QTreeWidgetItem *));

// Red text for merged rows.
void drawMerged(QTreeWidgetItem *item);

bool isMerged(const QTreeWidgetItem *item);

}  // namespace linelist
