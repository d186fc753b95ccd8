// The form's own controls on their own: the plate mask, the lists, the date
// picker, the notes memo and the Windows-1252 filter.
#include "platform/exception.h"
#include "platform/guarded_event.h"
#include "registry/controls/date_picker.h"
#include "registry/db/date_time.h"
#include "registry/controls/drop_down_list.h"
#include "registry/controls/notes_memo.h"
#include "registry/controls/plate_edit.h"
#include "registry/controls/win1252_input.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Types any text, also what QTest::keyClicks cannot (beyond Latin-1).
void typeText(QWidget* widget, const QString& text)
{
    // One event pair is sent for each UTF-16 unit, so a character outside the Basic Multilingual
    // Plane would arrive as two halves; the samples typed here all fit in one unit. The key code
    // is Key_unknown, so a widget has just the event's text to go by.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data runs first and fills the table
// that the slot of the same name fetches row by row. init() and cleanup() surround every row, so
// each row gets a new window and empty error lists, and nothing carries over from one row to the
// next. Tests act on the widgets through focus, mouse and key events, then compare what the
// controls read and which exceptions reached the handler.
class FormControlsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void plateReadsBlanksForEmptyPlaces_data();
    void plateReadsBlanksForEmptyPlaces();
    void plateLeftWithEmptyLetterRaisesAndKeepsFocus();
    void plateLeftCompleteOrUnchangedPasses();
    void plateEscapeRestoresTextBeforeChange();
    void plateTyped_data();
    void plateTyped();
    void plateClickedWhenEmptyTypesFromTheFirstPlace_data();
    void plateClickedWhenEmptyTypesFromTheFirstPlace();
    void storedPlateOutsideTheMaskGivesWayToATypedOne();

    void listSelectsByText_data();
    void listSelectsByText();
    void listShowsOnlyWhatIsStored_data();
    void listShowsOnlyWhatIsStored();
    void listKeptValueGoesWhenAnItemIsPicked();

    void datePickerKeepsItsTimeOfDay_data();
    void datePickerKeepsItsTimeOfDay();
    void datePickerShowsLocaleShortDate();
    void datePickerTyped_data();
    void datePickerTyped();
    void datePickerArrowsStepThePartUnderTheCaret_data();
    void datePickerArrowsStepThePartUnderTheCaret();

    void memoLineEnds_data();
    void memoLineEnds();
    void memoShowsLongNotesWholeAndScrolls_data();
    void memoShowsLongNotesWholeAndScrolls();
    void memoEditsALongLineAsOneLine();

    void refusesWhatWindows1252CannotHold();

private:
    // A picker on 05/02/2024 after the window's controls.
    DatePicker* addDatePicker()
    {
        // window_ is the parent and so the owner: cleanup() deletes the picker with it, and
        // callers must not delete it.
        auto* picker = new DatePicker(window_);
        window_->layout()->addWidget(picker);
        // The parts a test does not type keep this date's values, so the expected dates in the
        // tables are built on it: typing "1503" over the day gives 15/03 and still 2024.
        picker->setDate(QDate(2024, 2, 5));
        picker->show();
        return picker;
    }

    // A shown, active window with a plate edit and an edit after it.
    QWidget* window_ = nullptr;
    // plate_ and next_ are children of window_ and die with it in cleanup(); init() sets them
    // again before the next row.
    PlateEdit* plate_ = nullptr;
    QLineEdit* next_ = nullptr;
    // errors_ and errorClasses_ grow together, one entry each per handled exception, so equal
    // indexes belong to the same exception.
    QStringList errors_;
    QStringList errorClasses_;
};

