#include "ui/focuskeeper.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

FocusKeeper::FocusKeeper(QObject *parent) : QObject(parent) { qApp->installEventFilter(this); }

// A destroyed filter leaves the application's list by itself, also while
// the application object is going away.
FocusKeeper::~FocusKeeper() = default;

QWidget *FocusKeeper::windowUnderneath()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowType() == Qt::Window && !qobject_cast<QDialog *>(w) &&
            !w->testAttribute(Qt::WA_DontShowOnScreen))
            return w;
    }
    return nullptr;
}

bool FocusKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        if (w->isWindow() && (w->isModal() || qobject_cast<QDialog *>(w)) && !m_pending) {
            // After the hide is done, once the window system has had its say.
            m_pending = true;
            QTimer::singleShot(0, this, &FocusKeeper::giveBackFocus);
        }
    }
    return false;
}

void FocusKeeper::giveBackFocus()
{
    m_pending = false;
    QWidget *active = QApplication::activeWindow();
    if (active && active->isVisible())
        return;
    QWidget *target = windowUnderneath();
    if (!target)
        return;
    target->raise();
    target->activateWindow();
}
