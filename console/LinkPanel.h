#pragma once

#include <QObject>
#include <QString>

#include "core/AppContext.h"

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace zu {

// The top of the test console: "Dados do Terminal" starts and stops the link with one button
// and holds VCon, the terminal every command addresses; "Lista de Terminais Conectados" lists
// the terminals the link holds, once a second (Timer2).
class LinkPanel final : public QObject {
public:
    LinkPanel(QWidget* parent, AppContext& ctx);

    // Press of BtIniciar: starts the link, or stops it and ends the program.
    void BtIniciarClick();
    // Tick of Timer2: the list refresh.
    void Timer2OnTimer();
    void StatusAtualiza();

    // What the rest of the tab and the window use of this panel.
    QString terminalText() const;        // VCon's text
    void clearTerminalList();            // empties LBStatus
    QPushButton* defaultButton() const;  // BtIniciar, the tab's default button

private:
    void buildDadosTerm(QWidget* parent);
    void buildTermConec(QWidget* parent);
    void startLink();
    void stopLink();

    AppContext& m_ctx;
    QGroupBox* m_gbDadosTerm = nullptr;
    QGroupBox* m_gbTermConec = nullptr;
    QLineEdit* m_vCon = nullptr;
    QLineEdit* m_vPorta = nullptr;
    QPushButton* m_btIniciar = nullptr;
    QListWidget* m_lbStatus = nullptr;
    QLineEdit* m_vConexao = nullptr;
};

}  // namespace zu
