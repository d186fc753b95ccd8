/*
 * Times how the real window's grid scrolls through a whole fleet, page by page. scrollOnce opens a
 * window, records one duration per page until the model has no more rows, then times reading every
 * cell. gridWorkload repeats that on fresh windows, merges the scrolls into medians and totals,
 * and writes a table and a pass or fail goal to the report. Frame times are in milliseconds
 * throughout.
 */
#include "bench/fleet.h"
#include "bench/open_window.h"
#include "bench/workloads.h"

#include "registry/db/connection.h"
#include "registry/db/grid_model.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/window/form_principal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace bench {

namespace {

// Picks the sample at the nearest rank and never averages two: of three values p = 0.5 takes index
// 1, of four it takes index 2, the upper of the middle pair. p = 1 gives the largest. An empty
// list gives 0, which covers a run where no frame fetched rows. The vector comes by value because
// it is sorted here.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(std::lround(p * double(values.size() - 1))))];
}

// Counts the paints of the widget it watches.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False lets the event go on to the viewport; true would swallow the paint and the frame
        // would draw nothing.
        return false;
    }
};

// frames and fetched run in parallel, one entry a page. forced counts the frames that needed a
// repaint of their own.
struct Scroll {
    std::vector<double> frames;
    std::vector<bool> fetched; // the frame brought new rows
    int forced = 0;
    double nsPerCell = 0;
    QSize gridSize;
    int visibleRows = 0;
    int columns = 0;
};

// One scroll from the top to the bottom, on a window of its own.
Scroll scrollOnce(const QString& database, int vehicles)
{
    OpenWindow window(database);
    window.form->PageControl2()->setCurrentWidget(window.form->TabConsulta());
    // Lets the tab change and the first layout settle, so that their cost does not land in the
    // first timed frame.
    QCoreApplication::processEvents();
    QTableView& grid = *window.form->DBGrid1();
    QAbstractItemModel& model = *grid.model();
    QScrollBar& bar = *grid.verticalScrollBar();

    // One frame: a page down and what the event loop does with it (the
    // layout of rows fetched on the way, the paint), with exactly one paint:
    // a synchronous repaint when the loop did not paint by itself.
    PaintCounter counter;
    // The filter goes on the viewport because a scroll area paints its contents there, not on the
    // table widget itself.
    grid.viewport()->installEventFilter(&counter);
    Scroll scroll;
    // Far more pages than a scroll needs, as even one row a page would fit. It only stops a scroll
    // that makes no progress, and the row count check after the loop then throws.
    const int limit = vehicles * 4 + 1000;
    for (int i = 0; i < limit; ++i) {
        // Both conditions are needed: the bar's maximum covers only the rows fetched so far, so
        // its end is not the end of the table while the model can fetch more.
        if (bar.value() == bar.maximum() && !model.canFetchMore(QModelIndex()))
            break;
        const int rowsBefore = model.rowCount();
        const int paintsBefore = counter.paints;
        QElapsedTimer timer;
        timer.start();
        bar.setValue(std::min(bar.value() + bar.pageStep(), bar.maximum()));
        // Twice: the layout of new rows posts the paint it needs.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // The repaint falls inside the timed span, so a frame the loop left unpainted still pays
        // for its drawing and does not look too quick.
        if (counter.paints == paintsBefore) {
            grid.viewport()->repaint();
            ++scroll.forced;
        }
        scroll.frames.push_back(double(timer.nsecsElapsed()) / 1e6);
        scroll.fetched.push_back(model.rowCount() != rowsBefore);
    }
    if (model.rowCount() != vehicles)
        throw std::runtime_error("the grid did not reach its last row");

    // data() alone, every cell of every row, display role as the delegate asks.
    QElapsedTimer cells;
    cells.start();
    qsizetype chars = 0;
    // Runs after the scroll, when all rows are already in the model, so no fetch is mixed into the
    // time per cell. Adding up the lengths makes use of each string that was read.
    for (int row = 0; row < model.rowCount(); ++row)
        for (int column = 0; column < model.columnCount(); ++column)
            chars += model.data(model.index(row, column)).toString().size();
    scroll.nsPerCell = double(cells.nsecsElapsed()) / double(model.rowCount()) / double(model.columnCount());
    Q_UNUSED(chars);
    scroll.gridSize = grid.size();
    // An estimate from the default row height; the lower limit of 1 avoids a division by zero.
    scroll.visibleRows = grid.viewport()->height() / std::max(1, grid.verticalHeader()->defaultSectionSize());
    scroll.columns = model.columnCount();
    return scroll;
}

} // namespace

