// A save through the window writes what the user changed and keeps the rest
// as stored; a plate typed after "Novo" does not replace a stored vehicle
// without asking.
#include "module/start_up.h"
#include "registry/controls/date_picker.h"
#include "registry/controls/drop_down_list.h"
#include "registry/controls/notes_memo.h"
#include "registry/controls/plate_edit.h"
#include "registry/db/date_time.h"
#include "registry/fleet/vehicle_columns.h"
#include "registry/photo/pending_photo.h"
#include "registry/window/form_principal.h"
#include "registry/window/vehicle_controls.h"
#include "shell/currency/edit_currency_xp.h"
#include "support/form_fixture.h"
#include "support/modal_boxes.h"

#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include <array>
#include <vector>

namespace {

const QString kPlate = QStringLiteral("ABC-1234");
// The question word for word, with the value of kPlate written out; the two must change together.
const QString kReplaceBox = QStringLiteral("Já existe um veículo com a placa ABC-1234. Deseja substituir os dados dele pelos desta tela?");

// Stored by another program: values that no control can show as they are.
QMap<QString, QVariant> awkwardRow()
{
    // The driver, the fuel and the month match no item of their lists, the notes mix a lone \n
    // with \r\r\n, and 1e-300 is far too small for a money field to show. Columns not named here,
    // such as UF_PLACA, start as NULL.
    return {{"PLACA", kPlate},
            {"DESCRICAO", QVariant()},
            {"OBSERVACAO", QStringLiteral("um\ndois\r\r\ntres")},
            {"MOTORISTA_RESPONSAVEL", QStringLiteral("Ex-motorista demitido")},
            {"MARCA_MODELO", QStringLiteral("FIAT UNO")},
            {"ANO_FABRICACAO", QVariant()},
            {"ANO_MODELO", 2016},
            {"COMBUSTIVEL", QStringLiteral("FLEX")},
            {"TANQUE", QVariant()},
            {"COR", QStringLiteral("BRANCA")},
            {"MES_VENCIMENTO_DOCUMENTO", QStringLiteral("Marco")},
            {"VALOR_COMPRA", 1e-300}};
}

// Every column of the vehicle with the plate, as the server gives it back.
QMap<QString, QVariant> storedColumns(TempDatabase& db, const QString& plate = kPlate)
{
    QMap<QString, QVariant> row;
    // Walks the program's own column table, so a column added there is compared too. A NULL comes
    // back as an invalid QVariant, which keeps it apart from an empty string.
    for (const VehicleColumnDefinition& definition : vehicleColumns())
        row.insert(QLatin1String(definition.name),
                   db.scalar(QStringLiteral("SELECT %1 FROM VEICULOS WHERE PLACA = '%2'")
                                 .arg(QLatin1String(definition.name), plate)));
    return row;
}

// A kind of value stored in the three lists' columns, and what the lists
// show of it: driver, fuel, month. The lists hold the separator, "JOAO" and
// "MARIA"; the six fuels; the twelve months and the empty item.
struct ListValueKind {
    const char* name;
    std::array<const char*, 3> stored; // null for NULL
    std::array<int, 3> index; // the item shown, -1 for none
    bool kept; // shown greyed, no item matching it
    std::array<const char*, 3> saved; // by a save without a change
};

const QList<ListValueKind>& listValueKinds()
{
    // A NULL month reads as the empty text, which is the empty item's.
    static const QList<ListValueKind> kinds{
        {"NULL", {nullptr, nullptr, nullptr}, {-1, -1, 12}, false, {nullptr, nullptr, nullptr}},
        {"empty", {"", "", ""}, {-1, -1, 12}, false, {"", "", ""}},
        {"an item", {"MARIA", "GNV", "MAIO"}, {2, 3, 4}, false, {"MARIA", "GNV", "MAIO"}},
        {"the first item", {StartUp::driverSeparator, "DIESEL", "JANEIRO"}, {0, 0, 0}, false, {StartUp::driverSeparator, "DIESEL", "JANEIRO"}},
        // An item in another letter case is that item, and saved as its text.
        {"other case", {"maria", "gnv", "maio"}, {2, 3, 4}, false, {"MARIA", "GNV", "MAIO"}},
        {"outside", {"NINGUEM", "FLEX", "MES 13"}, {-1, -1, -1}, true, {"NINGUEM", "FLEX", "MES 13"}},
        {"trailing blank", {"MARIA ", "GNV ", "MAIO "}, {-1, -1, -1}, true, {"MARIA ", "GNV ", "MAIO "}},
    };
    return kinds;
}

const ListValueKind& listValueKind(const QString& name)
{
    for (const ListValueKind& kind : listValueKinds())
        if (name == QLatin1String(kind.name))
            return kind;
    qFatal("no list value kind %s", qPrintable(name));
}

const std::array<const char*, 3> kListColumns{"MOTORISTA_RESPONSAVEL", "COMBUSTIVEL", "MES_VENCIMENTO_DOCUMENTO"};

QVariant textOrNull(const char* text)
{
    return text ? QVariant(QString::fromUtf8(text)) : QVariant();
}

// A vehicle with the kind's values in the lists' columns, NULLs elsewhere
// but for a few.
QMap<QString, QVariant> listRow(const QString& plate, const ListValueKind& kind)
{
    QMap<QString, QVariant> row{{"PLACA", plate}, {"MARCA_MODELO", QStringLiteral("FIAT UNO")}, {"ANO_MODELO", 2016}, {"COR", QStringLiteral("")}};
    for (std::size_t i = 0; i < kListColumns.size(); ++i)
        row.insert(QLatin1String(kListColumns[i]), textOrNull(kind.stored[i]));
    return row;
}

} // namespace

class VehicleChangesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    // Qt Test calls this after each data row as well as after each plain test. PendingPhoto is not
    // tied to a form, so a photo left in it could reach the next test.
    void cleanup() { PendingPhoto::clear(); }

    void everyColumnHasItsControl();
    void unmatchedListValueIsShownGreyed();
    void listsShowAndKeepOnlyWhatIsStored_data();
    void listsShowAndKeepOnlyWhatIsStored();
    void oneFieldChangedTheRestKept_data();
    void oneFieldChangedTheRestKept();
    void plateTypedAfterNewAsks_data();
    void plateTypedAfterNewAsks();
    void savesThatDoNotAsk();
};

void VehicleChangesTest::everyColumnHasItsControl()
{
    FormFixture fixture;
    TFormPrincipal& form = fixture.open();
    for (const VehicleColumnDefinition& definition : vehicleColumns()) {
        // A column without a control carries an empty string here, not a null pointer, as the
        // first character is read.
        if (*definition.control)
            QVERIFY2(VehicleControls::controlOf(form, definition.column), definition.control);
    }
    // Every control the load sets is one of them.
    for (VehicleColumn column : VehicleControls::loadOrder())
        QVERIFY2(VehicleControls::controlOf(form, column), columnDefinition(column).name);
}

void VehicleChangesTest::unmatchedListValueIsShownGreyed()
{
    FormFixture fixture;
    fixture.database().insertVehicle(awkwardRow());
    TFormPrincipal& form = fixture.open();
    QCOMPARE(form.CCombustivel()->currentIndex(), -1);
    QCOMPARE(form.CCombustivel()->text(), QString());
    QCOMPARE(form.CCombustivel()->placeholderText(), QStringLiteral("FLEX"));
    QCOMPARE(form.CCombustivel()->toolTip(), QStringLiteral("FLEX"));
    QCOMPARE(form.CMotorista()->placeholderText(), QStringLiteral("Ex-motorista demitido"));
    // "Marco" is no month: only "MARÇO" is.
    QCOMPARE(form.CMesDoc()->placeholderText(), QStringLiteral("Marco"));
    // "Novo" shows nothing kept, and selects no item in its place.
    form.Button3()->click();
    QCOMPARE(form.CCombustivel()->placeholderText(), QString());
    QCOMPARE(form.CCombustivel()->toolTip(), QString());
    for (DropDownList* list : {form.CMotorista(), form.CCombustivel(), form.CMesDoc()})
        QVERIFY2(list->currentIndex() == -1, qPrintable(list->objectName()));
}

