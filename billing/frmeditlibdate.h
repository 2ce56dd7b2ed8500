#pragma once
// The plate-change dialog (换号): moves an open visit to another plate
// number. Made afresh for each use; the caller fills the visit, Label6 (old
// plate), Label7 and Edit3 (the money caption), empties Edit2 and shows it
// modally.

#include "data/section.h"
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
    // The open visit to move: its section, its plate as stored and its key.
    VisitRef visit;

    void btnsaveClick();
    void btnexitClick();
    // Digits and Backspace pass; returns whether the key is dropped.
    bool Edit2KeyPress(const QString &text, int key);

signals:
    // The occupancy list of the section must be reloaded.
    void reloadList(Section section);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refuse(const QString &text, bool clearFirst);
};
