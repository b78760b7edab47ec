#pragma once

#include <QObject>
#include <QString>

#include "core/AppContext.h"

class QLineEdit;
class QWidget;

namespace zu {

// "Enviar para o Display " and "Cursor ": text, clear and cursor commands for the
// display of the terminal whose number VCon holds.
class DisplayPanel final : public QObject {
public:
    DisplayPanel(QWidget* parent, AppContext& ctx);

    void BtEnviaDisplayClick();  // ZuExibirTexto(VCon, VDadoDisplay)
    void BtLimpaDisplayClick();  // ZuApagarTela(VCon)
    // Checks the line (1..8) and then the column (1..40), resetting an out-of-range
    // field to "1" with its message, and moves the cursor to the zero-based place.
    void BtPosicionaClick();

    static const QString kLinhaMessage;   // 65 characters
    static const QString kColunaMessage;  // 67 characters

private:
    void checkRange(QLineEdit* field, int32_t last, const QString& message);

    AppContext& m_ctx;
    QLineEdit* m_vDadoDisplay;
    QLineEdit* m_vLinha;
    QLineEdit* m_vColuna;
};

}  // namespace zu
