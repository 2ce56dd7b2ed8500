#pragma once
// The look the report windows share: report lists on a dark background,
// date pickers, bold figure labels.

#include <QColor>
#include <QDateTimeEdit>
#include <QLabel>
#include <QList>
#include <QPair>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>
#include <QTreeWidget>

#include "ui/handler.h"

namespace reportlook {

// Dark list with TEXT-coloured rows, whole-row selection, no tree lines.
void darkList(QTreeView *view, const QColor &background, const QColor &text);

// The list reads more rows of MODEL when it is scrolled to its end, and
// only then (a tree view left to itself reads them all, a chunk each time
// it lays out). MODEL is a ChunkedModel.
template <class Model>
void readAtTheEnd(QTreeView *view, Model *model);

// Paints the list now, so that its first rows are on screen while the
// window goes on to its totals.
void showFirstScreen(QAbstractScrollArea *list);

// Column widths; width 0 hides the column (it stays a column).
void setColumns(QTreeView *view, const QList<int> &widths);

QTreeWidget *reportList(QWidget *parent, const char *name, const QList<QPair<QString, int>> &columns,
                        const QColor &background, const QColor &text);
// The same for the columns CAPTIONS of WIDTHS.
QTreeWidget *reportList(QWidget *parent, const char *name, const QStringList &captions, const QList<int> &widths,
                        const QColor &background, const QColor &text);

// A date picker (calendar pop-up) that shows the day and keeps the time of
// day it is given.
QDateTimeEdit *datePicker(QWidget *parent, const char *name, const QDateTime &value);

// A push button that Enter in another field does not press.
QPushButton *button(QWidget *parent, const QString &text, const char *name);

QLabel *label(QWidget *parent, const QString &text, const char *name = nullptr);
QLabel *figure(QWidget *parent, const char *name, const QString &text, const QColor &colour, bool bold = true);

template <class Model>
void readAtTheEnd(QTreeView *view, Model *model)
{
    model->setViewsMayFetch(false);
    QScrollBar *bar = view->verticalScrollBar();
    connectHandler(bar, &QScrollBar::valueChanged, view, [bar, model](int value) {
        if (value == bar->maximum())
            model->fetchMore(QModelIndex());
    });
}

}  // namespace reportlook
