#pragma once
#include <QWidget>

// The cashier's working screen.
class TFrmMain : public QWidget {
    Q_OBJECT
public:
    explicit TFrmMain(QWidget *parent = nullptr);
};
