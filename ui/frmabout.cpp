/*
 * Builds the about box on the middle shell: a dark panel with four stacked labels for the name,
 * the program line, the data file and a close hint. A left click on the panel closes the box. The
 * data file line is elided in its middle to fit the panel each time the box is shown or the panel
 * is resized.
 */
#include "ui/frmabout.h"

#include <QDir>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "data/database.h"
#include "ui/skinart.h"

namespace {
QLabel *line(QWidget *parent, const char *name, const QColor &colour, int pixels, bool bold)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    // Clicks pass through the labels to the panel, where the event filter sees them.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    QFont f = l->font();
    f.setPixelSize(pixels);
    f.setBold(bold);
    l->setFont(f);
    // An ignored horizontal size keeps a long text from widening the box; the data file line is
    // elided to fit instead.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return l;
}
}  // namespace

TFrmAbout::TFrmAbout(QWidget *parent) : TFrmMidShell(parent)
{
    setObjectName(QStringLiteral("FrmAbout"));
    setCaption(QStringLiteral("关 于 系 统"));

    // The dark panel of the box (the window-frame colour).
    panClient->setAutoFillBackground(true);
    QPalette pal = panClient->palette();
    pal.setColor(QPalette::Window, QColor(0x10, 0x14, 0x1a));
    panClient->setPalette(pal);
    panClient->setCursor(Qt::PointingHandCursor);

    Label1 = line(panClient, "Label1", skin::accent(), 34, true);
    Label1->setText(QStringLiteral("Calderis"));
    Label2 = line(panClient, "Label2", QColor(0x00, 0xff, 0x00), 16, false);
    Label2->setText(programLine());
    Label3 = line(panClient, "Label3", QColor(0xc8, 0xd0, 0xda), 14, false);
    Label4 = line(panClient, "Label4", QColor(0x6f, 0x7a, 0x87), 12, false);
    Label4->setText(QStringLiteral("单击此处关闭"));

    auto *lay = new QVBoxLayout(panClient);
    lay->setContentsMargins(56, 24, 40, 24);
    lay->setSpacing(12);
    lay->addStretch(3);
    lay->addWidget(Label1);
    lay->addSpacing(8);
    lay->addWidget(Label2);
    lay->addWidget(Label3);
    lay->addStretch(4);
    lay->addWidget(Label4);

    panClient->installEventFilter(this);
    fillDatabaseLine();
}

QString TFrmAbout::databaseLine()
{
    const QString file = db::path();
    return QStringLiteral("数据文件：")
        + (file.isEmpty() ? QStringLiteral("（未连接）") : QDir::toNativeSeparators(file));
}

void TFrmAbout::fillDatabaseLine()
{
    const QString full = databaseLine();
    // The width between the panel's margins (56 left, 40 right).
    const int room = panClient->width() - 96;
    Label3->setText(Label3->fontMetrics().elidedText(full, Qt::ElideMiddle, qMax(room, 200)));
}

void TFrmAbout::panClientClick() { close(); }

bool TFrmAbout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == panClient) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *me = static_cast<QMouseEvent *>(event);
            // Only a left release inside the panel closes the box, so a press dragged off the
            // panel does nothing.
            if (me->button() == Qt::LeftButton && panClient->rect().contains(me->position().toPoint())) {
                panClientClick();
                // Consumed here, so the shell's filter never sees this release.
                return true;
            }
        } else if (event->type() == QEvent::Resize) {
            fillDatabaseLine();
        }
    }
    return TFrmMidShell::eventFilter(watched, event);
}

void TFrmAbout::showEvent(QShowEvent *event)
{
    // Refilled because the panel can be a different width when shown than it was at construction.
    fillDatabaseLine();
    TFrmMidShell::showEvent(event);
}
