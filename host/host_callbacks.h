#pragma once

#include <QObject>
#include <cstdint>

// What the module tells the host through SetLibOpen, ResetLibOpen and
// EnabledL1, turned into signals for the host window.
class HostCallbacks : public QObject {
    Q_OBJECT

public:
    static HostCallbacks& instance();

    void setLibOpen(int32_t moduleId) { emit libOpened(moduleId); }
    void resetLibOpen(int32_t moduleId) { emit libClosed(moduleId); }
    // The argument as it arrived in its register: only the low byte is defined.
    void enabledL1(uint32_t rawArgument) { emit listEnabled(lowByteBoolean(rawArgument)); }

    static bool lowByteBoolean(uint32_t rawArgument) { return (rawArgument & 0xffu) != 0; }

signals:
    void libOpened(int moduleId);
    void libClosed(int moduleId);
    // True: the module is minimised and the user gets the module list back.
    void listEnabled(bool enabled);
};
