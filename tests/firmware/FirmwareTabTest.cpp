// The firmware tab's handlers against a recording launcher, each test in a working directory
// of its own.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "core/Guard.h"
#include "core/Housekeeping.h"
#include "tests/firmware/FirmwareTestUtil.h"
#include "tests/runner/QtTestMain.h"
#include "tests/support/Child.h"

using namespace zu;
using namespace zu::test;

namespace {

// Calls the handler directly, so no real time passes. After a press of Button4, 21 calls leave the
// upload in Waiting and the 22nd makes its result due; hence the 22 used in most tests here.
void ticks(EstadoGeral& estado, int n) {
    for (int i = 0; i < n; ++i) Timer3Timer(estado);
}

// The user's data folder of the freedesktop rules, for one test.
class ScopedDataHome {
public:
    // The old value is read in the initializer list, before the body overwrites the variable.
    explicit ScopedDataHome(const QString& path) : m_previous(qgetenv("XDG_DATA_HOME")) {
        qputenv("XDG_DATA_HOME", path.toUtf8());
    }
    ~ScopedDataHome() {
        // qgetenv gives a null array for a variable that was not set and an empty one for a
        // variable set to nothing, so both cases are put back exactly as they were.
        if (m_previous.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_previous);
    }
    // A copy would restore the variable a second time, at the end of its own life.
    ScopedDataHome(const ScopedDataHome&) = delete;
    ScopedDataHome& operator=(const ScopedDataHome&) = delete;

private:
    QByteArray m_previous;
};

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name without the suffix, which then runs once per row. Every test builds its own
// FirmwareFixture, so none sees the files or the upload state of another.
class FirmwareTabTest : public QObject {
    Q_OBJECT

private slots:
    void controlsFollowTheLayout() {
        FirmwareFixture f;
        QGroupBox* box = child<QGroupBox>(f.tc.window, "GroupBox1");
        QCOMPARE(box->title(), QStringLiteral("Upgrade Firmware"));
        QCOMPARE(box->geometry(), QRect(43, 191, 705, 133));
        // pixelSize() is -1 for a font set in points, so this also requires the size to be given
        // in pixels.
        QCOMPARE(box->font().pixelSize(), 19);
        QVERIFY(box->font().bold());
        QCOMPARE(box->palette().color(QPalette::Window), QColor(Qt::white));

        auto* edit = child<QLineEdit>(*box, "Edit35");
        auto* b5 = child<QPushButton>(*box, "Button5");
        auto* b4 = child<QPushButton>(*box, "Button4");
        QVERIFY(edit->text().isEmpty());
        QCOMPARE(edit->geometry(), QRect(124, 39, 377, 32));
        QCOMPARE(b5->text(), QStringLiteral("Firmware"));
        QCOMPARE(b5->geometry(), QRect(507, 38, 75, 27));
        QCOMPARE(b4->text(), QStringLiteral("Upgrade de Firmware"));
        QCOMPARE(b4->geometry(), QRect(285, 81, 156, 30));
        for (QPushButton* b : {b4, b5}) {
            QCOMPARE(b->font().pixelSize(), 11);
            QVERIFY(b->font().bold());
        }
        // What Tab moves to (widgets that take no Tab focus are passed over).
        auto nextTabStop = [](QWidget* w) {
            // The step comes before the test, so the search leaves w itself first. The focus chain
            // is a ring: starting from a widget that takes Tab focus, the loop ends at the latest
            // when it is back there.
            do w = w->nextInFocusChain();
            while (!(w->focusPolicy() & Qt::TabFocus));
            return w;
        };
        QCOMPARE(nextTabStop(b4), static_cast<QWidget*>(edit));
        QCOMPARE(nextTabStop(edit), static_cast<QWidget*>(b5));
    }

