#pragma once
// The plate-change dialog (换号): moves an open visit to another plate
// number. Made afresh for each use; the caller fills Edit1 (visit key),
// Label6 and Edit4 (old plate), Label7 and Edit3 (the money caption), Edit5
// (section "0"/"1"), empties Edit2 and shows it modally.

#include "ui/frmshell.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TFrmEditLibDate : public TFrmMidShell {
    Q_OBJECT
public:
    explicit TFrmEditLibDate(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;  // the caption on the title band
    QLabel *Label4 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *Edit3 = nullptr;
    QPushButton *btnsave = nullptr;
    QPushButton *btnexit = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLineEdit *Edit4 = nullptr;
    QLineEdit *Edit5 = nullptr;

    void btnsaveClick();
    void btnexitClick();
    // Digits and Backspace pass; returns whether the key is dropped.
    bool Edit2KeyPress(const QString &text, int key);

signals:
    // The occupancy list of section SEX (0 men, 1 women) must be reloaded.
    void reloadList(int sex);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refuse(const QString &text, bool clearFirst);
};
