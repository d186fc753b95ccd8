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
class PlateEdit : public QLineEdit {
    Q_OBJECT
    // The meta-object reads the plate as the form does, not QLineEdit's text.
    Q_PROPERTY(QString text READ text WRITE setText USER true)

public:
    explicit PlateEdit(QWidget* parent = nullptr);

    // Always 8 characters, empty places as blanks; a stored plate that does
    // not fit the mask, exactly as stored. Hides QLineEdit::text().
    QString text() const;
    // A blank in `plate` leaves its place empty. Not a change by the user.
    void setText(const QString& plate);
    // A plate as the database holds it: as setText(), except that a stored
    // empty text is shown and read as it is, not as the empty plate, so a
    // save finds that very row.
    void setStoredText(const QString& plate);
    void clear();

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

    // As code last set it: what Escape gives back.
    QString textBeforeChange_;
    bool changed_ = false;
    bool settingText_ = false;
    bool validating_ = false;
    bool showsStoredPlate_ = false;
};