    void uploadStartsTheClientWithOneArgumentPerItem() {
        FirmwareFixture f;
        // Left over on purpose: only a file with content can show, further down, that the press
        // empties it.
        f.write("saida.txt", "output of an earlier upload\n");
        // Spaces and a colon in the path: it must reach the client as one argument, neither split
        // nor quoted.
        const QString path = QStringLiteral("C:/Firmware Novo/zu v2:final.bin");
        zu::test::child<QLineEdit>(f.tc.window, "Edit35")->setText(path);
        // A count other than 0, so that the reset by the press can be seen.
        f.tc.estado.ContUpgrade = 9;

        f.tab->Button4Click();

        QCOMPARE(f.tc.messages.messages(), QStringList{FirmwareTab::kConfirmMessage});
        QCOMPARE(f.launcher.starts.size(), size_t(1));
        const auto& start = f.launcher.starts[0];
        QCOMPARE(start.boxesShownBefore, 1);  // the client starts after the confirmation
        QCOMPARE(start.arguments, (QStringList{"-i", FirmwareTab::ipUpgrade(), "put", path}));
        // The arguments above are compared with ipUpgrade() itself; this line ties that value to
        // the macro.
        QCOMPARE(FirmwareTab::ipUpgrade(), QStringLiteral(ZU_IPUPGRADE));
        QVERIFY(QFileInfo(start.program).isAbsolute());
        // The client is taken from the tool's own folder, whatever the working directory or the
        // search path holds.
        QCOMPARE(QFileInfo(start.program).absolutePath(), QCoreApplication::applicationDirPath());
        // Only the start of the name is compared, which leaves room for a suffix such as .exe.
        QVERIFY(QFileInfo(start.program).fileName().startsWith("zutftp"));
        QCOMPARE(start.standardOutputFile, f.file("saida.txt"));
        QVERIFY(QFileInfo(start.standardOutputFile).isAbsolute());
        QCOMPARE(f.read("saida.txt"), QByteArray());  // emptied for this upload
        QCOMPARE(f.tc.estado.EstadoUpgrade, UpgradeState::Waiting);
        QCOMPARE(f.tc.estado.ContUpgrade, 0);
    }

    void emptyPathIsPassedOnToo() {
        // Edit35 is empty from the start. The empty text must stay as a fourth argument after
        // "-i", the address and "put", not be dropped.
        FirmwareFixture f;
        f.tab->Button4Click();
        QCOMPARE(f.launcher.starts.size(), size_t(1));
        QCOMPARE(f.launcher.starts[0].arguments.size(), 4);
        QCOMPARE(f.launcher.starts[0].arguments[3], QString());
    }

    void outputFileThatCannotBeCreatedStartsNothing() {
        FirmwareFixture f;
        // A folder that has the output file's name makes opening it for writing fail, whatever
        // rights the test runs with.
        QVERIFY(QDir(f.dir.path()).mkdir("saida.txt"));
        zu::test::child<QLineEdit>(f.tc.window, "Edit35")->setText("fw.bin");
        f.tab->Button4Click();
        QVERIFY(f.launcher.starts.empty());
        QCOMPARE(f.tc.messages.boxes.size(), size_t(1));  // the confirmation only
        // The state moves to Waiting although no client was started, just as after a press that
        // starts one.
        QCOMPARE(f.tc.estado.EstadoUpgrade, UpgradeState::Waiting);
    }

#ifndef Q_OS_WIN
    // Started from a folder where no file can be made (on Windows, the installation folder
    // under Program Files), the upload and its check use the user's own folder instead.
    // Windows keeps a process's working folder from being removed: there the setup check
    // covers this, as a standard user under Wine (tools/windows/unprivileged-firmware-check.sh).
    void outputGoesToTheUsersOwnFolderWhenTheWorkingFolderCannotBeWritten() {
        FirmwareFixture f;
        QTemporaryDir userData;
        // Has to stand before the first call that looks up the user's folder. Declared after
        // userData, it puts the variable back before that folder is deleted.
        const ScopedDataHome dataHome(userData.path());
        // A working folder that is gone: no file can be made in it, not even by root.
        QTemporaryDir parent;
        const QString gone = parent.filePath("gone");
        QVERIFY(QDir().mkdir(gone));
        QVERIFY(QDir::setCurrent(gone));
        QVERIFY(QDir().rmdir(gone));

        const QString own = userData.filePath("ZuProgramas");
        QCOMPARE(FirmwareTab::ownFolder(), own);
        zu::test::child<QLineEdit>(f.tc.window, "Edit35")->setText("fw.bin");
        f.tab->Button4Click();
        QCOMPARE(f.launcher.starts.size(), size_t(1));
        QCOMPARE(f.launcher.starts[0].standardOutputFile, QDir(own).filePath("saida.txt"));
        // The recording launcher creates nothing and userData started out empty, so both the
        // folder and the file come from Button4Click.
        QVERIFY(QFileInfo::exists(f.launcher.starts[0].standardOutputFile));

        // The fixture's write() goes to the fixture's folder, so the client's output is written by
        // hand here. It is closed before the check, as QFile may still hold the bytes in its
        // buffer until then.
        QFile output(QDir(own).filePath("saida.txt"));
        QVERIFY(output.open(QIODevice::WriteOnly));
        output.write("Enviado com sucesso: 3 bytes em 0.01 s\n");
        output.close();
        ticks(f.tc.estado, 22);
        f.tab->Timer4Timer();
        QCOMPARE(f.tc.messages.messages(),
                 (QStringList{FirmwareTab::kConfirmMessage,
                              QStringLiteral("Enviado com sucesso: 3 bytes em 0.01 s")}));
        // The copy is made beside the output in the user's folder, not in the working folder.
        QVERIFY(QFileInfo::exists(QDir(own).filePath("said.txt")));
    }
#endif

