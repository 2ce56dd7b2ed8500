#pragma once
// 交班: the figures of this desk's shift since its last handover, the
// handover itself, and the handovers recorded before, reopened read-only.
// Opened by F9 and by 【交班】 on the navigation bar; a fresh window each
// time.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "reports/shift_ops.h"
#include "ui/frmshell.h"

class TFrmShift : public TFrmMidShell {
    Q_OBJECT
public:
    explicit TFrmShift(QWidget *parent = nullptr);

    // The columns of LVdelete.
    enum Column { ColTime, ColWhat, ColSection, ColPlate, ColItem, ColAmount, ColTechnician };

    // Shows the shift cbshift names: the open one (index 0), read afresh,
    // or a recorded one.
    void cbshiftChange();
    void btnrefreshClick();
    // After a confirmation, records the open shift and shows the record.
    void btnhandoverClick();
    void btncloseClick();

    // What the window shows now.
    const shift::Figures &shown() const { return m_shown; }

    QLabel *lblstation = nullptr;
    QComboBox *cbshift = nullptr;  // 本班（未交班）, then the handovers, newest first
    QLabel *lblperiod = nullptr;   // from - to
    QLabel *lblmenin = nullptr;
    QLabel *lblwomenin = nullptr;
    QLabel *lblcash = nullptr;
    QLabel *lblcard = nullptr;
    QLabel *lblaccount = nullptr;
    QLabel *lblmerge = nullptr;
    QLabel *lbldelete = nullptr;
    QLabel *lbltopup = nullptr;
    QLabel *lblexpected = nullptr;  // 应收现金
    QLabel *lblopen = nullptr;
    QTreeWidget *LVdelete = nullptr;  // the deletions of the shift
    QPushButton *btnrefresh = nullptr;   // 刷新
    QPushButton *btnhandover = nullptr;  // 交班
    QPushButton *btnclose = nullptr;     // 退出

protected:
    void showEvent(QShowEvent *e) override;

private:
    void fillHandovers(qint64 select);
    void display(const shift::Figures &f);

    shift::Figures m_shown;
};
