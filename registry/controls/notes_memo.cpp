#include "registry/controls/notes_memo.h"

#include "registry/controls/win1252_input.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextDocument>

NotesMemo::NotesMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
}

QString NotesMemo::text() const
{
    // The raw text keeps no-break spaces, which toPlainText() turns into
    // plain ones.
    QString lines = document()->toRawText();
    lines.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    lines.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return lines;
}

void NotesMemo::setText(const QString& text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    setPlainText(lines);
}

void NotesMemo::keyPressEvent(QKeyEvent* event)
{
    if (Win1252Input::refusesKey(event)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void NotesMemo::inputMethodEvent(QInputMethodEvent* event)
{
    const QString commit = Win1252Input::filtered(event->commitString());
    if (commit != event->commitString())
        event->setCommitString(commit, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(event);
}

void NotesMemo::insertFromMimeData(const QMimeData* source)
{
    if (!source->hasText())
        return;
    QString pasted = source->text();
    pasted.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    pasted.replace(u'\r', u'\n');
    insertPlainText(Win1252Input::filtered(pasted));
}