    void resultIsDueAtTheTwentySecondTickAndASecondPressRestartsTheCount() {
        FirmwareFixture f;
        zu::test::child<QLineEdit>(f.tc.window, "Edit35")->setText("fw.bin");
        f.tab->Button4Click();
        // 15 ticks now and 21 after the second press make 36, well past 22. That no result is due
        // by then shows that the press began the count again.
        ticks(f.tc.estado, 15);
        f.tab->Button4Click();  // again while waiting
        QCOMPARE(f.launcher.starts.size(), size_t(2));
        QCOMPARE(f.tc.estado.ContUpgrade, 0);
        // Written after the second press, since each press empties the file.
        f.write("saida.txt", "Enviado com sucesso: 3 bytes em 0.01 s\n");

        ticks(f.tc.estado, 21);
        f.tab->Timer4Timer();
        QCOMPARE(f.tc.messages.boxes.size(), size_t(2));  // the two confirmations, no result
        QVERIFY(!QFileInfo::exists(f.file("said.txt")));
        QCOMPARE(f.tc.estado.EstadoUpgrade, UpgradeState::Waiting);

        // The 22nd tick since the second press. Timer3Timer only marks the result as due; showing
        // it and going back to Idle is left to Timer4Timer.
        ticks(f.tc.estado, 1);
        QCOMPARE(f.tc.estado.EstadoUpgrade, UpgradeState::ResultDue);
        f.tab->Timer4Timer();
        QCOMPARE(f.tc.messages.messages().last(),
                 QStringLiteral("Enviado com sucesso: 3 bytes em 0.01 s"));
        QCOMPARE(f.tc.estado.EstadoUpgrade, UpgradeState::Idle);
        QCOMPARE(f.tc.estado.ContUpgrade, 0);
        QVERIFY(f.tc.timer4.isActive());

        // One result per upload: the next ticks report nothing more.
        ticks(f.tc.estado, 30);
        f.tab->Timer4Timer();
        // Two confirmations and one result. The 30 ticks before this would have been enough for
        // another result if Idle were counted like Waiting.
        QCOMPARE(f.tc.messages.boxes.size(), size_t(3));
    }

