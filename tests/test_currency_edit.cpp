/*
 * Drives the money edit box with real key, mouse and clipboard events and checks its text, amount,
 * colours and frame. Most tests use `VehicleBoxes`, which shows two boxes and two buttons; `ready`
 * has to succeed before anything is typed, because focus needs an active window. Typed characters
 * are filtered one by one, while the amount is read from the text on demand. Leaving the box
 * formats the text and sets its colour. Amounts are whole numbers of ten-thousandths, so 12,50 is
 * 125000.
 */
#include "platform/module_window.h"
#include "shell/currency/edit_currency_xp.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

namespace {

// The text colour for zero and positive amounts; `kRed` is the one for negative amounts.
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);
const QColor kWhite(255, 255, 255);
// Expected on the frame while the box has the focus or the mouse is over it; `kFrameDim` applies
// otherwise.
const QColor kFrameLit(0, 56, 115);
const QColor kFrameDim(128, 128, 128);

// The two money boxes of the vehicle page, then its default button.
struct VehicleBoxes {
    // Declared first because the widgets below take it as parent in their initialisers. It deletes
    // them, so the plain pointers own nothing.
    QWidget window;
    // The creation order of these four is also the tab order, which `enterMovesToTheNextBox`
    // depends on.
    TEditCurrencyXP* compra = new TEditCurrencyXP(&window);
    TEditCurrencyXP* mercado = new TEditCurrencyXP(&window);
    QPushButton* save = new QPushButton(QStringLiteral("Salvar"), &window);
    QPushButton* other = new QPushButton(QStringLiteral("Novo"), &window);

    VehicleBoxes()
    {
        compra->setObjectName(QStringLiteral("ECompra"));
        mercado->setObjectName(QStringLiteral("EMercado"));
        // This format drops the "R$ " prefix of a new box and shows no thousands separator:
        // 12345000 reads "1234,50". The comma comes from the Brazilian locale, not from the
        // format.
        for (TEditCurrencyXP* box : {compra, mercado})
            box->setDisplayFormat(QStringLiteral("0.00"));
        compra->setGeometry(10, 10, 120, 24);
        mercado->setGeometry(10, 40, 120, 24);
        save->setGeometry(10, 70, 80, 24);
        other->setGeometry(100, 70, 80, 24);
        // Gives Enter a button to click. `other` is left without the default mark, so that a click
        // on it would show that the search takes too many buttons.
        save->setDefault(true);
        window.resize(220, 110);
        window.show();
        window.activateWindow();
    }

    // The window active, and the focus on neither box (activation gives it to the first).
    bool ready()
    {
        // A widget reports no focus while its window is inactive, so the result is false rather
        // than a misleading failure later in the test.
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        leave();
        return other->hasFocus();
    }
    // Tabs into the box: its whole text is selected, typing replaces it.
    static void enter(TEditCurrencyXP* box) { box->setFocus(Qt::TabFocusReason); }
    // For a box that had the focus this is the moment when its text is formatted and OnExit is
    // emitted.
    void leave() { other->setFocus(Qt::TabFocusReason); }
};

// Names the Active group outright, so the answer is the same for an inactive or hidden box.
QColor textColour(const QLineEdit* box)
{
    return box->palette().color(QPalette::Active, QPalette::Text);
}

// Renders the widget anew in its present state, so it shows the frame as it would be painted now.
// The coordinates count from the widget's top left corner at a device pixel ratio of 1.
QColor pixel(QWidget* widget, int x, int y)
{
    return widget->grab().toImage().pixelColor(x, y);
}

} // namespace

class TestCurrencyEdit : public QObject {
    Q_OBJECT

private slots:
    // Texts such as "0,00" and "R$ 0,00" depend on this locale, so it must be in place before the
    // first box is created.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void newBox();
    void typing_data();
    void typing();
    void editingKeysKeepWorking();
    void negativeAmountAfterLeaving();
    void emptiedBoxReadsZero();
    void pastedText_data();
    void pastedText();
    void pasteCountsAsOneCharacter();
    void readingWhileTyping();
    void writingTheSameAmountKeepsTypedText();
    void halfCentRoundsUp();
    void enterMovesToTheNextBox();
    void enterClicksDefaultButtonsWhenNotTheTabKey();
    void enterClicksOnlyTheModuleWindowsDefaultButtons();
    void clickKeepsWholeTextSelected();
    void backgroundFollowsFocusAndEnabledState();
    void frameRings();
    void textCannotBeWrittenFromOutside();
};

