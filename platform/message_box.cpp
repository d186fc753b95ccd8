#include "platform/message_box.h"

#include "platform/line_label.h"

#include <cstring>
#include <utility>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace {

enum class Kind { Information,
                  Error,
                  Confirmation };

enum class Buttons { Ok,
                     YesNo,
                     YesNoCancel };

constexpr qsizetype kLinesLaidOutWhole = 200;
// What the box's loop gives back for "&Não" beside "Cancelar", which rejects.
constexpr int kNoResult = QDialog::Accepted + 1;

QString titleOf(Kind kind)
{
    switch (kind) {
    case Kind::Information: return QStringLiteral("Informação");
    case Kind::Error: return QStringLiteral("Erro");
    case Kind::Confirmation: return QStringLiteral("Confirmação");
    }
    return {};
}

QStyle::StandardPixmap iconOf(Kind kind)
{
    switch (kind) {
    case Kind::Information: return QStyle::SP_MessageBoxInformation;
    case Kind::Error: return QStyle::SP_MessageBoxCritical;
    case Kind::Confirmation: return QStyle::SP_MessageBoxQuestion;
    }
    return QStyle::SP_MessageBoxInformation;
}

// Whether the text has at least `lines` line ends, looked for no further.
bool hasLines(const QString& text, qsizetype lines)
{
    // Starts at -1 so that the first search begins at position 0.
    qsizetype at = -1;
    for (qsizetype found = 0; found < lines; ++found) {
        at = text.indexOf(QLatin1Char('\n'), at + 1);
        if (at < 0)
            return false;
    }
    return true;
}

