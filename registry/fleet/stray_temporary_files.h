#pragma once

#include <QString>
#include <map>
#include <set>

// libxlsxwriter (1.1.4) keeps a worksheet's rows in a temporary file of
// the folder it is given, and leaves that file open when the zip fails, as
// on a full disk. The file is already unlinked, so it keeps its room on that
// disk until the process ends, and every export tried again finds the disk
// fuller. Made before the workbook, this closes, after a failed
// workbook_close(), the library's temporary files left open in `folder`.
class StrayTemporaryFiles {
public:
    explicit StrayTemporaryFiles(const QString& folder);

    // Closes the descriptors opened since on unlinked "tmp.*" files of the
    // folder; the library, which has freed its workbook, uses them no more.
    void close() const;

private:
    // The unlinked "tmp.*" files of the folder now open, by descriptor.
    std::map<int, QString> temporaryFiles() const;

    QString folder_;
    std::set<QString> before_;
};