void FormControlsTest::initTestCase()
{
    // This must come before a picker is built: the day/month/year order and the slashes that the
    // typed cases and the click positions count on come from this locale.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

void FormControlsTest::init()
{
    window_ = new QWidget;
    auto* layout = new QVBoxLayout(window_);
    plate_ = new PlateEdit(window_);
    // The name lets tests find the edit with findChild() as a plain QObject and read its "text"
    // property without knowing its type.
    plate_->setObjectName(QStringLiteral("EPlaca"));
    next_ = new QLineEdit(window_);
    // The filter is installed by hand here because next_ is a plain QLineEdit; the tests install
    // nothing on the plate edit or the memos.
    Win1252Input::install(next_);
    layout->addWidget(plate_);
    layout->addWidget(next_);
    errors_.clear();
    errorClasses_.clear();
    // Exceptions raised while a control handles an event end up here, not in the test that caused
    // the event, so tests look at the lists afterwards. The cast is to a reference: an exception
    // that is not an Exception makes it throw std::bad_cast instead of being recorded.
    setApplicationExceptionHandler(window_, [this](QObject*, const std::exception& error) {
        const auto& own = dynamic_cast<const Exception&>(error);
        errors_ << own.message();
        errorClasses_ << QString::fromLatin1(own.className());
    });
    window_->show();
    window_->activateWindow();
    // Focus moves between widgets only in an active window, and most plate checks depend on focus.
    // When this fails in init(), Qt Test does not run the test function for that row.
    QVERIFY(QTest::qWaitForWindowActive(window_));
}

void FormControlsTest::cleanup()
{
    // Deletes the child widgets too, including the pickers and memos that tests created with
    // window_ as parent.
    delete window_;
    window_ = nullptr;
}

void FormControlsTest::plateReadsBlanksForEmptyPlaces_data()
{
    // "set" goes to setText(), "reads" is what text() must give back with blanks for empty places,
    // "shows" is the displayed form with underscores, and "fits" is the result of fitsMask().
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("reads");
    QTest::addColumn<QString>("shows");
    QTest::addColumn<bool>("fits");

    // A null string reads as the empty form: three letter places, the hyphen and four digit
    // places, eight characters in all.
    QTest::newRow("nothing") << QString() << "   -    "
                             << "___-____" << true;
    QTest::newRow("empty form") << "   -    "
                                << "   -    "
                                << "___-____" << true;
    QTest::newRow("full") << "ABC-1234"
                          << "ABC-1234"
                          << "ABC-1234" << true;
    // A blank keeps its place: what follows it does not shift left.
    QTest::newRow("blank digits") << "ABC-  34"
                                  << "ABC-  34"
                                  << "ABC-__34" << true;
    // Blanks in both halves: the second letter and the second and fourth digits are empty, and
    // each shows as an underscore in its own position.
    QTest::newRow("blank letter") << "A C-1 3 "
                                  << "A C-1 3 "
                                  << "A_C-1_3_" << true;
    // The second place after the hyphen accepts a letter as well as a digit, so "2E19" fits.
    QTest::newRow("Mercosul") << "BRA-2E19"
                              << "BRA-2E19"
                              << "BRA-2E19" << true;
    // Letters keep their case; the edit does not raise them to capitals.
    QTest::newRow("lower case") << "abc-1234"
                                << "abc-1234"
                                << "abc-1234" << true;
    // Rows written by other programs. These used to be cut into the mask
    // ("ABC-234", "F -0001"), and a save then inserted a second vehicle.
    QTest::newRow("short") << "XYZ-12"
                           << "XYZ-12"
                           << "XYZ-12" << false;
    // The length and the hyphen are right here, but a digit stands in a letter place and a letter
    // in the first place after the hyphen.
    QTest::newRow("out of place") << "1BC-A234"
                                  << "1BC-A234"
                                  << "1BC-A234" << false;
    QTest::newRow("no hyphen") << "ABC1234"
                               << "ABC1234"
                               << "ABC1234" << false;
    QTest::newRow("digit among the letters") << "F50-0001"
                                             << "F50-0001"
                                             << "F50-0001" << false;
    QTest::newRow("M13") << "M13-0001"
                         << "M13-0001"
                         << "M13-0001" << false;
    QTest::newRow("Mercosul without hyphen") << "BRA2E19"
                                             << "BRA2E19"
                                             << "BRA2E19" << false;
    // The D is in the third place after the hyphen; compare "BRA-2E19", where the letter is in the
    // second and fits.
    QTest::newRow("letter in another digit place") << "ABC-12D4"
                                                   << "ABC-12D4"
                                                   << "ABC-12D4" << false;
    // These are the two UTF-8 bytes of Ç read as two Windows-1252 characters. The length is still
    // eight, but the second character is a dagger sign and not a letter, so the text does not fit.
    QTest::newRow("UTF-8 bytes") << QString::fromUtf8("Ã‡A-1234") << QString::fromUtf8("Ã‡A-1234")
                                 << QString::fromUtf8("Ã‡A-1234") << false;
    // Nine characters against the mask's eight: even a blank at the end counts, and it is neither
    // trimmed nor lost on reading.
    QTest::newRow("trailing blank beyond the mask") << "ABC-1234 "
                                                    << "ABC-1234 "
                                                    << "ABC-1234 " << false;
}

void FormControlsTest::plateReadsBlanksForEmptyPlaces()
{
    QFETCH(QString, set);
    QFETCH(QString, reads);
    QFETCH(QString, shows);
    QFETCH(bool, fits);

    // An edit that never had setText() called must already read as the empty form, not as an empty
    // string.
    PlateEdit fresh;
    QCOMPARE(fresh.text(), QStringLiteral("   -    "));
    // A reader that knows only the component reads the same plate.
    QCOMPARE(static_cast<QObject&>(fresh).property("text").toString(), QStringLiteral("   -    "));

    plate_->setText(set);
    QCOMPARE(plate_->text(), reads);
    QCOMPARE(window_->findChild<QObject*>(QStringLiteral("EPlaca"))->property("text").toString(), reads);
    QCOMPARE(plate_->displayText(), shows);
    QCOMPARE(plate_->fitsMask(), fits);
    // Left without a change, a stored plate stays as it was: no error.
    plate_->setFocus();
    // The error on leaving depends on a change made by the user, so even rows with "fits" false
    // must pass here and read the same afterwards.
    next_->setFocus(Qt::TabFocusReason);
    QVERIFY(errors_.isEmpty());
    QCOMPARE(plate_->text(), reads);

    // clear() also brings the edit back to the mask after a text that did not fit it.
    plate_->clear();
    QCOMPARE(plate_->text(), QStringLiteral("   -    "));
    QVERIFY(plate_->fitsMask());
}

void FormControlsTest::plateTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reads");

    // The hyphen is not typed: the mask puts it in, and the fourth character goes on to the first
    // digit place.
    QTest::newRow("old plate") << "ABC1234"
                               << "ABC-1234";
    QTest::newRow("Mercosul") << "BRA2E19"
                              << "BRA-2E19";
    QTest::newRow("Mercosul, lower case") << "bra2e19"
                                          << "bra-2e19";
    // Only the fifth place takes a letter; one typed in the fourth is dropped
    // as before, not carried on to the fifth.
    QTest::newRow("letter in the fourth place") << "ABCD123"
                                                << "ABC-123 ";
    // The X is refused in the last place, which stays empty and reads as a blank.
    QTest::newRow("letter in the last place") << "ABC123X"
                                              << "ABC-123 ";
    // The X is dropped without using up its place: 1 and 2 are in, X is refused at the sixth, 4
    // then takes the sixth, and the seventh stays blank, giving "ABC-124 ".
    QTest::newRow("letter in the sixth place") << "ABC12X4"
                                               << "ABC-124 ";
}