void TestCurrencyEdit::newBox()
{
    // Has no parent and is never shown, so it stands for the state without focus: its background
    // is the tool tip colour, not `ColorOnFocus`.
    TEditCurrencyXP box;
    QCOMPARE(box.text(), QStringLiteral("R$ 0,00"));
    QCOMPARE(textColour(&box), kBlue);
    QCOMPARE(box.property("ColorOnFocus").value<QColor>(), kWhite);
    QCOMPARE(box.backgroundColor(), QApplication::palette().color(QPalette::ToolTipBase));
    QCOMPARE(box.property("ColorNotEnabled").value<QColor>(), QApplication::palette().color(QPalette::Button));
    // Carriage return is the default, which makes Enter act like Tab until another character is
    // chosen.
    QCOMPARE(box.property("EditKeyByTab").value<QChar>(), QChar(u'\r'));
    QCOMPARE(box.property("Alignment").toInt(), int(TEditCurrencyXP::taRightJustify));
    // The box's own Alignment property and Qt's alignment are separate values, and both have to
    // say right.
    QVERIFY(box.alignment() & Qt::AlignRight);
    QCOMPARE(box.property("DecimalPlaces").toInt(), 2);
    QCOMPARE(box.property("Value").toLongLong(), 0);

    box.setDisplayFormat(QStringLiteral("0.00"));
    QCOMPARE(box.text(), QStringLiteral("0,00"));
}

void TestCurrencyEdit::typing_data()
{
    // `start` is typed over the selected text; then the caret and the selection
    // are placed (selStart -1 leaves the caret at the end) and `keys` typed.
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");

    // A full stop is not taken as a decimal separator when typed, so "1a2 .3Z" leaves the digits
    // 123.
    QTest::newRow("full stop, space and letters ignored") << "" << -1 << 0 << "1a2 .3Z"
                                                          << "123";
    QTest::newRow("minus first") << "" << -1 << 0 << "-12,5"
                                 << "-12,5";
    QTest::newRow("minus only once") << "" << -1 << 0 << "--5"
                                     << "-5";
    QTest::newRow("minus not after a digit") << "5" << -1 << 0 << "-"
                                             << "5";
    QTest::newRow("minus not in the middle") << "12" << 1 << 0 << "-"
                                             << "12";
    // With the caret at 0 and nothing selected, two digits and a comma are each refused, because
    // they would stand before the sign.
    QTest::newRow("nothing in front of the minus") << "-5" << 0 << 0 << "19,"
                                                   << "-5";
    // The selected minus is about to be replaced, so it does not count as one already present.
    QTest::newRow("minus over a selection holding one") << "-5" << 0 << 2 << "-"
                                                        << "-5";
    QTest::newRow("minus over a selection without one") << "5" << 0 << 1 << "-"
                                                        << "-";
    QTest::newRow("digit over a selection holding the minus") << "-5" << 0 << 2 << "7"
                                                              << "7";
    // Two decimals is the limit by default. The next three rows show that position and selection
    // matter, not just the length of the text.
    QTest::newRow("decimals full, caret at the end") << "12,34" << -1 << 0 << "9"
                                                     << "12,34";
    QTest::newRow("decimals full, caret after the comma") << "12,34" << 3 << 0 << "9"
                                                          << "12,34";
    QTest::newRow("decimals full, caret before the comma") << "12,34" << 2 << 0 << "9"
                                                           << "129,34";
    // Selecting "34" frees both decimal places, so the 5 is accepted and "12," becomes "12,5".
    QTest::newRow("decimals replaced through a selection") << "12,34" << 3 << 2 << "5"
                                                           << "12,5";
    // Would give "1,234". The digits to the right of the caret are counted as decimals before the
    // comma is let in.
    QTest::newRow("comma that would leave three decimals") << "1234" << 1 << 0 << ","
                                                           << "1234";
    QTest::newRow("comma first") << "" << -1 << 0 << ",5"
                                 << ",5";
    QTest::newRow("second comma while few decimals") << "1,5" << -1 << 0 << ","
                                                     << "1,5,";
    QTest::newRow("nothing after the second comma") << "1,5," << -1 << 0 << "5"
                                                    << "1,5,";
}

