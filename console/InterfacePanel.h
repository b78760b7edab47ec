#pragma once

#include <QObject>
#include <QString>

#include "core/AppContext.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace zu {

namespace ui {
class RadioGroup;
}

// "Enviar Texto para Interface ", " Acionamento " and " Balança Serial": text out of the
// serial or parallel interface, the actuation output and the scale query of the
// terminal whose number VCon holds.
class InterfacePanel final : public QObject {
public:
    InterfacePanel(QWidget* parent, AppContext& ctx);

    // Serial: open, the text, close, then CR and LF in their own open/close when
    // "CR+LF" is ticked. Parallel: one ZuPrint per byte, then CR and LF through ZuSerial.
    void BtEnviaTxtClick();
    // "Testar"/"Desaciona" -> "Teste Aciona" and code 51; "Teste Aciona" -> "Desaciona"
    // and code 48. The caption changes before the code goes out.
    void BtEscreveAcionaClick();
    // Sends the scale's query byte ENQ.
    void BtTesteBalClick();

private:
    AppContext& m_ctx;
    ui::RadioGroup* m_rgInterface;  // 0 "Serial", 1 "Paralela"
    QLineEdit* m_vMsgInterface;
    QCheckBox* m_cbAutofeed;
    QPushButton* m_btEscreveAciona;
};

}  // namespace zu