void FormControlsTest::plateTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, reads);

    plate_->setFocus();
    // The caret is set explicitly because typing goes in at the caret, and the expected text
    // counts from the first place.
    plate_->setCursorPosition(0);
    QTest::keyClicks(plate_, typed);
    QCOMPARE(plate_->text(), reads);
}

void FormControlsTest::plateClickedWhenEmptyTypesFromTheFirstPlace_data()
{
    // The click position as a fraction of the edit's width, so the test does not depend on its
    // size in pixels.
    QTest::addColumn<double>("at");
    QTest::newRow("middle") << 0.5;
    QTest::newRow("digits") << 0.75;
    QTest::newRow("right end") << 0.98;
}

void FormControlsTest::plateClickedWhenEmptyTypesFromTheFirstPlace()
{
    QFETCH(double, at);
    plate_->clear();
    // Used to give "_QW-4321" and an error on leaving.
    QTest::mouseClick(plate_, Qt::LeftButton, {}, QPoint(int(plate_->width() * at), plate_->height() / 2));
    QVERIFY(plate_->hasFocus());
    // All seven characters must arrive: had the caret stayed under the click, the first letters
    // would have met digit places and been dropped.
    QTest::keyClicks(plate_, QStringLiteral("QWE4321"));
    QCOMPARE(plate_->text(), QStringLiteral("QWE-4321"));

    // A plate with letters keeps the caret where the click put it.
    plate_->setText(QStringLiteral("QWE-4321"));
    QTest::mouseClick(plate_, Qt::LeftButton, {}, QPoint(int(plate_->width() * 0.98), plate_->height() / 2));
    QVERIFY(plate_->cursorPosition() > 0);
}

void FormControlsTest::storedPlateOutsideTheMaskGivesWayToATypedOne()
{
    // Without its hyphen this plate does not fit the mask, so the edit holds it as it is, outside
    // the mask.
    plate_->setText(QStringLiteral("ABC1234"));
    plate_->setFocus();

    // Neither a paste nor a drop edits it without the mask.
    QApplication::clipboard()->setText(QStringLiteral("ZZ"));
    plate_->paste();
    QCOMPARE(plate_->text(), QStringLiteral("ABC1234"));

    // Typing starts a new plate, in the mask, from its first place.
    plate_->setCursorPosition(3);
    // The caret was put at 3 on purpose: the Q must still land in the first place, because the
    // stored text gives way as a whole instead of being edited in the middle.
    QTest::keyClicks(plate_, QStringLiteral("QWE4321"));
    QVERIFY(plate_->fitsMask());
    QCOMPARE(plate_->text(), QStringLiteral("QWE-4321"));

    // Escape gives the stored plate back, as stored.
    QTest::keyClick(plate_, Qt::Key_Escape);
    QCOMPARE(plate_->text(), QStringLiteral("ABC1234"));
    QVERIFY(!plate_->fitsMask());

    // Erased: an empty plate that the user changed, so leaving it is the
    // mask's error.
    QTest::keyClick(plate_, Qt::Key_Backspace);
    QCOMPARE(plate_->text(), QStringLiteral("   -    "));
    next_->setFocus(Qt::TabFocusReason);
    // The list must hold exactly one entry, which also shows that the paste, the typing and the
    // Escape before it raised nothing.
    QCOMPARE(errorClasses_, QStringList{QStringLiteral("EDBEditError")});
    QVERIFY(plate_->hasFocus());
}