void gridWorkload(const Sizes& sizes, Fleets& fleets, Report& report)
{
    // Several scrolls where they are quick: the goal is on the worst single
    // frame of any of them; the per-frame median over them is shown beside it,
    // as what a busy neighbour did not delay. A million rows take minutes a
    // scroll, so they get one.
    const int passes = sizes.smoke || sizes.grid >= 1000000 ? 1 : 3;
    std::vector<Scroll> scrolls;
    scrolls.reserve(size_t(passes));
    for (int pass = 0; pass < passes; ++pass)
        scrolls.push_back(scrollOnce(fleets.database(sizes.grid), sizes.grid));
    // The last scroll sets the number of frames, which of them count as fetching, and the grid's
    // size and cell time shown in the report.
    const Scroll& last = scrolls.back();
    std::vector<double> frames, fetching, plain;
    double rawWorst = 0;
    for (size_t i = 0; i < last.frames.size(); ++i) {
        std::vector<double> samples;
        // Scrolls may differ in length, so a frame takes its median from those that reached it.
        // Samples of 9, 30 and 10 ms give a frame of 10 ms, while rawWorst keeps the 30.
        for (const Scroll& s : scrolls)
            if (i < s.frames.size()) {
                samples.push_back(s.frames[i]);
                rawWorst = std::max(rawWorst, s.frames[i]);
            }
        const double frame = percentile(samples, 0.5);
        frames.push_back(frame);
        (last.fetched[i] ? fetching : plain).push_back(frame);
    }
    const double perCell = last.nsPerCell;
    const QSize gridSize = last.gridSize;
    const int visibleRows = last.visibleRows;
    const int columnCount = last.columns;
    int forced = 0;
    for (const Scroll& s : scrolls)
        forced += s.forced;

    // Needs at least one frame, since the maximum of an empty range cannot be dereferenced.
    const double medianWorst = *std::max_element(frames.begin(), frames.end());
    int over = 0;
    size_t total = 0;
    std::vector<double> all;
    for (const Scroll& s : scrolls) {
        // Strictly over: a frame of exactly 16 ms still meets the goal.
        over += int(std::count_if(s.frames.begin(), s.frames.end(), [](double f) { return f > 16; }));
        total += s.frames.size();
        all.insert(all.end(), s.frames.begin(), s.frames.end());
    }
    report.heading(QStringLiteral("5. The grid: scrolling %1 rows from top to bottom").arg(sizes.grid));
    // Each arg() fills the lowest marker left, so the calls follow the numbers and not the places
    // in the text: the frame count goes to %5 although %6 stands earlier. The 256 rows a fetch are
    // written into the text, not read from the model.
    report.paragraph(QStringLiteral(
                         "The real window's DBGrid1 (%1 × %2 pixels, about %3 rows and %4 columns per page) over QueryGridModel, "
                         "offscreen. Each frame is one page down on the vertical scrollbar and two passes of the event loop, which "
                         "lay out and paint the viewport (a synchronous repaint stands in where the loop did not paint: %6 "
                         "frames); rows arrive lazily, 256 at a time, when the view reaches the last fetched row, and that fetch "
                         "falls inside its frame. %5 frames a scroll, %7 scroll(s) on fresh windows. The figures are of every "
                         "single frame of every scroll; the worst frame of the per-frame medians over the scrolls was %8 ms.")
                         .arg(gridSize.width())
                         .arg(gridSize.height())
                         .arg(visibleRows)
                         .arg(columnCount)
                         .arg(frames.size())
                         .arg(forced)
                         .arg(passes)
                         .arg(ms(medianWorst)));
    report.table({QStringLiteral("figure"), QStringLiteral("value")},
                 {
                     {QStringLiteral("median frame"), ms(percentile(all, 0.5)) + QStringLiteral(" ms")},
                     {QStringLiteral("99th percentile frame"), ms(percentile(all, 0.99)) + QStringLiteral(" ms")},
                     {QStringLiteral("99.9th percentile frame"), ms(percentile(all, 0.999)) + QStringLiteral(" ms")},
                     {QStringLiteral("worst single frame"), ms(rawWorst) + QStringLiteral(" ms")},
                     {QStringLiteral("frames that fetched rows: count, median, worst"),
                      QStringLiteral("%1, %2 ms, %3 ms").arg(fetching.size()).arg(ms(percentile(fetching, 0.5)), ms(percentile(fetching, 1)))},
                     {QStringLiteral("other frames: count, median, worst"),
                      QStringLiteral("%1, %2 ms, %3 ms").arg(plain.size()).arg(ms(percentile(plain, 0.5)), ms(percentile(plain, 1)))},
                     {QStringLiteral("single frames over 16 ms"), QStringLiteral("%1 of %2").arg(over).arg(total)},
                     {QStringLiteral("data() per cell"), QString::number(perCell, 'f', 0) + QStringLiteral(" ns")},
                 });
    // Judged on the single frames of all scrolls, so one slow frame in one pass fails it even
    // where the medians are low.
    report.goal(QStringLiteral("no single frame over 16 ms"), over == 0,
                QStringLiteral("worst single frame %1 ms, %2 frames over 16 ms").arg(ms(rawWorst)).arg(over));
}

} // namespace bench