    // The check copies "saida.txt" to "said.txt", pauses, looks at the size, pauses again and
    // reads the first line. An empty copy ends it after the first pause, which is why that row
    // expects 1 and the others 2.
    void checkShowsTheFirstLineOrTheHint_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("pauses");
        QTest::newRow("nothing written") << QByteArray() << FirmwareTab::kNoOutputHint << 1;
        QTest::newRow("first of two lines")
            << QByteArray("Enviado com sucesso: 1048576 bytes em 0.52 s\nsegunda\n")
            << QStringLiteral("Enviado com sucesso: 1048576 bytes em 0.52 s") << 2;
        // The file has bytes in it, so this is not the case of the hint: the empty first line is
        // shown as it is.
        QTest::newRow("empty first line") << QByteArray("\nsegunda linha\n") << QString() << 2;
        QTest::newRow("CR LF line end")
            << QByteArray("Erro do servidor\r\nx") << "Erro do servidor" << 2;
        QTest::newRow("no line end") << QByteArray("sem fim") << "sem fim" << 2;
        QTest::newRow("UTF-8") << QByteArray("Erro: arquivo local n\xc3\xa3o encontrado\n")
                               << QStringLiteral("Erro: arquivo local não encontrado") << 2;
        // 0xE3 followed by "o" is not valid UTF-8, so the line has to be read as Windows-1252,
        // where 0xE3 is "ã". The row above holds the same letter as the UTF-8 pair C3 A3.
        QTest::newRow("Windows-1252") << QByteArray("n\xe3o\n") << QStringLiteral("não") << 2;
    }
    void checkShowsTheFirstLineOrTheHint() {
        QFETCH(QByteArray, output);
        QFETCH(QString, message);
        QFETCH(int, pauses);
        FirmwareFixture f;
        f.tab->Button4Click();
        // Must follow the press, which empties the output file.
        f.write("saida.txt", output);
        // Drops the confirmation, so that only what the check shows is compared.
        f.tc.messages.boxes.clear();
        f.tc.timer4.start();
        // Starts as true so that the test also fails if no box opens. A real message box runs an
        // event loop in which timer4 could fire again, so the check must have stopped the timer
        // before it shows one.
        bool activeDuringCheck = true;
        f.tc.messages.whileOpen = [&](const RecordingMessageSink::Box&) {
            activeDuringCheck = f.tc.timer4.isActive();
        };
        ticks(f.tc.estado, 22);

        f.tab->Timer4Timer();

        QCOMPARE(f.tc.messages.messages(), QStringList{message});
        QVERIFY(f.tc.messages.errors().isEmpty());
        // The copy holds all bytes unchanged, also those after the first line and those that are
        // not UTF-8.
        QCOMPARE(f.read("said.txt"), output);
        QCOMPARE(f.tc.pauses, std::vector<int>(static_cast<size_t>(pauses), 200));
        QVERIFY(!activeDuringCheck);
        QVERIFY(f.tc.timer4.isActive());
    }

    void fileErrorsGoToTheErrorBoxAndLaterUploadsAreReported_data() {
        QTest::addColumn<int>("atPause");    // which 200 ms pause breaks "said.txt"
        QTest::addColumn<bool>("asFolder");  // replace it by a folder instead of removing it
        QTest::addColumn<QString>("error");
        QTest::newRow("missing before the size") << 1 << false << "File not found.";
        QTest::newRow("missing before the line") << 2 << false << "File not found.";
        QTest::newRow("no access before the size") << 1 << true << "File access denied.";
        QTest::newRow("no access before the line") << 2 << true << "File access denied.";
    }
    void fileErrorsGoToTheErrorBoxAndLaterUploadsAreReported() {
        QFETCH(int, atPause);
        QFETCH(bool, asFolder);
        QFETCH(QString, error);
        FirmwareFixture f;
        f.tab->Button4Click();
        f.write("saida.txt", "linha\n");
        int pauses = 0;
        // The pauses lie between the file steps of the check, so this hook can break the copy at
        // an exact point. With atPause 2 the first pause leaves it alone: the size is still read,
        // and only reading the line fails.
        f.tc.ctx.pauseMs = [&](int) {
            if (++pauses != atPause) return;
            QFile::remove(f.file("said.txt"));
            if (asFolder) QDir(f.dir.path()).mkdir("said.txt");
        };
        ticks(f.tc.estado, 22);
        f.tc.messages.boxes.clear();

        // Through the timer's own connection: the guard turns the failure into the error box.
        f.tc.timer4.start();
        // timeout is a private signal that code outside QTimer cannot emit, so it is invoked by
        // name. The result is false if no such method is found.
        QVERIFY(QMetaObject::invokeMethod(&f.tc.timer4, "timeout"));

        QCOMPARE(f.tc.messages.errors(), QStringList{error});
        QVERIFY(f.tc.messages.messages().isEmpty());
        QVERIFY(f.tc.timer4.isActive());
        // The failed check also ends the upload: the state is back at Idle and the timer runs
        // again, without which the next upload would go unreported.
        QCOMPARE(f.tc.estado.EstadoUpgrade, UpgradeState::Idle);
        QCOMPARE(f.tc.estado.ContUpgrade, 0);

        // The next upload is reported as usual.
        QDir(f.dir.path()).rmdir("said.txt");
        f.tc.ctx.pauseMs = [](int) {};
        f.tab->Button4Click();
        f.write("saida.txt", "de novo\n");
        ticks(f.tc.estado, 22);
        f.tab->Timer4Timer();
        QCOMPARE(f.tc.messages.messages().last(), QStringLiteral("de novo"));
    }

