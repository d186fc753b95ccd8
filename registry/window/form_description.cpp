/*
 * Holds the window as data: its caption, size and events, and one flat list of components with
 * their parents, links, places and handlers. The order of the list matters. FormBuilder::create()
 * finds parents and links among the components made earlier, and of overlapping siblings the later
 * one lies on top. Small helpers fill in what many entries share, so an entry spells out little
 * more than its own values. Both descriptions are built on first use and handed out as constant
 * references.
 */
#include "registry/window/form_description.h"

#include "registry/window/form_principal.h"

#include "registry/fleet/month_names.h"
#include "registry/fleet/vehicle_columns.h"

namespace FormDescription {

namespace {

// Only the weight differs here; family, size and colour keep the defaults of Font.
constexpr Font groupLabel{.bold = true};
constexpr Font money{.family = "MS Sans Serif", .pixelSize = 12, .color = Qt::blue};

// A caption above its control in the vehicle group.
Component label(const char* name, const char* caption, int left, int top)
{
    // The size is left at zero because autoSize makes the builder fit the label to its caption.
    // The parent is fixed, so left and top count from the corner of GrupoCarro.
    return {.kind = Kind::Label, .name = name, .parent = "GrupoCarro", .bounds = {left, top, 0, 0}, .font = groupLabel, .autoSize = true, .caption = caption};
}

// A control of the vehicle group whose Enter moves to the next one.
Component field(Kind kind, const char* name, Member member, QRect bounds, int tabOrder,
                std::vector<const char*> items = {})
{
    // Whatever the kind, controls made here share one key handler, CMotoristaKeyPress, despite the
    // name it has from the driver list. They also get the tooltip background colour as their own.
    // A control that needs neither, such as the currency edits, is written out in full in
    // describe().
    return {.kind = kind, .name = name, .member = member, .parent = "GrupoCarro", .bounds = bounds, .tabOrder = tabOrder, .toolTipBase = true, .items = std::move(items), .events = {FORM_HANDLER(KeyPress, CMotoristaKeyPress)}};
}

// The position in the vector is the item's index in the list, so inserting or reordering entries
// shifts the indexes of those behind. This vector and the next are filled during static
// initialisation; describe() copies them and therefore must not run before that, for instance from
// a global object in another file.
const std::vector<const char*> fuels{"DIESEL", "GASOLINA", "ALCOOL", "GNV", "GASOLINA/ALCOOL", "GASOLINA/GAS"};
// The twelve months, then an empty item for no month.
const std::vector<const char*> months = [] {
    // The first month has index 0 and the empty item, added last, index 12. Keeping it at the end
    // leaves each month's index equal to its place in kMonthNames.
    std::vector<const char*> items(kMonthNames.begin(), kMonthNames.end());
    items.push_back("");
    return items;
}();

// The grid's columns as the vehicle column table places them; a column
// without a width of its own is as wide as its size in characters.
std::vector<GridColumn> vehicleGrid()
{
    std::vector<GridColumn> columns;
    // The order given by gridColumns() becomes the order in the grid: the model and the column
    // widths are both built from this one vector.
    for (VehicleColumn column : gridColumns()) {
        const VehicleColumnDefinition& definition = columnDefinition(column);
        // Just one of the last two values is used. A gridWidth of 60 gives {60, 0}, a fixed width
        // in pixels. A gridWidth of 0 with a size of 10 gives {0, 10}, and the builder works out
        // the width from ten characters and the title.
        columns.push_back({definition.name, definition.label, definition.gridWidth, definition.gridWidth == 0 ? definition.size : 0});
    }
    return columns;
}

Component button(const char* name, MemberOf<QPushButton> member, const char* caption, int left, int width,
                 int tabOrder, EventBinding handler)
{
    // The buttons form one row at the top of the page, so top and height are fixed and the caller
    // gives only left and width. "Novo" starts at 4 and is 75 wide, ending at 79; "Excluir" starts
    // at 81. A wider button means moving those to its right. The row ends at 3 + 25 = 28, just
    // above GrupoCarro, which starts at 30.
    return {.kind = Kind::Button, .name = name, .member = member, .parent = "TabCadastro", .bounds = {left, 3, width, 25}, .tabOrder = tabOrder, .caption = caption, .events = {handler}};
}

} // namespace

// Bounds are relative to the parent: EPlaca at 13, 78 in GrupoCarro, itself at 4, 30, stands at
// 17, 108 on the page. Tab orders start again from 0 within each parent, so PageControl2,
// GrupoCarro and CMotorista can each have 0.
std::vector<Component> describe()
{
    // A link or parent must name an entry further up: DBGrid1 needs DS_Veiculos, which needs
    // Qry_Veiculos, then Tr_Veiculos and AIBDUV. The three queries share the connection but each
    // has its own transaction. Components are tied together by name, also in the exceptions of
    // CoreRes1, so a renamed component has to be changed in every entry that mentions it.
    std::vector<Component> c{
        // Database.
        {.kind = Kind::Connection, .name = "AIBDUV", .member = &TFormPrincipal::AIBDUV_},
        {.kind = Kind::Transaction, .name = "Tr_Motorista", .member = &TFormPrincipal::Tr_Motorista_, .link = "AIBDUV"},
        {.kind = Kind::Transaction, .name = "Tr_Veiculos", .member = &TFormPrincipal::Tr_Veiculos_, .link = "AIBDUV"},
        {.kind = Kind::Transaction, .name = "Tr_Geral", .member = &TFormPrincipal::Tr_Geral_, .link = "AIBDUV"},
        {.kind = Kind::Query, .name = "Qry_Motorista", .member = &TFormPrincipal::Qry_Motorista_, .link = "Tr_Motorista", .sql = {"SELECT * FROM MOTORISTA", "ORDER BY NOME"}, .fields = FieldSet::Driver},
        {.kind = Kind::Query, .name = "Qry_Veiculos", .member = &TFormPrincipal::Qry_Veiculos_, .link = "Tr_Veiculos", .sql = {"SELECT * FROM VEICULOS"}, .fields = FieldSet::Vehicle},
        {.kind = Kind::Query, .name = "Qry_Geral", .member = &TFormPrincipal::Qry_Geral_, .link = "Tr_Geral"},
        {.kind = Kind::DataSource, .name = "DS_Veiculos", .member = &TFormPrincipal::DS_Veiculos_, .link = "Qry_Veiculos", .columns = vehicleGrid()},
        {.kind = Kind::CoreRes, .name = "CoreRes1", .member = &TFormPrincipal::CoreRes1_, .scaling = ScalingSettings{.correctFactor = 0, .resBaseWidth = 800, .resBaseHeight = 600, .exceptions = {"PaintBox1", "FCaption", "LVersao", "btMinimizar", "btFechar", "DBGrid1"}, .keepParentFontDisabled = true}},
        {.kind = Kind::OpenDialog, .name = "OpenDialog1", .member = &TFormPrincipal::OpenDialog1_},

        // Title bar: later controls lie over the paint box.
        {.kind = Kind::PaintBox, .name = "PaintBox1", .member = &TFormPrincipal::PaintBox1_, .bounds = {0, 0, 822, 25}, .align = Align::Top, .events = {FORM_HANDLER(Paint, PaintBox1Paint)}},
        {.kind = Kind::TitleButton, .name = "btFechar", .member = &TFormPrincipal::btFechar_, .bounds = {664, 2, 26, 21}, .font = Font{.pixelSize = 19, .bold = true, .color = Qt::red}, .hint = "Fechar", .picture = Picture::Door, .events = {FORM_HANDLER(Click, btFecharClick2)}},
        {.kind = Kind::TitleButton, .name = "btMinimizar", .member = &TFormPrincipal::btMinimizar_, .bounds = {634, 2, 26, 21}, .font = Font{.pixelSize = 19, .bold = true, .color = Qt::blue}, .hint = "Minimizar", .picture = Picture::MinimizeBar, .events = {FORM_HANDLER(Click, btMinimizarClick2)}},
        {.kind = Kind::Label, .name = "FCaption", .member = &TFormPrincipal::FCaption_, .bounds = {8, 3, 0, 0}, .font = Font{.pixelSize = 16, .bold = true, .color = Qt::white}, .transparent = true, .autoSize = true, .caption = "FCaption"},
        {.kind = Kind::Label, .name = "LVersao", .member = &TFormPrincipal::LVersao_, .bounds = {408, 5, 207, 16}, .font = Font{.pixelSize = 13, .bold = true, .color = Qt::white}, .transparent = true, .textAlignment = Qt::AlignRight | Qt::AlignTop, .caption = "LVersao"},

        // Content area, centred and shown by start-up.
        {.kind = Kind::PageControl, .name = "PageControl2", .member = &TFormPrincipal::PageControl2_, .bounds = {6, 29, 730, 442}, .tabOrder = 0, .visible = false},
        {.kind = Kind::Page, .name = "TabCadastro", .member = &TFormPrincipal::TabCadastro_, .parent = "PageControl2", .caption = "Cadastro"},
        {.kind = Kind::GroupBox, .name = "GrupoCarro", .member = &TFormPrincipal::GrupoCarro_, .parent = "TabCadastro", .bounds = {4, 30, 716, 380}, .tabOrder = 0, .font = Font{}, .caption = "Dados do Veículo"},
        // The driver list is filled by start-up.
        label("Label1", "Motorista Responsável:", 13, 18),
        field(Kind::DropDownList, "CMotorista", &TFormPrincipal::CMotorista_, {13, 34, 324, 22}, 0),
        label("Label2", "Placa:", 13, 62),
        [] {
            // field() has no parameter for a length, so the entry is completed in a lambda called
            // on the spot. This keeps the plate in its place in the list, between its caption and
            // the next one.
            Component plate = field(Kind::PlateEdit, "EPlaca", &TFormPrincipal::EPlaca_, {13, 78, 89, 22}, 1);
            // The builder passes the limit on to the edit, which then takes no more than eight
            // characters.
            plate.maxLength = 8;
            return plate;
        }(),
        label("Label3", "UF:", 104, 62),
        field(Kind::Edit, "EUF", &TFormPrincipal::EUF_, {104, 78, 28, 22}, 2),
        label("Label4", "Renavam:", 134, 62),
        field(Kind::Edit, "ERenavam", &TFormPrincipal::ERenavam_, {134, 78, 202, 22}, 3),
        label("Label5", "Proprieatário:", 14, 108),
        field(Kind::Edit, "EProprietario", &TFormPrincipal::EProprietario_, {14, 124, 321, 22}, 4),
        label("Label6", "Chassi:", 14, 152),
        field(Kind::Edit, "EChassi", &TFormPrincipal::EChassi_, {14, 168, 321, 22}, 5),
        label("Label7", "Marca/Modelo:", 14, 198),
        field(Kind::Edit, "EMarca", &TFormPrincipal::EMarca_, {14, 214, 212, 22}, 6),
        label("Label8", "Ano Fab.:", 229, 198),
        field(Kind::Edit, "EAnoFab", &TFormPrincipal::EAnoFab_, {229, 214, 51, 22}, 7),
        label("Label9", "Ano Mod.:", 280, 198),
        field(Kind::Edit, "EAnoMod", &TFormPrincipal::EAnoMod_, {280, 214, 56, 22}, 8),
        label("Label10", "Combustível:", 14, 245),
        field(Kind::DropDownList, "CCombustivel", &TFormPrincipal::CCombustivel_, {14, 261, 222, 22}, 9, fuels),
        label("Label11", "Cap. Tanque(LT):", 239, 245),
        field(Kind::Edit, "ETanque", &TFormPrincipal::ETanque_, {239, 261, 97, 22}, 10),
        label("Label12", "Cor:", 14, 290),
        field(Kind::Edit, "ECor", &TFormPrincipal::ECor_, {14, 305, 138, 22}, 11),
        label("Label13", "Mês Vencimento do Documento:", 155, 289),
        field(Kind::DropDownList, "CMesDoc", &TFormPrincipal::CMesDoc_, {155, 305, 182, 22}, 12, months),
        label("Label14", "Data da Compra:", 14, 333),
        field(Kind::DatePicker, "DCompra", &TFormPrincipal::DCompra_, {14, 349, 99, 22}, 13),
        label("Label15", "Valor de Compra:", 115, 333),
        // The currency edits move on Enter by themselves.
        {.kind = Kind::CurrencyEdit, .name = "ECompra", .member = &TFormPrincipal::ECompra_, .parent = "GrupoCarro", .bounds = {115, 349, 109, 21}, .tabOrder = 14, .font = money, .displayFormat = "0.00"},
        label("Label16", "Valor de Mercado:", 227, 333),
        {.kind = Kind::CurrencyEdit, .name = "EMercado", .member = &TFormPrincipal::EMercado_, .parent = "GrupoCarro", .bounds = {227, 349, 108, 21}, .tabOrder = 15, .font = money, .displayFormat = "0.00"},
        {.kind = Kind::PageControl, .name = "PageControl1", .member = &TFormPrincipal::PageControl1_, .parent = "GrupoCarro", .bounds = {362, 16, 342, 353}, .tabOrder = 16},
        {.kind = Kind::Page, .name = "TabObservacoes", .member = &TFormPrincipal::TabObservacoes_, .parent = "PageControl1", .caption = "Observações"},
        {.kind = Kind::Memo, .name = "MObs", .member = &TFormPrincipal::MObs_, .parent = "TabObservacoes", .align = Align::Client, .tabOrder = 0, .toolTipBase = true},
        {.kind = Kind::Page, .name = "TabFoto", .member = &TFormPrincipal::TabFoto_, .parent = "PageControl1", .caption = "Foto"},
        {.kind = Kind::Image, .name = "Img1", .member = &TFormPrincipal::Img1_, .parent = "TabFoto", .bounds = {0, 0, 334, 324}, .align = Align::Client, .events = {FORM_HANDLER(ChoosePhoto, Button1Click), FORM_HANDLER(ClearPhoto, Button2Click)}},
        button("Button3", &TFormPrincipal::Button3_, "Novo", 4, 75, 1, FORM_HANDLER(Click, Button3Click)),
        button("Button4", &TFormPrincipal::Button4_, "Excluir", 81, 75, 2, FORM_HANDLER(Click, Button4Click)),
        button("Button5", &TFormPrincipal::Button5_, "Salvar", 159, 75, 3, FORM_HANDLER(Click, Button5Click)),
        button("BtPrimeiro", &TFormPrincipal::BtPrimeiro_, "<<", 237, 23, 4, FORM_HANDLER(Click, BtPrimeiroClick)),
        button("BtAnterior", &TFormPrincipal::BtAnterior_, "<", 262, 23, 5, FORM_HANDLER(Click, BtAnteriorClick)),
        button("BtProximo", &TFormPrincipal::BtProximo_, ">", 287, 23, 6, FORM_HANDLER(Click, BtProximoClick)),
        button("BtUltimo", &TFormPrincipal::BtUltimo_, ">>", 312, 23, 7, FORM_HANDLER(Click, BtUltimoClick)),
        {.kind = Kind::Page, .name = "TabConsulta", .member = &TFormPrincipal::TabConsulta_, .parent = "PageControl2", .caption = "Consulta"},
        {.kind = Kind::Grid, .name = "DBGrid1", .member = &TFormPrincipal::DBGrid1_, .parent = "TabConsulta", .bounds = {0, 0, 722, 413}, .align = Align::Client, .tabOrder = 0, .font = Font{}, .titleFont = Font{.bold = true}, .link = "DS_Veiculos", .events = {FORM_HANDLER(DblClick, DBGrid1DblClick)}},
    };

    return c;
}

const Window& window()
{
    // Separate from the component list because the window is not created by FormBuilder::create().
    // The client width of 822 equals that of PaintBox1, so the title bar spans the whole window at
    // its described size.
    static const Window description{
        .caption = "Formulário Padrão",
        .clientSize = {822, 519},
        .font = Font{},
        .events = {FORM_HANDLER(Create, FormCreate), FORM_HANDLER(Resize, FormResize), FORM_HANDLER(Close, FormClose)},
    };
    return description;
}

const std::vector<Component>& components()
{
    // Built once, on the first call, and not changed afterwards. Callers may keep references to
    // single entries, as describedAs() in the builder hands them out; a list rebuilt on each call
    // would leave those dangling.
    static const std::vector<Component> description = describe();
    return description;
}

} // namespace FormDescription