void TestCurrencyEdit::typing()
{
    QFETCH(QString, start);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, keys);
    QFETCH(QString, expected);

    VehicleBoxes boxes;
    QVERIFY(boxes.ready());
    VehicleBoxes::enter(boxes.compra);
    // The box starts with "0,00" selected, and typing an empty string would leave that in place,
    // so Backspace removes it.
    if (start.isEmpty())
        QTest::keyClick(boxes.compra, Qt::Key_Backspace);
    QTest::keyClicks(boxes.compra, start);
    // Makes sure the start text itself passed the filter whole; otherwise the caret positions
    // below would point elsewhere.
    QCOMPARE(boxes.compra->text(), start);
    // With length 0 this selects nothing and just places the caret.
    if (selStart >= 0)
        boxes.compra->setSelection(selStart, selLength);
    QTest::keyClicks(boxes.compra, keys);
    QCOMPARE(boxes.compra->text(), expected);
}

// These keys must get past the character filter although they are neither digits, comma nor minus.
void TestCurrencyEdit::editingKeysKeepWorking()
{
    VehicleBoxes boxes;
    QVERIFY(boxes.ready());
    VehicleBoxes::enter(boxes.compra);
    QTest::keyClicks(boxes.compra, QStringLiteral("12,34"));
    QTest::keyClick(boxes.compra, Qt::Key_Backspace);
    QCOMPARE(boxes.compra->text(), QStringLiteral("12,3"));
    QTest::keyClick(boxes.compra, Qt::Key_Home);
    QTest::keyClick(boxes.compra, Qt::Key_Delete);
    QCOMPARE(boxes.compra->text(), QStringLiteral("2,3"));
    QTest::keyClick(boxes.compra, Qt::Key_End);
    // Puts the caret between the comma and the 3, so that Backspace deletes the comma and "2,3"
    // becomes "23".
    QTest::keyClick(boxes.compra, Qt::Key_Left);
    QTest::keyClick(boxes.compra, Qt::Key_Backspace);
    QCOMPARE(boxes.compra->text(), QStringLiteral("23"));
    // Escape types nothing and leaves the box where it is.
    QTest::keyClick(boxes.compra, Qt::Key_Escape);
    QCOMPARE(boxes.compra->text(), QStringLiteral("23"));
    QVERIFY(boxes.compra->hasFocus());
}

void TestCurrencyEdit::negativeAmountAfterLeaving()
{
    VehicleBoxes boxes;
    QVERIFY(boxes.ready());
    // Created after `ready`, which itself moves the focus away once. That earlier exit is
    // therefore not counted.
    QSignalSpy exits(boxes.compra, &TEditXP::OnExit);
    VehicleBoxes::enter(boxes.compra);
    QTest::keyClicks(boxes.compra, QStringLiteral("-12,5"));
    // The colour follows the sign only once the text is formatted.
    QCOMPARE(textColour(boxes.compra), kBlue);

    boxes.leave();
    QCOMPARE(boxes.compra->text(), QStringLiteral("-12,50"));
    QCOMPARE(textColour(boxes.compra), kRed);
    // 12.5 × 10000 = 125000, with the sign kept.
    QCOMPARE(boxes.compra->value(), qint64(-125000));
    QCOMPARE(exits.count(), 1);
    // The signal carries the box that emitted it, so one handler can serve several boxes.
    QCOMPARE(exits.at(0).at(0).value<QObject*>(), boxes.compra);

    // A written amount is formatted straight away, so the colour follows without any change of
    // focus.
    boxes.compra->setValue(10000);
    QCOMPARE(textColour(boxes.compra), kBlue);
}

void TestCurrencyEdit::emptiedBoxReadsZero()
{
    VehicleBoxes boxes;
    QVERIFY(boxes.ready());
    // Starts from 7,00, so that a final 0 must come from the emptied text and not from the initial
    // state. Empty text counts as zero, unlike unreadable text, which keeps the old amount.
    boxes.compra->setValue(70000);
    VehicleBoxes::enter(boxes.compra);
    QTest::keyClick(boxes.compra, Qt::Key_Backspace);
    QCOMPARE(boxes.compra->text(), QString());
    boxes.leave();
    QCOMPARE(boxes.compra->text(), QStringLiteral("0,00"));
    QCOMPARE(boxes.compra->value(), qint64(0));
}