void FormControlsTest::plateLeftWithEmptyLetterRaisesAndKeepsFocus()
{
    plate_->setFocus();
    QVERIFY(plate_->hasFocus());
    plate_->setCursorPosition(0);
    // Two of three letters leave the third letter place empty. That place is required once the
    // user has changed the text, unlike the digit places.
    QTest::keyClicks(plate_, QStringLiteral("AB"));
    QCOMPARE(plate_->text(), QStringLiteral("AB -    "));

    next_->setFocus(Qt::TabFocusReason);

    // Comparing the whole list checks the message and also that leaving raised it once, even
    // though focus comes back to the plate on the way.
    QCOMPARE(errors_, QStringList{QStringLiteral(
                          "Valor de entrada inválido. Use a tecla Esc para abandonar as alterações")});
    QCOMPARE(errorClasses_, QStringList{QStringLiteral("EDBEditError")});
    QVERIFY(plate_->hasFocus());
    QCOMPARE(plate_->text(), QStringLiteral("AB -    "));
}

void FormControlsTest::plateLeftCompleteOrUnchangedPasses()
{
    // Set from code: not a change, so leaving it incomplete is no error.
    plate_->setText(QStringLiteral("A  -    "));
    plate_->setFocus();
    next_->setFocus(Qt::TabFocusReason);
    QVERIFY(errors_.isEmpty());
    QVERIFY(next_->hasFocus());

    // Letters typed, digits left empty: the digit places may stay empty.
    plate_->clear();
    plate_->setFocus();
    plate_->setCursorPosition(0);
    QTest::keyClicks(plate_, QStringLiteral("XYZ"));
    next_->setFocus(Qt::TabFocusReason);
    QVERIFY(errors_.isEmpty());
    QVERIFY(next_->hasFocus());
    QCOMPARE(plate_->text(), QStringLiteral("XYZ-    "));
}

void FormControlsTest::plateEscapeRestoresTextBeforeChange()
{
    plate_->setText(QStringLiteral("KLM-9876"));
    plate_->setFocus();
    plate_->setCursorPosition(0);
    // Delete blanks the place under the caret and the rest stays put, so K becomes a blank and L
    // does not move into the first place.
    QTest::keyClick(plate_, Qt::Key_Delete);
    QCOMPARE(plate_->text(), QStringLiteral(" LM-9876"));

    QTest::keyClick(plate_, Qt::Key_Escape);
    QCOMPARE(plate_->text(), QStringLiteral("KLM-9876"));
    // Back as it was: leaving is no error.
    next_->setFocus(Qt::TabFocusReason);
    QVERIFY(errors_.isEmpty());
}

void FormControlsTest::listSelectsByText_data()
{
    // "index" is the expected currentIndex(), where -1 means that no item is selected and the list
    // reads as an empty string.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("reads");

    QTest::newRow("exact") << "GASOLINA" << 1 << "GASOLINA";
    // The whole text is compared without regard to case: this finds item 2, not item 1, although
    // "GASOLINA" is the beginning of it.
    QTest::newRow("other case") << "gasolina/Alcool" << 2 << "GASOLINA/ALCOOL";
    // "gnv" also stands in the list exactly as asked, at 4, but the search goes in list order and
    // "GNV" at 3 comes first.
    QTest::newRow("first of equals") << "gnv" << 3 << "GNV";
    QTest::newRow("unknown") << "QUEROSENE" << -1 << "";
    QTest::newRow("prefix only") << "GASO" << -1 << "";
    // An empty text is looked up like the others and finds the empty item at 5. Both this and "no
    // item" read as an empty string, so the index is what tells them apart.
    QTest::newRow("empty item") << "" << 5 << "";
}

void FormControlsTest::listSelectsByText()
{
    QFETCH(QString, text);
    QFETCH(int, index);
    QFETCH(QString, reads);

    DropDownList list;
    list.addItems({QStringLiteral("DIESEL"), QStringLiteral("GASOLINA"), QStringLiteral("GASOLINA/ALCOOL"),
                   QStringLiteral("GNV"), QStringLiteral("gnv"), QString()});
    QVERIFY(!list.isEditable());
    // Starting from a selected item shows that an unknown text clears the selection to -1 and does
    // not just leave it alone.
    list.setCurrentIndex(0);

    list.selectByText(text);
    QCOMPARE(list.currentIndex(), index);
    QCOMPARE(list.text(), reads);
}

