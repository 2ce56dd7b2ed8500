/*
 * Builds the widgets the master-data sheets share and reads their lists. Each builder gives the
 * widget its parent and object name, box and typedMoney put messages under one title, and the row
 * helpers turn a selection into the QTreeWidgetItem of a flat, single-selection list.
 */
#include "masterdata/mdwidgets.h"

#include <QHeaderView>
#include <QPalette>
#include <QRegularExpressionValidator>

#include "data/format.h"
#include "ui/msgbox.h"

namespace md {

QTreeWidget *reportList(QWidget *parent, const QString &name, const QList<QPair<QString, int>> &columns)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With the last column not stretched, the widths passed in hold as given.
    list->header()->setStretchLastSection(false);
    QStringList labels;
    for (const auto &c : columns)
        labels << c.first;
    list->setHeaderLabels(labels);
    for (int i = 0; i < columns.size(); ++i) {
        // A width of 0 hides the column but keeps its index, so a hidden key column such as "编号"
        // is still read as row->text(0).
        if (columns.at(i).second == 0)
            list->setColumnHidden(i, true);
        else
            list->setColumnWidth(i, columns.at(i).second);
    }
    QPalette p = list->palette();
    p.setColor(QPalette::Base, Qt::black);
    // AlternateBase is black as well, so alternate rows keep the same black background.
    p.setColor(QPalette::AlternateBase, Qt::black);
    p.setColor(QPalette::Text, QColor(0, 255, 0));
    list->setPalette(p);
    return list;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Not auto-default, so Return in a dialog does not press the button that has the focus.
    b->setAutoDefault(false);
    return b;
}

QLineEdit *edit(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

QLabel *label(QWidget *parent, const QString &text) { return new QLabel(text, parent); }

QHBoxLayout *buttonRow(const QList<QPushButton *> &buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton *b : buttons)
        row->addWidget(b);
    row->addStretch(1);
    return row;
}

QString boxTitle() { return QStringLiteral("系统提示"); }

int box(const QString &text, int flags) { return Msg::box(text, boxTitle(), flags); }

QString yuan(Money v) { return QStringLiteral("￥") + fmt::money(v); }

void maskWithStars(QLineEdit *e)
{
    e->setEchoMode(QLineEdit::Password);
    e->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}

std::optional<Money> typedMoney(QLineEdit *field, const QString &caption)
{
    // The text is trimmed first, so " 12 " parses like "12" and the warning quotes the trimmed
    // text.
    const QString typed = field->text().trimmed();
    std::optional<Money> amount = Money::parse(typed);
    if (!amount) {
        box(invalidMoneyText(caption, typed), Msg::Warning);
        field->setFocus();
    }
    return amount;
}

QTreeWidgetItem *selectedRow(const QTreeWidget *list)
{
    const QList<QTreeWidgetItem *> rows = list->selectedItems();
    return rows.isEmpty() ? nullptr : rows.first();
}

QTreeWidgetItem *rowIn(const QTreeWidget *list, const QItemSelection &sel)
{
    const QModelIndexList idx = sel.indexes();
    // A whole-row selection holds one index per column, all of the same row, so the first index
    // gives the row; the list has top-level rows only.
    return idx.isEmpty() ? nullptr : list->topLevelItem(idx.first().row());
}

void selectRow(QTreeWidget *list, int row)
{
    // In a single-selection list setCurrentItem also selects, so the sheets' selectionChanged
    // handlers run.
    list->setCurrentItem(list->topLevelItem(row));
}

}  // namespace md
