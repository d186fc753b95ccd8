/*
 * Checks how the scaler fits a form laid out for 800 × 600 to the current screen, and how the
 * by-name property helpers read and write a control. Tests of a whole pass build a fresh `Window`,
 * adjust its scaler, call ScaleToScreen and compare geometry and fonts. What they expect depends
 * on the real primary screen, so one run covers one screen size. `main` must settle that size
 * before QApplication is created; `initTestCase` then confirms it, and `currentScreen` and
 * `atBaseResolution` pick the expectations.
 */
#include "registry/photo/photo_image.h"
#include "shell/scaling/component_owner.h"
#include "shell/scaling/core_res.h"
#include "shell/scaling/published_properties.h"
#include "shell/chrome/title_button.h"
#include "support/offscreen_screen.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <vector>

namespace {

// The screen that this run asked the platform for, if any (--screen WxH).
std::optional<QSize> requestedScreen;

// Sized in pixels, not points, so the expected heights do not depend on the screen's dots per
// inch. Fonts are compared through `fontHeight`, which gives the negative pixel size: 13 pixels
// read as -13.
QFont arial(int pixels)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    return font;
}

// A database component with a size of its own, which is still no control.
class FakeConnection : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Width MEMBER width)

public:
    using QObject::QObject;
    // The property above is spelled exactly like a control's Width, so a lookup that went by the
    // name alone would find it and scale the connection.
    int width = 109;
};

// The scaler's parent has to be a ComponentOwner: with a plain QWidget, ScaleToScreen throws, as
// `ownerWithoutComponents` shows.
class Owner : public QWidget, public ComponentOwner {
public:
    // Returns the components in the order they were added, the scaler itself among them, so a pass
    // has to skip members that are no controls.
    QList<QObject*> components() const override { return owned; }

    template <class T>
    T* add(T* component, const char* name)
    {
        // The object name is what the scaler's exceptions are matched with, and what `publishes`
        // looks components up by.
        component->setObjectName(QString::fromLatin1(name));
        // The list holds plain pointers and owns nothing. The Qt parent passed to the component's
        // constructor deletes it.
        owned.append(component);
        return component;
    }

    QList<QObject*> owned;
};

// A small window laid out for 800 × 600, its components in creation order.
struct Window {
    // Must stay the first member: members are initialised in declaration order, and the
    // initialisers below use `form`. For the same reason `group` has to come before the controls
    // placed in it.
    Owner form;
    TCoreRes* scaler = form.add(new TCoreRes(&form), "CoreRes1");
    FakeConnection* database = form.add(new FakeConnection(&form), "AIBDUV");
    QDialog* dialog = form.add(new QDialog(&form), "OpenDialog1");
    TitleButton* close = form.add(new TitleButton(&form), "btFechar");
    QGroupBox* group = form.add(new QGroupBox(&form), "GrupoCarro");
    QLabel* label = form.add(new QLabel(QStringLiteral("Compra"), group), "Label1");
    QLineEdit* compra = form.add(new QLineEdit(group), "ECompra");
    PhotoImage* image = form.add(new PhotoImage(group), "Img1");
    QTableView* grid = form.add(new QTableView(&form), "DBGrid1");

    Window()
    {
        // The group box, the label and the grid get no font of their own and so inherit these 11
        // pixels. The close button and the edit are given their own below.
        form.setFont(arial(11));
        form.resize(822, 519);
        dialog->setGeometry(100, 100, 300, 200);
        close->setGeometry(664, 2, 26, 21);
        close->setFont(arial(19));
        group->setGeometry(4, 30, 716, 380);
        label->setGeometry(115, 333, 40, 13);
        compra->setGeometry(115, 349, 109, 21);
        compra->setFont(arial(12));
        image->setGeometry(360, 20, 334, 324);
        grid->setGeometry(0, 0, 722, 413);
        // Replaces the default of 2, so that an expected font is the plain rounded product unless
        // a test sets another correction.
        scaler->setCorrectFactor(0);
        // With pfDisable the label takes a font of its own before the scaling. Tests that need
        // another mode set it again before calling ScaleToScreen.
        scaler->setKeepParentFont(pfDisable);
        // Written in another letter case than the object names "btFechar" and "DBGrid1", so each
        // test on this window also relies on the match ignoring case.
        scaler->setExceptions({QStringLiteral("BTFECHAR"), QStringLiteral("dbgrid1")});
    }
};

