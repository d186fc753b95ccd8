#pragma once

#include <QLineEdit>
#include <QString>

// The plate's masked edit, mask "LLL-9999;1;_": three letters that must be
// filled, a literal hyphen, four digits that may stay empty. Empty places show
// as "_" and read as blanks, so an empty plate reads "   -    ".
//
// Leaving the control after the user changed it while a letter place is
// still empty beeps, takes the focus back and raises EDBEditError to the
// application-wide handler. Escape gives back the text from before the change.
class PlateEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit PlateEdit(QWidget* parent = nullptr);

    // Always 8 characters, empty places as blanks. Hides QLineEdit::text().
    QString text() const;
    // A blank in `plate` leaves its place empty. Not a change by the user.
    void setText(const QString& plate);
    void clear();

    // True when every letter place is filled.
    bool lettersFilled() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void userEdited();

    // As code last set it: what Escape gives back.
    QString textBeforeChange_;
    bool changed_ = false;
    bool settingText_ = false;
    bool validating_ = false;
};
