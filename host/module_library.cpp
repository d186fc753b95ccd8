/*
 * Turns a folder of shared libraries into a catalog of modules the host can open. Each library is
 * loaded with dlopen and its exports are looked up by name; its icons and texts are read once at
 * load, while the entry points are kept as function pointers for later calls. Libraries that fail
 * to load are gathered as messages, so one bad file does not stop the rest.
 */
#include "host/module_library.h"

#include "platform/win1252.h"

#include <QDir>
#include <QFileInfo>
#include <cstdlib>
#include <dlfcn.h>

namespace {

template <class Fn>
Fn resolve(void* handle, const char* name)
{
    // Gives null when the library lacks the symbol. The cast is unchecked, so Fn must match the
    // signature the module exports.
    return reinterpret_cast<Fn>(dlsym(handle, name));
}

// Never null: an empty text goes as "", which every module reads the same
// way as null.
const char* textArgument(const QByteArray& bytes)
{
    return bytes.constData();
}

} // namespace

QString ModuleLibrary::readText(TextFn fn)
{
    // The module frees what the variable holds and stores a new malloc'ed text.
    char16_t* text = nullptr;
    fn(&text);
    // fromUtf16 copies up to the terminating zero, so the buffer can be freed right after.
    QString result = text ? QString::fromUtf16(text) : QString();
    std::free(text);
    return result;
}

std::unique_ptr<ModuleLibrary> ModuleLibrary::load(const QString& path, QString* error)
{
    error->clear();
    const QByteArray nativePath = QFile::encodeName(path);
    dlerror();
    // RTLD_NOW makes an unresolved function fail here, with a reason to show, instead of at a
    // later call. RTLD_LOCAL keeps the modules' equally named exports apart.
    void* handle = dlopen(nativePath.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        *error = QStringLiteral("Não foi possível carregar %1: %2")
                     .arg(QFileInfo(path).fileName(), reason ? QString::fromLocal8Bit(reason) : QString());
        return nullptr;
    }

    const auto categoryIcon = resolve<IconFn>(handle, "CategoryIcon");
    const auto selectIcon = resolve<IconFn>(handle, "SelectIcon");
    const auto category = resolve<TextFn>(handle, "Category");
    const auto description = resolve<TextFn>(handle, "Description");
    const auto callProc = resolve<CallProcFn>(handle, "CallProc");
    // A library without all five exports is no module: null with an empty error, which loadModules
    // skips silently.
    if (!categoryIcon || !selectIcon || !category || !description || !callProc) {
        dlclose(handle);
        return nullptr;
    }

    std::unique_ptr<ModuleLibrary> module(new ModuleLibrary);
    module->path_ = path;
    module->categoryIcon_ = categoryIcon();
    module->selectIcon_ = selectIcon();
    module->category_ = readText(category);
    module->description_ = readText(description);
    module->newPosition_ = resolve<NewPositionFn>(handle, "NewPosition");
    // Optional: a module made before it lets its windows close unasked.
    module->closeQuery_ = resolve<CloseQueryFn>(handle, "CloseQuery");
    module->callProc_ = callProc;
    // The list needs a name: "a.b.so" without a description becomes "a.b".
    if (module->description_.isEmpty())
        module->description_ = QFileInfo(path).completeBaseName();
    return module;
}

void ModuleLibrary::callProc(const Opening& opening) const
{
    // Kept alive until CallProc returns; the module copies what it keeps.
    const QByteArray caption = Win1252::encode(opening.caption);
    const QByteArray database = Win1252::encode(opening.databasePath);
    const QByteArray user = Win1252::encode(opening.userName);
    const QByteArray password = Win1252::encode(opening.password);
    const QByteArray versionFile = Win1252::encode(opening.versionFile);
    callProc_(textArgument(caption), opening.parentWindow, opening.moduleId, 0, textArgument(database),
              textArgument(user), textArgument(password), textArgument(versionFile));
}

int32_t ModuleLibrary::newPosition() const
{
    return newPosition_ ? newPosition_() : 0;
}

bool ModuleLibrary::mayClose() const
{
    // Without the export the answer is yes; otherwise zero keeps the window open.
    return !closeQuery_ || closeQuery_() != 0;
}

ModuleCatalog loadModules(const QString& folder)
{
    ModuleCatalog catalog;
    const QDir dir(folder);
    // Sorted by name, so the catalog's order does not depend on the file system. A missing folder
    // gives an empty catalog without failures.
    const QStringList names = dir.entryList({QStringLiteral("*.so")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& name : names) {
        QString error;
        auto module = ModuleLibrary::load(dir.absoluteFilePath(name), &error);
        if (module)
            catalog.modules.push_back(std::move(module));
        else if (!error.isEmpty())
            catalog.failures << error;
    }
    return catalog;
}