// The worked example control (115, 349, 109 × 21, font −12), the photo
// (334 × 324) and the group box's font (−11) on each screen.
struct ScreenCase {
    QSize screen;
    // Left, Top, Width and Height are scaled and rounded one by one. At 1.28, 115 gives 147.2 and
    // so 147, 349 gives 446.72 and so 447, 109 gives 139.52 and so 140, 21 gives 26.88 and so 27.
    QRect compra;
    int compraFont; // CorrectFactor 0
    // The correction is taken off after rounding: -12 × 1.28 = -15.36 becomes -15, then -17. Where
    // the factor is 1 no correction is applied, so the value stays -12.
    int compraFont2; // CorrectFactor 2
    QSize image;
    // For CorrectFactor 0. `scalesControls` subtracts the correction itself instead of keeping a
    // second column.
    int groupFont;
};

// The smaller of the two quotients is the factor, which is why 1366 × 768 repeats the row of 1024
// × 768. Exact halves go to the even neighbour in the geometry too: at 1.5, 115 gives 172.5 and so
// 172, while 349 gives 523.5 and so 524.
const std::vector<ScreenCase> kScreens = {
    {{1024, 768}, {147, 447, 140, 27}, -15, -17, {428, 415}, -14},
    {{1366, 768}, {147, 447, 140, 27}, -15, -17, {428, 415}, -14},
    {{1280, 1024}, {184, 558, 174, 34}, -19, -21, {534, 518}, -18},
    // −11 × 1.5 = −16.5: the half goes to the even −16.
    {{1440, 900}, {172, 524, 164, 32}, -18, -20, {501, 486}, -16},
    {{640, 480}, {92, 279, 87, 17}, -10, -12, {267, 259}, -9},
    {{800, 600}, {115, 349, 109, 21}, -12, -12, {334, 324}, -11},
    // The offscreen platform's own screen: 1 by the width.
    {{800, 800}, {115, 349, 109, 21}, -12, -12, {334, 324}, -11},
};

// Needs the application object, since there is no primary screen before it exists.
QSize screenSize()
{
    return QGuiApplication::primaryScreen()->geometry().size();
}

// Returns null for a size without a row, which the caller must check. The pointer leads into the
// constant table, so it stays valid for the whole run.
const ScreenCase* currentScreen()
{
    for (const ScreenCase& c : kScreens) {
        if (c.screen == screenSize())
            return &c;
    }
    return nullptr;
}

// Whether the screen gives the factor 1, which stops before the scaling pass.
bool atBaseResolution()
{
    // On 800 × 800 the width gives 1 and the height 1.33, and the smaller counts. Any further
    // screen with the factor 1, such as 1366 × 600, would have to be added here as well as to the
    // table.
    return screenSize() == QSize(800, 600) || screenSize() == QSize(800, 800);
}

} // namespace

// Qt Test runs the private slots in the order declared, and calls a slot once for each row of the
// slot with the same name plus `_data`.
class TestCoreRes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void construction();
    void scalingFactor_data();
    void scalingFactor();
    void baseBelowOne_data();
    void baseBelowOne();
    void exceptionsWrite_data();
    void exceptionsWrite();

    void publishes_data();
    void publishes();
    void parentFont();
    void geometryWithinParent();
    void unpublishedProperty();

    void scalesControls_data();
    void scalesControls();
    void keepParentFont_data();
    void keepParentFont();
    void leavesExemptsAndNonControls();
    void ownerWithoutComponents();
};

// If the platform did not take the requested size, this fails and Qt Test runs none of the tests.
// Otherwise they would be compared with another screen's numbers, or skipped.
void TestCoreRes::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    if (requestedScreen)
        QCOMPARE(screenSize(), *requestedScreen);
}

