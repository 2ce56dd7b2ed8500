#pragma once
// The settlement dialog: lists an open visit's lines with the lines merged
// into it and closes the visit in cash or against a membership card. One
// instance lives for the whole run; the caller fills Label3, Label1 and the
// visit and shows it modally.

#include "data/section.h"
#include "ui/frmshell.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFrmdoGoWomen : public TFrmMidShell {
    Q_OBJECT
public:
    explicit TFrmdoGoWomen(QWidget *parent = nullptr);

    QLabel *Label2 = nullptr;  // the caption on the title band
    QLabel *Label3 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label4 = nullptr;
    QTreeWidget *ListView1 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QLineEdit *Edit4 = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *Label8 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;
    // The visit to settle: its section, the plate as the settle field held
    // it and its key.
    VisitRef visit;

    void FormShow();
    // Settles in cash (card field empty) or by card. Database errors of the
    // cash path are left to the application's error box.
    void BitBtn1Click();
    void BitBtn2Click();
    void Edit4Change();
    // Digits and Backspace pass; returns whether the key is dropped.
    bool Edit4KeyPress(const QString &text, int key);
    static void ListView1CustomDrawItem(QTreeWidgetItem *item);

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void settleByCard(const QString &card);
};
