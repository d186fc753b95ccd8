#pragma once

#include <QLineEdit>
#include <QString>

// The plate's masked edit, mask "LLL-9999;1;_": three letters that must be
// filled, a literal hyphen, four digits that may stay empty. The fifth place
// also takes a letter, for Mercosul plates (BRA2E19 reads "BRA-2E19"). Empty
// places show as "_" and read as blanks, so an empty plate reads "   -    ".
//
// A stored plate that the mask cannot show as it is ("ABC1234", "F50-0001")
// is shown and read exactly as stored, without the mask, so a save finds and
// keeps that very row. The first edit by the user puts the mask back, empty:
// from then on the user types a new plate.
//
// Leaving the control after the user changed it while a letter place is
// still empty beeps, takes the focus back and raises EDBEditError to the
// application-wide handler. Escape gives back the text from before the change.
//
// The plate is the control's Qt property "text", which every reader that
// knows only the component uses. QLineEdit::text() drops the blanks of the
// empty places, so it is no way to read a plate.
class PlateEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString text READ plate WRITE setPlate USER true)

public:
    explicit PlateEdit(QWidget* parent = nullptr);

    // Always 8 characters, empty places as blanks; a stored plate that does
    // not fit the mask, exactly as stored.
    QString plate() const;
    // A blank in `plate` leaves its place empty; an empty text is the empty
    // plate. Not a change by the user.
    void setPlate(const QString& plate);
    // A plate as the database holds it: as setPlate(), except that a stored
    // empty text is shown and read as it is, not as the empty plate, so a
    // save finds that very row.
    void setStoredPlate(const QString& plate);

    // QLineEdit's own would read or set another text than the plate; a text
    // set through QLineEdit all the same becomes the plate, as setPlate().
    QString text() const = delete;
    void setText(const QString&) = delete;
    void clear() = delete;

    // False while the control shows a stored plate that the mask cannot show.
    bool fitsMask() const { return !showsStoredPlate_; }

    // True when every letter place is filled.
    bool lettersFilled() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    friend class PlateValidator;

    void fillMask(const QString& plate);
    void showStoredPlate(const QString& plate);
    void startNewPlate();
    bool isEmptyPlate() const;
    bool letterForTheFourthPlace(const QKeyEvent* event) const;
    void userEdited();
    void textChangedBy();

    // As code last set it: what Escape gives back.
    QString textBeforeChange_;
    bool changed_ = false;
    // Between the user's edit and the textChanged() that follows it.
    bool userEditing_ = false;
    bool settingText_ = false;
    bool validating_ = false;
    bool showsStoredPlate_ = false;
};
