#pragma once
// The program's list windows as the cashier opens them, each at the size of
// a maximised window on a 1024 x 768 screen, for the timings of their first
// screen and of all their rows.

#include <QDateTime>
#include <QElapsedTimer>
#include <memory>

class TFrmLook;
class TFrmOutput;
class TFrmSearchCard;
class TFrmSearchJS;
class TFrmSearchLib;

namespace bench {

class FirstPaint;

// The first screen of a repetition: the moment one of the watched lists has
// finished painting for the first time since beginRepetition(), on CLOCK.
void beginRepetition(const QElapsedTimer *clock);
void endRepetition();
// Nanoseconds on the repetition's clock; -1 when no list has painted.
qint64 firstScreenNs();

class ListWindows {
public:
    // NOW is the house's moment; START and END the month the reports ask for.
    ListWindows(const QDateTime &now, const QDateTime &start, const QDateTime &end);
    ~ListWindows();

    // Each runs what the cashier does in the window and returns the rows of
    // its list. The list is painted (by the window in the middle of its work,
    // or right after it); with ALL, every row is read first and the list is
    // painted at the end.
    qint64 history(bool all);        // 帐 目 查 询: today's settled bills, the lines of the first
    qint64 technician(bool all);     // technician 8 over the month, 60 %
    qint64 consumption(bool all);    // 查询 over the month
    qint64 stockOut(bool all);       // item 3 over the month
    qint64 cards(bool expanded, bool all);  // all cards; expanded: 展开明细

    // Finishes every statement a list keeps open, so that nothing reads
    // while other operations write.
    void release();

private:
    QDateTime m_now, m_start, m_end;
    std::unique_ptr<TFrmLook> m_look;
    std::unique_ptr<TFrmSearchJS> m_tech;
    std::unique_ptr<TFrmSearchLib> m_lib;
    std::unique_ptr<TFrmOutput> m_output;
    std::unique_ptr<TFrmSearchCard> m_cards;
    std::unique_ptr<FirstPaint> m_lookWatch, m_techWatch, m_libWatch, m_outputWatch, m_cardsWatch;
};

}  // namespace bench
