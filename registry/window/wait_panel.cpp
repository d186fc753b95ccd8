/*
 * Shows a centred panel over the window while its connection waits, driven by the connection
 * through the observer calls. The constructor builds the panel hidden and registers it; waitShown,
 * waited and waitEnded then show, update and hide it. The cancel button goes back to the
 * connection, and takesInput tells which objects may still receive input meanwhile.
 */
#include "registry/window/wait_panel.h"

#include "registry/db/connection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

WaitPanel::WaitPanel(QWidget& window, Connection& connection)
    : QFrame(&window),
      connection_(&connection)
{
    setObjectName(QStringLiteral("PainelEspera"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    auto* text = new QLabel(QStringLiteral("Aguardando o servidor…"), this);
    seconds_ = new QLabel(this);
    seconds_->setObjectName(QStringLiteral("LEsperaSegundos"));
    cancel_ = new QPushButton(QStringLiteral("Cancelar"), this);
    cancel_->setObjectName(QStringLiteral("BtCancelarEspera"));
    auto* row = new QHBoxLayout;
    row->addWidget(seconds_, 1);
    row->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(row);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (connection_)
            connection_->cancelWait();
    });
    hide();
    connection.setWaitObserver(this);
}

WaitPanel::~WaitPanel()
{
    // The connection holds a plain pointer to this panel, so it is withdrawn here unless the
    // connection has already gone.
    if (connection_)
        connection_->setWaitObserver(nullptr);
}

WaitPanel* WaitPanel::install(QWidget& window, Connection& connection)
{
    return new WaitPanel(window, connection);
}

void WaitPanel::place()
{
    adjustSize();
    const QWidget* window = parentWidget();
    move((window->width() - width()) / 2, (window->height() - height()) / 2);
}

void WaitPanel::waitShown()
{
    // The text is set before place, because adjustSize measures the labels as they stand. A later,
    // longer text does not move or resize the panel by itself.
    waited(1);
    place();
    raise();
    show();
}

void WaitPanel::waited(int seconds)
{
    const QString text = seconds == 1 ? QStringLiteral("1 segundo") : QStringLiteral("%1 segundos").arg(seconds);
    if (seconds_->text() != text)
        seconds_->setText(text);
}

void WaitPanel::waitEnded()
{
    hide();
}

bool WaitPanel::takesInput(const QObject* receiver) const
{
    // A window passes input on to its widgets, which are judged then.
    if (receiver->isWindowType())
        return true;
    // Objects that are not widgets are refused, as are widgets outside the panel.
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    return widget && (widget == this || isAncestorOf(widget));
}
