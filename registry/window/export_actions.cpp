/*
 * Offers two exports on the window and its grid, and carries each from the file dialog to the
 * closing message. A triggered action calls run(), which settles path and format and passes them
 * to write(). There the exporter gets a callback that moves the progress dialog and carries a
 * cancel back as its return value. An EExportError ends in an error box and a written file in a
 * box with its count; any other outcome closes the progress dialog without a message.
 */
#include "registry/window/export_actions.h"

#include "platform/guarded_event.h"
#include "platform/message_box.h"
#include "registry/fleet/fleet_export.h"
#include "registry/window/form_principal.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QLocale>
#include <QProgressDialog>
#include <QTableView>

namespace {

const QString kXlsxFilter = QStringLiteral("Pasta de trabalho do Excel (*.xlsx)");
const QString kCsvFilter = QStringLiteral("CSV separado por ponto e vírgula (*.csv)");

QAction* addAction(TFormPrincipal& form, const char* name, const QString& text, ExportActions::Export what)
{
    auto* action = new QAction(text, &form);
    action->setObjectName(QLatin1String(name));
    // The shortcut answers while the focus is in the widget holding the action or in one of its
    // children. That is why the action is added to the form as well: on the grid alone it would
    // work only from there.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The date is left to run()'s default argument, which is evaluated at each trigger, so a
    // window left open past midnight exports by the new day.
    bindGuarded(action, &QAction::triggered, &form, [&form, what](bool) { ExportActions::run(form, what); });
    form.addAction(action);
    form.DBGrid1()->setContextMenuPolicy(Qt::ActionsContextMenu);
    form.DBGrid1()->addAction(action);
    return action;
}

// What the user is told once the file is in place.
QString writtenText(ExportActions::Export what, const QString& path, int vehicles)
{
    const QString file = QDir::toNativeSeparators(path);
    if (vehicles == 0) {
        return what == ExportActions::Export::Fleet
                   ? QStringLiteral("Não há veículos cadastrados. O arquivo \"%1\" foi gravado só com a linha de títulos.").arg(file)
                   : QStringLiteral("Nenhum documento vence neste mês nem no próximo. O arquivo \"%1\" foi gravado só com a "
                                    "linha de títulos.")
                         .arg(file);
    }
    if (vehicles == 1)
        return QStringLiteral("1 veículo exportado para \"%1\".").arg(file);
    // Both values go in with one arg() call, so a path that itself contains "%1" is not filled in
    // again.
    return QStringLiteral("%1 veículos exportados para \"%2\".").arg(QLocale().toString(vehicles), file);
}

} // namespace

namespace ExportActions {

void run(TFormPrincipal& form, Export what, const QDate& today)
{
    const bool fleet = what == Export::Fleet;
    // Qt's own dialog, which the host's translation puts in Portuguese.
    QFileDialog dialog(&form, fleet ? QStringLiteral("Exportar para planilha") : QStringLiteral("Exportar vencimentos"),
                       QDir::homePath());
    dialog.setObjectName(QStringLiteral("DlgExportar"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({kXlsxFilter, kCsvFilter});
    dialog.selectFile(fleet ? QStringLiteral("frota.xlsx") : QStringLiteral("vencimentos.xlsx"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The filter gives the extension's default and not the last word on the format:
    // exportFormatFor() is given the finished path too, and write() uses its answer.
    const ExportFormat chosen = dialog.selectedNameFilter() == kCsvFilter ? ExportFormat::Csv : ExportFormat::Xlsx;
    const QString path = withExtension(dialog.selectedFiles().first(), chosen);
    write(form, what, path, exportFormatFor(path, chosen), today);
}

std::unique_ptr<QProgressDialog> progressDialog(TFormPrincipal& form, Export what)
{
    const bool fleet = what == Export::Fleet;
    // With minimum and maximum both 0 the bar only shows that work is going on, until the first
    // step brings a total.
    auto progress = std::make_unique<QProgressDialog>(QStringLiteral("Exportando os veículos…"),
                                                      QStringLiteral("Cancelar"), 0, 0, &form);
    progress->setObjectName(QStringLiteral("ProgressoExportar"));
    progress->setWindowTitle(fleet ? QStringLiteral("Exportar para planilha") : QStringLiteral("Exportar vencimentos"));
    // A window of its own inherits no font from the form.
    progress->setFont(form.additionFont());
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(500);
    // Otherwise the step in which done reaches the total would reset and hide the dialog while the
    // exporter has yet to return.
    progress->setAutoReset(false);
    return progress;
}

void write(TFormPrincipal& form, Export what, const QString& path, ExportFormat format, const QDate& today)
{
    const bool fleet = what == Export::Fleet;
    const std::unique_ptr<QProgressDialog> shown = progressDialog(form, what);
    QProgressDialog& progress = *shown;
    // Called by the exporter as it goes. Once the modal dialog is shown, setValue() also processes
    // events, which lets a click on "Cancelar" in; asking wasCanceled() last makes that click
    // count in the same step.
    const ExportProgress step = [&progress](int done, int total) {
        progress.setMaximum(total);
        progress.setValue(done);
        return !progress.wasCanceled();
    };
    ExportResult result;
    try {
        result = fleet ? exportFleet(*form.AIBDUV(), path, format, step)
                       : exportDueList(*form.AIBDUV(), path, format, today, step);
    } catch (const EExportError& error) {
        // Closed before the box opens, so that the two modal windows do not stand over the form
        // together. Other exceptions pass to the caller, and the dialog goes with its owner.
        progress.close();
        MessageBox::error(&form, error.message());
        return;
    }
    progress.close();
    if (result.outcome == ExportOutcome::Written)
        MessageBox::information(&form, writtenText(what, path, result.vehicles));
}

} // namespace ExportActions

void installExportActions(TFormPrincipal& form)
{
    QAction* fleet = addAction(form, "MnExportar", QStringLiteral("Exportar para planilha…"), ExportActions::Export::Fleet);
    fleet->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    addAction(form, "MnExportarVencimentos", QStringLiteral("Exportar vencimentos…"), ExportActions::Export::DueList);
}
