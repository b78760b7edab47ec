#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <chrono>

#include "core/ConfigRequest.h"

class QLineEdit;
class QWidget;

namespace zu {

struct AppContext;
struct ConfigField;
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
    // A control of the tab by its object name, or nullptr.
    QWidget* control(const QString& name) const { return m_controls.value(name); }
    void buildControls(QWidget* page);
    ui::RadioGroup* radioGroup(const ConfigField& field) const;
    QLineEdit* edit(const ConfigField& field) const;
    void writeField(const ConfigField& field);
    void readField(const ConfigField& field);

    AppContext& m_ctx;
    QHash<QString, QWidget*> m_controls;
    std::chrono::milliseconds m_replyBound = kDefaultReplyBound;
};

}  // namespace zu
