#pragma once
// The two framed base windows. TFrmShell frames the main window; every
// dialog derives from TFrmMidShell. Derived windows put their controls on
// panClient (give it a layout) and set their caption with setCaption().

#include <QDialog>
#include <QLabel>
#include <QWidget>

class TFrmShell : public QWidget {
    Q_OBJECT
public:
    explicit TFrmShell(QWidget *parent = nullptr);
    // The bold white caption on the title band.
    void setCaption(const QString &text);
    QString caption() const;

    QWidget *panClient = nullptr;
    QLabel *labCaption = nullptr;
};

class TFrmMidShell : public QDialog {
    Q_OBJECT
public:
    explicit TFrmMidShell(QWidget *parent = nullptr);
    void setCaption(const QString &text);
    QString caption() const;

    QWidget *panClient = nullptr;
    QLabel *labCaption = nullptr;
};
