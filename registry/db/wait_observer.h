#pragma once

class QObject;

// What the user sees while a client call of a connection waits for the
// server: the connection runs the call on a thread of its own and keeps the
// caller's events flowing (painting, timers; user input is held back except
// for the observer's own controls).
class WaitObserver {
public:
    virtual ~WaitObserver() = default;
    // The call has waited a second and still waits.
    virtual void waitShown() = 0;
    // Every tenth of a second while shown.
    virtual void waited(int seconds) = 0;
    virtual void waitEnded() = 0;
    // Input that may reach `receiver` meanwhile (the observer's Cancelar).
    virtual bool takesInput(const QObject* receiver) const = 0;
};
