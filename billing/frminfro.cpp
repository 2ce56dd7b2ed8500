/*
 * Builds the borderless bill-detail window, centres it each time code shows it, and fills the line
 * list from LoadVisitLines using visit.plate and visit.id. A left click on the window background,
 * the list viewport or the total label closes it, while the pictures and captions swallow their
 * clicks. When station().IfManage is non-zero, a right click on a line that is not merged opens
 * PopupMenu1. N1Click then deletes that line through DeleteVisitLine, refills the list and
 * rebuilds Label5 from OpenVisitTotal.
 */
#include "billing/frminfro.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "billing/billdetail_ops.h"
#include "billing/linelist.h"
#include "billing/settlement_ops.h"
#include "data/format.h"
#include "data/settings.h"
#include "frontdesk/lookup_ops.h"
#include "ui/handler.h"
#include "ui/msgbox.h"
#include "ui/named.h"

namespace {

// The section's picture: a round badge with the section's word.
QPixmap sectionPicture(const QString &word, const QColor &colour)
{
    // The pixmap starts transparent so only the circle shows against the window colour.
    QPixmap pm(72, 72);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour.darker(140), 3));
    p.setBrush(colour);
    // A 66-pixel circle placed at 3,3 leaves 3 pixels on each side (3+66+3 = 72), so the 3-pixel
    // pen is not clipped at the pixmap edge.
    p.drawEllipse(QRectF(3, 3, 66, 66));
    QFont f = p.font();
    f.setPixelSize(34);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(pm.rect(), Qt::AlignCenter, word);
    return pm;
}

}  // namespace

TFrmInfro::TFrmInfro(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFrmInfro"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 220, 192));
    setPalette(pal);
    // Without auto-fill, the frameless dialog would not paint the pale green set in the palette.
    setAutoFillBackground(true);

    Image1 = named(new QLabel(this), "Image1");
    Image1->setPixmap(sectionPicture(QStringLiteral("女"), QColor(214, 84, 140)));
    Image2 = named(new QLabel(this), "Image2");
    Image2->setPixmap(sectionPicture(QStringLiteral("男"), QColor(52, 104, 196)));
    Image1->setFixedSize(72, 72);
    Image2->setFixedSize(72, 72);

    Label3 = named(new QLabel(this), "Label3");
    QFont bold = Label3->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 6);
    Label3->setFont(bold);

    Label5 = named(new QLabel(this), "Label5");
    QFont big = Label5->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 10);
    Label5->setFont(big);
    Label5->setStyleSheet(QStringLiteral("color: #ff0000;"));

    Label6 = named(new QLabel(QStringLiteral("消费明细"), this), "Label6");
    ListView1 = named(new QTreeWidget(this), "ListView1");
    // Six columns; linelist::Id names the one holding each line's number, which N1Click reads.
    linelist::setup(ListView1, {{QStringLiteral("流水号"), 80},
                                {QStringLiteral("号  牌"), 80},
                                {QStringLiteral("消费项目"), 120},
                                {QStringLiteral("消费金额"), 80},
                                {QStringLiteral("技  师"), 80},
                                {QStringLiteral("时  间"), 180}});
    Label7 = named(new QLabel(QStringLiteral("注：红色数据表示账目合并明细"), this), "Label7");
    Label7->setStyleSheet(QStringLiteral("color: #ff0000;"));

    PopupMenu1 = named(new QMenu(this), "PopupMenu1");
    N1 = PopupMenu1->addAction(QStringLiteral("删除"));
    N1->setObjectName(QStringLiteral("N1"));

    // Clicks on the plate label, the captions and the pictures do nothing;
    // elsewhere on the window a click closes it.
    for (QWidget *w : std::initializer_list<QWidget *>{Image1, Image2, Label3, Label6, Label7})
        w->setAttribute(Qt::WA_NoMousePropagation);
    Label5->installEventFilter(this);
    // Mouse events on a tree arrive at its viewport, not the widget itself, so the filter sits
    // there.
    ListView1->viewport()->installEventFilter(this);

    auto *pictures = new QHBoxLayout;
    pictures->setContentsMargins(0, 0, 0, 0);
    pictures->addWidget(Image1);
    pictures->addWidget(Image2);

    auto *top = new QHBoxLayout;
    top->addLayout(pictures);
    top->addSpacing(8);
    top->addWidget(Label3);
    top->addStretch(1);
    top->addWidget(Label5);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(14, 12, 14, 12);
    lay->addLayout(top);
    lay->addWidget(Label6);
    lay->addWidget(ListView1, 1);
    lay->addWidget(Label7);

    // The context menu starts off; FormShow switches it to CustomContextMenu only when IfManage is
    // non-zero, and only then is customContextMenuRequested emitted.
    ListView1->setContextMenuPolicy(Qt::NoContextMenu);
    connectHandler(ListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QTreeWidgetItem *item = ListView1->itemAt(pos);
        // No menu opens on empty space (null item) or on a merged row.
        if (!offersDelete(item))
            return;
        // Making the clicked row current lets N1Click act on it.
        ListView1->setCurrentItem(item);
        PopupMenu1->popup(ListView1->viewport()->mapToGlobal(pos));
    });
    connectHandler(N1, &QAction::triggered, this, [this] { N1Click(); });
    resize(660, 400);
}

