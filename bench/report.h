#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The Markdown that a run writes: sections of text and tables.
namespace bench {

class Report {
public:
    void heading(const QString& title);
    void paragraph(const QString& text);
    void table(const QStringList& header, const QList<QStringList>& rows);
    // "met" / "NOT met" after a goal's figures.
    void goal(const QString& what, bool met, const QString& figures);

    QString markdown() const { return text_; }

private:
    QString text_;
};

QString ms(double value);
QString ratio(double value);
QString megabytes(double kilobytes);
// A share as "12%".
QString percent(double share);

// nproc, the CPU model, the memory, the build type.
QString machineDescription();

// Replaces what stands between the markers "<!-- MARKER:begin -->" and
// "<!-- MARKER:end -->" of `docPath` with `results`; a document without the
// markers gets them appended.
void spliceIntoDocument(const QString& docPath, const QString& results, const QString& marker);

} // namespace bench
