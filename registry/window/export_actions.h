#pragma once

#include "registry/fleet/fleet_export.h"

#include <QDate>
#include <QString>
#include <memory>

class QProgressDialog;
class TFormPrincipal;

// Adds `MnExportar` ("Exportar para planilha…", Ctrl+E) and
// `MnExportarVencimentos` ("Exportar vencimentos…") to the window and to the
// grid's context menu.
void installExportActions(TFormPrincipal& form);

namespace ExportActions {

enum class Export { Fleet,
                    DueList };

// Asks for the file in Qt's own file dialog, then writes it with a progress
// bar that offers "Cancelar" once the export takes more than half a second.
// A file that cannot be written is told in a message box; one written ends
// with a box that names it and the number of vehicles in it.
void run(TFormPrincipal& form, Export what, const QDate& today = QDate::currentDate());
// The progress bar of an export, at the form's scale, hidden until the export
// has taken half a second.
std::unique_ptr<QProgressDialog> progressDialog(TFormPrincipal& form, Export what);
// What run() does once the file is chosen.
void write(TFormPrincipal& form, Export what, const QString& path, ExportFormat format,
           const QDate& today = QDate::currentDate());

} // namespace ExportActions
