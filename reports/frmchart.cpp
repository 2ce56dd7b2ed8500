/*
 * Shows the turnover of a period as stacked bars with a line of guests. showPeriod() reads
 * TurnoverByDay into m_figures and builds a new QChart: a yuan axis on the left for the bars and a
 * guest axis on the right for the line. It then swaps the chart into ChartView1. m_bars and
 * m_guests point into the chart on show. title() reads m_figures, m_start and m_end, so it must be
 * called after they are set. Button1 saves the view as a PNG picture; Button2 closes the window.
 */
#include "reports/frmchart.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QStackedBarSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include "data/format.h"
#include "data/section.h"
#include "ui/handler.h"
#include "ui/msgbox.h"

namespace {

const QColor kMen(0, 160, 0);
const QColor kWomen(220, 0, 0);
const QColor kGuests(0, 0, 200);

// The highest value an axis must show, rounded up to a whole number.
qreal ceilingOf(qreal v) { return v <= 0 ? 1 : std::ceil(v * 1.1); }

}  // namespace

TFrmChart::TFrmChart(QWidget *parent) : TFrmMidShell(parent)
{
    setCaption(QStringLiteral("营业图表"));
    ChartView1 = new QChartView(panClient);
    ChartView1->setObjectName(QStringLiteral("ChartView1"));
    ChartView1->setRenderHint(QPainter::Antialiasing);
    Button1 = new QPushButton(QStringLiteral("保存图片"), panClient);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    Button2 = new QPushButton(QStringLiteral("退  出"), panClient);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *lay = new QVBoxLayout(panClient);
    lay->addWidget(ChartView1, 1);
    lay->addLayout(buttons);
    resize(900, 600);

    connectHandler(Button1, &QPushButton::clicked, this, &TFrmChart::Button1Click);
    connectHandler(Button2, &QPushButton::clicked, this, [this] { close(); });
}

QString TFrmChart::title() const
{
    // The first arg() fills %1 to %3 with the two days and the turnover; a second call fills %4
    // with the guest count.
    return QStringLiteral("%1 至 %2    营业额：￥%3    客人：%4 人")
        .arg(m_start.toString(QStringLiteral("yyyy-MM-dd")), m_end.toString(QStringLiteral("yyyy-MM-dd")),
             fmt::money(m_figures.turnover))
        .arg(m_figures.guests);
}

void TFrmChart::showPeriod(const QDateTime &start, const QDateTime &end)
{
    m_start = start;
    m_end = end;
    m_figures = TurnoverByDay(start, end);

    auto *men = new QBarSet(sectionName(Section::Men));
    auto *women = new QBarSet(sectionName(Section::Women));
    men->setColor(kMen);
    women->setColor(kWomen);
    m_guests = new QLineSeries;
    m_guests->setName(QStringLiteral("客人"));
    m_guests->setColor(kGuests);
    m_guests->setPointsVisible(true);
    QStringList labels;
    qreal highest = 0, mostGuests = 0;
    for (int i = 0; i < m_figures.buckets.size(); ++i) {
        const TurnoverBucket &b = m_figures.buckets.at(i);
        labels << b.label;
        // Bars show yuan; a chart needs no more than the fen a double keeps.
        men->append(b.men.fen() / 100.0);
        women->append(b.women.fen() / 100.0);
        // The guest point of bucket i sits at x = i, the position of its category on the bar axis.
        m_guests->append(i, qreal(b.guests));
        // The yuan axis must reach the stacked height. Men 60 and women 35 give 95, and ceilingOf
        // turns that into ceil(104.5) = 105.
        highest = std::max(highest, (b.men + b.women).fen() / 100.0);
        mostGuests = std::max(mostGuests, qreal(b.guests));
    }
    m_bars = new QStackedBarSeries;
    m_bars->append(men);
    m_bars->append(women);

    auto *chart = new QChart;
    chart->setTitle(title());
    chart->addSeries(m_bars);
    chart->addSeries(m_guests);
    auto *x = new QBarCategoryAxis;
    x->append(labels);
    // A month of days fits below the bars only upright.
    if (labels.size() > 12)
        x->setLabelsAngle(-90);
    chart->addAxis(x, Qt::AlignBottom);
    auto *yuan = new QValueAxis;
    yuan->setTitleText(QStringLiteral("营业额（元）"));
    yuan->setLabelFormat(QStringLiteral("%.0f"));
    yuan->setRange(0, ceilingOf(highest));
    // applyNiceNumbers() may widen the range so that the ticks fall on round values.
    yuan->applyNiceNumbers();
    chart->addAxis(yuan, Qt::AlignLeft);
    auto *people = new QValueAxis;
    people->setTitleText(QStringLiteral("客人（人）"));
    people->setLabelFormat(QStringLiteral("%.0f"));
    people->setRange(0, ceilingOf(mostGuests));
    people->applyNiceNumbers();
    chart->addAxis(people, Qt::AlignRight);
    // QtCharts attaches an axis only to a series already in the chart, so these calls come after
    // addSeries() and addAxis().
    m_bars->attachAxis(x);
    m_bars->attachAxis(yuan);
    m_guests->attachAxis(x);
    m_guests->attachAxis(people);
    chart->legend()->setAlignment(Qt::AlignBottom);

    // setChart() gives the view ownership of the new chart and releases the old one. The old chart
    // is therefore deleted here, together with its series and axes.
    QChart *old = ChartView1->chart();
    ChartView1->setChart(chart);
    delete old;
}

bool TFrmChart::savePicture(const QString &path) const
{
    // grab() renders the view as it stands on screen; save() returns false when the file cannot be
    // written.
    return ChartView1->grab().save(path, "PNG");
}

void TFrmChart::Button1Click()
{
    const QString suggested = QStringLiteral("营业图表-%1-%2.png")
                                  .arg(m_start.toString(QStringLiteral("yyyy-MM-dd")),
                                       m_end.toString(QStringLiteral("yyyy-MM-dd")));
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("保存图片"), suggested,
                                                      QStringLiteral("PNG 图片 (*.png)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    if (!savePicture(path))
        Msg::box(QStringLiteral("图片【%1】无法保存！").arg(path), QStringLiteral("系统提示"), Msg::Warning);
}