    void outputThatCannotBeCopiedNeverShowsAnEarlierResult_data() {
        QTest::addColumn<bool>("asFolder");
        QTest::newRow("output removed") << false;
        QTest::newRow("output unreadable") << true;
    }
    void outputThatCannotBeCopiedNeverShowsAnEarlierResult() {
        QFETCH(bool, asFolder);
        FirmwareFixture f;
        // If the failed copy left this file in place, the check would report the old success as
        // the new result.
        f.write("said.txt", "Enviado com sucesso: 99 bytes em 0.10 s\n");  // an earlier upload's
        f.tab->Button4Click();
        // Button4Click has just created this file, so the removal has to succeed. In the second
        // row a folder takes its place, which exists but cannot be read as a file.
        QVERIFY(QFile::remove(f.file("saida.txt")));
        if (asFolder) QVERIFY(QDir(f.dir.path()).mkdir("saida.txt"));
        ticks(f.tc.estado, 22);
        f.tc.messages.boxes.clear();

        f.tab->Timer4Timer();

        QCOMPARE(f.tc.messages.messages(), QStringList{FirmwareTab::kNoOutputHint});
        QVERIFY(f.tc.messages.errors().isEmpty());
        QCOMPARE(f.read("said.txt"), QByteArray());
        QVERIFY(f.tc.timer4.isActive());
    }

    void copyThatCannotBeWrittenIsReportedNotStale() {
        // "said.txt" is a folder: no copy and no empty copy can be made; the file step reports it.
        FirmwareFixture f;
        // The folder holds another one, so a plain rmdir could not clear it away to make room for
        // the copy.
        QVERIFY(QDir(f.dir.path()).mkpath("said.txt/x"));
        f.tab->Button4Click();
        f.write("saida.txt", "nova\n");
        ticks(f.tc.estado, 22);
        f.tc.messages.boxes.clear();
        zu::test::fire(f.tc.timer4);
        QCOMPARE(f.tc.messages.errors(), QStringList{"File access denied."});
        QVERIFY(f.tc.timer4.isActive());
    }

    void fileDialogFillsThePathAndKeepsTheCurrentDirectory() {
        FirmwareFixture f;
        QTemporaryDir elsewhere;
        const QString here = QDir::currentPath();
        QString answer = elsewhere.filePath("fw novo.bin");
        int calls = 0;
        // answer is captured by reference: changing it later changes what the next call returns.
        f.tab->setFileDialog([&](QWidget*) {
            ++calls;
            QDir::setCurrent(elsewhere.path());  // the dialog may move it
            return answer;
        });
        // An old path, so that the first choice is seen to replace it and not just to fill an
        // empty field.
        zu::test::child<QLineEdit>(f.tc.window, "Edit35")->setText("antigo.bin");

        f.tab->Button5Click();
        QCOMPARE(zu::test::child<QLineEdit>(f.tc.window, "Edit35")->text(),
                 QDir::toNativeSeparators(elsewhere.filePath("fw novo.bin")));
        QCOMPARE(QDir::currentPath(), here);

        // An empty answer means no file was chosen: the earlier path stays, and the current
        // directory is put back in this case too.
        answer.clear();  // cancelled
        f.tab->Button5Click();
        QCOMPARE(zu::test::child<QLineEdit>(f.tc.window, "Edit35")->text(),
                 QDir::toNativeSeparators(elsewhere.filePath("fw novo.bin")));
        QCOMPARE(QDir::currentPath(), here);
        QCOMPARE(calls, 2);

        // Button5's own connection runs the handler.
        QTest::mouseClick(zu::test::child<QPushButton>(f.tc.window, "Button5"), Qt::LeftButton);
        QCOMPARE(calls, 3);
    }

    // Only ResultDue makes Timer4Timer act. In the other two states it shows no box, makes no
    // pause and no copy, and leaves its timer running.
    void timerTicksOutsideAnUploadDoNothing() {
        FirmwareFixture f;
        f.tc.timer4.start();
        for (UpgradeState state : {UpgradeState::Idle, UpgradeState::Waiting}) {
            f.tc.estado.EstadoUpgrade = state;
            f.tab->Timer4Timer();
        }
        QVERIFY(f.tc.messages.boxes.empty());
        QVERIFY(f.tc.pauses.empty());
        QVERIFY(f.tc.timer4.isActive());
        QVERIFY(!QFileInfo::exists(f.file("said.txt")));
    }
};

ZU_QTEST_MAIN(FirmwareTabTest)
#include "FirmwareTabTest.moc"
