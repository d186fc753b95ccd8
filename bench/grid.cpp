#include "fleet.h"
#include "open_window.h"
#include "workloads.h"

#include "registry/db/connection.h"
#include "registry/db/grid_model.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/form_principal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>
#include <memory>
#include <stdexcept>

namespace bench {

namespace {

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

} // namespace

void gridWorkload(const Sizes& sizes, Fleets& fleets, Report& report)
{
    OpenWindow window(fleets.database(sizes.grid));
    window.form->PageControl2->setCurrentWidget(window.form->TabConsulta);
    QCoreApplication::processEvents();
    QTableView& grid = *window.form->DBGrid1;
    QAbstractItemModel& model = *grid.model();
    QScrollBar& bar = *grid.verticalScrollBar();

    // One frame: a page down, the synchronous repaint, then what the event
    // loop does with it (the layout of rows fetched on the way).
    std::vector<double> frames, fetching, plain;
    const int limit = sizes.grid * 4 + 1000;
    for (int i = 0; i < limit; ++i) {
        const bool atBottom = bar.value() == bar.maximum() && !model.canFetchMore(QModelIndex());
        if (atBottom)
            break;
        const int rowsBefore = model.rowCount();
        QElapsedTimer timer;
        timer.start();
        bar.setValue(std::min(bar.value() + bar.pageStep(), bar.maximum()));
        grid.viewport()->repaint();
        QCoreApplication::processEvents();
        const double frame = double(timer.nsecsElapsed()) / 1e6;
        frames.push_back(frame);
        (model.rowCount() != rowsBefore ? fetching : plain).push_back(frame);
    }
    if (model.rowCount() != sizes.grid)
        throw std::runtime_error("the grid did not reach its last row");

    // data() alone, every cell of every row, display role as the delegate asks.
    QElapsedTimer cells;
    cells.start();
    qsizetype chars = 0;
    for (int row = 0; row < model.rowCount(); ++row)
        for (int column = 0; column < model.columnCount(); ++column)
            chars += model.data(model.index(row, column)).toString().size();
    const double perCell = double(cells.nsecsElapsed()) / double(model.rowCount()) / double(model.columnCount());
    Q_UNUSED(chars);

    const double worst = *std::max_element(frames.begin(), frames.end());
    const int over = int(std::count_if(frames.begin(), frames.end(), [](double f) { return f > 16; }));
    const int visibleRows = grid.viewport()->height() / std::max(1, grid.verticalHeader()->defaultSectionSize());

    report.heading(QStringLiteral("5. The grid: scrolling %1 rows from top to bottom").arg(sizes.grid));
    report.paragraph(QStringLiteral(
        "The real window's DBGrid1 (%1 × %2 pixels, about %3 rows and %4 columns per page) over VehicleGridModel, "
        "offscreen. Each frame is one page down on the vertical scrollbar, a synchronous repaint of the viewport "
        "and one pass of the event loop; rows arrive lazily, 256 at a time, when the view reaches the last fetched "
        "row, and that fetch falls inside its frame. %5 frames.")
                         .arg(grid.width())
                         .arg(grid.height())
                         .arg(visibleRows)
                         .arg(model.columnCount())
                         .arg(frames.size()));
    report.table({QStringLiteral("figure"), QStringLiteral("value")},
                 {
                     {QStringLiteral("median frame"), ms(percentile(frames, 0.5)) + QStringLiteral(" ms")},
                     {QStringLiteral("99th percentile frame"), ms(percentile(frames, 0.99)) + QStringLiteral(" ms")},
                     {QStringLiteral("worst frame"), ms(worst) + QStringLiteral(" ms")},
                     {QStringLiteral("frames that fetched rows: count, median, worst"),
                      QStringLiteral("%1, %2 ms, %3 ms").arg(fetching.size()).arg(ms(percentile(fetching, 0.5)),
                                                                                   ms(percentile(fetching, 1)))},
                     {QStringLiteral("other frames: count, median, worst"),
                      QStringLiteral("%1, %2 ms, %3 ms").arg(plain.size()).arg(ms(percentile(plain, 0.5)),
                                                                               ms(percentile(plain, 1)))},
                     {QStringLiteral("frames over 16 ms"), QString::number(over)},
                     {QStringLiteral("data() per cell"), QString::number(perCell, 'f', 0) + QStringLiteral(" ns")},
                 });
    report.goal(QStringLiteral("no frame over 16 ms"), over == 0, QStringLiteral("worst %1 ms").arg(ms(worst)));
}

} // namespace bench
