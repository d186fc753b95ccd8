#pragma once

#include "platform/exception.h"

#include <QDate>
#include <QString>
#include <functional>

class Connection;

// Taking the fleet to a spreadsheet: the whole register, or the documents
// that fall due this month and next month.

enum class ExportFormat { Xlsx,
                          Csv };

// The format of the extension typed in the name (".csv" or ".xlsx", any
// letter case), else the one chosen.
ExportFormat exportFormatFor(const QString& path, ExportFormat chosen);
// The name with the format's extension added when it has none.
QString withExtension(const QString& path, ExportFormat format);

// A file that could not be written; the message is Portuguese, names the file
// and the cause and says what to do.
FROTA_DECLARE_EXCEPTION(EExportError, Exception)

// Called now and then with the rows written so far and the rows there are;
// false stops the export.
using ExportProgress = std::function<bool(int done, int total)>;

enum class ExportOutcome { Written,
                           Cancelled };

struct ExportResult {
    ExportOutcome outcome = ExportOutcome::Written;
    // The vehicles in the file, its header row aside.
    int vehicles = 0;
};

// Every vehicle in plate order, read on a read-only transaction of its own
// on `connection`. The file appears only once it is whole: it is written
// under a temporary name beside it, then renamed. An empty list gives a file
// with its header row alone. What a program reads in the file (numbers,
// dates, the xlsx's own widths and margins) does not depend on the process's
// locale. Raises EExportError, or EDatabaseError when the fleet cannot be
// read.
ExportResult exportFleet(Connection& connection, const QString& path, ExportFormat format,
                         const ExportProgress& progress = {});

// The vehicles whose document falls due in the month of `today` and in the
// next one, with their month, plate, description and driver: this month's
// first, each month in plate order.
ExportResult exportDueList(Connection& connection, const QString& path, ExportFormat format, const QDate& today,
                           const ExportProgress& progress = {});
