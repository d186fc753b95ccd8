#pragma once

#include <QObject>
#include <functional>

class QEvent;

// While it lives, the user's clicks, keys and shortcuts reach nothing but what
// `takesInput` accepts, as while a modal box is open; paints, resizes and
// timers go on.
class InputHold : public QObject {
public:
    enum class Held {
        // Mouse, wheel, keys, shortcuts, touch and context menus.
        PointerAndKeys,
        // Those, tablets, and the user's closing of a window too.
        Everything,
    };

    // Without `takesInput`, input reaches nothing.
    explicit InputHold(Held held, std::function<bool(const QObject*)> takesInput = {});
    ~InputHold() override;
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;
    InputHold(InputHold&&) = delete;
    InputHold& operator=(InputHold&&) = delete;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    bool reaches(const QObject* receiver) const;

    Held held_;
    std::function<bool(const QObject*)> takesInput_;
};