void FormControlsTest::listShowsOnlyWhatIsStored_data()
{
    // A value shown first, then another one (or "Novo"); what the list shows
    // after: its item, and the value it shows greyed as kept.
    QTest::addColumn<bool>("emptyItem");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("novo");
    QTest::addColumn<QString>("then");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("kept");

    // Used to select the first item: emptying the greyed text of a list with
    // no item selected made the combo box pick one.
    QTest::newRow("kept, then empty") << false << "FLEX" << false << "" << -1 << "";
    QTest::newRow("kept, then Novo") << false << "FLEX" << true << "" << -1 << "";
    // selectNothing() must leave -1 even where the list has an empty item, while showStored() with
    // an empty text selects that item, index 3, as the next row checks.
    QTest::newRow("kept, then Novo, with an empty item") << true << "FLEX" << true << "" << -1 << "";
    QTest::newRow("kept, then the empty item") << true << "FLEX" << false << "" << 3 << "";
    QTest::newRow("kept, then the first item") << false << "FLEX" << false << "DIESEL" << 0 << "";
    // The value matches an item apart from its case, so the item is selected and nothing is kept.
    QTest::newRow("kept, then in other case") << false << "FLEX" << false << "gnv" << 2 << "";
    QTest::newRow("kept, then another kept") << false << "FLEX" << false << "QUEROSENE" << -1 << "QUEROSENE";
    QTest::newRow("kept, then the same") << false << "FLEX" << false << "FLEX" << -1 << "FLEX";
    QTest::newRow("item, then empty") << false << "GNV" << false << "" << -1 << "";
    QTest::newRow("item, then kept") << false << "GNV" << false << "FLEX" << -1 << "FLEX";
    // The comparison does not trim: "GNV " differs from "GNV" and is kept whole, blank included.
    QTest::newRow("a trailing blank is no item") << false << "GNV" << false << "GNV " << -1 << "GNV ";
    QTest::newRow("empty item, then Novo") << true << "" << true << "" << -1 << "";
}

void FormControlsTest::listShowsOnlyWhatIsStored()
{
    QFETCH(bool, emptyItem);
    QFETCH(QString, before);
    QFETCH(bool, novo);
    QFETCH(QString, then);
    QFETCH(int, index);
    QFETCH(QString, kept);

    // The list is a local variable with window_ as parent. It is destroyed when the function
    // returns, which takes it off window_'s children before cleanup() deletes the window, so it is
    // not deleted twice.
    DropDownList list(window_);
    list.addItems({QStringLiteral("DIESEL"), QStringLiteral("GASOLINA"), QStringLiteral("GNV")});
    if (emptyItem)
        list.addItem(QString());
    list.show();
    list.showStored(before);
    const int indexBefore = list.currentIndex();
    // The spy is attached after the first value is shown, so it counts only the signals of the
    // second step.
    QSignalSpy changes(&list, &QComboBox::currentIndexChanged);

    if (novo)
        list.selectNothing();
    else
        list.showStored(then);
    QCOMPARE(list.currentIndex(), index);
    QCOMPARE(list.text(), index < 0 ? QString() : list.itemText(index));
    // A kept value is held in the placeholder text and the tool tip. It is not added as an item,
    // so the count stays the same and text() reads empty.
    QCOMPARE(list.placeholderText(), kept);
    QCOMPARE(list.toolTip(), kept);
    QCOMPARE(list.count(), emptyItem ? 4 : 3);
    // Only a change of the selection is signalled, and only the final one.
    QCOMPARE(changes.size(), indexBefore == index ? 0 : 1);
    if (!changes.isEmpty())
        QCOMPARE(changes.first().first().toInt(), index);
}

void FormControlsTest::listKeptValueGoesWhenAnItemIsPicked()
{
    DropDownList list(window_);
    list.addItems({QStringLiteral("DIESEL"), QStringLiteral("GASOLINA"), QStringLiteral("GNV")});
    list.show();
    list.showStored(QStringLiteral("FLEX"));
    QCOMPARE(list.toolTip(), QStringLiteral("FLEX"));

    list.setFocus();
    // With no item selected, Down goes from -1 to the first item, and the kept value must then
    // disappear from the tool tip.
    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(list.currentIndex(), 0);
    QCOMPARE(list.text(), QStringLiteral("DIESEL"));
    QCOMPARE(list.toolTip(), QString());
}

void FormControlsTest::datePickerKeepsItsTimeOfDay_data()
{
    // A day count from 30/12/1899 with the time of day as its fraction. 45000.75 is 15/03/2023 at
    // 18:00; for -1.25 the day is the whole part, -1, so the date is 29/12/1899, not the 28th that
    // rounding down would give.
    QTest::addColumn<double>("value");
    QTest::addColumn<QDate>("date");

    QTest::newRow("null date") << 0.0 << QDate(1899, 12, 30);
    QTest::newRow("with time") << 45000.75 << QDate(2023, 3, 15);
    QTest::newRow("before 1900") << -1.25 << QDate(1899, 12, 29);
}

