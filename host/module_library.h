#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

// One module library, loaded with dlopen and described by its own exports.
// A loaded module stays loaded for the life of the process: its windows and
// their code outlive any point at which unloading would be safe.
class ModuleLibrary {
public:
    // What CallProc receives; the texts as Windows-1252 bytes.
    struct Opening {
        QString caption;
        uintptr_t parentWindow = 0;
        int32_t moduleId = 0;
        QString databasePath;
        QString userName;
        QString password;
        QString versionFile;
    };

    // The library at `path` as a module. Null when it cannot be loaded
    // (`error` then says why, in Portuguese) or exports no module interface
    // (`error` stays empty).
    static std::unique_ptr<ModuleLibrary> load(const QString& path, QString* error);

    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    const QString& path() const { return path_; }
    const QString& category() const { return category_; }
    const QString& description() const { return description_; }
    int categoryIcon() const { return categoryIcon_; }
    int selectIcon() const { return selectIcon_; }
    bool hasNewPosition() const { return newPosition_ != nullptr; }

    void callProc(const Opening& opening) const;
    // The module's result; 0 when the module exports no NewPosition.
    int32_t newPosition() const;
    // Asks the module whether its windows may close (CloseQuery): each one
    // with unsaved edits asks the user. True when they may, and for a module
    // that exports no CloseQuery.
    bool mayClose() const;

private:
    using IconFn = int32_t (*)();
    using TextFn = void (*)(char16_t**);
    using NewPositionFn = int32_t (*)();
    using CloseQueryFn = int32_t (*)();
    using CallProcFn = void (*)(const char*, uintptr_t, int32_t, int32_t, const char*, const char*, const char*,
                                const char*);

    ModuleLibrary() = default;
    static QString readText(TextFn fn);

    QString path_;
    QString category_;
    QString description_;
    int categoryIcon_ = 0;
    int selectIcon_ = 0;
    NewPositionFn newPosition_ = nullptr;
    CloseQueryFn closeQuery_ = nullptr;
    CallProcFn callProc_ = nullptr;
};

// Every module of a folder, in file-name order, and what went wrong on the way.
struct ModuleCatalog {
    std::vector<std::unique_ptr<ModuleLibrary>> modules;
    QStringList failures; // one Portuguese sentence per library that failed
};

ModuleCatalog loadModules(const QString& folder);
