/*
 * Maps handler names to members of the window, so that an event known only by its text can be tied
 * to code. find() gives the member for one name and names() lists the known names in table order;
 * both read the same constant table, so a new handler needs one new row here.
 */
#include "registry/window/form_bindings.h"

#include "registry/window/form_principal.h"

#include <array>

namespace FormBindings {

namespace {

struct Binding {
    const char* name;
    // The member's signature decides which alternative of the variant it becomes.
    Handler handler;
};

const std::array bindings{
    Binding{"FormCreate", &TFormPrincipal::FormCreate},
    Binding{"FormResize", &TFormPrincipal::FormResize},
    Binding{"FormClose", &TFormPrincipal::FormClose},
    Binding{"PaintBox1Paint", &TFormPrincipal::PaintBox1Paint},
    Binding{"btMinimizarClick2", &TFormPrincipal::btMinimizarClick2},
    Binding{"btFecharClick2", &TFormPrincipal::btFecharClick2},
    Binding{"Button1Click", &TFormPrincipal::Button1Click},
    Binding{"Button2Click", &TFormPrincipal::Button2Click},
    Binding{"Button3Click", &TFormPrincipal::Button3Click},
    Binding{"Button4Click", &TFormPrincipal::Button4Click},
    Binding{"Button5Click", &TFormPrincipal::Button5Click},
    Binding{"BtPrimeiroClick", &TFormPrincipal::BtPrimeiroClick},
    Binding{"BtAnteriorClick", &TFormPrincipal::BtAnteriorClick},
    Binding{"BtProximoClick", &TFormPrincipal::BtProximoClick},
    Binding{"BtUltimoClick", &TFormPrincipal::BtUltimoClick},
    Binding{"DBGrid1DblClick", &TFormPrincipal::DBGrid1DblClick},
    Binding{"CMotoristaKeyPress", &TFormPrincipal::CMotoristaKeyPress},
};

} // namespace

// The comparison is case sensitive. The pointer leads into the static table and needs no release;
// an unknown name gives null, which the caller has to test.
const Handler* find(QAnyStringView name)
{
    for (const Binding& binding : bindings) {
        if (QAnyStringView::compare(name, QLatin1StringView(binding.name)) == 0)
            return &binding.handler;
    }
    return nullptr;
}

QStringList names()
{
    QStringList all;
    for (const Binding& binding : bindings)
        all.append(QString::fromLatin1(binding.name));
    return all;
}

} // namespace FormBindings
