#pragma once

#include <QString>
#include <QWidget>
#include <memory>

class TFormPrincipal;

namespace bench {

// The real window inside a shown parent, connected to `path` with its browse
// query open on the first vehicle, as start-up leaves it (no notice, no
// scaling, the driver list left empty).
struct OpenWindow {
    explicit OpenWindow(const QString& path);
    ~OpenWindow();

    std::unique_ptr<QWidget> parent;
    TFormPrincipal* form = nullptr;
};

} // namespace bench
