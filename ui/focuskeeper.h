#pragma once
// When a modal window of the program closes, however it was closed (a key,
// a click, a button that ends it from code), the window underneath becomes
// active again so that the keyboard reaches the field it had focused. A
// window manager does not always do that for a frameless dialog or a
// message box closed by the mouse, and then every key went nowhere.

#include <QObject>

class QWidget;

class FocusKeeper : public QObject {
public:
    // Watches every window of the application while it lives.
    explicit FocusKeeper(QObject *parent = nullptr);
    ~FocusKeeper() override;

    // The window the keyboard should go back to: the modal window still
    // open, else the program's main (non-dialog) window that is shown.
    static QWidget *windowUnderneath();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void giveBackFocus();
    bool m_pending = false;
};
