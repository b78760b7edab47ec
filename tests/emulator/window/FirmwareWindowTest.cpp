// The window in the firmware-loading mode over a real TFTP server on 127.0.0.1: the display
// and the label follow the upload, then show the image's size and CRC-32.
#include <zlib.h>

#include <QLabel>
#include <QTest>

#include "emulator/Emulator.h"
#include "emulator/loader/FirmwareScreen.h"
#include "emulator/loader/FirmwareStore.h"
#include "emulator/loader/TftpUdpServer.h"
#include "emulator/window/KeypadWidget.h"
#include "emulator/window/LcdDisplay.h"
#include "emulator/window/TerminalWindow.h"
#include "tests/emulator/TftpRawClient.h"
#include "tests/runner/QtTestMain.h"

using namespace zu::emu;
using namespace zu::emu::tftp;

namespace {

// Plays one upload through by hand: a raw client sends each TFTP packet itself, so the transfer
// can be held halfway while the window is checked. The store, server and window live in the same
// test, and the window learns of progress through the status callback when refreshFirmware() is
// called. Each step waits for the server's reply before refreshing.
class FirmwareWindowTest : public QObject {
    Q_OBJECT

private slots:
    void theDisplayFollowsTheUpload() {
        FirmwareStore store;
        ServerSettings settings;
        // The lambda holds store by reference, so store is declared before the server and outlives
        // it.
        settings.store = [&store](Bytes image) { return store.keep(std::move(image)); };
        // Port 0 lets the system pick a free port; server.port() then gives the real one.
        TftpUdpServer server("127.0.0.1", 0, std::move(settings));

        Emulator emulator;
        TerminalOptions options;
        options.display = zu::emu::Display::D20x4;
        options.port = 9;  // no link here: the terminal keeps trying, which does not matter
        TerminalWindow window(emulator.add(options));
        window.setFirmwareSource([&server] { return server.status(); },
                                 QStringLiteral("127.0.0.1:%1").arg(server.port()));
        window.setFirmwareMode(true);
        QVERIFY(window.display()->lineText(0).startsWith("CARGA FIRMWARE"));
        QCOMPARE(window.firmwareText(),
                 QStringLiteral("Aguardando upload TFTP em 127.0.0.1:%1").arg(server.port()));

        const test::Bytes file = test::pattern(1000);
        test::RawClient client;
        const test::udp::endpoint listen(asio::ip::address_v4::loopback(), server.port());
        // The announced tsize is the total behind both the percentage and "de 1000 bytes".
        client.sendTo(listen, test::wrq({{"tsize", "1000"}}));
        const auto oack = client.receive();
        QVERIFY(oack);
        // Data goes to the endpoint the OACK came from, since TFTP answers from a port of its own
        // per transfer. A full 512-byte block keeps the transfer open: 512 of 1000 is 51.2%, shown
        // as 51%.
        client.sendTo(oack->from, test::data(1, test::Bytes(file.begin(), file.begin() + 512)));
        QVERIFY(client.receive());
        window.refreshFirmware();
        QCOMPARE(window.display()->lineText(0).trimmed(), QStringLiteral("RECEBENDO 51%"));
        QCOMPARE(window.firmwareText(), QStringLiteral("Recebendo firmware: 512 de 1000 bytes"));

        // The remaining 488 bytes make a block shorter than 512, which ends the transfer.
        client.sendTo(oack->from, test::data(2, test::Bytes(file.begin() + 512, file.end())));
        QVERIFY(client.receive());
        window.refreshFirmware();
        // The expected CRC is computed from the bytes sent, independently of what the server
        // stored.
        const QString crc = QString::fromStdString(
            crcText(static_cast<uint32_t>(crc32(0, file.data(), static_cast<uInt>(file.size())))));
        QCOMPARE(window.display()->lineText(0).trimmed(), QStringLiteral("OK 1000 BYTES"));
        QCOMPARE(window.display()->lineText(1).trimmed(), "CRC32 " + crc);
        QCOMPARE(window.firmwareText(), "Firmware recebido: 1000 bytes, CRC-32 " + crc);
        QVERIFY(store.image() == file);
        // The keypad stays off while the mode is on.
        QVERIFY(!window.keypad()->isEnabled());
    }
};

}  // namespace

ZU_QTEST_MAIN(FirmwareWindowTest)
#include "FirmwareWindowTest.moc"