void TestCoreRes::construction()
{
    QObject owner;
    TCoreRes scaler(&owner);
    QCOMPARE(scaler.parent(), &owner);
    QCOMPARE(scaler.correctFactor(), 2);
    QCOMPARE(scaler.resBaseWidth(), 800);
    QCOMPARE(scaler.resBaseHeight(), 600);
    QVERIFY(scaler.exceptions().isEmpty());
    QCOMPARE(scaler.keepParentFont(), pfDefault);
    QCOMPARE(sizeof(TKeepParentFont), size_t(1));

    // The description sets them by name.
    QVERIFY(scaler.setProperty("KeepParentFont", QVariant::fromValue(pfDisable)));
    // `setProperty` returns true only for a declared property that accepts the value. A misspelt
    // name would become a dynamic property and return false, so the return value is part of the
    // check.
    QVERIFY(scaler.setProperty("CorrectFactor", 0));
    QCOMPARE(scaler.keepParentFont(), pfDisable);
    QCOMPARE(scaler.correctFactor(), 0);
}

void TestCoreRes::scalingFactor_data()
{
    QTest::addColumn<QSize>("base");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<double>("factor");

    const QSize base(800, 600);
    // Both quotients agree: 1024 / 800 and 768 / 600 are 1.28.
    QTest::newRow("1024x768") << base << QSize(1024, 768) << 1.28;
    QTest::newRow("1366x768: the height decides") << base << QSize(1366, 768) << 1.28;
    // 1280 / 800 = 1.6 is below 1024 / 600 = 1.71, so here the width wins.
    QTest::newRow("1280x1024: the width decides") << base << QSize(1280, 1024) << 1.6;
    QTest::newRow("1440x900") << base << QSize(1440, 900) << 1.5;
    QTest::newRow("640x480") << base << QSize(640, 480) << 0.8;
    QTest::newRow("800x600") << base << QSize(800, 600) << 1.0;
    // A screen smaller than the base shrinks the form: 800 / 1024 and 600 / 768 are both 0.78125.
    QTest::newRow("base 1024x768 on 800x600") << QSize(1024, 768) << QSize(800, 600) << 0.78125;
}

void TestCoreRes::scalingFactor()
{
    QFETCH(QSize, base);
    QFETCH(QSize, screen);
    // Compared below with ==, because QCOMPARE on doubles accepts a small relative difference and
    // would hide a factor that is merely close to 1.
    QFETCH(double, factor);

    // A bare QObject is enough as owner: the factor comes from the base and the size passed in,
    // with no component or real screen involved.
    QObject owner;
    TCoreRes scaler(&owner);
    scaler.setResBaseWidth(base.width());
    scaler.setResBaseHeight(base.height());
    // Exact: 1 stops the scaling, so the quotient must not drift.
    QVERIFY(scaler.scalingFactor(screen) == factor);
}

// Each row leaves one side usable, so both sides have to be checked, not just their product or the
// first one.
void TestCoreRes::baseBelowOne_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("zero width") << 0 << 600;
    QTest::newRow("zero height") << 800 << 0;
    QTest::newRow("negative") << -800 << 600;
}

void TestCoreRes::baseBelowOne()
{
    QFETCH(int, width);
    QFETCH(int, height);

    Window window;
    window.scaler->setResBaseWidth(width);
    window.scaler->setResBaseHeight(height);
    // The setters accept the bad base and ScaleToScreen refuses it. Since the window uses
    // pfDisable, the font pass would set WA_SetFont on the label; the flag still being clear shows
    // that the check comes before that pass as well.
    QVERIFY_THROWS_EXCEPTION(EInvalidResolution, window.scaler->ScaleToScreen());
    // Nothing was touched before the refusal.
    QVERIFY(window.label->testAttribute(Qt::WA_SetFont) == false);
    QCOMPARE(window.compra->geometry(), QRect(115, 349, 109, 21));
}

