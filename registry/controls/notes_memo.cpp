#include "registry/controls/notes_memo.h"

#include "registry/controls/win1252_input.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// Longer than this, a run without a blank is no word to wrap at: Qt measures
// the rest of such a run again for every line it breaks off it, so a note of
// 0.4 MB without spaces froze the window for many seconds. A note holding
// one is wrapped anywhere instead, which takes one pass.
constexpr qsizetype longestWord = 4096;

bool holdsLongWord(QStringView text)
{
    qsizetype run = 0;
    for (QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > longestWord)
            return true;
    }
    return false;
}

} // namespace

NotesMemo::NotesMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    // Typed or pasted text: the change comes before its layout.
    connect(document(), &QTextDocument::contentsChange, this, &NotesMemo::wrapForChange);
}

void NotesMemo::wrapAnywhere(bool anywhere)
{
    const auto mode = anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (wordWrapMode() != mode)
        setWordWrapMode(mode);
}

void NotesMemo::wrapForChange(int position, int /*removed*/, int added)
{
    const QTextDocument* notes = document();
    if (notes->characterCount() <= longestWord) {
        wrapAnywhere(false);
        return;
    }
    if (wordWrapMode() == QTextOption::WrapAnywhere)
        return;
    const QTextBlock last = notes->findBlock(position + added);
    for (QTextBlock b = notes->findBlock(position); b.isValid(); b = b.next()) {
        if (holdsLongWord(b.text())) {
            wrapAnywhere(true);
            return;
        }
        if (b == last)
            break;
    }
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

QStringList NotesMemo::lines() const
{
    return text().split(QStringLiteral("\r\n"));
}

void NotesMemo::setText(const QString& text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    // Decided before the text is laid out, so it is laid out once.
    wrapAnywhere(holdsLongWord(lines));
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
