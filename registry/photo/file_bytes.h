#pragma once

#include <QByteArray>
#include <QString>

// Whole-file reads and writes over open(2), so the errors carry the system's
// own reason and the path exactly as it was given (never trimmed).

// Reads a regular file whole. Throws EFOpenError ("Cannot open file "%s". %s")
// when it cannot be opened, EInOutError when it cannot be read.
QByteArray readFileBytes(const QString& path);

// A file created or emptied for writing (mode 0600, a symbolic link at the
// path is not followed). The destructor closes it if close() was not reached.
class OutputFile {
public:
    // Throws EFCreateError ("Cannot create file "%s". %s").
    explicit OutputFile(QString path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Both throw EInOutError naming the path.
    void write(const QByteArray& bytes);
    void close();

private:
    QString path_;
    int fd_ = -1;
};

// The system's text for an errno value.
QString systemReason(int error);
