#pragma once
// 营业图表: the turnover of the consumption window's period as a picture.
// Bars of each day's (or month's) turnover, men and women stacked, the
// guests counted as a line on a second axis, the totals in the title.

#include <QDateTime>
#include <QPushButton>

#include "reports/chart_ops.h"
#include "ui/frmshell.h"

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
class QStackedBarSeries;
class QLineSeries;
QT_END_NAMESPACE

class TFrmChart : public TFrmMidShell {
    Q_OBJECT
public:
    explicit TFrmChart(QWidget *parent = nullptr);

    QChartView *ChartView1 = nullptr;
    QPushButton *Button1 = nullptr;  // 保存图片
    QPushButton *Button2 = nullptr;  // 退  出

    // Reads and draws the period from START to END.
    void showPeriod(const QDateTime &start, const QDateTime &end);
    // The chart as a PNG picture at PATH; false when it cannot be written.
    bool savePicture(const QString &path) const;
    const TurnoverChart &figures() const { return m_figures; }
    QStackedBarSeries *bars() const { return m_bars; }
    QLineSeries *guestLine() const { return m_guests; }
    QString title() const;

    void Button1Click();

private:
    TurnoverChart m_figures;
    QDateTime m_start, m_end;
    QStackedBarSeries *m_bars = nullptr;
    QLineSeries *m_guests = nullptr;
};
