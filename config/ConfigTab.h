#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <vector>

#include "config/ScreenControls.h"
#include "core/ConfigRequest.h"

class QLineEdit;
class QWidget;

namespace zu {

struct AppContext;
struct FieldBinding;
namespace ui {
class RadioGroup;
}

// The tab "Programa de Configuração Remota": its controls (created on the tab page, the
// background picture already there), the request of a terminal's configuration record,
// the load with its visibility profiles, and the save.
class ConfigTab : public QObject {
    Q_OBJECT

public:
    ConfigTab(QWidget* parent, AppContext& ctx);

    // "Pedir Configuração Atual": requests the record of the terminal in VCon and loads it.
    void Button2Click();
    // "Salvar Nova Configuração": writes the screen into ConfigAtual and sends it.
    void Button3Click();

    // Puts a complete reply (BufResposta) on the screen, hides what its profile hides,
    // and hands the record over to ConfigAtual.
    void loadReply();

    // How long a request waits for a complete reply.
    void setReplyBound(std::chrono::milliseconds bound) { m_replyBound = bound; }

private:
    // A control that shows a record field: a radio group for items and two-codes, an edit for
    // the other kinds.
    struct FieldControl {
        const FieldBinding* field = nullptr;
        QLineEdit* edit = nullptr;
        ui::RadioGroup* radioGroup = nullptr;
    };

    void buildControls(QWidget* page);
    void writeField(const FieldControl& control);
    void readField(const FieldControl& control);

    AppContext& m_ctx;
    ScreenControls m_controls;             // every control, by name: parents, what a profile hides
    std::vector<FieldControl> m_fields;    // in the order of the load and the save (configFields())
    ui::RadioGroup* m_keyboard = nullptr;  // RadioGroup1 and RadioGroup4: their items choose the
    ui::RadioGroup* m_network = nullptr;   // visibility profile
    std::chrono::milliseconds m_replyBound = kDefaultReplyBound;
};

}  // namespace zu
