/*
 * Fits an owner's controls to the primary screen by reading and writing their published properties
 * by name. ScaleToScreen checks the screen and the owner and takes the factor before it touches a
 * component. It then makes two passes over the same component list: the parent-font flags, then
 * fonts, sizes and positions. Both passes skip excepted names and whatever is no control. The
 * unscaled values are kept nowhere, so a run starts from whatever the properties hold at that
 * moment.
 */
#include "shell/scaling/core_res.h"

#include "shell/scaling/component_owner.h"
#include "shell/scaling/published_properties.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace {

// Each line followed by a line break, as the list's text reads.
QString textOf(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines) {
        text += line;
        text += QLatin1Char('\n');
    }
    return text;
}

// Halves go to the even neighbour under the default rounding mode.
int roundHalfEven(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

int roundHalfEven(long double value)
{
    return static_cast<int>(std::nearbyintl(value));
}

int scaled(int value, double factor)
{
    return roundHalfEven(static_cast<double>(value) * factor);
}

} // namespace

TCoreRes::TCoreRes(QObject* owner)
    : QObject(owner)
{
}

void TCoreRes::setExceptions(const QStringList& exceptions)
{
    // The joined text decides, so a change of order or letter case alone still counts and raises
    // the signal.
    if (textOf(exceptions) == textOf(exceptions_))
        return;
    exceptions_ = exceptions;
    emit exceptionsChanged();
}

double TCoreRes::scalingFactor(QSize screen) const
{
    if (resBaseWidth_ <= 0 || resBaseHeight_ <= 0)
        throw EInvalidResolution(QStringLiteral("Resolução base inválida: %1 x %2").arg(resBaseWidth_).arg(resBaseHeight_));
    const double wf = static_cast<double>(screen.width()) / resBaseWidth_;
    const double hf = static_cast<double>(screen.height()) / resBaseHeight_;
    // The smaller ratio keeps the layout inside the screen both ways: 1920 x 1080 over 800 x 600
    // gives 2.4 and 1.8, so 1.8.
    return wf > hf ? hf : wf;
}

void TCoreRes::ScaleToScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        throw EInvalidResolution(QStringLiteral("Nenhuma tela para ajustar a resolução"));
    // A scaler outside an owner would scale nothing and say nothing of it.
    const auto* owner = dynamic_cast<const ComponentOwner*>(parent());
    if (!owner)
        throw EComponentError(QStringLiteral("%1 não pertence a um formulário").arg(objectName()));

    const QSize size = screen->geometry().size();
    // A factor of 0 would fold every control away.
    if (size.isEmpty())
        throw EInvalidResolution(QStringLiteral("Tela sem tamanho: %1 x %2").arg(size.width()).arg(size.height()));
    const double factor = scalingFactor(size);
    const QList<QObject*> components = owner->components();
    keepParentFonts(components);
    // Factor 1 must skip the pass whole, since scaledFont would still take correctFactor_ off
    // every font.
    if (factor != 1.0)
        scale(components, factor);
    emit scaledToScreen(factor);
}

QFont TCoreRes::scaledFont(QFont font, double factor) const
{
    const long double product = static_cast<long double>(fontHeight(font)) * factor;
    // The correction comes off after rounding: a height of 12 at 1.8 gives 21.6, rounds to 22 and
    // ends as 20 with the default correction of 2.
    setFontHeight(font, roundHalfEven(product) - correctFactor_);
    return font;
}

int TCoreRes::scaledLength(int length, double factor)
{
    return scaled(length, factor);
}

// Only the component's own name is tested, so excepting a parent does not except its children.
bool TCoreRes::isException(const QObject* component) const
{
    const QString name = component->objectName().toUpper();
    for (const QString& entry : exceptions_) {
        if (name.compare(entry, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void TCoreRes::keepParentFonts(const QList<QObject*>& components) const
{
    for (QObject* component : components) {
        if (!publishes(component, "ParentFont") || isException(component) || !isControl(component))
            continue;
        if (keepParentFont_ == pfDisable)
            writeBool(component, "ParentFont", false);
        else if (keepParentFont_ == pfEnable)
            writeBool(component, "ParentFont", true);
    }
}

void TCoreRes::scale(const QList<QObject*>& components, double factor) const
{
    for (QObject* component : components) {
        if (isException(component) || !isControl(component))
            continue;
        if (publishes(component, "Font"))
            writeFont(component, "Font", scaledFont(readFont(component, "Font"), factor));
        // Each value is rounded by itself, so edges may shift by a pixel: Left 3 and Width 3 at
        // 1.5 become 4 and 4, a right edge of 8 and not 9.
        for (const char* name : {"Width", "Height", "Top", "Left"}) {
            if (publishes(component, name))
                writeInt(component, name, scaled(readInt(component, name), factor));
        }
    }
}
