/*
 * Sends the host's messages either to stderr or to a message box, as one flag for the whole
 * process decides; print() goes to stderr without asking it.
 */
#include "host/host_messages.h"

#include "platform/message_box.h"

#include <cstdio>

namespace HostMessages {

namespace {
// False until setBatchMode() is called, so messages open boxes by default.
bool batch = false;
} // namespace

void print(const QString& text)
{
    // Converted to the locale's encoding, which a terminal expects, so accented letters come out
    // right.
    const QByteArray line = "frota: " + MessageBox::displayText(text).toLocal8Bit() + '\n';
    std::fputs(line.constData(), stderr);
    std::fflush(stderr);
}

void setBatchMode(bool value)
{
    batch = value;
}

bool batchMode()
{
    return batch;
}

QString folderNotMadeText(const QString& folder)
{
    return QStringLiteral("Não foi possível criar a pasta \"%1\". Confira se você pode gravar ali, ou escolha outra "
                          "pasta.")
        .arg(folder);
}

void error(QWidget* parent, const QString& text)
{
    // The parent is unused in batch mode, where no box is made.
    if (batch)
        print(text);
    else
        MessageBox::error(parent, text);
}

void information(QWidget* parent, const QString& text)
{
    if (batch)
        print(text);
    else
        MessageBox::information(parent, text);
}

} // namespace HostMessages
