#pragma once
// The about box: the program's name and version and the database file it
// works on, light text on a dark panel. A click anywhere closes it.

#include <QLabel>

#include "ui/frmshell.h"

class TFrmAbout : public TFrmMidShell {
    Q_OBJECT
public:
    explicit TFrmAbout(QWidget *parent = nullptr);

    static QString programLine() { return QStringLiteral("程序名称：Calderis V1.1"); }
    // "数据文件：" and the file the connection works on.
    static QString databaseLine();

    void panClientClick();

    QLabel *Label1 = nullptr;  // the program's name, large
    QLabel *Label2 = nullptr;  // programLine(), in lime
    QLabel *Label3 = nullptr;  // databaseLine()
    QLabel *Label4 = nullptr;  // how to close the box

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fillDatabaseLine();
};
