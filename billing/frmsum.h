#pragma once
// The merge dialog (合帐): merges the listed men's and women's plates into
// one open visit. One instance lives for the whole run; the caller fills
// Label7, the hidden Edit3 (section "0"/"1") and Edit4 (plate), empties
// Edit1 and Edit2 and shows it modally.

#include "ui/frmshell.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TFrmSum : public TFrmMidShell {
    Q_OBJECT
public:
    explicit TFrmSum(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;  // the caption on the title band
    QLabel *Label2 = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLabel *Label8 = nullptr;
    QLabel *Label5 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QLabel *Label9 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label10 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QLineEdit *Edit3 = nullptr;
    QLineEdit *Edit4 = nullptr;

    void Button1Click();
    void Button2Click();

signals:
    // The occupancy list of section SEX (0 men, 1 women) must be reloaded.
    void reloadList(int sex);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