void FormControlsTest::datePickerKeepsItsTimeOfDay()
{
    QFETCH(double, value);
    QFETCH(QDate, date);

    DatePicker picker;
    const double before = picker.dateTime();
    // The time of day the picker has from its construction. setDate() must keep this one and
    // ignore the fraction of the value it is given.
    const double ownTime = before - std::floor(before);

    picker.setDate(value);
    QCOMPARE(picker.date(), date);
    const double day = DateTime::fromQDate(date);
    // Before day 0 the fraction counts away from zero: with a time of 0.5, day -1 becomes -1.5 and
    // not -0.5, which would fall on day 0.
    const double expected = day < 0 ? day - ownTime : day + ownTime;
    // The sums are floating point, so they are compared within 1e-9 of a day, which is less than a
    // tenth of a millisecond.
    QVERIFY(std::fabs(picker.dateTime() - expected) < 1e-9);
}

void FormControlsTest::datePickerShowsLocaleShortDate()
{
    DatePicker picker;
    QVERIFY(picker.calendarPopup());
    picker.setDate(DateTime::fromQDate(QDate(2024, 2, 5)));
    QCOMPARE(picker.text(), QStringLiteral("05/02/2024"));
}

namespace {

// Clicks the picker's text on its character at `index` ("05/02/2024": 0 the
// day, 3 the month, 6 the year).
void clickDatePart(DatePicker* picker, int index)
{
    // The click must go to the line edit inside the picker, because that is the widget that turns
    // a position into a caret place.
    auto* edit = picker->findChild<QLineEdit*>();
    const QFontMetrics metrics(edit->font());
    const QString shown = edit->text();
    // The widths of the characters before the index are added up, then half of the character
    // itself, so that the click hits its middle. For index 3 that is the width of "05/" plus half
    // of the month's first digit.
    const int x = edit->contentsRect().left() + 2 + metrics.horizontalAdvance(shown.left(index))
                  + metrics.horizontalAdvance(shown.at(index)) / 2;
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(x, edit->height() / 2));
}

} // namespace

void FormControlsTest::datePickerTyped_data()
{
    QTest::addColumn<int>("clickAt");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date");

    // Each used to change nothing, or only the parts after the first slash.
    QTest::newRow("digits only") << 1 << "15032021" << QDate(2021, 3, 15);
    QTest::newRow("with slashes") << 1 << "15/03/2021" << QDate(2021, 3, 15);
    QTest::newRow("single digits and slashes") << 0 << "5/3/2021" << QDate(2021, 3, 5);
    // No day of two digits starts with 4, so the day is complete after one key. The slash that
    // follows must not skip the month as well.
    QTest::newRow("a day that cannot take a second digit") << 1 << "4/3/2021" << QDate(2021, 3, 4);
    QTest::newRow("day and month only") << 1 << "1503" << QDate(2024, 3, 15);
    QTest::newRow("day only") << 1 << "3" << QDate(2024, 2, 3);
    QTest::newRow("a later year makes room for the day") << 1 << "29022024" << QDate(2024, 2, 29);
    // The day typed first is brought down to the month's last: 31 with April gives 30.
    QTest::newRow("day beyond the month's last") << 1 << "31042021" << QDate(2021, 4, 30);
    // Typing starts at the month, so the day keeps its 5 from the starting date.
    QTest::newRow("from the month") << 4 << "11/1999" << QDate(1999, 11, 5);
    QTest::newRow("the year alone") << 8 << "1987" << QDate(1987, 2, 5);
    // Leaving takes the three digits as they stand, as the year 198; "12" in the next row is below
    // the earliest year and the old year comes back.
    QTest::newRow("a year in part, then left") << 8 << "198" << QDate(198, 2, 5);
    QTest::newRow("a year before the earliest is dropped") << 8 << "12" << QDate(2024, 2, 5);
    QTest::newRow("letters do nothing") << 1 << "ab" << QDate(2024, 2, 5);
}

void FormControlsTest::datePickerTyped()
{
    QFETCH(int, clickAt);
    QFETCH(QString, typed);
    QFETCH(QDate, date);

    DatePicker* picker = addDatePicker();
    clickDatePart(picker, clickAt);
    QVERIFY(picker->hasFocus());
    QTest::keyClicks(picker, typed);
    // A part not yet complete, such as the day "3" or the year "198", is settled when focus
    // leaves, so the date is read only after this.
    next_->setFocus(Qt::TabFocusReason);
    QCOMPARE(picker->date(), date);
    QCOMPARE(picker->property("date").toDate(), date);
}

void FormControlsTest::datePickerArrowsStepThePartUnderTheCaret_data()
{
    QTest::addColumn<int>("clickAt");
    QTest::addColumn<int>("key");
    QTest::addColumn<QDate>("date");

    // Each step moves one part by one and leaves the other two as they were.
    QTest::newRow("day up") << 1 << int(Qt::Key_Up) << QDate(2024, 2, 6);
    QTest::newRow("month down") << 4 << int(Qt::Key_Down) << QDate(2024, 1, 5);
    QTest::newRow("year up") << 8 << int(Qt::Key_Up) << QDate(2025, 2, 5);
}

