#pragma once
// Change of the query password.

#include <QLineEdit>
#include <QPushButton>

#include "ui/frmshell.h"

class TFrmini : public TFrmMidShell {
    Q_OBJECT
public:
    explicit TFrmini(QWidget *parent = nullptr);

    QLineEdit *Edit1 = nullptr;  // old password, masked
    QLineEdit *Edit2 = nullptr;  // new password, masked
    QPushButton *BitBtn1 = nullptr;
    QPushButton *Button1 = nullptr;  // hidden, same action

public slots:
    void FormShow();
    void Button1Click();

protected:
    void showEvent(QShowEvent *e) override;
};
