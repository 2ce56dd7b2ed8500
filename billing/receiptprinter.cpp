/*
 * Renders receipt text on an 80 mm roll, either on a system printer or as a PDF file in a folder.
 * print turns a Receipt into lines with receiptText and picks the target from the station's
 * ReceiptPrinter setting. Both targets size the page from the line count through pageFor and draw
 * with the same paint routine. printVisit sits behind printAfterSettlement and reprint: it loads
 * the receipt, adds the card and its current balance when one is given, and shows any failure in a
 * warning box instead of returning it.
 */
#include "billing/receiptprinter.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>

#include "billing/settlement_ops.h"
#include "data/clock.h"
#include "data/dberror.h"
#include "ui/msgbox.h"

namespace receipts {

namespace {

const QString kTitle = QStringLiteral("系统提示");
constexpr qreal kWidthMm = 80;   // the usual roll of a receipt printer
constexpr qreal kMarginMm = 4;

QFont bodyFont() { return QFont(QStringLiteral("WenQuanYi Micro Hei"), 9); }

QFont houseFont()
{
    QFont f(QStringLiteral("WenQuanYi Micro Hei"), 12);
    f.setBold(true);
    return f;
}

// Height of the receipt in millimetres for its LINES.
qreal heightMm(int lines) { return 2 * kMarginMm + 12 + lines * 5.0; }

// Draws the receipt on a page as wide as the roll: the house name centred,
// then each line with the text after a tab set flush right.
void paint(QPainter &p, QPagedPaintDevice &device, const QStringList &lines, bool withHouse)
{
    // Dots per inch over 25.4 converts millimetres to device dots. At the PDF's 300 dpi, the 4 mm
    // margin is about 47.2 dots and the 76 mm right edge about 897.6.
    const qreal dotsPerMm = device.logicalDpiX() / 25.4;
    const qreal left = kMarginMm * dotsPerMm;
    const qreal right = (kWidthMm - kMarginMm) * dotsPerMm;
    qreal y = kMarginMm * dotsPerMm;
    for (int i = 0; i < lines.size(); ++i) {
        // Only the first line is the house name, and only when receiptText put one there, so
        // withHouse must match whether HouseName is blank.
        const bool house = withHouse && i == 0;
        p.setFont(house ? houseFont() : bodyFont());
        const QFontMetricsF m(p.font(), &device);
        y += m.ascent();
        const QString &line = lines.at(i);
        const qsizetype tab = line.indexOf(u'\t');
        if (house) {
            p.drawText(QPointF((left + right - m.horizontalAdvance(line)) / 2, y), line);
        } else if (tab < 0) {
            p.drawText(QPointF(left, y), line);
        } else {
            p.drawText(QPointF(left, y), line.left(tab));
            const QString after = line.mid(tab + 1);
            // The text after the first tab is right-aligned by subtracting its width from the
            // right edge; any later tab stays inside that text.
            p.drawText(QPointF(right - m.horizontalAdvance(after), y), after);
        }
        // Past the descent and leading, the house line gets an extra half line height of gap and
        // every other line a quarter.
        y += m.descent() + m.leading() + (house ? m.height() / 2 : m.height() / 4);
    }
}

QPageSize pageFor(const QStringList &lines)
{
    // ExactMatch keeps the computed width and height instead of letting Qt snap to a nearby
    // standard size.
    return QPageSize(QSizeF(kWidthMm, heightMm(int(lines.size()))), QPageSize::Millimeter,
                     QStringLiteral("receipt"), QPageSize::ExactMatch);
}

QString toFolder(const QString &folder, const Receipt &r, const QStringList &lines, bool withHouse)
{
    if (folder.isEmpty())
        return QStringLiteral("没有设置小票文件夹");
    if (!QDir().mkpath(folder))
        return QStringLiteral("文件夹【%1】无法创建").arg(folder);
    // The millisecond timestamp keeps two receipts for the same plate printed in quick succession
    // from sharing a file name.
    const QString name = QStringLiteral("小票-%1-%2-%3.pdf")
                             .arg(Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")),
                                  sectionName(r.section), r.plate);
    QSaveFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("文件【%1】无法写入").arg(file.fileName());
    {
        QPdfWriter pdf(&file);
        pdf.setResolution(300);
        pdf.setPageSize(pageFor(lines));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setTitle(QStringLiteral("小票 %1 %2").arg(sectionName(r.section), r.plate));
        QPainter p;
        if (!p.begin(&pdf))
            return QStringLiteral("文件【%1】无法写入").arg(file.fileName());
        paint(p, pdf, lines, withHouse);
        p.end();
    }
    if (!file.commit())
        return QStringLiteral("文件【%1】无法写入").arg(file.fileName());
    return QString();
}

QString toPrinter(const QString &name, const QStringList &lines, bool withHouse)
{
    // An empty setting means the system's default printer.
    const QPrinterInfo info = name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
    if (info.isNull())
        return name.isEmpty() ? QStringLiteral("没有默认打印机") : QStringLiteral("找不到打印机【%1】").arg(name);
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setPageSize(pageFor(lines));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QPainter p;
    if (!p.begin(&printer))
        return QStringLiteral("打印机【%1】无法打印").arg(info.printerName());
    paint(p, printer, lines, withHouse);
    p.end();
    return QString();
}

void warn(const QString &why)
{
    Msg::box(QStringLiteral("小票没有打印：%1。").arg(why), kTitle, Msg::Warning);
}

// The receipt of settled VISIT; with CARD, paid by that card, whose balance
// now is the balance right after the payment.
void printVisit(qint64 visit, const QString &card)
{
    std::optional<Receipt> r;
    try {
        r = ReceiptOfVisit(visit);
        if (r && !card.isEmpty()) {
            r->card = card;
            r->balanceAfter = CardBalance(card);
        }
    } catch (const DbError &e) {
        warn(e.text());
        return;
    }
    if (!r) {
        warn(QStringLiteral("这张帐单没有结账"));
        return;
    }
    if (const QString why = print(*r, station()); !why.isEmpty())
        warn(why);
}

}  // namespace

QString print(const Receipt &r, const StationSettings &s)
{
    const QStringList lines = receiptText(r, s.HouseName);
    const bool withHouse = !s.HouseName.trimmed().isEmpty();
    // A "pdf:" prefix in any letter case selects a folder; the rest, trimmed, is the folder path.
    if (s.ReceiptPrinter.startsWith(QLatin1String("pdf:"), Qt::CaseInsensitive))
        return toFolder(s.ReceiptPrinter.mid(4).trimmed(), r, lines, withHouse);
    return toPrinter(s.ReceiptPrinter.trimmed(), lines, withHouse);
}

void printAfterSettlement(qint64 visit, const QString &card)
{
    if (station().PrintReceipt == 1)
        printVisit(visit, card);
}

void reprint(qint64 visit) { printVisit(visit, QString()); }

}  // namespace receipts
