// A stand-in module that records what the host hands it, so the host's side
// of the plug-in interface is tested apart from the vehicle module.
#include <QByteArray>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <thread>

#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void record(const QByteArray& line)
{
    QFile log(qEnvironmentVariable("FROTA_FIXTURE_LOG"));
    if (log.open(QIODevice::Append))
        log.write(line + '\n');
}

void setText(char16_t** result, const char16_t* text)
{
    std::free(*result);
    const size_t bytes = (std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t);
    *result = static_cast<char16_t*>(std::malloc(bytes));
    std::memcpy(*result, text, bytes);
}

template <class Fn>
Fn hostFunction(const char* name)
{
    void* self = dlopen(nullptr, RTLD_NOW);
    Fn fn = self ? reinterpret_cast<Fn>(dlsym(self, name)) : nullptr;
    if (self)
        dlclose(self);
    return fn;
}

// Its close handler says that it ran; FROTA_FIXTURE_SLOW_CLOSE makes it hang
// there, as a close that waits for a server that does not answer.
class FixtureWindow : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        record("window closing");
        if (qEnvironmentVariableIsSet("FROTA_FIXTURE_SLOW_CLOSE"))
            std::this_thread::sleep_for(std::chrono::seconds(60));
        QLabel::closeEvent(event);
        record("window closed");
    }
};

} // namespace

FIXTURE_EXPORT int32_t CategoryIcon()
{
    return 7;
}
FIXTURE_EXPORT int32_t SelectIcon()
{
    return 24;
}
FIXTURE_EXPORT void Category(char16_t** result)
{
    setText(result, u"Ensaios");
}
FIXTURE_EXPORT void Description(char16_t** result)
{
    setText(result, u"M\u00f3dulo de ensaio");
}

FIXTURE_EXPORT int32_t NewPosition()
{
    record("NewPosition");
    return 0;
}

FIXTURE_EXPORT void CallProc(const char* caption, uintptr_t parentWindow, int32_t moduleId, int32_t reserved,
                             const char* databasePath, const char* userName, const char* password,
                             const char* versionFile)
{
    QWidget* parent = QWidget::find(WId(parentWindow));
    record("caption=" + QByteArray(caption ? caption : ""));
    record("parent=" + QByteArray(parent ? "found" : "missing"));
    record("moduleId=" + QByteArray::number(moduleId));
    record("reserved=" + QByteArray::number(reserved));
    record("database=" + QByteArray(databasePath ? databasePath : ""));
    record("user=" + QByteArray(userName ? userName : ""));
    record("password=" + QByteArray(password ? password : ""));
    record("versionFile=" + QByteArray(versionFile ? versionFile : ""));
    record("ISC_PASSWORD in the environment=" + QByteArray(std::getenv("ISC_PASSWORD") ? "yes" : "no"));

    if (parent) {
        auto* window = new FixtureWindow(QStringLiteral("Janela de ensaio"), parent);
        window->setAutoFillBackground(true);
        window->setGeometry(parent->rect());
        window->show();
    }
    if (auto setLibOpen = hostFunction<void (*)(int32_t)>("SetLibOpen"))
        setLibOpen(moduleId);
    // A bool in a register: only the low byte is defined.
    if (auto enabled = hostFunction<void (*)(uint32_t)>("EnabledL1"))
        enabled(0xabcdef00u);
    // FROTA_FIXTURE_NO_BOX: an opening that asks nothing.
    if (!qEnvironmentVariableIsSet("FROTA_FIXTURE_NO_BOX")) {
        QMessageBox::information(parent, QStringLiteral("Informação"), QStringLiteral("Aviso de ensaio"));
        record("box closed");
    }
    record("opened");
}