void TestCoreRes::exceptionsWrite_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("written");
    // Differs from `written` in the last row alone. There the old and the new list both join to
    // "PaintBox1" and "btFechar" on two lines, so the write counts as no change and the two
    // entries stay.
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("notifications");

    const QStringList names = {QStringLiteral("PaintBox1"), QStringLiteral("btFechar")};
    QTest::newRow("into an empty list") << QStringList() << names << names << 1;
    QTest::newRow("the same text") << names << names << names << 0;
    QTest::newRow("letter case counts")
        << names << QStringList{QStringLiteral("PAINTBOX1"), QStringLiteral("btFechar")}
        << QStringList{QStringLiteral("PAINTBOX1"), QStringLiteral("btFechar")} << 1;
    QTest::newRow("another order")
        << names << QStringList{QStringLiteral("btFechar"), QStringLiteral("PaintBox1")}
        << QStringList{QStringLiteral("btFechar"), QStringLiteral("PaintBox1")} << 1;
    QTest::newRow("cleared") << names << QStringList() << QStringList() << 1;
    QTest::newRow("empty over empty") << QStringList() << QStringList() << QStringList() << 0;
    // Only the joined text is compared: a line break inside a line reads the same.
    QTest::newRow("equal joined text")
        << names << QStringList{QStringLiteral("PaintBox1\nbtFechar")} << names << 0;
}

void TestCoreRes::exceptionsWrite()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, written);
    QFETCH(QStringList, after);
    QFETCH(int, notifications);

    QObject owner;
    TCoreRes scaler(&owner);
    scaler.setExceptions(before);
    // Connected after the first write, so that the notification for `before` is not counted.
    QSignalSpy spy(&scaler, &TCoreRes::exceptionsChanged);
    scaler.setExceptions(written);
    QCOMPARE(scaler.exceptions(), after);
    QCOMPARE(spy.count(), notifications);

    // Through the property system, as a description sets it.
    QVERIFY(scaler.setProperty("Exceptions", before));
    QCOMPARE(scaler.property("Exceptions").toStringList(), before);
}

void TestCoreRes::publishes_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("property");
    QTest::addColumn<bool>("published");

    // Edit and group box publish all six names. The dialog is a QWidget too, but stands for a
    // component that is no control and must publish none of them.
    for (const char* name : {"ParentFont", "Font", "Width", "Height", "Top", "Left"}) {
        QTest::addRow("edit %s", name) << "ECompra" << name << true;
        QTest::addRow("group box %s", name) << "GrupoCarro" << name << true;
        QTest::addRow("dialog %s", name) << "OpenDialog1" << name << false;
        QTest::addRow("connection %s", name) << "AIBDUV" << name << false;
        QTest::addRow("scaler %s", name) << "CoreRes1" << name << false;
    }
    QTest::newRow("photo Font") << "Img1"
                                << "Font" << false;
    QTest::newRow("photo ParentFont") << "Img1"
                                      << "ParentFont" << false;
    QTest::newRow("photo Width") << "Img1"
                                 << "Width" << true;
    QTest::newRow("photo Left") << "Img1"
                                << "Left" << true;
    QTest::newRow("unknown name") << "ECompra"
                                  << "Caption" << false;
    // QWidget has a Qt property called "width", so this also shows that the published names are
    // not looked up among Qt's own.
    QTest::newRow("names are case sensitive") << "ECompra"
                                              << "width" << false;
}

void TestCoreRes::publishes()
{
    QFETCH(QString, component);
    QFETCH(QString, property);
    QFETCH(bool, published);

    Window window;
    // Searches the whole tree below the form, which finds the controls inside the group box as
    // well.
    QObject* object = window.form.findChild<QObject*>(component);
    QVERIFY(object);
    // The leading `::` is needed, since inside this class the plain name means the test slot.
    QCOMPARE(::publishes(object, property.toLatin1().constData()), published);
}