void FormControlsTest::datePickerArrowsStepThePartUnderTheCaret()
{
    QFETCH(int, clickAt);
    QFETCH(int, key);
    QFETCH(QDate, date);

    DatePicker* picker = addDatePicker();
    clickDatePart(picker, clickAt);
    QTest::keyClick(picker, Qt::Key(key));
    QCOMPARE(picker->date(), date);
}

void FormControlsTest::memoLineEnds_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("reads");
    QTest::addColumn<int>("lines");

    QTest::newRow("CR LF") << "um\r\ndois"
                           << "um\r\ndois" << 2;
    QTest::newRow("LF") << "um\ndois\ntrês"
                        << "um\r\ndois\r\ntrês" << 3;
    QTest::newRow("CR") << "um\rdois"
                        << "um\r\ndois" << 2;
    // LF CR is two breaks, CR LF is one. The breaks are therefore LF, CR, CR LF, LF and CR, five
    // in all, which gives six lines: a, empty, b, empty, c and empty.
    QTest::newRow("mixed and empty lines") << "a\n\rb\r\n\nc\r"
                                           << "a\r\n\r\nb\r\n\r\nc\r\n"
                                           << 6;
    // Qt's own toPlainText() turns U+00A0 into an ordinary blank, so text() has to read the
    // document in another way to keep it.
    QTest::newRow("no-break space kept") << QString::fromUtf8("a\u00A0b") << QString::fromUtf8("a\u00A0b") << 1;
    // An empty document still has one block, so the line count is 1 and not 0.
    QTest::newRow("empty") << ""
                           << "" << 1;
}

void FormControlsTest::memoLineEnds()
{
    QFETCH(QString, stored);
    QFETCH(QString, reads);
    QFETCH(int, lines);

    NotesMemo memo;
    memo.setText(stored);
    QCOMPARE(memo.text(), reads);
    QCOMPARE(memo.document()->blockCount(), lines);
}

void FormControlsTest::memoShowsLongNotesWholeAndScrolls_data()
{
    QTest::addColumn<QString>("note");
    // True where each word is narrower than the memo, so that every wrap must fall after a blank;
    // false where a long word has to be broken inside.
    QTest::addColumn<bool>("wrapsAtBlanks");

    QString words;
    for (int i = 0; words.size() < 400000; ++i)
        words += QStringLiteral("palavra%1 ").arg(i % 1000);
    QString lines;
    for (int i = 0; i < 20000; ++i)
        lines += QStringLiteral("linha %1\r\n").arg(i);
    // Whole copies are added until the size passes a million, which takes three copies, about 1.2
    // million characters.
    QString megabyteOfWords = words;
    while (megabyteOfWords.size() < 1000000)
        megabyteOfWords += words;
    // Used to freeze the window for many seconds, wrapping one huge word.
    QTest::newRow("0.4 MB without blanks") << QString(400000, u'A') << false;
    // One line of megabytes used to take seconds, laid out whole.
    QTest::newRow("6.5 MB without blanks") << QString(6500000, u'B') << false;
    QTest::newRow("1 MB of words in one line") << megabyteOfWords << true;
    QTest::newRow("0.4 MB of words") << words << true;
    QTest::newRow("many lines") << lines << true;
    QTest::newRow("a long word among words") << QStringLiteral("um dois ") + QString(5000, u'x') + QStringLiteral(" tres")
                                             << false;
}

void FormControlsTest::memoEditsALongLineAsOneLine()
{
    auto* memo = new NotesMemo(window_);
    window_->layout()->addWidget(memo);
    memo->show();
    memo->setFocus();
    QString line;
    // The numbers all differ, so a piece lost, repeated or moved by the editing would show in the
    // comparisons.
    for (int i = 0; line.size() < 300000; ++i)
        line += QStringLiteral("%1 ").arg(i);
    memo->setText(QStringLiteral("antes\r\n") + line + QStringLiteral("\r\ndepois"));

    // Copied across the whole line, it stays one line.
    memo->selectAll();
    memo->copy();
    // The clipboard text separates lines with LF alone, whereas text() uses CR LF.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("antes\n") + line + QStringLiteral("\ndepois"));

    // Enter in the middle of it makes two lines of it, and no more.
    QTextCursor cursor = memo->textCursor();
    // "antes" and its line break take positions 0 to 5, since a break counts as one position in
    // the document, so the long line starts at 6 and the caret lands three quarters into it.
    cursor.setPosition(int(6 + line.size() * 3 / 4));
    memo->setTextCursor(cursor);
    QTest::keyClick(memo, Qt::Key_Return);
    QStringList lines = memo->lines();
    QCOMPARE(lines.size(), 4);
    // Joined again, the two halves must give the line exactly, so Enter may not swallow a blank at
    // the split.
    QCOMPARE(lines.at(1) + lines.at(2), line);
    // Erased again, one line again.
    QTest::keyClick(memo, Qt::Key_Backspace);
    QCOMPARE(memo->lines(), (QStringList{QStringLiteral("antes"), line, QStringLiteral("depois")}));

    // Pasted, a long line is one line too.
    memo->selectAll();
    QApplication::clipboard()->setText(line + QStringLiteral("\nfim"));
    // Everything was selected, so the paste replaces the whole note, and the LF from the clipboard
    // is read back as CR LF.
    memo->paste();
    QCOMPARE(memo->text(), line + QStringLiteral("\r\nfim"));
}

