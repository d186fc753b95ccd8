#include "registry/controls/notes_memo.h"

#include "registry/controls/win1252_input.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Longer than this, a run without a blank is no word to wrap at: Qt measures
// the rest of such a run again for every line it breaks off it, so a note of
// 0.4 MB without spaces froze the window for many seconds. A note holding
// one is wrapped anywhere instead, which takes one pass.
constexpr qsizetype longestWord = 4096;

// Qt lays out a block whole, however little of it is in view, so a single
// line of megabytes took seconds to show. A longer line is held in several
// blocks, each marked as continuing the one before, and joined again in
// text(); blocks are laid out as they come into view.
constexpr qsizetype longestBlock = 65536;
constexpr int continuesLine = QTextFormat::UserProperty + 1;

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

bool continuesPrevious(const QTextBlock& block)
{
    return block.blockFormat().boolProperty(continuesLine);
}

// Where the block that starts at `from` ends: after a blank near the limit,
// so that no word is cut in two, else at the limit.
qsizetype blockEnd(QStringView line, qsizetype from)
{
    qsizetype end = from + longestBlock;
    if (end >= line.size())
        return line.size();
    const qsizetype blank = line.lastIndexOf(u' ', end - 1);
    if (blank >= from && blank > end - longestWord)
        end = blank + 1;
    else if (line.at(end - 1).isHighSurrogate())
        --end;
    return end;
}

// Writes `text` (lines separated by LF) at the cursor: each line after the
// first in a block of its own, a long line in several.
void insertLines(QTextCursor& cursor, const QString& text)
{
    const QStringList lines = text.split(u'\n');
    QTextBlockFormat lineStart;
    QTextBlockFormat continuation;
    continuation.setProperty(continuesLine, true);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView line(lines.at(i));
        if (i > 0)
            cursor.insertBlock(lineStart);
        for (qsizetype from = 0; from < line.size();) {
            const qsizetype end = blockEnd(line, from);
            if (from > 0)
                cursor.insertBlock(continuation);
            cursor.insertText(line.mid(from, end - from).toString());
            from = end;
        }
    }
}

QString withLineFeeds(const QString& text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    return lines;
}

} // namespace

NotesMemo::NotesMemo(QWidget* parent)
    : QPlainTextEdit(parent)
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
    // Block by block: the raw text keeps no-break spaces, which
    // toPlainText() turns into plain ones.
    QString lines;
    lines.reserve(document()->characterCount());
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        if (b != document()->begin() && !continuesPrevious(b))
            lines += QStringLiteral("\r\n");
        lines += b.text();
    }
    lines.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return lines;
}

QStringList NotesMemo::lines() const
{
    return text().split(QStringLiteral("\r\n"));
}

void NotesMemo::setText(const QString& text)
{
    const QString lines = withLineFeeds(text);
    // Decided before the text is laid out, so it is laid out once.
    wrapAnywhere(holdsLongWord(lines));
    QTextDocument* notes = document();
    // Not a change the user could undo.
    notes->setUndoRedoEnabled(false);
    setPlainText(QString());
    QTextCursor cursor(notes);
    cursor.beginEditBlock();
    insertLines(cursor, lines);
    cursor.endEditBlock();
    notes->setUndoRedoEnabled(true);
    notes->setModified(false);
    moveCursor(QTextCursor::Start);
    verticalScrollBar()->setValue(0);
}

void NotesMemo::keyPressEvent(QKeyEvent* event)
{
    if (Win1252Input::refusesKey(event)) {
        event->accept();
        return;
    }
    const int blocks = document()->blockCount();
    QPlainTextEdit::keyPressEvent(event);
    // A new line typed inside a long line starts a line of its own; the new
    // block took the format of the block it was split from.
    if (document()->blockCount() > blocks && continuesPrevious(textCursor().block())) {
        QTextCursor cursor = textCursor();
        QTextBlockFormat format = cursor.blockFormat();
        format.clearProperty(continuesLine);
        cursor.joinPreviousEditBlock();
        cursor.setBlockFormat(format);
        cursor.endEditBlock();
    }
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
    const QString pasted = Win1252Input::filtered(withLineFeeds(source->text()));
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    insertLines(cursor, pasted);
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

QMimeData* NotesMemo::createMimeDataFromSelection() const
{
    // The selection as the user sees it: a long line held in several blocks
    // is copied as one line.
    const QTextCursor selection = textCursor();
    const int start = selection.selectionStart();
    const int end = selection.selectionEnd();
    QString copied;
    for (QTextBlock b = document()->findBlock(start); b.isValid() && b.position() <= end; b = b.next()) {
        if (b.position() > start && !continuesPrevious(b))
            copied += u'\n';
        const int from = qMax(start - b.position(), 0);
        const int to = qMin(end - b.position(), b.length() - 1);
        copied += b.text().mid(from, to - from);
    }
    copied.replace(QChar::LineSeparator, u'\n');
    copied.replace(QChar::Nbsp, u' ');
    auto* data = new QMimeData;
    data->setText(copied);
    return data;
}