// The box's result: QDialog::Accepted for "OK" or "&Sim", kNoResult for
// "&Não" beside "Cancelar", QDialog::Rejected for Escape or a close.
int run(QWidget* parent, Kind kind, QString text, Buttons buttonSet = Buttons::Ok, bool noByDefault = false)
{
    QDialog box(parent ? parent->window() : nullptr);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowTitle(titleOf(kind));
    box.setModal(true);

    auto* icon = new QLabel(&box);
    const int iconSize = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    icon->setPixmap(box.style()->standardIcon(iconOf(kind), nullptr, &box).pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop);

    // A text of more lines than a screen holds is laid out a screenful at a
    // time. Either way the text can be selected and copied.
    const QString shown = MessageBox::displayText(std::move(text));
    QLabel* label = nullptr;
    const bool lineByLine = hasLines(shown, kLinesLaidOutWhole);
    if (lineByLine) {
        label = new LineLabel(shown);
    } else {
        label = new QLabel(shown);
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    label->setObjectName(QStringLiteral("MessageText"));

    auto* scroll = new QScrollArea(&box);
    scroll->setObjectName(QStringLiteral("MessageScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(label);
    scroll->setFocusPolicy(Qt::NoFocus);

    auto* buttons = new QDialogButtonBox(&box);
    QPushButton* accept = nullptr;
    if (buttonSet == Buttons::Ok) {
        accept = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
        accept->setObjectName(QStringLiteral("ButtonOk"));
    } else {
        accept = buttons->addButton(QStringLiteral("&Sim"), QDialogButtonBox::YesRole);
        accept->setObjectName(QStringLiteral("ButtonYes"));
        auto* no = buttons->addButton(QStringLiteral("&Não"), QDialogButtonBox::NoRole);
        no->setObjectName(QStringLiteral("ButtonNo"));
        if (buttonSet == Buttons::YesNoCancel) {
            QObject::connect(no, &QPushButton::clicked, &box, [&box] { box.done(kNoResult); });
            auto* cancel = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
            cancel->setObjectName(QStringLiteral("ButtonCancel"));
            QObject::connect(cancel, &QPushButton::clicked, &box, &QDialog::reject);
        } else {
            QObject::connect(no, &QPushButton::clicked, &box, &QDialog::reject);
        }
    }
    accept->setDefault(true);
    accept->setAutoDefault(true);
    QObject::connect(accept, &QPushButton::clicked, &box, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addWidget(scroll, 1);
    auto* layout = new QVBoxLayout(&box);
    layout->addLayout(row, 1);
    layout->addWidget(buttons);

    // Never taller or wider than the screen: a line too long for it wraps at
    // its words, and a text too tall scrolls.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const QMargins margins = layout->contentsMargins();
    const int spacing = qMax(0, layout->spacing());
    const int scrollBar = box.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &box);
    const int extraWidth = margins.left() + margins.right() + icon->sizeHint().width() + qMax(0, row->spacing()) + scrollBar;
    const int extraHeight = margins.top() + margins.bottom() + spacing + buttons->sizeHint().height();
    const int widest = avail.width() * 9 / 10;
    const int textRoom = widest - extraWidth;
    QSize textSize = label->sizeHint();
    if (textSize.width() > textRoom && !lineByLine) {
        label->setWordWrap(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        textSize = QSize(textRoom, label->heightForWidth(textRoom));
    }
    const int width = qMin(textSize.width() + extraWidth, widest);
    const int height = qMin(textSize.height() + extraHeight, avail.height() * 9 / 10);
    box.resize(qMax(width, 240), qMax(height, 120));
    box.setMaximumSize(avail.size());

    QPushButton* first = accept;
    if (noByDefault) {
        // A question whose Sim cannot be undone: Enter, like Escape, says Não.
        auto* no = box.findChild<QPushButton*>(QStringLiteral("ButtonNo"));
        accept->setDefault(false);
        accept->setAutoDefault(false);
        no->setDefault(true);
        first = no;
    }
    first->setFocus();
    return box.exec();
}

} // namespace

namespace MessageBox {

// Replaces each CR LF pair or lone CR by one LF: "a\r\nb\rc" becomes "a\nb\nc". A text without a
// CR is returned untouched.
QString displayText(QString text)
{
    qsizetype cr = text.indexOf(QLatin1Char('\r'));
    if (cr < 0)
        return text;
    // In place, line by line: the text only shrinks, and the notice of a
    // large fleet is megabytes of lines.
    QChar* const start = text.data();
    const qsizetype size = text.size();
    // Everything before the first CR is already in its place, so writing starts there.
    QChar* out = start + cr;
    qsizetype from = cr;
    // `out` never gets ahead of `from`, so the search for the next CR reads only characters not
    // yet overwritten. The two stay level until the first CR LF pair; from then on each stretch
    // moves down by the number of LFs dropped.
    while (cr >= 0) {
        // The stretches may overlap, which memmove allows and memcpy does not.
        if (out != start + from)
            std::memmove(out, start + from, size_t(cr - from) * sizeof(QChar));
        out += cr - from;
        *out++ = QLatin1Char('\n');
        from = cr + 1;
        // The bound matters when the text ends in a CR.
        if (from < size && start[from] == QLatin1Char('\n'))
            ++from;
        cr = text.indexOf(QLatin1Char('\r'), from);
    }
    // Moves the tail behind the last CR, which the loop leaves where it was.
    if (out != start + from)
        std::memmove(out, start + from, size_t(size - from) * sizeof(QChar));
    out += size - from;
    text.truncate(out - start);
    return text;
}

void information(QWidget* parent, QString text)
{
    run(parent, Kind::Information, std::move(text));
}
void error(QWidget* parent, QString text)
{
    run(parent, Kind::Error, std::move(text));
}
bool confirm(QWidget* parent, QString text)
{
    return run(parent, Kind::Confirmation, std::move(text), Buttons::YesNo) == QDialog::Accepted;
}
bool confirmNoByDefault(QWidget* parent, QString text)
{
    return run(parent, Kind::Confirmation, std::move(text), Buttons::YesNo, true) == QDialog::Accepted;
}
Answer confirmOrCancel(QWidget* parent, QString text)
{
    switch (run(parent, Kind::Confirmation, std::move(text), Buttons::YesNoCancel)) {
    case QDialog::Accepted: return Answer::Yes;
    case kNoResult: return Answer::No;
    default: return Answer::Cancel;
    }
}

} // namespace MessageBox