void TestCurrencyEdit::pastedText_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<QString>("shown");

    // The full stop is dropped as a thousands separator: 1234.56 × 10000 = 12345600. The amount is
    // then shown in the box's own format, without prefix or separator.
    QTest::newRow("currency text") << "R$ 1.234,56" << qint64(12345600) << "1234,56";
    // Parentheses mark a negative amount, which is shown again with a minus.
    QTest::newRow("parentheses") << "(1.234,56)" << qint64(-12345600) << "-1234,56";
    QTest::newRow("letters and symbols dropped") << "abc 9x,5!" << qint64(95000) << "9,50";
    // Unreadable text keeps the amount that was there, and the box shows it again.
    QTest::newRow("two separators") << "1,5,2" << qint64(70000) << "7,00";
    // Multiplied by 10000 this is about 10^22, while a signed 64-bit number ends near 9.2 × 10^18.
    QTest::newRow("beyond the 64-bit count") << "999999999999999999" << qint64(70000) << "7,00";
}

void TestCurrencyEdit::pastedText()
{
    QFETCH(QString, pasted);
    QFETCH(qint64, expected);
    QFETCH(QString, shown);

    VehicleBoxes boxes;
    QVERIFY(boxes.ready());
    // The amount that the two unreadable rows must fall back to.
    boxes.compra->setValue(70000);
    QApplication::clipboard()->setText(pasted);
    VehicleBoxes::enter(boxes.compra);
    // Entering the box selected its text, so the paste replaces it whole.
    QTest::keyClick(boxes.compra, Qt::Key_V, Qt::ControlModifier);
    // Pasted text is not filtered character by character: even "abc 9x,5!" stays as it is until
    // the box is left.
    QCOMPARE(boxes.compra->text(), pasted);
    // Read before leaving, to show that the amount is already right while the text still stands as
    // pasted.
    QCOMPARE(boxes.compra->value(), expected);
    boxes.leave();
    QCOMPARE(boxes.compra->text(), shown);
    QCOMPARE(boxes.compra->value(), expected);
}

