#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <memory>

class QDialog;

namespace bench {

// The host: one parent window per opening, the plug-in loaded once and kept,
// as the host keeps it. Message boxes wait for a user: each is answered with
// its default button as soon as it has painted, and its text remembered.
class PluginHost : public QObject {
public:
    PluginHost();
    ~PluginHost() override;

    // CallProc on a new parent, then one pass of the event loop, which
    // paints the window.
    void open(const QString& database, const QString& user, const QString& password);
    void close();

    // The module's window of the last opening; null when none.
    QWidget* window() const;
    // The plate the window shows; empty when the opening failed.
    QString shownPlate() const;

    // Since the last open() began: when the module's window first painted,
    // and when the first box was up (painted); -1 when not (yet).
    qint64 paintedNs() const { return paintedNs_; }
    qint64 firstBoxNs() const { return firstBoxNs_; }

    QStringList boxes;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using CallProcFn = void (*)(const char*, uintptr_t, int32_t, int32_t, const char*, const char*, const char*,
                                const char*);
    void answerBox(QDialog* box);

    void* handle_ = nullptr;
    CallProcFn callProc_ = nullptr;
    std::unique_ptr<QWidget> parent_;
    QDialog* answering_ = nullptr; // a box whose answer is posted
    QElapsedTimer sinceOpen_;
    qint64 paintedNs_ = -1;
    qint64 firstBoxNs_ = -1;
};

} // namespace bench
