// Stand-ins until the window's chrome lands.
#include "registry/form_principal.h"

#include <QCloseEvent>
#include <QResizeEvent>

void TFormPrincipal::PaintBox1Paint(QPainter&) {}
void TFormPrincipal::FormResize() {}
void TFormPrincipal::btMinimizarClick2() {}
// close() sends a close event, which arrives in closeEvent() below.
void TFormPrincipal::btFecharClick2() { close(); }
void TFormPrincipal::FormClose() {}
void TFormPrincipal::restoreInParent() {}
void TFormPrincipal::fitToParent() {}
void TFormPrincipal::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }
// QWidget's default accepts the event, so the window closes unasked; FormClose() is not called
// from here.
void TFormPrincipal::closeEvent(QCloseEvent* event) { QWidget::closeEvent(event); }