// The paste key is subject to the same position rule as a typed digit. At the end of "12,34" the
// decimals are full and nothing is inserted; with the caret after the 1 it is allowed and gives
// "192,34".
void TestCurrencyEdit::pasteCountsAsOneCharacter()
{
    VehicleBoxes boxes;
    QVERIFY(boxes.ready());
    QApplication::clipboard()->setText(QStringLiteral("9"));
    VehicleBoxes::enter(boxes.compra);
    QTest::keyClicks(boxes.compra, QStringLiteral("12,34"));
    QTest::keyClick(boxes.compra, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(boxes.compra->text(), QStringLiteral("12,34"));
    boxes.compra->setCursorPosition(1);
    QTest::keyClick(boxes.compra, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(boxes.compra->text(), QStringLiteral("192,34"));
}

// Reading must not format the text. If it turned "12,5" into "12,50", the decimals would be full
// and the 7 typed afterwards would be refused.
void TestCurrencyEdit::readingWhileTyping()
{
    VehicleBoxes boxes;
    QVERIFY(boxes.ready());
    VehicleBoxes::enter(boxes.compra);
    QTest::keyClicks(boxes.compra, QStringLiteral("12,5"));
    QCOMPARE(boxes.compra->value(), qint64(125000));
    QCOMPARE(boxes.compra->property("Value").toLongLong(), qint64(125000));
    QCOMPARE(boxes.compra->text(), QStringLiteral("12,5"));
    // Typing goes on where it was.
    QTest::keyClick(boxes.compra, Qt::Key_7);
    QCOMPARE(boxes.compra->text(), QStringLiteral("12,57"));
}

void TestCurrencyEdit::writingTheSameAmountKeepsTypedText()
{
    VehicleBoxes boxes;
    QVERIFY(boxes.ready());
    boxes.compra->setValue(70000);
    VehicleBoxes::enter(boxes.compra);
    QTest::keyClicks(boxes.compra, QStringLiteral("12"));
    // Equal to the amount written before, though not to the typed 12, which would be 120000. The
    // write counts as no change; otherwise the text would jump to "7,00" while the user types.
    boxes.compra->setValue(70000);
    QCOMPARE(boxes.compra->text(), QStringLiteral("12"));
    // A different amount replaces the typed text at once, even with the focus in the box.
    boxes.compra->setProperty("Value", qint64(10000));
    QCOMPARE(boxes.compra->text(), QStringLiteral("1,00"));
}

void TestCurrencyEdit::halfCentRoundsUp()
{
    TEditCurrencyXP box;
    box.setDisplayFormat(QStringLiteral("0.00"));
    // 50 ten-thousandths are 0.005, exactly half a cent, shown as 0,01. Reading that text back
    // would give 100, so `value` must use the stored amount.
    box.setValue(50);
    QCOMPARE(box.text(), QStringLiteral("0,01"));
    // Showing rounds; the amount stays exact while nobody edits the text.
    QCOMPARE(box.value(), qint64(50));
    // A new format writes the text again. This must not count as an edit, or the rounded text
    // would replace the exact amount.
    box.setDisplayFormat(QStringLiteral("0.00 (bruto)"));
    QCOMPARE(box.value(), qint64(50));
}

void TestCurrencyEdit::enterMovesToTheNextBox()
{
    VehicleBoxes boxes;
    QVERIFY(boxes.ready());
    // Enter serves as the Tab key here, so the default button must not be clicked as well.
    QSignalSpy clicks(boxes.save, &QPushButton::clicked);
    QSignalSpy enters(boxes.mercado, &TEditXP::OnEnter);
    VehicleBoxes::enter(boxes.compra);
    QTest::keyClicks(boxes.compra, QStringLiteral("12,5"));
    // Moves the focus on, which formats the first box to "12,50" and selects the whole text of the
    // next one.
    QTest::keyClick(boxes.compra, Qt::Key_Return);

    QVERIFY(boxes.mercado->hasFocus());
    QCOMPARE(enters.count(), 1);
    QCOMPARE(enters.at(0).at(0).value<QObject*>(), boxes.mercado);
    QCOMPARE(boxes.compra->text(), QStringLiteral("12,50"));
    QCOMPARE(boxes.mercado->text(), QStringLiteral("0,00"));
    QCOMPARE(boxes.mercado->selectedText(), QStringLiteral("0,00"));
    QCOMPARE(clicks.count(), 0);
}

void TestCurrencyEdit::enterClicksDefaultButtonsWhenNotTheTabKey()
{
    VehicleBoxes boxes;
    QVERIFY(boxes.ready());
    // Once another character takes over the Tab role, Enter is free to click the default button.
    boxes.compra->setEditKeyByTab(QChar(u'+'));
    // An amount the typed text cannot produce, so a click that never happened is told apart from
    // one that read zero.
    qint64 amountSeenBySave = -1;
    connect(boxes.save, &QPushButton::clicked, boxes.compra,
            [&] { amountSeenBySave = boxes.compra->property("Value").toLongLong(); });
    QSignalSpy otherClicks(boxes.other, &QPushButton::clicked);
    VehicleBoxes::enter(boxes.compra);
    QTest::keyClicks(boxes.compra, QStringLiteral("3,25"));
    QTest::keyClick(boxes.compra, Qt::Key_Return);

    // The handler runs while the text is still being edited, and reading the property must already
    // give 3.25 × 10000.
    QCOMPARE(amountSeenBySave, qint64(32500));
    QCOMPARE(otherClicks.count(), 0);
    QVERIFY(boxes.compra->hasFocus());
    QCOMPARE(boxes.compra->text(), QStringLiteral("3,25"));

    // The chosen character now does what Enter did.
    QTest::keyClick(boxes.compra, Qt::Key_Plus);
    QVERIFY(boxes.mercado->hasFocus());
    // The plus sign moved the focus without being added to the text.
    QCOMPARE(boxes.compra->text(), QStringLiteral("3,25"));
}

void TestCurrencyEdit::enterClicksOnlyTheModuleWindowsDefaultButtons()
{
    // The host's top-level window holds a default button of its own and,
    // inside a panel, the module's window with the box and its default button.
    QWidget host;
    auto* hostButton = new QPushButton(QStringLiteral("Host"), &host);
    hostButton->setDefault(true);
    auto* panel = new QWidget(&host);
    auto* module = new QWidget(panel);
    // Makes this inner widget the limit for the search for default buttons. Being a child, it is
    // not what `window()` returns; that would be the host.
    ModuleWindow::mark(module);
    auto* box = new TEditCurrencyXP(module);
    auto* moduleButton = new QPushButton(QStringLiteral("Salvar"), module);
    moduleButton->setDefault(true);
    hostButton->setGeometry(10, 10, 80, 24);
    panel->setGeometry(0, 40, 220, 80);
    module->setGeometry(0, 0, 220, 80);
    box->setGeometry(10, 10, 120, 24);
    moduleButton->setGeometry(140, 10, 70, 24);
    host.resize(220, 130);
    host.show();
    host.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&host));

    // Without this, Enter would move the focus and no button would be clicked at all.
    box->setEditKeyByTab(QChar(u'+'));
    QSignalSpy hostClicks(hostButton, &QPushButton::clicked);
    QSignalSpy moduleClicks(moduleButton, &QPushButton::clicked);
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_Return);

    QCOMPARE(moduleClicks.count(), 1);
    // Used to be clicked too: the search ran through window(), the host's.
    QCOMPARE(hostClicks.count(), 0);
}

