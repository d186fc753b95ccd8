// The Portuguese message boxes, and a long text that must not push the OK
// button off the screen.
#include "platform/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Runs `inspect` on the box once it is shown, then lets `answer` close it.
void whenShown(const std::function<void(QDialog&)>& inspect, const std::function<void(QDialog&)>& answer)
{
    // The message box calls block in an event loop of their own, so whenShown must be called
    // before them: the zero timer fires inside that loop, once the box is up. Locals captured by
    // reference are still alive then, because the test is waiting in that call.
    QTimer::singleShot(0, [inspect, answer] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(box);
        // A failed QVERIFY or QCOMPARE in `inspect` returns from that lambda alone, so `answer`
        // still runs and closes the box; the failure is recorded and the test does not hang.
        inspect(*box);
        answer(*box);
    });
}

void press(QDialog& box, Qt::Key key)
{
    QTest::keyClick(&box, key);
}

} // namespace

// Qt Test runs a slot once per row of the `_data` slot of the same name. Slots that open a box arm
// `whenShown` first, then make the blocking call, and check what the lambdas left in local
// variables or what the call returned.
class MessageBoxTest : public QObject {
    Q_OBJECT

private slots:
    void kindsHaveTheirTitlesAndButtons_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("information") << 0 << "Informação" << QStringList{"OK"};
        QTest::newRow("error") << 1 << "Erro" << QStringList{"OK"};
        QTest::newRow("confirmation") << 2 << "Confirmação" << QStringList{"&Sim", "&Não"};
        QTest::newRow("confirmation that can be cancelled") << 3 << "Confirmação"
                                                            << QStringList{"&Sim", "&Não", "Cancelar"};
    }

    void kindsHaveTheirTitlesAndButtons()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QStringList, buttons);
        // Filled while the box is up, since it cannot be reached once the call below has returned.
        // If the inspection did not run, both stay empty and the comparisons fail.
        QString seenTitle;
        QStringList seenButtons;
        whenShown(
            [&](QDialog& box) {
                seenTitle = box.windowTitle();
                for (auto* b : box.findChildren<QAbstractButton*>())
                    seenButtons << b->text();
            },
            [](QDialog& box) { box.reject(); });
        if (kind == 0)
            MessageBox::information(nullptr, "x");
        else if (kind == 1)
            MessageBox::error(nullptr, "x");
        else if (kind == 2)
            MessageBox::confirm(nullptr, "x");
        else
            MessageBox::confirmOrCancel(nullptr, "x");
        QCOMPARE(seenTitle, title);
        QCOMPARE(seenButtons, buttons);
    }

    void confirmationAnswers_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("answer");
        QTest::newRow("Enter takes the default Sim") << int(Qt::Key_Return) << true;
        QTest::newRow("Escape answers Não") << int(Qt::Key_Escape) << false;
    }

    void confirmationAnswers()
    {
        QFETCH(int, key);
        QFETCH(bool, answer);
        whenShown([](QDialog&) {}, [key](QDialog& box) { press(box, Qt::Key(key)); });
        QCOMPARE(MessageBox::confirm(nullptr, "Deseja?"), answer);
    }

    void confirmationOrCancelAnswers_data()
    {
        QTest::addColumn<QString>("action"); // a key, a button's objectName, or "close"
        QTest::addColumn<int>("answer");
        using A = MessageBox::Answer;
        QTest::newRow("Enter takes the default Sim") << "Return" << int(A::Yes);
        QTest::newRow("Escape answers Cancelar") << "Escape" << int(A::Cancel);
        QTest::newRow("Sim") << "ButtonYes" << int(A::Yes);
        QTest::newRow("Não") << "ButtonNo" << int(A::No);
        QTest::newRow("Cancelar") << "ButtonCancel" << int(A::Cancel);
        QTest::newRow("the box closed without an answer") << "close" << int(A::Cancel);
    }

    void confirmationOrCancelAnswers()
    {
        QFETCH(QString, action);
        QFETCH(int, answer);
        whenShown([](QDialog&) {}, [action](QDialog& box) {
            // The two key names and "close" are tested first; what remains is looked up as an
            // objectName. A row must name a button the box has, since otherwise nothing here
            // closes it and the call below keeps waiting.
            if (action == "Return" || action == "Escape")
                press(box, action == "Return" ? Qt::Key_Return : Qt::Key_Escape);
            else if (action == "close")
                box.close();
            else if (auto* button = box.findChild<QAbstractButton*>(action))
                button->click(); });
        QCOMPARE(int(MessageBox::confirmOrCancel(nullptr, "Deseja?")), answer);
    }

    void carriageReturnsBreakLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // CR LF counts as one line end, a lone CR or a lone LF as one each. The two CRs after d
        // therefore give two, which leaves an empty line between d and e.
        QTest::newRow("every kind of line end") << "a\rb\r\nc\nd\r\re"
                                                << "a\nb\nc\nd\n\ne";
        // The first CR stands alone and the second pairs with the LF, giving two line ends rather
        // than one or three.
        QTest::newRow("CR CR LF: two line ends") << "a\r\r\nb"
                                                 << "a\n\nb";
        QTest::newRow("ends on CR, and on CR LF") << "a\r\rb\r\n"
                                                  << "a\n\nb\n";
        QTest::newRow("LF CR: two line ends") << "a\n\rb"
                                              << "a\n\nb";
        QTest::newRow("starts on CR LF, then on CR") << "\r\na\r"
                                                     << "\na\n";
        QTest::newRow("no CR at all") << "a\nb"
                                      << "a\nb";
        QTest::newRow("empty") << ""
                               << "";
    }
    void carriageReturnsBreakLines()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        // A text still shared is left as it was; one handed over whole is
        // turned in place.
        const QString kept = text;
        QCOMPARE(MessageBox::displayText(text), shown);
        QCOMPARE(text, kept);
        // `kept` still shares the buffer at this point. Detaching gives `text` a copy of its own,
        // so the move below hands over a string with no other holder; `text` is not read after
        // that.
        text.detach();
        QCOMPARE(MessageBox::displayText(std::move(text)), shown);
    }

    void longTextScrollsInsideTheScreen()
    {
        QStringList lines;
        // The number is padded to four digits in both places, so i = 7 gives "ABC-0007 - VEICULO
        // 0007 - MOTORISTA". 2000 such lines are far taller than a screen.
        for (int i = 0; i < 2000; ++i)
            lines << QStringLiteral("ABC-%1 - VEICULO %1 - MOTORISTA").arg(i, 4, 10, QLatin1Char('0'));
        const QString text = lines.join(QLatin1Char('\r'));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        bool closedByEnter = false;
        whenShown(
            [&](QDialog& box) {
                QVERIFY(box.frameGeometry().height() <= screen.height());
                auto* label = box.findChild<QLabel*>("MessageText");
                QCOMPARE(label->text(), MessageBox::displayText(text));
                auto* scroll = box.findChild<QScrollArea*>("MessageScroll");
                // A maximum above zero means the text is taller than the viewport, so the box was
                // held to the screen and the rest is reached by scrolling.
                QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
                auto* ok = box.findChild<QAbstractButton*>("ButtonOk");
                QVERIFY(ok->isVisible());
                // isVisible() stays true for a widget placed beyond its window's edge, so the
                // button's rectangle is also mapped to box coordinates and must lie wholly inside.
                QVERIFY(box.rect().contains(QRect(ok->mapTo(&box, QPoint(0, 0)), ok->size())));
            },
            [&](QDialog& box) {
                press(box, Qt::Key_Return);
                closedByEnter = !box.isVisible();
            });
        MessageBox::information(nullptr, text);
        QVERIFY(closedByEnter);
    }

    // A line wider than the screen wraps at its words: it used to hide
    // behind a sideways scroll bar.
    void longLineWrapsToTheScreen()
    {
        // Six copies of a 95-character sentence make one line of 570 characters, with spaces to
        // wrap at. The CR adds a second line, which must still be in view below the wrapped one.
        const QString text = QStringLiteral(
                                 "O banco de dados \"/home/carlos/.local/share/frota/frota.fdb\" já está aberto em outro programa. ")
                                 .repeated(6)
                             + QStringLiteral("\rOutra linha.");
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        bool checked = false;
        whenShown(
            [&](QDialog& box) {
                QVERIFY(box.frameGeometry().width() <= screen.width());
                auto* label = box.findChild<QLabel*>("MessageText");
                QCOMPARE(label->text(), MessageBox::displayText(text));
                QVERIFY(label->wordWrap());
                auto* scroll = box.findChild<QScrollArea*>("MessageScroll");
                // Zero means the content is no wider than the viewport. The bar's visibility is
                // checked apart, as a bar can be shown with nothing to scroll.
                QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
                QVERIFY(!scroll->horizontalScrollBar()->isVisible());
                // All of it in view, the last line too.
                QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
                auto* ok = box.findChild<QAbstractButton*>("ButtonOk");
                QVERIFY(box.rect().contains(QRect(ok->mapTo(&box, QPoint(0, 0)), ok->size())));
                QCOMPARE(box.windowTitle(), QStringLiteral("Erro"));
                checked = true;
            },
            [](QDialog& box) { press(box, Qt::Key_Return); });
        MessageBox::error(nullptr, text);
        QVERIFY(checked);
    }

    void shortTextKeepsItsLines()
    {
        // Starts as the failing value, so the test passes only if the inspection ran and read
        // false.
        bool wrapped = true;
        whenShown([&](QDialog& box) { wrapped = box.findChild<QLabel*>("MessageText")->wordWrap(); },
                  [](QDialog& box) { press(box, Qt::Key_Return); });
        MessageBox::information(nullptr, QStringLiteral("Registro salvo."));
        QVERIFY(!wrapped);
    }

    // A long text is laid out a screenful at a time, yet selects and copies
    // as a short one does.
    void longTextSelectsAndCopies_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("copied");
        // "drag" takes the row and column of the press, then those of the release. Columns count
        // from zero and name the gap before a character, so 4 to 7 in "ABC-0000" covers characters
        // 4, 5 and 6: "000".
        QTest::newRow("drag within a line") << "drag 0 4 0 7"
                                            << "000";
        QTest::newRow("drag over three lines") << "drag 1 4 3 3"
                                               << "0001 - VEICULO 0001 - MOTORISTA\nABC-0002 - VEICULO 0002 - MOTORISTA\nABC";
        QTest::newRow("drag upwards") << "drag 3 3 1 4"
                                      << "0001 - VEICULO 0001 - MOTORISTA\nABC-0002 - VEICULO 0002 - MOTORISTA\nABC";
        QTest::newRow("double click: the line") << "double 2"
                                                << "ABC-0002 - VEICULO 0002 - MOTORISTA";
        QTest::newRow("nothing selected: the clipboard stays") << "none"
                                                               << "antes";
    }

    void longTextSelectsAndCopies()
    {
        QFETCH(QString, how);
        QFETCH(QString, copied);
        QStringList lines;
        for (int i = 0; i < 2000; ++i)
            lines << QStringLiteral("ABC-%1 - VEICULO %1 - MOTORISTA").arg(i, 4, 10, QLatin1Char('0'));
        QApplication::clipboard()->setText(QStringLiteral("antes"));
        QString all;
        bool closedByEnter = false;
        whenShown(
            [&](QDialog& box) {
                auto* label = box.findChild<QLabel*>("MessageText");
                const QFontMetrics metrics = label->fontMetrics();
                // Row 0 can measure for the other rows used: up to column 7 they all begin with
                // "ABC-000", and no step goes past that column.
                const QString& line = lines.constFirst();
                // The point between character `column` and the one before it.
                const auto at = [&](int row, int column) {
                    const int x = label->contentsRect().left() + metrics.horizontalAdvance(line.left(column));
                    // Half a line is added to aim at the middle of the row, clear of its
                    // neighbours: with a spacing of 20, row 2 lies 50 pixels below the top.
                    return QPoint(x, label->contentsRect().top() + row * metrics.lineSpacing() + metrics.lineSpacing() / 2);
                };
                const QStringList steps = how.split(' ');
                if (steps[0] == "drag") {
                    QTest::mousePress(label, Qt::LeftButton, {}, at(steps[1].toInt(), steps[2].toInt()));
                    // A move has no button of its own, hence NoButton, but it must report the left
                    // button as held for the label to see a drag. sendEvent() delivers it before
                    // the release is sent.
                    QMouseEvent move(QEvent::MouseMove, at(steps[3].toInt(), steps[4].toInt()),
                                     label->mapToGlobal(at(steps[3].toInt(), steps[4].toInt())), Qt::NoButton,
                                     Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(label, &move);
                    QTest::mouseRelease(label, Qt::LeftButton, {}, at(steps[3].toInt(), steps[4].toInt()));
                } else if (steps[0] == "double") {
                    QTest::mouseDClick(label, Qt::LeftButton, {}, at(steps[1].toInt(), 2));
                } else {
                    QTest::mouseClick(label, Qt::LeftButton, {}, at(0, 3));
                }
                QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
                QCOMPARE(QApplication::clipboard()->text(), copied);
                QTest::keyClick(label, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
                all = QApplication::clipboard()->text();
            },
            [&](QDialog& box) {
                // The keys the label does not take still close the box.
                QTest::keyClick(box.findChild<QLabel*>("MessageText"), Qt::Key_Return);
                // A key event the label ignores passes up through its parents to the dialog, so
                // Enter closes the box even when it is sent to the label.
                closedByEnter = !box.isVisible();
            });
        MessageBox::information(nullptr, lines.join(QLatin1Char('\r')));
        QCOMPARE(all, lines.join(QLatin1Char('\n')));
        QVERIFY(closedByEnter);
    }
};

// Supplies a main() that creates the application object the dialogs, clipboard and screen need.
// The moc output is included after the class because its code needs the full definition.
QTEST_MAIN(MessageBoxTest)
#include "test_message_box.moc"
