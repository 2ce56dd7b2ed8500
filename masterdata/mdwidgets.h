#pragma once
// Small builders shared by the master-data windows: the black-and-lime
// report lists, named buttons and edits, and reading a list's selection.

#include <QItemSelection>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPair>
#include <QPushButton>
#include <QString>
#include <QTreeWidget>
#include <optional>

#include "data/money.h"

namespace md {

// A report-style list with whole-row single selection, black background and
// lime text. A column of width 0 stays a column but is hidden.
QTreeWidget *reportList(QWidget *parent, const QString &name, const QList<QPair<QString, int>> &columns);
QPushButton *button(QWidget *parent, const QString &name, const QString &caption);
QLineEdit *edit(QWidget *parent, const QString &name);
QLabel *label(QWidget *parent, const QString &text);
// Shows what is typed as "*".
void maskWithStars(QLineEdit *e);

// The amount typed in FIELD; when it is not one, warns with the field's
// CAPTION and the text under TITLE, puts the focus back in the field and
// gives nothing.
std::optional<Money> typedMoney(QLineEdit *field, const QString &caption, const QString &title);

// The selected row of LIST, or null.
QTreeWidgetItem *selectedRow(const QTreeWidget *list);
// The first row in SEL, or null.
QTreeWidgetItem *rowIn(const QTreeWidget *list, const QItemSelection &sel);
// Selects ROW and makes it current, as a click does.
void selectRow(QTreeWidget *list, int row);

}  // namespace md
