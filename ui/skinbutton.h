#pragma once
// TSkinButton: the owner-drawn button of the window chrome. The five window
// styles (sbsMin .. sbsHelp) are the 13 x 13 title buttons; sbsBtn is a
// skinned text button drawn from three slices of a 265 x 34 bitmap, with an
// optional picture (magenta is transparent) before its caption.
//
// States: hovered while the mouse is over it, pressed from a left press to
// the release; pressed is drawn only while also hovered, or always with
// DownIn. A click is delivered on a left release over the button, and only
// after it a maximise button turns into a restore button and back, so the
// click handler sees the style the user clicked.

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

enum TSkinButtonStyle { sbsMin, sbsMax, sbsNormal, sbsClose, sbsHelp, sbsBtn };

// The bitmaps of a style, in the order normal, hovered, pressed.
struct SkinButtonBitmapNames {
    QString up, move, down;
};
SkinButtonBitmapNames skinButtonBitmapNames(TSkinButtonStyle style);

// Rounds to the nearest integer, halves to the even neighbour (2.5 -> 2,
// 3.5 -> 4, -1.5 -> -2).
int roundHalfEven(double value);

// Where a sbsBtn button draws its parts. Source rectangles are in the
// bitmap, destinations in the button.
struct SkinButtonGeometry {
    QRect leftSource, leftTarget;
    QRect middleSource, middleTarget;
    QRect rightSource, rightTarget;
    QRect picture;  // null when no picture is drawn
    QPoint text;    // top-left corner of the caption
};

// BUTTON is the button's size, BITMAP the hovered bitmap's size, TEXT the
// caption's width and height in the button's font, PICTURE the picture's
// size or an invalid size when there is none to draw. ALIGNMENT matters
// only without a picture: Qt::AlignLeft puts the caption at x = 25, every
// other alignment centres it.
SkinButtonGeometry skinButtonGeometry(QSize button, QSize bitmap, QSize text, QSize picture,
                                      Qt::Alignment alignment);

class TSkinButton : public QWidget {
    Q_OBJECT
public:
    explicit TSkinButton(QWidget *parent = nullptr);

    TSkinButtonStyle SkinButtonStyle() const { return m_style; }
    // Loads the style's bitmaps when the style changes; window styles take
    // the bitmap's width and height, sbsBtn only its height.
    void SetSkinButtonStyle(TSkinButtonStyle value);

    bool DownIn() const { return m_downIn; }
    void SetDownIn(bool value);
    QPixmap Picture() const { return m_picture; }
    void SetPicture(const QPixmap &value);
    bool HavePicture() const { return m_havePicture; }
    void SetHavePicture(bool value);
    Qt::Alignment Alignment() const { return m_alignment; }
    void SetAlignment(Qt::Alignment value);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &value);

    bool isHovered() const { return m_hover; }
    bool isPressed() const { return m_pressed; }
    // The geometry of the sbsBtn drawing for the current size, caption,
    // font and picture.
    SkinButtonGeometry currentGeometry() const;

    QSize sizeHint() const override { return size(); }

signals:
    void OnClick();
    void OnMouseMove(QPoint pos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void loadBitmaps();

    TSkinButtonStyle m_style = sbsMin;
    QPixmap m_up, m_move, m_down;
    QPixmap m_picture;
    QPixmap m_maskedPicture;
    bool m_havePicture = false;
    bool m_downIn = false;
    bool m_pressed = false;
    bool m_hover = false;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
    QString m_caption;
};