void VehicleChangesTest::listsShowAndKeepOnlyWhatIsStored_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("shown");
    for (const ListValueKind& before : listValueKinds())
        for (const ListValueKind& shown : listValueKinds())
            QTest::addRow("%s, then %s", before.name, shown.name)
                << QString::fromLatin1(before.name) << QString::fromLatin1(shown.name);
}

// One vehicle, then ">" to the next: its lists show what it stores and
// nothing of the vehicle before (an empty value once showed the first item),
// and a save without a change writes every column back as stored.
void VehicleChangesTest::listsShowAndKeepOnlyWhatIsStored()
{
    QFETCH(QString, before);
    QFETCH(QString, shown);
    const ListValueKind& kind = listValueKind(shown);

    FormFixture fixture;
    TempDatabase& db = fixture.database();
    fixture.addDriver(QStringLiteral("JOAO"));
    fixture.addDriver(QStringLiteral("MARIA"));
    db.insertVehicle(listRow(QStringLiteral("ANT-0001"), listValueKind(before)));
    db.insertVehicle(listRow(kPlate, kind));
    const QMap<QString, QVariant> stored = storedColumns(db);
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();
    ModalBoxes boxes;
    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("ANT-0001"));

    form.BtProximo()->click();
    QCOMPARE(form.EPlaca()->plate(), kPlate);
    struct Shown {
        DropDownList* list;
        int index;
        QString placeholder;
        QString toolTip;
        int count;
    };
    std::vector<Shown> shownLists;
    for (DropDownList* list : {form.CMotorista(), form.CCombustivel(), form.CMesDoc()})
        shownLists.push_back({list, list->currentIndex(), list->placeholderText(), list->toolTip(), list->count()});

    // What the save wrote first: it is what the user loses.
    form.Button5()->click();
    QCOMPARE(fixture.errors(), QStringList());
    QCOMPARE(boxes.texts(), QStringList());
    QMap<QString, QVariant> expected = stored;
    for (std::size_t i = 0; i < kListColumns.size(); ++i)
        expected.insert(QLatin1String(kListColumns[i]), textOrNull(kind.saved[i]));
    const QMap<QString, QVariant> saved = storedColumns(db);
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const QVariant& got = saved.value(it.key());
        // NULL and the empty text are told apart, and texts compared whole.
        QVERIFY2(got.isValid() == it.value().isValid() && got == it.value(),
                 qPrintable(QStringLiteral("%1 saved as \"%2\"%3")
                                .arg(it.key(), got.toString(), got.isValid() ? QString() : QStringLiteral(" (NULL)"))));
    }

    // No item was added, and none selected or greyed but what it stores.
    const std::array<int, 3> counts{3, 6, 13};
    for (std::size_t i = 0; i < shownLists.size(); ++i) {
        const Shown& list = shownLists[i];
        const QString what = list.list->objectName();
        QVERIFY2(list.index == kind.index[i], qPrintable(QStringLiteral("%1 showed item %2").arg(what).arg(list.index)));
        const QString kept = kind.kept ? QString::fromUtf8(kind.stored[i]) : QString();
        QVERIFY2(list.placeholder == kept, qPrintable(QStringLiteral("%1 showed \"%2\" greyed").arg(what, list.placeholder)));
        QCOMPARE(list.toolTip, kept);
        QCOMPARE(list.count, counts[i]);
    }
}

