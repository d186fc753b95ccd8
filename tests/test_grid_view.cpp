// The vehicle grid as the user sees it: its painted cells show as much of
// their text as fits, never an ellipsis, and Ctrl+End reaches the last
// vehicle although rows arrive in batches.
#include "registry/controls/grid_cell_delegate.h"
#include "registry/db/grid_model.h"
#include "registry/db/query.h"
#include "registry/window/form_principal.h"
#include "support/form_fixture.h"

#include <QImage>
#include <QPainter>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {

// The first and last pixel columns of `image` that differ from `background`.
std::pair<int, int> inkSpan(const QImage& image, QRgb background)
{
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != background) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

// `text` as a cell of `size` should show it: the margin in from the left,
// whatever does not fit cut off at the cell's edge.
QImage textAsItFits(const QString& text, const QFont& font, const QSize& size, QRgb background, QColor ink)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRect(QPoint(GridCellDelegate::TextMargin, 0), size), Qt::AlignLeft | Qt::AlignVCenter, text);
    return image;
}

} // namespace

class TestGridView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void cellsClipTheirText_data();
    void cellsClipTheirText();
    void ctrlEndReachesTheLastVehicle();
};

void TestGridView::cellsClipTheirText_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    // UF is 22 pixels wide: two letters and the margin.
    for (const char* state : {"MG", "PR", "RS", "SC", "GO", "SP", "WW"})
        QTest::newRow(state) << "UF_PLACA" << state;
    // Cor is 50 pixels wide: the end of the word is cut off, not replaced.
    QTest::newRow("BRANCO") << "COR"
                            << "BRANCO";
    QTest::newRow("VERMELHO") << "COR"
                              << "VERMELHO";
    QTest::newRow("make and model of wide letters") << "MARCA_MODELO"
                                                    << "WWWWWWWWWWWWWWWWWWWW";
}

void TestGridView::cellsClipTheirText()
{
    QFETCH(QString, column);
    QFETCH(QString, value);
    FormFixture fixture;
    fixture.database().insertVehicle({{"PLACA", "AAA-0001"}});
    fixture.database().insertVehicle({{"PLACA", "BBB-0002"}, {column, value}});
    TFormPrincipal& form = fixture.open();
    QTableView& grid = *form.DBGrid1();
    form.PageControl2()->setCurrentWidget(form.TabConsulta());
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QTRY_COMPARE(grid.model()->rowCount(), 2);

    int section = -1;
    for (int i = 0; i < form.DS_Veiculos()->columns().size(); ++i)
        if (form.DS_Veiculos()->columns()[i].name == column)
            section = i;
    QVERIFY(section >= 0);
    // The second row: neither current nor selected.
    const QModelIndex index = grid.model()->index(1, section);
    QCOMPARE(grid.model()->data(index).toString(), value);

    // The cell less the grid lines at its right and bottom edges.
    const QRect cell = grid.visualRect(index).adjusted(0, 0, -1, -1);
    const QImage painted = grid.viewport()->grab(cell).toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = painted.pixel(0, 0);
    const QImage expected = textAsItFits(value, grid.font(), cell.size(), background,
                                         grid.palette().color(QPalette::Active, QPalette::Text));
    const auto [first, last] = inkSpan(painted, background);
    const auto [expectedFirst, expectedLast] = inkSpan(expected, background);
    QVERIFY2(first >= GridCellDelegate::TextMargin, qPrintable(QString::number(first)));
    QCOMPARE(first, expectedFirst);
    QCOMPARE(last, expectedLast);
    QCOMPARE(painted, expected);
}

void TestGridView::ctrlEndReachesTheLastVehicle()
{
    FormFixture fixture;
    fixture.database().insertNumberedVehicles(3000);
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();
    QTableView& grid = *form.DBGrid1();
    form.PageControl2()->setCurrentWidget(form.TabConsulta());
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QVERIFY(form.DS_Veiculos()->rowCount() < 3000);
    grid.setFocus();

    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(grid.currentIndex().row(), 2999);
    QCOMPARE(form.Qry_Veiculos()->recNo(), 2999);

    // And back to the first in one press, as before.
    QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(grid.currentIndex().row(), 0);
    QCOMPARE(form.Qry_Veiculos()->recNo(), 0);
    QVERIFY(fixture.errors().isEmpty());
}

QTEST_MAIN(TestGridView)
#include "test_grid_view.moc"
