#pragma once
// The card window: top up a membership card (and record its holder's name
// and mobile), report a card lost, look up a balance, open the card list and
// the card ledger.
// A fresh window for every opening; shown modally by the main window.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include "ui/frmshell.h"

class QKeyEvent;
class TFrmSearchCard;

class TFrmCard : public TFrmMidShell {
    Q_OBJECT
public:
    explicit TFrmCard(QWidget *parent = nullptr);

    // The card exists and is not reported lost.
    bool IsValidCard(const QString &number);

    void FormShow();
    // Digit filter of the card-number, amount and mobile fields: Backspace,
    // Enter and the digits pass, any other character is dropped with a beep.
    // Returns true when the key was dropped.
    bool Edit1KeyPress(QKeyEvent *e);

    void Edit1Change();
    void Edit5Change();
    void Edit6Change();
    void Edit12Change();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button6Click();
    void Button7Click();
    void SpeedButton1Click();
    // Opens 会员卡流水 for the card typed whole on the list tab, or for every card.
    void Button8Click();
    void CheckBox1Click();

    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;
    QWidget *TabSheet2 = nullptr;
    QWidget *TabSheet3 = nullptr;
    QWidget *TabSheet4 = nullptr;

    // 会员充值
    QLineEdit *Edit1 = nullptr;  // card number
    QLineEdit *Edit2 = nullptr;  // amount
    QLineEdit *Edit3 = nullptr;  // name
    QLineEdit *Edit4 = nullptr;  // mobile
    QLabel *Label15 = nullptr;   // "当前余额：￥30" once the card number is whole and valid
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    // 挂失/锁卡
    QLineEdit *Edit5 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QLabel *Label11 = nullptr;
    QLabel *Label13 = nullptr;
    QLabel *Label14 = nullptr;
    QLineEdit *Edit7 = nullptr;
    QLineEdit *Edit8 = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *Button4 = nullptr;
    // 余额查询
    QLineEdit *Edit6 = nullptr;
    QLineEdit *Edit9 = nullptr;
    QLineEdit *Edit10 = nullptr;
    QLineEdit *Edit11 = nullptr;
    QPushButton *Button6 = nullptr;
    // 卡清单查询
    QPushButton *Button7 = nullptr;
    QLineEdit *Edit12 = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QPushButton *Button8 = nullptr;  // 会员卡流水

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *e) override;

private:
    // The card number of FIELD, trimmed, when it has exactly CardNoLength
    // characters; empty otherwise.
    QString fullCardNo(QLineEdit *field) const;
    // "此卡无效或者已被挂失!", focus back to FIELD, beep.
    void refuseCard(QLineEdit *field);
    void showSearch(TFrmSearchCard *search);

    QList<QLineEdit *> m_digitFields;
};