void FormControlsTest::memoShowsLongNotesWholeAndScrolls()
{
    QFETCH(QString, note);
    QFETCH(bool, wrapsAtBlanks);

    auto* memo = new NotesMemo(window_);
    memo->setObjectName(QStringLiteral("MObs"));
    window_->layout()->addWidget(memo);
    // A fixed size gives a known width to wrap to and keeps the layout from growing the memo until
    // nothing is left to scroll.
    memo->setFixedSize(334, 324);
    memo->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));

    memo->setText(note);
    QCOMPARE(memo->text(), note);
    QCOMPARE(window_->findChild<QObject*>(QStringLiteral("MObs"))->property("text").toString(), note);
    // A note that ends in a line break must give an empty last entry, just as split() does for the
    // "many lines" row.
    QCOMPARE(memo->property("lines").toStringList(), note.split(QStringLiteral("\r\n")));

    // Wrapped to the memo's width, with no scroll bar, and yet it scrolls.
    const QTextLayout* first = memo->document()->firstBlock().layout();
    // Either sign of several lines will do: in the "many lines" row the first block is the single
    // short line "linha 0", so there the block count has to satisfy it.
    QVERIFY(first->lineCount() > 1 || memo->document()->blockCount() > 1);
    QVERIFY(first->lineAt(0).naturalTextWidth() <= memo->viewport()->width());
    if (wrapsAtBlanks) {
        for (int i = 1; i < first->lineCount(); ++i)
            QCOMPARE(note.at(first->lineAt(i).textStart() - 1), QChar(u' '));
    }
    QVERIFY(!memo->verticalScrollBar()->isVisible());
    QVERIFY(!memo->horizontalScrollBar()->isVisible());
    memo->moveCursor(QTextCursor::End);
    memo->ensureCursorVisible();
    // The scroll bar is hidden but still holds the position, so a value above 0 shows that moving
    // to the end scrolled the view.
    QVERIFY(memo->verticalScrollBar()->value() > 0);
}

void FormControlsTest::refusesWhatWindows1252CannotHold()
{
    // Typed, into an edit and into the memo.
    next_->setFocus();
    // The snowman is dropped and the blanks on both sides stay, hence two blanks in the result.
    // The euro sign is outside Latin-1 but within Windows-1252, so it must get through.
    typeText(next_, QString::fromUtf8("Olá ☃ €"));
    QCOMPARE(next_->text(), QString::fromUtf8("Olá  €"));

    auto* memo = new NotesMemo(window_);
    window_->layout()->addWidget(memo);
    memo->setFocus();
    typeText(memo, QString::fromUtf8("ação ✓"));
    QCOMPARE(memo->text(), QString::fromUtf8("ação "));
    // Enter starts a new line in the memo.
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("fim"));
    QCOMPARE(memo->text(), QString::fromUtf8("ação \r\nfim"));

    // Pasted.
    QApplication::clipboard()->setText(QString::fromUtf8("x\u4E2Dy\nz"));
    // The memo is emptied first so that the result is the pasted text alone: the refused character
    // is taken out and the rest goes in, instead of the whole paste being turned down.
    memo->clear();
    memo->paste();
    QCOMPARE(memo->text(), QStringLiteral("xy\r\nz"));
    next_->clear();
    next_->paste();
    // A line break pasted into a one-line edit is Qt's own matter; the
    // refused character is gone either way.
    QVERIFY(next_->text().startsWith(QStringLiteral("xy")));
    QVERIFY(!next_->text().contains(QChar(0x4E2D)));

    // The plate's letter places take letters only of Windows-1252.
    plate_->clear();
    plate_->setFocus();
    plate_->setCursorPosition(0);
    // Both are letters, but the Cyrillic one has no place in Windows-1252: the first must stay in
    // the first place and the second must leave no trace.
    typeText(plate_, QString::fromUtf8("ÇБ"));
    QVERIFY(!plate_->text().contains(QString::fromUtf8("Б")));
    QVERIFY(plate_->text().startsWith(QString::fromUtf8("Ç")));
}

// Supplies main() with the QApplication that widgets need. The .moc file is included after it
// because a Q_OBJECT class declared in a .cpp has its generated code compiled into that same file.
QTEST_MAIN(FormControlsTest)
#include "test_form_controls.moc"