void TFrmInfro::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Shows caused by the window system, such as restoring a minimised window, neither re-centre
    // nor reload.
    if (e->spontaneous())
        return;
    // If the dialog is not yet on a screen, the primary screen is used.
    if (QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        // Example: an available area of 1920×1040 at the origin with the 660×400 window gives a
        // top-left corner of (960-330, 520-200) = (630, 320).
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
    FormShow();
}

void TFrmInfro::FormShow()
{
    linelist::fill(ListView1, LoadVisitLines(visit.plate, visit.id),
                   &TFrmInfro::ListView1CustomDrawItem);
    // The menu policy is worked out again on every show, so a changed IfManage takes effect the
    // next time the window opens.
    ListView1->setContextMenuPolicy(station().IfManage != 0 ? Qt::CustomContextMenu : Qt::NoContextMenu);
}

void TFrmInfro::ListView1CustomDrawItem(QTreeWidgetItem *item) { linelist::drawMerged(item); }

bool TFrmInfro::offersDelete(const QTreeWidgetItem *item) const
{
    // A red row's number belongs to the merged lines, not to this visit's.
    return station().IfManage != 0 && item && !linelist::isMerged(item);
}

void TFrmInfro::N1Click()
{
    QTreeWidgetItem *item = ListView1->currentItem();
    // These checks repeat offersDelete so the action does nothing if the current row is unselected
    // or has become a merged row.
    if (!item || !item->isSelected() || !offersDelete(item))
        return;
    if (Msg::box(QStringLiteral("删除后数据不可恢复，确定要删除吗？"), QStringLiteral("系统提示"), Msg::WarningYesNo) !=
        Msg::Yes)
        return;
    const LineDeletion deleted = DeleteVisitLine(item->text(linelist::Id).toLongLong());
    // When no such line exists, nothing is reported and the list is not reloaded.
    if (deleted.result == Deletion::NoSuchLine)
        return;
    // BelowZero means the line's amount exceeds the bill total; the warning shows both amounts.
    if (deleted.result == Deletion::BelowZero) {
        Msg::box(QStringLiteral("此项金额￥%1大于账单合计￥%2，不能删除！")
                     .arg(deleted.amount.toString(), deleted.total.toString()),
                 QStringLiteral("系统提示"), Msg::Warning);
        return;
    }
    Msg::box(QStringLiteral("删除成功！"), QStringLiteral("系统提示"), Msg::Information);
    // The list is refilled and the total recomputed from the trimmed plate and the visit's
    // section, so Label5 matches the remaining lines.
    FormShow();
    Label5->setText(QStringLiteral(" 总 计 ￥") + fmt::money(OpenVisitTotal(visit.plate.trimmed(), visit.section)) +
                    QStringLiteral("元"));
}

void TFrmInfro::FormClick() { close(); }
void TFrmInfro::FormDblClick() { close(); }
void TFrmInfro::ListView1Click() { close(); }
void TFrmInfro::Label5Click() { close(); }
void TFrmInfro::Label5DblClick() { close(); }

void TFrmInfro::mouseReleaseEvent(QMouseEvent *e)
{
    // Only a release inside the window closes it, so a press that is dragged off and released
    // outside does nothing.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        FormClick();
    else
        QDialog::mouseReleaseEvent(e);
}

void TFrmInfro::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        FormDblClick();
    else
        QDialog::mouseDoubleClickEvent(e);
}

bool TFrmInfro::eventFilter(QObject *watched, QEvent *event)
{
    const bool left = (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick) &&
                      static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    // Left clicks and double clicks on the total label close the window and are consumed.
    if (left && watched == Label5) {
        if (event->type() == QEvent::MouseButtonRelease)
            Label5Click();
        else
            Label5DblClick();
        return true;
    }
    // A single release on the list closes the window, but returning false still lets the view
    // handle that release; double clicks there go to the base filter.
    if (left && watched == ListView1->viewport() && event->type() == QEvent::MouseButtonRelease) {
        ListView1Click();
        return false;
    }
    return QDialog::eventFilter(watched, event);
}
