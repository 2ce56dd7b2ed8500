#include "bench/listwindows.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>

#include "billing/frmlook.h"
#include "bench/generator.h"
#include "cards/frmsearchcard.h"
#include "data/clock.h"
#include "reports/frmoutput.h"
#include "reports/frmsearchjs.h"
#include "reports/frmsearchlib.h"

namespace bench {

namespace {
const QElapsedTimer *g_clock = nullptr;
qint64 g_firstScreen = -1;
}  // namespace

void beginRepetition(const QElapsedTimer *clock)
{
    g_clock = clock;
    g_firstScreen = -1;
}

void endRepetition() { g_clock = nullptr; }

qint64 firstScreenNs() { return g_firstScreen; }

// Watches a list's viewport: the first paint of a repetition is delivered
// from here, so that its end is known.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QAbstractScrollArea *list) : m_viewport(list->viewport())
    {
        m_viewport->installEventFilter(this);
    }
    // Paints the list now unless a list has painted in this repetition.
    void ensure()
    {
        if (g_firstScreen < 0)
            m_viewport->repaint();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_viewport || event->type() != QEvent::Paint || m_inside || !g_clock || g_firstScreen >= 0)
            return false;
        m_inside = true;
        QCoreApplication::sendEvent(m_viewport, event);
        m_inside = false;
        g_firstScreen = g_clock->nsecsElapsed();
        return true;
    }

private:
    QWidget *m_viewport;
    bool m_inside = false;
};

namespace {
// A maximised window on a 1024 x 768 screen.
template <class W>
std::unique_ptr<W> window()
{
    auto w = std::make_unique<W>();
    w->resize(1024, 768);
    return w;
}
}  // namespace

ListWindows::ListWindows(const QDateTime &now, const QDateTime &start, const QDateTime &end)
    : m_now(now), m_start(start), m_end(end)
{
    // The settled bills fill their list as the window shows; shown once at
    // a moment without bills, so that the naive copy does not read its
    // whole history for nothing before the timing starts.
    Clock::pin(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    m_look = window<TFrmLook>();
    m_look->show();
    Clock::pin(now);
    m_lookWatch = std::make_unique<FirstPaint>(m_look->ListView1);

    m_tech = window<TFrmSearchJS>();
    m_tech->show();
    m_tech->Edit2->setText(QStringLiteral("8"));
    m_tech->Edit1->setText(QStringLiteral("60"));
    m_tech->DateTimePicker1->setDateTime(start);
    m_tech->DateTimePicker2->setDateTime(end);
    m_techWatch = std::make_unique<FirstPaint>(m_tech->ListView1);

    m_lib = window<TFrmSearchLib>();
    m_lib->show();
    m_lib->DateTimePicker1->setDateTime(start);
    m_lib->DateTimePicker2->setDateTime(end);
    m_libWatch = std::make_unique<FirstPaint>(m_lib->ListView1);

    m_output = window<TFrmOutput>();
    m_output->show();
    m_output->ComboBox1->setCurrentIndex(m_output->ComboBox1->findText(QString::fromLatin1(kStockItemCode)));
    m_output->dtpbegin->setDate(start.date());
    m_output->dtpend->setDate(end.date());
    m_outputWatch = std::make_unique<FirstPaint>(m_output->ListView1);

    m_cards = window<TFrmSearchCard>();
    m_cards->AllCards = true;
    m_cards->show();
    m_cardsWatch = std::make_unique<FirstPaint>(m_cards->ListView1);
    QCoreApplication::processEvents();
}

ListWindows::~ListWindows() = default;

namespace {
// After the window's own work: with ALL every row is read and the list
// painted; the first screen is painted now if the window has not.
void finish(FirstPaint &watch, QAbstractScrollArea *list, bool all, const std::function<void()> &readAll)
{
    if (all) {
        readAll();
        list->viewport()->repaint();
    }
    watch.ensure();
}
}  // namespace

qint64 ListWindows::history(bool all)
{
    m_look->FormShow();
    if (QTreeWidgetItem *first = m_look->ListView1->topLevelItem(0))
        m_look->ListView1->setCurrentItem(first);  // its lines below
    finish(*m_lookWatch, m_look->ListView2, all, [] {});
    return m_look->ListView1->topLevelItemCount();
}

qint64 ListWindows::technician(bool all)
{
    m_tech->BitBtn1Click();
    finish(*m_techWatch, m_tech->ListView1, all, [this] { m_tech->records()->fetchAll(); });
    return m_tech->records()->rowCount();
}

qint64 ListWindows::consumption(bool all)
{
    m_lib->BitBtn1Click();
    finish(*m_libWatch, m_lib->ListView1, all, [this] { m_lib->lines()->fetchAll(); });
    return m_lib->lines()->rowCount();
}

qint64 ListWindows::stockOut(bool all)
{
    m_output->ComboBox1Change();
    m_output->BitBtn1Click();
    finish(*m_outputWatch, m_output->ListView1, all, [this] { m_output->fetchAllIssues(); });
    return m_output->ListView1->topLevelItemCount();
}

qint64 ListWindows::cards(bool expanded, bool all)
{
    if (expanded)
        m_cards->SpeedButton1Click();
    else
        m_cards->FormShow();
    finish(*m_cardsWatch, m_cards->ListView1, all, [this] {
        // the payments are read ahead while the program is idle
        while (m_cards->model()->readingAhead())
            QCoreApplication::processEvents();
        m_cards->model()->fetchAll();
    });
    return m_cards->model()->rowCount();
}

void ListWindows::release()
{
    m_tech->records()->release();
    m_lib->lines()->release();
    m_cards->model()->release();
    m_output->releaseIssues();
}

}  // namespace bench