void VehicleChangesTest::oneFieldChangedTheRestKept_data()
{
    // control, how it is changed, the value; then the columns the save
    // writes anew, as the server gives them back.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QVariantMap>("written");
    QTest::newRow("colour typed") << "ECor"
                                  << "PRETA" << QVariantMap{{"COR", "PRETA"}};
    // Emptying a field stores an empty string, not NULL, and the test tells the two apart.
    QTest::newRow("colour emptied") << "ECor"
                                    << "" << QVariantMap{{"COR", ""}};
    QTest::newRow("state typed over a NULL") << "EUF"
                                             << "SP" << QVariantMap{{"UF_PLACA", "SP"}};
    QTest::newRow("fuel picked") << "CCombustivel"
                                 << "DIESEL" << QVariantMap{{"COMBUSTIVEL", "DIESEL"}};
    // The list starts at index -1, since "Marco" matches nothing, so picking the empty item is a
    // change and must replace the stored value.
    QTest::newRow("month: the empty item picked") << "CMesDoc"
                                                  << "" << QVariantMap{{"MES_VENCIMENTO_DOCUMENTO", ""}};
    QTest::newRow("driver picked") << "CMotorista"
                                   << "JOAO" << QVariantMap{{"MOTORISTA_RESPONSAVEL", "JOAO"}};
    QTest::newRow("tank typed over a NULL") << "ETanque"
                                            << "55" << QVariantMap{{"TANQUE", 55}};
    // The description follows the make and the year of manufacture.
    QTest::newRow("year typed") << "EAnoFab"
                                << "2001"
                                << QVariantMap{{"ANO_FABRICACAO", 2001}, {"DESCRICAO", "FIAT UNO - 2001"}};
    // The year of manufacture is NULL, so the description ends right after the dash and its space.
    QTest::newRow("make typed") << "EMarca"
                                << "GOL"
                                << QVariantMap{{"MARCA_MODELO", "GOL"}, {"DESCRICAO", "GOL - "}};
    QTest::newRow("purchase date picked") << "DCompra"
                                          << "2023-03-15"
                                          << QVariantMap{{"DATA_COMPRA", QDate(2023, 3, 15)}};
    // setValue() counts in ten-thousandths: 12345 / 10000 = 1.2345.
    QTest::newRow("market value typed") << "EMercado"
                                        << "12345" << QVariantMap{{"VALOR_MERCADO", 1.2345}};
    QTest::newRow("notes typed") << "MObs"
                                 << "novo\r\ntexto" << QVariantMap{{"OBSERVACAO", "novo\r\ntexto"}};
}

void VehicleChangesTest::oneFieldChangedTheRestKept()
{
    QFETCH(QString, control);
    QFETCH(QString, value);
    QFETCH(QVariantMap, written);

    FormFixture fixture;
    TempDatabase& db = fixture.database();
    // Added before the form opens, so that the list contains JOAO for the "driver picked" row.
    fixture.addDriver(QStringLiteral("JOAO"));
    db.insertVehicle(awkwardRow());
    // Taken before the form opens, so a change made by opening or loading would show up as well.
    const QMap<QString, QVariant> before = storedColumns(db);
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();
    ModalBoxes boxes;

    QWidget* widget = form.findChild<QWidget*>(control);
    QVERIFY(widget);
    // Each kind of control is changed through its own setter, and anything else is treated as a
    // QLineEdit. A row for another kind needs a branch of its own here.
    if (auto* list = qobject_cast<DropDownList*>(widget))
        list->setCurrentIndex(list->findText(value));
    else if (auto* date = qobject_cast<DatePicker*>(widget))
        date->setDate(DateTime::fromQDate(QDate::fromString(value, Qt::ISODate)));
    else if (auto* money = qobject_cast<TEditCurrencyXP*>(widget))
        money->setValue(value.toLongLong());
    else if (auto* memo = qobject_cast<NotesMemo*>(widget))
        memo->setText(value);
    else
        qobject_cast<QLineEdit*>(widget)->setText(value);
    form.Button5()->click();
    QCOMPARE(fixture.errors(), QStringList());
    QCOMPARE(boxes.texts(), QStringList());

    // The old row with the written columns laid over it: for "year typed" ANO_FABRICACAO and
    // DESCRICAO change, while the other columns, NULLs included, must come back as before.
    QMap<QString, QVariant> expected = before;
    for (auto it = written.begin(); it != written.end(); ++it)
        expected.insert(it.key(), it.value());
    const QMap<QString, QVariant> after = storedColumns(db);
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        // Doubles are compared as numbers, relative to their size, so 1e-300 turned into 0 would
        // fail. Values that are neither doubles nor dates are compared as text, which lets 55
        // match whatever integer type the server returns, and by validity, since NULL and "" have
        // the same text.
        const QVariant& got = after.value(it.key());
        if (it.value().typeId() == QMetaType::Double)
            QCOMPARE(got.toDouble(), it.value().toDouble());
        else if (it.value().typeId() == QMetaType::QDate)
            QCOMPARE(got.toDate(), it.value().toDate());
        else
            QVERIFY2(got.isValid() == it.value().isValid() && got.toString() == it.value().toString(),
                     qPrintable(it.key() + QStringLiteral(": ") + got.toString() + QStringLiteral(" (")
                                + (got.isValid() ? QStringLiteral("set") : QStringLiteral("NULL"))
                                + QStringLiteral("), not ") + it.value().toString()));
    }

    // Saved once more without a change: the row stays as just written.
    form.Button5()->click();
    QCOMPARE(storedColumns(db), after);
}

