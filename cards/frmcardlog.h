#pragma once
// 会员卡流水: the card ledger of one card (or of every card) over a period,
// newest first, with the period's top-ups and debits. Opened from the card
// list tab of the card window; a fresh window for every opening.

#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "ui/frmshell.h"

class TFrmCardLog : public TFrmMidShell {
    Q_OBJECT
public:
    explicit TFrmCardLog(QWidget *parent = nullptr);

    // The columns of ListView1.
    enum Column { ColTime, ColCardNo, ColKind, ColAmount, ColBefore, ColAfter, ColStation, ColVisit };

    // Reads the rows and totals of the card in Edit1 (every card when it is
    // empty) from DateTimePicker1's day to DateTimePicker2's.
    void BitBtn1Click();
    void Button1Click();

    QLineEdit *Edit1 = nullptr;                // card number; empty: every card
    QDateTimeEdit *DateTimePicker1 = nullptr;  // first day
    QDateTimeEdit *DateTimePicker2 = nullptr;  // last day
    QPushButton *BitBtn1 = nullptr;            // 查询
    QPushButton *Button1 = nullptr;            // 退出
    QTreeWidget *ListView1 = nullptr;          // the ledger rows
    QLabel *Label5 = nullptr;                  // the top-ups: the amounts typed
    QLabel *Label6 = nullptr;                  // the top-ups: what they added to the balances
    QLabel *Label7 = nullptr;                  // the debits

protected:
    void showEvent(QShowEvent *e) override;
};
