/*
 * Builds the widgets the report windows share and gives lists one look: reportList makes a named
 * QTreeWidget, applies darkList's palette and selection rules, sets the captions, then the widths
 * through setColumns. The other helpers make named date pickers, buttons and labels, and figure
 * adds a colour style sheet.
 */
#include "reports/reportlook.h"

#include <QHeaderView>

namespace reportlook {

void darkList(QTreeView *view, const QColor &background, const QColor &text)
{
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setItemsExpandable(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setAllColumnsShowFocus(true);
    view->header()->setStretchLastSection(false);
    QPalette pal = view->palette();
    pal.setColor(QPalette::Base, background);
    // AlternateBase gets the background too, so alternating rows, if turned on, stay the same
    // colour.
    pal.setColor(QPalette::AlternateBase, background);
    pal.setColor(QPalette::Text, text);
    view->setPalette(pal);
}

void showFirstScreen(QAbstractScrollArea *list)
{
    // A hidden list is not painted; repaint() paints now rather than waiting for the event loop.
    if (list->isVisible())
        list->viewport()->repaint();
}

void setColumns(QTreeView *view, const QList<int> &widths)
{
    for (int i = 0; i < widths.size(); ++i) {
        // A width of 0 or 1 hides the column and leaves its width untouched; for example {120, 0,
        // 80} hides only the second column. Columns beyond the list are left as they are.
        view->setColumnHidden(i, widths.at(i) <= 1);
        if (widths.at(i) > 1)
            view->setColumnWidth(i, widths.at(i));
    }
}

QTreeWidget *reportList(QWidget *parent, const char *name, const QList<QPair<QString, int>> &columns,
                        const QColor &background, const QColor &text)
{
    QStringList captions;
    QList<int> widths;
    for (const auto &c : columns) {
        captions << c.first;
        widths << c.second;
    }
    return reportList(parent, name, captions, widths, background, text);
}

QTreeWidget *reportList(QWidget *parent, const char *name, const QStringList &captions, const QList<int> &widths,
                        const QColor &background, const QColor &text)
{
    auto *lv = new QTreeWidget(parent);
    lv->setObjectName(QLatin1String(name));
    darkList(lv, background, text);
    lv->setHeaderLabels(captions);
    setColumns(lv, widths);
    return lv;
}

QDateTimeEdit *datePicker(QWidget *parent, const char *name, const QDateTime &value)
{
    auto *p = new QDateTimeEdit(value, parent);
    p->setObjectName(QLatin1String(name));
    p->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    p->setCalendarPopup(true);
    p->setDateTime(value);
    return p;
}

QPushButton *button(QWidget *parent, const QString &text, const char *name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Neither auto-default nor default, so Enter pressed in another field of the window does not
    // press it.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QLabel *label(QWidget *parent, const QString &text, const char *name)
{
    auto *l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QLatin1String(name));
    return l;
}

QLabel *figure(QWidget *parent, const char *name, const QString &text, const QColor &colour, bool bold)
{
    auto *l = label(parent, text, name);
    // Only the colour and, when BOLD, the weight are set; red and bold gives "color: #ff0000;
    // font-weight: bold;".
    l->setStyleSheet(QStringLiteral("color: %1;%2").arg(colour.name(), bold ? QStringLiteral(" font-weight: bold;") : QString()));
    return l;
}

}  // namespace reportlook
