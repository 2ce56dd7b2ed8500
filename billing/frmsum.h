#pragma once
// The merge dialog (合帐): merges the listed men's and women's plates into
// one open visit. One instance lives for the whole run; the caller fills
// Label7 and the paying visit, empties Edit1 and Edit2 and shows it
// modally.

#include "data/section.h"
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
    // The visit that pays for the merged plates.
    VisitRef visit;

    void Button1Click();
    void Button2Click();

signals:
    // The occupancy list of the section must be reloaded.
    void reloadList(Section section);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
