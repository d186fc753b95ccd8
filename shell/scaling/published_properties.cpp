#include "shell/scaling/published_properties.h"

#include <QFontInfo>
#include <QMetaObject>
#include <QWidget>
#include <cstring>

namespace {

enum Property : unsigned {
    ParentFont = 1u << 0,
    Font = 1u << 1,
    Width = 1u << 2,
    Height = 1u << 3,
    Top = 1u << 4,
    Left = 1u << 5,
    AllProperties = ParentFont | Font | Width | Height | Top | Left,
};

struct PropertyName {
    const char* name;
    Property property;
};

constexpr PropertyName kNames[] = {
    {"ParentFont", ParentFont},
    {"Font", Font},
    {"Width", Width},
    {"Height", Height},
    {"Top", Top},
    {"Left", Left},
};

// What each kind of control publishes, by its class; a class missing here
// publishes what its nearest listed superclass does. The photo image, like a
// picture control, has no font.
struct ControlKind {
    const char* className;
    unsigned published;
};

constexpr ControlKind kControlKinds[] = {
    {"PhotoImage", Width | Height | Top | Left},
    {"QWidget", AllProperties},
};

unsigned propertyOf(const char* name)
{
    for (const PropertyName& entry : kNames) {
        if (std::strcmp(entry.name, name) == 0)
            return entry.property;
    }
    return 0;
}

unsigned publishedBy(const QObject* component)
{
    if (!isControl(component))
        return 0;
    for (const QMetaObject* meta = component->metaObject(); meta; meta = meta->superClass()) {
        for (const ControlKind& kind : kControlKinds) {
            if (std::strcmp(kind.className, meta->className()) == 0)
                return kind.published;
        }
    }
    return 0;
}

QString describe(const QObject* component, const char* name)
{
    const QString owner = component ? component->objectName() : QString();
    return owner.isEmpty() ? QString::fromLatin1(name) : owner + QLatin1Char('.') + QString::fromLatin1(name);
}

// The control behind a published property of the wanted kinds; throws for
// anything else.
QWidget* controlFor(const QObject* component, const char* name, unsigned wanted)
{
    const unsigned property = propertyOf(name);
    if (!(publishedBy(component) & property))
        throw EPropertyError(QStringLiteral("Propriedade %1 não existe").arg(describe(component, name)));
    if (!(property & wanted))
        throw EPropertyError(QStringLiteral("Tipo de propriedade inválido: %1").arg(describe(component, name)));
    return static_cast<QWidget*>(const_cast<QObject*>(component));
}

// A font with every attribute set, so that nothing of it follows the parent.
QFont ownFont(QFont font)
{
    font.setResolveMask(QFont::AllPropertiesResolved);
    return font;
}

} // namespace

bool isControl(const QObject* component)
{
    return component && component->isWidgetType() && !static_cast<const QWidget*>(component)->isWindow();
}

bool publishes(const QObject* component, const char* name)
{
    return (publishedBy(component) & propertyOf(name)) != 0;
}

bool readBool(const QObject* component, const char* name)
{
    return !controlFor(component, name, ParentFont)->testAttribute(Qt::WA_SetFont);
}

int readInt(const QObject* component, const char* name)
{
    const QRect geometry = controlFor(component, name, Width | Height | Top | Left)->geometry();
    switch (propertyOf(name)) {
    case Width: return geometry.width();
    case Height: return geometry.height();
    case Top: return geometry.y();
    default: return geometry.x();
    }
}

QFont readFont(const QObject* component, const char* name)
{
    return controlFor(component, name, Font)->font();
}

void writeBool(QObject* component, const char* name, bool value)
{
    QWidget* control = controlFor(component, name, ParentFont);
    if (value)
        control->setFont(QFont()); // an empty font clears WA_SetFont: the parent's again
    else
        control->setFont(ownFont(control->font()));
}

void writeInt(QObject* component, const char* name, int value)
{
    QWidget* control = controlFor(component, name, Width | Height | Top | Left);
    QRect geometry = control->geometry();
    switch (propertyOf(name)) {
    case Width: geometry.setWidth(value); break;
    case Height: geometry.setHeight(value); break;
    case Top: geometry.moveTop(value); break;
    default: geometry.moveLeft(value); break;
    }
    control->setGeometry(geometry);
}

void writeFont(QObject* component, const char* name, const QFont& value)
{
    controlFor(component, name, Font)->setFont(ownFont(value));
}

int fontHeight(const QFont& font)
{
    if (font.pixelSize() > 0)
        return -font.pixelSize();
    return -QFontInfo(font).pixelSize();
}

void setFontHeight(QFont& font, int height)
{
    // No cell-height metric here: a positive height sizes the characters too.
    // Qt refuses a size of 0, the smallest font it takes is one pixel.
    font.setPixelSize(qMax(1, height < 0 ? -height : height));
}
