#pragma once
// Watches for the modal dialog a handler shows with exec(), lets the test
// look at it, then closes it so that the handler returns.

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>

class ModalProbe {
public:
    explicit ModalProbe(std::function<void(QDialog *)> inspect) : m_inspect(std::move(inspect))
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!d)
                return;
            m_timer.stop();
            ++m_shown;
            m_inspect(d);
            d->reject();
        });
        m_timer.start();
    }
    int shown() const { return m_shown; }

private:
    QTimer m_timer;
    std::function<void(QDialog *)> m_inspect;
    int m_shown = 0;
};
