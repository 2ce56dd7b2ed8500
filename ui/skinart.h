#pragma once
// The artwork of the window chrome: the title-button bitmaps (fbClose,
// fbCloseMove, ... btnUp, btnMove, btnDown) and the frame strips around every
// framed window. Everything is drawn with QPainter when first asked for and
// kept for the rest of the run, so the program ships no image files.
//
// The look: a dark slate title band, light glyphs, and one teal accent for
// hovered and pressed buttons and the line under the title band.

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace skin {

// The bitmap called NAME, looked up regardless of case ("fbclose" and
// "FBCLOSE" are the same picture). A null pixmap when there is none.
QPixmap bitmap(const QString &name);

// The names of all bitmaps, as they are spelled.
QStringList names();

// Colours shared with the windows that draw next to the chrome.
QColor accent();        // hovered and pressed title buttons, the title-band line
QColor bandDark();      // the title band, side and bottom strips
QColor captionText();   // the window caption on the title band

}  // namespace skin
