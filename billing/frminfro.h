#pragma once
// The bill detail: a small borderless pale-green window with one open
// visit's lines and the lines merged into it, closed by the next click.
// With IfManage set, a right click on an own line offers "删除". One
// instance lives for the whole run; the caller fills the visit, shows
// exactly one of Image1 (women) / Image2 (men), sets Label3 and Label5 and
// shows it modally.

#include <QDialog>

#include "data/section.h"

class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QTreeWidget;
class QTreeWidgetItem;

class TFrmInfro : public QDialog {
    Q_OBJECT
public:
    explicit TFrmInfro(QWidget *parent = nullptr);

    QLabel *Image1 = nullptr;  // women's section picture
    QLabel *Image2 = nullptr;  // men's section picture
    QLabel *Label3 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QTreeWidget *ListView1 = nullptr;
    QLabel *Label7 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *N1 = nullptr;
    // The visit shown: its section, its plate and its key.
    VisitRef visit;

    void FormShow();
    // Deletes the selected own line after asking.
    void N1Click();
    static void ListView1CustomDrawItem(QTreeWidgetItem *item);
    // Whether the delete menu is offered for ITEM: with IfManage set, on
    // the visit's own lines only.
    bool offersDelete(const QTreeWidgetItem *item) const;
    void FormClick();
    void FormDblClick();
    void ListView1Click();
    void Label5Click();
    void Label5DblClick();

protected:
    void showEvent(QShowEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