void TestCurrencyEdit::clickKeepsWholeTextSelected()
{
    VehicleBoxes boxes;
    QVERIFY(boxes.ready());
    boxes.mercado->setValue(12345000);
    VehicleBoxes::enter(boxes.compra);
    // The press gives the box the focus and would normally place the caret too. The selection made
    // on entering has to survive this first click.
    QTest::mouseClick(boxes.mercado, Qt::LeftButton, {}, QPoint(20, 12));
    QVERIFY(boxes.mercado->hasFocus());
    QCOMPARE(boxes.mercado->selectedText(), QStringLiteral("1234,50"));
    // Once in the box, a click places the caret as usual.
    QTest::mouseClick(boxes.mercado, Qt::LeftButton, {}, QPoint(20, 12));
    QVERIFY(!boxes.mercado->hasSelectedText());
}

void TestCurrencyEdit::backgroundFollowsFocusAndEnabledState()
{
    VehicleBoxes boxes;
    QVERIFY(boxes.ready());
    const QColor notFocus = QApplication::palette().color(QPalette::ToolTipBase);
    const QColor notEnabled = QApplication::palette().color(QPalette::Button);
    // Evaluated anew at each call, because the box changes its palette. Without a named group the
    // colour is taken for the widget's current state, so it also covers the disabled one.
    auto base = [&] { return boxes.compra->palette().color(QPalette::Base); };

    VehicleBoxes::enter(boxes.compra);
    QCOMPARE(base(), kWhite);
    boxes.leave();
    QCOMPARE(base(), notFocus);
    boxes.compra->setEnabled(false);
    QCOMPARE(base(), notEnabled);
    // The focus is still on the other button, so enabling the box returns it to the colour without
    // focus, not to white.
    boxes.compra->setEnabled(true);
    QCOMPARE(base(), notFocus);

    // Takes effect at once, with no change of focus needed.
    boxes.compra->setColorOnNotFocus(QColor(10, 20, 30));
    QCOMPARE(base(), QColor(10, 20, 30));
}

void TestCurrencyEdit::frameRings()
{
    VehicleBoxes boxes;
    QVERIFY(boxes.ready());
    TEditCurrencyXP* box = boxes.compra;
    const int right = box->width() - 1;
    const int bottom = box->height() - 1;

    QCOMPARE(pixel(box, 0, 0), kFrameDim);
    QCOMPARE(pixel(box, right, bottom), kFrameDim);
    // The frame is two rings, each one pixel wide. Unlit, the outer one is grey and the inner one
    // has the background colour; lit, both take the same colour.
    QCOMPARE(pixel(box, 1, 1), box->backgroundColor());
    QCOMPARE(pixel(box, right - 1, bottom - 1), box->backgroundColor());

    VehicleBoxes::enter(box);
    QCOMPARE(pixel(box, 0, bottom), kFrameLit);
    QCOMPARE(pixel(box, right - 1, 1), kFrameLit);
    boxes.leave();

    // The mouse alone lights the frame in the same way as the focus, which has just been taken
    // away.
    QTest::mouseMove(box, QPoint(20, 12));
    // Waits for the state, since the mouse event may arrive through the event loop some time after
    // the call.
    QTRY_VERIFY(box->isHot());
    QCOMPARE(pixel(box, right, 0), kFrameLit);
    QCOMPARE(pixel(box, 1, bottom - 1), kFrameLit);
    // An empty spot of the 220 × 110 window, clear of the boxes and the buttons.
    QTest::mouseMove(&boxes.window, QPoint(200, 100));
    QTRY_VERIFY(!box->isHot());
    QCOMPARE(pixel(box, 0, 0), kFrameDim);
}

void TestCurrencyEdit::textCannotBeWrittenFromOutside()
{
    TEditCurrencyXP box;
    // QLineEdit's own "text" property can be written, but here the write must be refused while
    // reading still works. Amounts go in through Value, which keeps text and amount together.
    QVERIFY(!box.setProperty("text", QStringLiteral("99")));
    QCOMPARE(box.text(), QStringLiteral("R$ 0,00"));
    QCOMPARE(box.property("text").toString(), QStringLiteral("R$ 0,00"));
}

// Creates the QApplication before the tests run, which the boxes need. The colours at the top of
// the file are plain values and can exist earlier.
QTEST_MAIN(TestCurrencyEdit)
#include "test_currency_edit.moc"
