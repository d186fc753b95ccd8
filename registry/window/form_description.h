#pragma once

#include "registry/window/form_bindings.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <Qt>
#include <optional>
#include <variant>
#include <vector>

class Connection;
class DatePicker;
class DropDownList;
class NotesMemo;
class PaintBox;
class PhotoImage;
class PictureOpenDialog;
class PlateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QWidget;
class Query;
class TCoreRes;
class TEditCurrencyXP;
class TFormPrincipal;
class TitleButton;
class Transaction;
class QueryGridModel;

// The window as it is created, before start-up changes anything: every
// component with its kind, name, parent, place, look and settings, and the
// handler of each of its events, a member of the window named in the description.
// Places are design pixels, before scaling.
namespace FormDescription {

enum class Kind {
    Connection,
    Transaction,
    Query,
    DataSource,
    CoreRes,
    OpenDialog,
    PaintBox,
    TitleButton,
    Label,
    PageControl,
    Page,
    GroupBox,
    DropDownList,
    PlateEdit,
    Edit,
    DatePicker,
    CurrencyEdit,
    Memo,
    Image,
    Button,
    Grid,
};

enum class Event {
    Create,
    Resize,
    Close, // the window's own
    Click,
    DblClick,
    Paint,
    KeyPress,
    ChoosePhoto,
    ClearPhoto, // the image's menu and double click
};

// An event and the window's member that handles it, bound when the window
// is compiled; the name is the member's own (see FORM_HANDLER).
struct EventBinding {
    Event event;
    const char* handler;
    FormBindings::Handler member;
};

// The binding of an event to the window's member of that name: a name the
// window has no member for does not build.
#define FORM_HANDLER(event, name)                                     \
    ::FormDescription::EventBinding                                   \
    {                                                                 \
        ::FormDescription::Event::event, #name, &TFormPrincipal::name \
    }

// Top: the parent's full width at the top; Client: fills the parent.
enum class Align { None,
                   Top,
                   Client };

enum class FieldSet { None,
                      Vehicle,
                      Driver };

enum class Picture { None,
                     Door,
                     MinimizeBar };

// The window's member that holds the component, if it has one.
template <class T>
using MemberOf = T* TFormPrincipal::*;
using Member = std::variant<std::monostate, MemberOf<Connection>, MemberOf<Transaction>, MemberOf<Query>,
                            MemberOf<QueryGridModel>, MemberOf<TCoreRes>, MemberOf<PictureOpenDialog>,
                            MemberOf<PaintBox>, MemberOf<TitleButton>, MemberOf<QLabel>, MemberOf<QTabWidget>,
                            MemberOf<QWidget>, MemberOf<QGroupBox>, MemberOf<DropDownList>, MemberOf<PlateEdit>,
                            MemberOf<QLineEdit>, MemberOf<DatePicker>, MemberOf<TEditCurrencyXP>,
                            MemberOf<NotesMemo>, MemberOf<PhotoImage>, MemberOf<QPushButton>,
                            MemberOf<QTableView>>;

struct Font {
    const char* family = "Arial";
    int pixelSize = 11;
    bool bold = false;
    Qt::GlobalColor color = Qt::black;
};

struct GridColumn {
    const char* field;
    const char* title;
    int width; // pixels; 0: `displayChars` characters of the grid font
    int displayChars = 0;
};

struct ScalingSettings {
    int correctFactor = 0;
    int resBaseWidth = 800;
    int resBaseHeight = 600;
    std::vector<const char*> exceptions;
    bool keepParentFontDisabled = false;
};

struct Component {
    Kind kind;
    const char* name;
    Member member{};
    const char* parent = nullptr; // null: the window
    QRect bounds{};
    Align align = Align::None;
    int tabOrder = -1; // -1: not a tab stop
    std::optional<Font> font{}; // none: the parent's
    std::optional<Font> titleFont{}; // a grid's title row
    bool toolTipBase = false; // base colour: the tooltip background
    bool transparent = false;
    bool visible = true;
    bool autoSize = false; // sized to its text
    Qt::Alignment textAlignment{};
    const char* caption = nullptr; // text, title or page caption
    const char* hint = nullptr; // tooltip
    int maxLength = 0;
    const char* displayFormat = nullptr;
    std::vector<const char*> items{};
    const char* link = nullptr; // connection, transaction, query or data source by name
    std::vector<const char*> sql{};
    FieldSet fields = FieldSet::None;
    std::vector<GridColumn> columns{};
    std::optional<ScalingSettings> scaling{};
    Picture picture = Picture::None;
    std::vector<EventBinding> events{};
};

struct Window {
    const char* caption;
    QSize clientSize;
    Font font;
    std::vector<EventBinding> events;
};

const Window& window();
// Every component in creation order, a parent before its children.
const std::vector<Component>& components();
// Builds that list; components() keeps the one it built.
std::vector<Component> describe();

} // namespace FormDescription
