#pragma once
// Small builders shared by the master-data windows: the black-and-lime
// report lists, named buttons and edits, and reading a list's selection.

#include <QHBoxLayout>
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
// A centred row of BUTTONS.
QHBoxLayout *buttonRow(const QList<QPushButton *> &buttons);
// Whole numbers without sign: the field takes the digits and Backspace.
// Shows what is typed as "*".
void maskWithStars(QLineEdit *e);

// The title of every box the master-data windows show.
QString boxTitle();
// A message box under that title; FLAGS and the answer as Msg::box.
int box(const QString &text, int flags);
// "￥" and the amount as "0.00".
QString yuan(Money v);

// The amount typed in FIELD; when it is not one, warns with the field's
// CAPTION and the text, puts the focus back in the field and
// gives nothing.
std::optional<Money> typedMoney(QLineEdit *field, const QString &caption);

// The selected row of LIST, or null.
QTreeWidgetItem *selectedRow(const QTreeWidget *list);
// The first row in SEL, or null.
QTreeWidgetItem *rowIn(const QTreeWidget *list, const QItemSelection &sel);
// Selects ROW and makes it current, as a click does.
void selectRow(QTreeWidget *list, int row);

}  // namespace md
