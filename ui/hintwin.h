#pragma once
// Balloon hints for the whole program. A widget's hint (its toolTip) shows
// as a balloon with an information icon and the title "Quorrin - 温馨提示",
// as soon as the mouse comes onto the widget, in place of Qt's plain
// tooltip. Item tooltips of lists and trees are left to Qt.
//
// A balloon is attached to a widget the first time its hint shows after
// another widget's: the widget under the mouse at the last hint is kept as
// LastHintTarget, so coming back to a widget after another attaches it
// afresh (replacing its earlier balloon), while a widget hinted twice in a
// row keeps the one it has. A balloon lives as long as its widget.

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

class THintBalloon : public QWidget {
    Q_OBJECT
public:
    THintBalloon(QWidget *target, const QString &hint);

    QWidget *target() const { return m_target; }
    QString title() const;
    QString text() const;
    // Shows TEXT with the balloon's stem pointing at TIP (global), below it
    // when there is room on the screen, otherwise above it.
    void popup(const QString &text, QPoint tip);
    bool pointsUp() const { return m_stemUp; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void reshape();

    QPointer<QWidget> m_target;
    QLabel *m_title = nullptr;
    QLabel *m_text = nullptr;
    QTimer *m_hideTimer = nullptr;
    bool m_stemUp = true;
    int m_stemX = 24;
};

class THintWin : public QObject {
    Q_OBJECT
public:
    // Called once by the program's entry after the application object
    // exists; later calls do nothing.
    static void install();
    static THintWin *instance();

    static QString title() { return QStringLiteral("Quorrin - 温馨提示"); }

    // A hint is due for TARGET, the widget under the mouse: attach a balloon
    // unless TARGET was the target of the previous hint, then remember it.
    void ActivateHint(QWidget *target, const QString &hint);
    QWidget *LastHintTarget() const { return m_lastHintTarget; }
    // How many balloons were attached so far.
    int attachments() const { return m_attachments; }
    // The balloon attached to WIDGET, if any.
    static THintBalloon *balloonOf(QWidget *widget);

signals:
    void attached(QWidget *target);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit THintWin(QObject *parent);
    void AttachBalloonTip(QWidget *target, const QString &hint);
    void showBalloon(QWidget *target);
    void hideBalloon();

    QPointer<QWidget> m_lastHintTarget;
    QPointer<THintBalloon> m_shown;
    int m_attachments = 0;
};