void VehicleChangesTest::plateTypedAfterNewAsks_data()
{
    // Names the button or the key with which ModalBoxes answers the box.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("Sim") << "ButtonYes" << true;
    QTest::newRow("Não") << "ButtonNo" << false;
    QTest::newRow("Escape") << "Escape" << false;
    QTest::newRow("Enter: Não is the default") << "Return" << false;
}

void VehicleChangesTest::plateTypedAfterNewAsks()
{
    QFETCH(QString, answer);
    QFETCH(bool, replaced);

    FormFixture fixture;
    TempDatabase& db = fixture.database();
    db.insertVehicle(awkwardRow());
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();

    form.Button3()->click();
    form.EPlaca()->setPlate(kPlate);
    form.EMarca()->setText(QStringLiteral("GOL"));
    form.EAnoFab()->setText(QStringLiteral("2020"));
    form.EAnoMod()->setText(QStringLiteral("2021"));
    form.ETanque()->setText(QStringLiteral("50"));
    ModalBoxes boxes(answer);
    form.Button5()->click();

    QCOMPARE(fixture.errors(), QStringList());
    QCOMPARE(boxes.texts(), QStringList{kReplaceBox});
    QCOMPARE(boxes.titles(), QStringList{QStringLiteral("Confirmação")});
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VEICULOS")).toInt(), 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT MARCA_MODELO FROM VEICULOS")).toString(),
             replaced ? QStringLiteral("GOL") : QStringLiteral("FIAT UNO"));
    // The form keeps what the user typed.
    QCOMPARE(form.EMarca()->text(), QStringLiteral("GOL"));
    QCOMPARE(form.ETanque()->text(), QStringLiteral("50"));
}

void VehicleChangesTest::savesThatDoNotAsk()
{
    FormFixture fixture;
    TempDatabase& db = fixture.database();
    db.insertVehicle(awkwardRow());
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();
    ModalBoxes boxes(QStringLiteral("ButtonNo"));

    // A vehicle loaded from the list, saved again.
    form.ECor()->setText(QStringLiteral("PRATA"));
    form.Button5()->click();
    QCOMPARE(db.scalar(QStringLiteral("SELECT COR FROM VEICULOS")).toString(), QStringLiteral("PRATA"));

    // A new vehicle, then the same once more: this window stored it.
    form.Button3()->click();
    form.EPlaca()->setPlate(QStringLiteral("NEW-0001"));
    form.EAnoFab()->setText(QStringLiteral("2020"));
    form.EAnoMod()->setText(QStringLiteral("2020"));
    form.ETanque()->setText(QStringLiteral("40"));
    form.Button5()->click();
    form.ECor()->setText(QStringLiteral("AZUL"));
    form.Button5()->click();

    QCOMPARE(fixture.errors(), QStringList());
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(db.scalar(QStringLiteral("SELECT COR FROM VEICULOS WHERE PLACA = 'NEW-0001'")).toString(),
             QStringLiteral("AZUL"));
}

QTEST_MAIN(VehicleChangesTest)
#include "test_vehicle_changes.moc"