void TestCoreRes::parentFont()
{
    QWidget parent;
    parent.setFont(arial(11));
    auto* child = new QLabel(&parent);
    QCOMPARE(readBool(child, "ParentFont"), true);

    // False keeps the font shown at that moment, and stops following.
    writeBool(child, "ParentFont", false);
    QCOMPARE(readBool(child, "ParentFont"), false);
    // Differs from the first font in size and weight, so that a child following just one of the
    // two would be noticed.
    QFont bold = arial(20);
    bold.setBold(true);
    parent.setFont(bold);
    QCOMPARE(child->font().pixelSize(), 11);
    QCOMPARE(child->font().bold(), false);

    // True shows the parent's again, and follows it.
    writeBool(child, "ParentFont", true);
    QCOMPARE(readBool(child, "ParentFont"), true);
    QCOMPARE(child->font().pixelSize(), 20);
    parent.setFont(arial(30));
    QCOMPARE(child->font().pixelSize(), 30);

    // A font written is the control's own, whatever it leaves unset.
    QFont written;
    // Sets the size and nothing else. Qt would fill the remaining attributes from the parent, yet
    // the control must still report that it no longer follows it.
    written.setPixelSize(13);
    writeFont(child, "Font", written);
    QCOMPARE(readBool(child, "ParentFont"), false);
    parent.setFont(arial(40));
    QCOMPARE(readFont(child, "Font").pixelSize(), 13);
    QCOMPARE(fontHeight(readFont(child, "Font")), -13);
}

void TestCoreRes::geometryWithinParent()
{
    QWidget parent;
    // The parent sits away from the origin, so that a Left read in screen coordinates would come
    // out as 310 instead of 10.
    parent.setGeometry(300, 200, 500, 400);
    auto* child = new QWidget(&parent);
    child->setGeometry(10, 20, 30, 40);
    QCOMPARE(readInt(child, "Left"), 10);
    QCOMPARE(readInt(child, "Top"), 20);
    QCOMPARE(readInt(child, "Width"), 30);
    QCOMPARE(readInt(child, "Height"), 40);

    // Moving keeps the size, sizing keeps the place.
    writeInt(child, "Width", 35);
    writeInt(child, "Top", 25);
    // Writing Width 35 left the position alone, and writing Top 25 left the size alone, so both
    // changes are present together.
    QCOMPARE(child->geometry(), QRect(10, 25, 35, 40));
    writeInt(child, "Height", 45);
    writeInt(child, "Left", 15);
    QCOMPARE(child->geometry(), QRect(15, 25, 35, 45));
}

void TestCoreRes::unpublishedProperty()
{
    Window window;
    QVERIFY_THROWS_EXCEPTION(EPropertyError, readFont(window.image, "Font"));
    QVERIFY_THROWS_EXCEPTION(EPropertyError, writeInt(window.dialog, "Width", 10));
    QVERIFY_THROWS_EXCEPTION(EPropertyError, readInt(window.database, "Width"));
    // The right name through the wrong type.
    QVERIFY_THROWS_EXCEPTION(EPropertyError, readInt(window.compra, "Font"));
    // Converting true to a number would give a width of 1. The write must throw instead, and the
    // geometry below proves that nothing was stored.
    QVERIFY_THROWS_EXCEPTION(EPropertyError, writeBool(window.compra, "Width", true));
    QCOMPARE(window.compra->geometry(), QRect(115, 349, 109, 21));
}

void TestCoreRes::scalesControls_data()
{
    QTest::addColumn<int>("correctFactor");
    QTest::newRow("CorrectFactor 0") << 0;
    QTest::newRow("CorrectFactor 2") << 2;
}

void TestCoreRes::scalesControls()
{
    QFETCH(int, correctFactor);
    const ScreenCase* expected = currentScreen();
    if (!expected)
        QSKIP("no expectations for this screen");

    Window window;
    // Set before the call, because ScaleToScreen does its work at once and a later change would
    // not reach the controls.
    window.scaler->setCorrectFactor(correctFactor);
    window.scaler->ScaleToScreen();

    QCOMPARE(window.compra->geometry(), expected->compra);
    QCOMPARE(fontHeight(window.compra->font()),
             correctFactor == 0 ? expected->compraFont : expected->compraFont2);
    // The photo has no font, but its size still scales.
    QCOMPARE(window.image->size(), expected->image);
    QVERIFY(!window.image->testAttribute(Qt::WA_SetFont));
    // The label held its own font before its parent's was scaled: scaled once.
    QCOMPARE(fontHeight(window.group->font()), expected->groupFont - correctFactor * !atBaseResolution());
    QCOMPARE(fontHeight(window.label->font()), fontHeight(window.group->font()));
}

