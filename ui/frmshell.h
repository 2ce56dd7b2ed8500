#pragma once
// The two framed base windows. TFrmShell frames the main window; every
// dialog derives from TFrmMidShell. Derived windows put their controls on
// panClient (give it a layout) and set their caption with setCaption().
//
// Both are borderless and clipped to a rounded rectangle. Around panClient:
//   panTop  (35 high)  imaTopL | imaTopC (stretched) | imaTopR, the caption
//                      labCaption and the title buttons;
//   Panel3  (the rest) Image7 | panClient | Image8;
//   Panel2  (22 high)  Image4 | Image6 (stretched) | Image5.
// Dragging any of the three title images moves the window. Every framed
// window is at least 640 x 480.

#include <QDialog>
#include <QLabel>
#include <QRegion>
#include <QSize>
#include <QWidget>

class TSkinButton;
class SkinFrame;

// The rounded outline of a framed window of SIZE: the rectangle from (0, 0)
// to the size with corners rounded by an ellipse of 11 x 11.
QRegion roundedFrameRegion(QSize size);

// The left edge of a title button on a title band WIDTH wide: close at
// width - 24, minimise - 58, maximise/restore - 41, help - 75.
enum class TitleButton { Close, Min, Max, Help };
int titleButtonLeft(TitleButton which, int width);
inline constexpr int kTitleButtonTop = 9;
inline constexpr QSize kFrameMinimumSize{640, 480};

class TFrmShell : public QWidget {
    Q_OBJECT
public:
    explicit TFrmShell(QWidget *parent = nullptr);
    // The bold white caption on the title band.
    void setCaption(const QString &text);
    QString caption() const;

    // What a title button does, by its current style: minimise the whole
    // program, maximise, restore, close; help does nothing.
    void TitleButtonClick(TSkinButton *Sender);

    QWidget *panClient = nullptr;
    QLabel *labCaption = nullptr;

    QWidget *panTop = nullptr;
    QWidget *Panel2 = nullptr;
    QWidget *Panel3 = nullptr;
    QLabel *imaTopL = nullptr, *imaTopC = nullptr, *imaTopR = nullptr;
    QLabel *Image4 = nullptr, *Image5 = nullptr, *Image6 = nullptr;
    QLabel *Image7 = nullptr, *Image8 = nullptr;
    TSkinButton *CloseButton = nullptr;
    TSkinButton *MinButton = nullptr;
    TSkinButton *HelpButton = nullptr;
    TSkinButton *MaxButton = nullptr;

private:
    SkinFrame *m_frame = nullptr;
};

// A framed modal dialog with only the close button; closing it rejects.
class TFrmMidShell : public QDialog {
    Q_OBJECT
public:
    explicit TFrmMidShell(QWidget *parent = nullptr);
    void setCaption(const QString &text);
    QString caption() const;

    void TitleButtonClick(TSkinButton *Sender);

    // Each showing places the dialog itself, centred on its owner's window
    // (the screen when it has none) and kept on that screen, so that Qt,
    // the window manager and the screen agree where it is; its drop-downs,
    // calendars and message boxes then open beside what they belong to.
    void setVisible(bool visible) override;
    // Where the dialog goes when it is shown next.
    QPoint placement() const;

    QWidget *panClient = nullptr;
    QLabel *labCaption = nullptr;

    QWidget *panTop = nullptr;
    QWidget *Panel2 = nullptr;
    QWidget *Panel3 = nullptr;
    QLabel *imaTopL = nullptr, *imaTopC = nullptr, *imaTopR = nullptr;
    QLabel *Image4 = nullptr, *Image5 = nullptr, *Image6 = nullptr;
    QLabel *Image7 = nullptr, *Image8 = nullptr;
    TSkinButton *CloseButton = nullptr;

private:
    SkinFrame *m_frame = nullptr;
};