void TestCoreRes::keepParentFont_data()
{
    QTest::addColumn<TKeepParentFont>("mode");
    // These two columns hold for the factor 1 only. Even there the mode is applied, since it acts
    // before the scaling stops.
    QTest::addColumn<bool>("labelAtBase");
    QTest::addColumn<bool>("compraAtBase");

    // Unchanged means true for the label, which has no font of its own, and false for the edit,
    // which was given 12 pixels.
    QTest::newRow("pfDefault leaves it") << pfDefault << true << false;
    QTest::newRow("pfEnable sets it") << pfEnable << true << true;
    QTest::newRow("pfDisable clears it") << pfDisable << false << false;
}

void TestCoreRes::keepParentFont()
{
    QFETCH(TKeepParentFont, mode);
    QFETCH(bool, labelAtBase);
    QFETCH(bool, compraAtBase);

    Window window;
    window.scaler->setKeepParentFont(mode);
    window.scaler->ScaleToScreen();

    // Off the base resolution every scaled font is written, and so the
    // control's own.
    const bool base = atBaseResolution();
    QCOMPARE(readBool(window.label, "ParentFont"), base && labelAtBase);
    QCOMPARE(readBool(window.compra, "ParentFont"), base && compraAtBase);
    // The edit gives up its own 12 pixels and shows the 11 that reach it from the form through the
    // group box.
    if (base && mode == pfEnable)
        QCOMPARE(window.compra->font().pixelSize(), 11);
    // The exempt ones keep theirs, whatever the mode.
    QCOMPARE(readBool(window.grid, "ParentFont"), true);
    // The two exempt controls cover both directions: pfDisable would turn the grid's true into
    // false, and pfEnable this button's false into true.
    QCOMPARE(readBool(window.close, "ParentFont"), false);
}

void TestCoreRes::leavesExemptsAndNonControls()
{
    Window window;
    // Chosen because it would be visible on an exempt control: the close button would lose its own
    // 19 pixels for the form's 11.
    window.scaler->setKeepParentFont(pfEnable);
    window.scaler->ScaleToScreen();

    // Exempt in any letter case: "BTFECHAR" and "dbgrid1".
    QCOMPARE(window.close->geometry(), QRect(664, 2, 26, 21));
    QCOMPARE(window.close->font().pixelSize(), 19);
    QCOMPARE(window.grid->geometry(), QRect(0, 0, 722, 413));
    QCOMPARE(window.grid->font().pixelSize(), 11);

    QCOMPARE(window.database->width, 109);
    QCOMPARE(window.dialog->geometry(), QRect(100, 100, 300, 200));
    QVERIFY(!window.dialog->testAttribute(Qt::WA_SetFont));

    // The form is not among its own components, so its size and font stay as they were while its
    // controls change.
    QCOMPARE(window.form.size(), QSize(822, 519));
    QCOMPARE(window.form.font().pixelSize(), 11);
}

void TestCoreRes::ownerWithoutComponents()
{
    QWidget plain;
    // Construction accepts any parent; the missing component list is noticed when the pass starts.
    TCoreRes scaler(&plain);
    QVERIFY_THROWS_EXCEPTION(EComponentError, scaler.ScaleToScreen());
}

// The platform reads its screen before the application exists, so the size
// comes as an argument: --screen WIDTHxHEIGHT.
int main(int argc, char** argv)
{
    // A copy that can be changed, so that the arguments left after the screen option is read can
    // be handed on.
    std::vector<char*> args(argv, argv + argc);
    QTemporaryDir folder;
    const QSize screen = takeScreenOption(args, folder);
    // A QSize that was never set is invalid. Without the option `requestedScreen` stays empty, and
    // `initTestCase` makes no check.
    if (screen.isValid())
        requestedScreen = screen;

    // Counted after the option has been handled. QApplication keeps a reference to `count` and to
    // the argument array, so both must outlive it; it may also remove options of its own before Qt
    // Test sees the rest.
    int count = int(args.size());
    QApplication app(count, args.data());
    TestCoreRes test;
    return QTest::qExec(&test, count, args.data());
}

#include "test_core_res.moc"
