// The module firmware update from the main window against the simulated module, in virtual
// time: the image chosen in the file dialog, erase, pieces, restart, and the module's stored
// firmware; images that must not be written and a module that answers badly.
#include "tests/kxcfg/support/module_fixture.h"

#include "kxcfg/blocks/text_table.h"
#include "kxcfg/link/config_session.h"
#include "kxcfg/link/firmware_image.h"
#include "kxcfg/link/module_frame.h"

#include "platform/base_folder.h"
#include "platform/file_read.h"
#include "platform/port.h"
#include "sim/kx/kx_module_sim.h"
#include "tests/support/no_data_file.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace kxcfg;
using namespace kxtest;

namespace {

// What a completed update says: that it completed, what the module took, that the module was
// restarted, and the firmware it reported before (the restart's reply tells no new one).
QString completed(const QString &file, int bytes, int pieces, const QString &before = QStringLiteral("01.05"))
{
    return QStringLiteral(
               "Aktualizacja firmware zakończona poprawnie: moduł przyjął cały nowy firmware (plik "
               "%1, %2 bajtów w %3 %4).\nUrządzenie zrestartowane poprawnie.\nPrzed aktualizacją "
               "moduł zgłaszał: ROr-u, firmware %5; wersję, którą zgłasza teraz, pokaże odczyt "
               "modułu po jego ponownym uruchomieniu.")
        .arg(platform::quotedPath(file))
        .arg(bytes)
        .arg(pieces)
        .arg(pieces == 1 ? QStringLiteral("części") : QStringLiteral("częściach"), before);
}
const QString Unavailable =
    QStringLiteral("Opcja aktualizacji Firmware dla tego urządzenia nie jest dostępna.");
const QString WhichTakeOne = QStringLiteral(
    "Aktualizację firmware przyjmują tylko moduły ROr-u / KXm-sa z firmware 01.04 lub nowszym.");

class FirmwareUpdate : public ModuleWindowTest
{
protected:
    QTemporaryDir dir;
    int progressMaximum = 0;

    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        QObject::connect(module.get(), &sim::KxModuleSim::requestReceived,
                         [this](quint8, const QByteArray &) { progressMaximum = f->Progr->maximum(); });
    }

    QString imageFile(const QByteArray &bytes, const QString &name = QStringLiteral("fw.img"))
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    static QByteArray image(int size)
    {
        QByteArray b(size, '\0');
        for (int i = 0; i < size; ++i)
            b[i] = char((i * 7 + i / 256) & 0xFF);
        return b;
    }

    struct Piece
    {
        quint32 address;
        int size;
        bool operator==(const Piece &o) const { return address == o.address && size == o.size; }
    };
    QList<Piece> pieces() const
    {
        QList<Piece> out;
        for (const auto &r : module->requests()) {
            if (r.type == frame::Command && quint8(r.data[0]) == command::WriteFirmware)
                out.append({(quint32(quint8(r.data[1])) << 24) | (quint32(quint8(r.data[2])) << 16) |
                                (quint32(quint8(r.data[3])) << 8) | quint32(quint8(r.data[4])),
                            int(r.data.size()) - 5});
        }
        return out;
    }

    // Chooses the image in the file dialog and runs the update to the end of the session.
    bool update(const QString &path, int interface, int firmware = 105)
    {
        module->setFirmware(firmware, 100001);
        dialogs.fileAnswers.push_back(path);
        startSession(interface, 3);
        return ended();
    }
};

} // namespace

TEST_F(FirmwareUpdate, TwoFullPiecesOverTheOpticalHead)
{
    const QByteArray bytes = image(2038);
    const QString path = imageFile(bytes);
    ASSERT_TRUE(update(path, 0));
    // The memo names the image and its size first.
    EXPECT_TRUE(f->Memo1->toPlainText().startsWith(
        QStringLiteral("Plik firmware: %1 (2038 bajtów)\n").arg(platform::quotedPath(path))))
        << f->Memo1->toPlainText().toStdString();
    EXPECT_EQ(requests().mid(0, 2), QStringList({"01 00", "03 13"}));
    EXPECT_EQ(requests().last(), QStringLiteral("03 12"));
    EXPECT_EQ(pieces(), QList<Piece>({{0, 1019}, {1019, 1019}}));
    EXPECT_EQ(module->firmwareImage(), bytes);
    EXPECT_EQ(dialogs.texts(), QStringList{completed(dir.filePath(QStringLiteral("fw.img")), 2038, 2)});
    // The progress counts the image's pieces (2038 / 1019 + 1) and three steps more.
    EXPECT_EQ(progressMaximum, 6);

    // The dialog: firmware images, in the program's folder.
    ASSERT_FALSE(dialogs.entries().isEmpty());
    const auto &dialog = dialogs.entries().first();
    EXPECT_EQ(dialog.type, platform::DialogRecorder::Type::OpenFile);
    EXPECT_EQ(dialog.caption, QStringLiteral("Wybierz obraz firmware"));
    EXPECT_EQ(dialog.filter, QStringLiteral("Obrazy firmware (*.img)"));
    EXPECT_EQ(QDir(dialog.folder), QDir(platform::baseFolder()));
    EXPECT_FALSE(f->btnStart->isHidden());
}

TEST_F(FirmwareUpdate, PiecesByInterface)
{
    struct Row
    {
        int size, interface;
        QList<Piece> pieces;
    };
    const QList<Row> rows = {
        {1000, 2, {{0, 507}, {507, 493}}},
        {1014, 2, {{0, 507}, {507, 507}}}, // a whole number of pieces: no empty one after them
        {1, 0, {{0, 1}}},
        {3057, 0, {{0, 1019}, {1019, 1019}, {2038, 1019}}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(QStringLiteral("%1 bytes on interface %2").arg(r.size).arg(r.interface).toStdString());
        dialogs.clear();
        const int from = int(module->requests().size());
        const qsizetype before = pieces().size();
        const QByteArray bytes = image(r.size);
        ASSERT_TRUE(update(imageFile(bytes), r.interface));
        EXPECT_EQ(pieces().mid(before), r.pieces);
        EXPECT_EQ(module->firmwareImage(), bytes);
        EXPECT_EQ(requests(from).last(), QStringLiteral("03 12"));
        EXPECT_EQ(dialogs.texts(), QStringList{completed(dir.filePath(QStringLiteral("fw.img")), r.size,
                                                         int(r.pieces.size()))});
    }
}

TEST_F(FirmwareUpdate, OverTcpEachPieceLeavesInPacedPortions)
{
    ASSERT_TRUE(update(imageFile(image(1000)), 2));
    // A full piece frame is 507 + 5 data bytes and 7 of framing: 256, 256 and 7 bytes, 200 ms
    // apart; a short one (493 + 12) 256 and 249.
    QList<int> sizes;
    QList<qint64> ticks;
    for (const Write &w : writes) {
        sizes << w.size;
        ticks << w.tick;
    }
    const qsizetype first = sizes.indexOf(256);
    ASSERT_GE(first, 0);
    EXPECT_EQ(sizes.mid(first, 5), QList<int>({256, 256, 7, 256, 249}));
    EXPECT_EQ(ticks[first + 1] - ticks[first], 200);
    EXPECT_EQ(ticks[first + 2] - ticks[first + 1], 200);
    EXPECT_EQ(ticks[first + 4] - ticks[first + 3], 200);
}

TEST_F(FirmwareUpdate, ImagesThatAreNeverWritten)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.img")));
    const QString fifo = dir.filePath(QStringLiteral("pipe.img"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString large = dir.filePath(QStringLiteral("large.img"));
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(firmware_image::MaxSize + 1));
    }
    const QString self = dir.filePath(QStringLiteral("siebie.img"));
    ASSERT_TRUE(QFile::link(self, self));
    // A file of the system with no data yet (/proc/kmsg while the kernel has no message).
    const QString kmsg = imageFile(image(100), QStringLiteral("kmsg"));
    struct Row
    {
        QString path;
        QString why;
    };
    const QList<Row> rows = {
        {imageFile({}, QStringLiteral("empty.img")), QStringLiteral("plik jest pusty.")},
        {dir.filePath(QStringLiteral("missing.img")), QStringLiteral("plik nie istnieje.")},
        {QStringLiteral("/sys/nope.img"), QStringLiteral("plik nie istnieje.")},
        {dir.filePath(QStringLiteral("folder.img")), QStringLiteral("to jest folder, nie zwykły plik.")},
        {fifo, QStringLiteral("to jest potok (FIFO), nie zwykły plik.")},
        {self, QStringLiteral("to dowiązanie symboliczne, które prowadzi w pętli.")},
        {kmsg,
         QStringLiteral("plik nie ma teraz danych do odczytania (system daje je dopiero, gdy się pojawią).")},
        {large, QStringLiteral("plik jest zbyt duży (16777217 bajtów, najwyżej 16777216).")},
    };
    const test_support::NoDataIn noData(kmsg);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.path.toStdString());
        dialogs.clear();
        module->setFirmware(105, 1);
        dialogs.fileAnswers.push_back(r.path);
        startSession(0, 3);
        vt.advance(5000);
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Nie można użyć pliku firmware %1: %2")
                                                   .arg(platform::quotedPath(r.path), r.why)});
        EXPECT_FALSE(f->session().isRunning());
        EXPECT_FALSE(f->btnStart->isHidden());
    }
    // Cancelling the dialog starts nothing either.
    dialogs.clear();
    startSession(0, 3);
    vt.advance(5000);
    EXPECT_TRUE(dialogs.texts().isEmpty());
    EXPECT_EQ(port->openCount(), 0);
    EXPECT_TRUE(module->requests().isEmpty());
    EXPECT_FALSE(module->firmwareErased());
}

// Only a ROr-u from firmware 01.04 on is updated. Another module is refused once its block 00
// has been read, with its kind and firmware and the modules that take an update; pressed again
// over the same link, the update is refused at once, before the image is asked for. Over another
// link the module there is not known yet, and the image is asked for as before.
TEST_F(FirmwareUpdate, OnlyANewerRorUIsUpdated)
{
    const QString path = imageFile(image(100));
    struct Row
    {
        int firmware;
        QString module;
    };
    for (const Row &row : {Row{103, QStringLiteral("ROr-u, firmware 01.03")},
                           Row{1101, QStringLiteral("VA-1/ZO-3, firmware 11.01")},
                           Row{2100, QStringLiteral("KXqm, firmware 21.00")}}) {
        SCOPED_TRACE(row.firmware);
        TearDown();
        SetUp();
        dialogs.clear();
        ASSERT_TRUE(update(path, 0, row.firmware));
        EXPECT_EQ(dialogs.texts(),
                  QStringList{Unavailable + QStringLiteral("\nModuł: %1. ").arg(row.module) + WhichTakeOne});
        EXPECT_FALSE(module->firmwareErased());

        dialogs.clear();
        const qsizetype before = module->requests().size();
        const int opened = port->openCount();
        startSession(0, 3);
        vt.advance(5000);
        EXPECT_EQ(dialogs.texts(),
                  QStringList{Unavailable + QStringLiteral("\nOdczytany moduł: %1. ").arg(row.module) +
                              WhichTakeOne +
                              QStringLiteral("\nJeśli podłączono teraz inny moduł, odczytaj go "
                                             "najpierw w trybie „Konfiguracja”.")});
        EXPECT_EQ(dialogs.entries().size(), 1); // no file dialog
        EXPECT_EQ(port->openCount(), opened);
        EXPECT_EQ(module->requests().size(), before);
        EXPECT_FALSE(f->session().isRunning());
        EXPECT_FALSE(f->btnStart->isHidden());

        // Another port: the image is asked for (here the dialog is cancelled).
        f->cbCOM->setEditText(QStringLiteral("/dev/ttyUSB1"));
        dialogs.clear();
        startSession(0, 3);
        vt.advance(5000);
        ASSERT_EQ(dialogs.entries().size(), 1);
        EXPECT_EQ(dialogs.entries()[0].type, platform::DialogRecorder::Type::OpenFile);
    }
    dialogs.clear();
    f->cbCOM->setEditText(QStringLiteral("/dev/ttyUSB0"));
    ASSERT_TRUE(update(path, 0, 3000));
    EXPECT_EQ(dialogs.texts(), QStringList{GetText(105)});
    EXPECT_FALSE(module->firmwareErased());
}

TEST_F(FirmwareUpdate, ALostAnswerRepeatsThePieceAtItsAddress)
{
    // Answers: 1 the wake-up word, 2 block 00, 3 the erase, 4 the first piece.
    module->faults.dropReply = 4;
    const QByteArray bytes = image(2500);
    ASSERT_TRUE(update(imageFile(bytes), 0));
    EXPECT_EQ(pieces(), QList<Piece>({{0, 1019}, {0, 1019}, {1019, 1019}, {2038, 462}}));
    EXPECT_EQ(module->firmwareImage(), bytes);
    EXPECT_EQ(dialogs.texts(), QStringList{completed(dir.filePath(QStringLiteral("fw.img")), 2500, 3)});
}

TEST_F(FirmwareUpdate, APieceRefusedFiveTimesEndsTheUpdate)
{
    module->faults.refuseCount = 5;
    module->faults.refuseCode = command::WriteFirmware;
    // What the status line under the progress bar says while the update runs.
    QStringList shown;
    module->setFirmware(105, 100001);
    dialogs.fileAnswers.push_back(imageFile(image(2500)));
    startSession(0, 3);
    ASSERT_TRUE(vt.runUntil(
        [&] {
            const QString now = f->lblStatus->isHidden() ? QString() : f->lblStatus->text();
            if (!now.isEmpty() && (shown.isEmpty() || shown.last() != now))
                shown << now;
            return !f->btnStart->isHidden();
        },
        300000));
    const QString piece = QStringLiteral("Zapis fragmentu firmware (adres 0): ");
    QStringList expected{piece + QStringLiteral("czekam na odpowiedź modułu (najwyżej 10 s)")};
    for (int n = 1; n <= 5; ++n) {
        if (n > 1)
            expected << piece + QStringLiteral("moduł odrzucił polecenie, ponawiam (próba %1 z 5)").arg(n);
        // The wait until the next send (or the end) counts down second by second.
        for (int left = 10; left >= 0; --left)
            expected << piece + QStringLiteral("moduł odrzucił polecenie (próba %1 z 5)").arg(n) +
                            (n < 5 ? QStringLiteral(", ponowię za %1 s") : QStringLiteral("; koniec za %1 s"))
                                .arg(left);
    }
    EXPECT_EQ(shown.filter(QStringLiteral("fragmentu")), expected) << shown.join('\n').toStdString();
    EXPECT_TRUE(f->lblStatus->isHidden());
    EXPECT_EQ(pieces().size(), 5);
    for (const Piece &p : pieces())
        EXPECT_EQ(p.address, 0u);
    // An error that says what the module is left with.
    EXPECT_EQ(dialogs.texts(),
              QStringList{GetText(110) +
                          QStringLiteral("\n/dev/ttyUSB0: moduł odrzucił polecenie „Zapis fragmentu firmware "
                                         "(adres 0)” (wysłane 5 razy).") +
                          QStringLiteral("\n\nAktualizacja firmware nie została dokończona: moduł "
                                         "przyjął 0 z 3 części nowego firmware.\nFirmware modułu jest "
                                         "niekompletny: uruchom aktualizację ponownie.")});
    EXPECT_EQ(dialogs.entries().last().kind, platform::MsgKind::Error);
    EXPECT_FALSE(requests().contains("03 12"));
    // Nothing is rolled back: the firmware area stays erased.
    EXPECT_TRUE(module->firmwareErased());
    EXPECT_TRUE(module->firmwareImage().isEmpty());
}

// "Zakończ" or closing the window during an update: asked first; Return lets the update go on to
// its end; once the technician agrees, the update stops and the technician is told that the
// module's firmware is incomplete.
TEST_F(FirmwareUpdate, EndingOrClosingAsksAndThenSaysTheFirmwareIsIncomplete)
{
    const QString path = imageFile(image(2038)); // over TCP: five pieces
    struct Row
    {
        bool closing;
        int answer;
    };
    // mrNone: Return, the question's default, which lets the update go on.
    for (const Row row : {Row{false, platform::mrNone}, Row{false, platform::mrYes},
                          Row{true, platform::mrNone}, Row{true, platform::mrYes}}) {
        SCOPED_TRACE(testing::Message() << (row.closing ? "closing" : "Zakończ") << ' ' << row.answer);
        TearDown();
        SetUp();
        dialogs.clear();
        module->setFirmware(105, 100001);
        dialogs.fileAnswers.push_back(path);
        startSession(2, 3);
        ASSERT_TRUE(vt.runUntil([&] { return pieces().size() == 2; }, 60000));
        breakOff(row.closing, row.answer);

        const QStringList texts = dialogs.texts();
        ASSERT_EQ(texts.size(), 2);
        // After the file dialog: the question, then what the module holds.
        EXPECT_EQ(dialogs.entries()[1].kind, platform::MsgKind::Confirmation);
        EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Trwa aktualizacja firmware modułu.")));
        EXPECT_EQ(dialogs.entries()[1].defaultButton, platform::mbNo);
        if (row.answer != platform::mrYes) {
            EXPECT_EQ(texts[1], completed(dir.filePath(QStringLiteral("fw.img")), 2038, 5));
            EXPECT_EQ(pieces().size(), 5);
            EXPECT_FALSE(f->isHidden());
            continue;
        }
        EXPECT_TRUE(texts[1].endsWith(
            QStringLiteral("Firmware modułu jest niekompletny: uruchom aktualizację ponownie.")))
            << texts[1].toStdString();
        EXPECT_EQ(dialogs.entries()[2].kind, platform::MsgKind::Warning);
        EXPECT_LT(pieces().size(), 5);
        EXPECT_FALSE(requests().contains("03 12"));
    }
}

// "Zakończ" while a piece is on its way over GPRS (its portions leave 200 ms apart), the question
// left open: the update goes on meanwhile, within the module's reply wait, and when it completes
// the question closes and only the result is shown.
TEST_F(FirmwareUpdate, AQuestionLeftOpenClosesWhenTheUpdateCompletes)
{
    const QByteArray bytes = image(2038); // over TCP: five pieces
    module->setFirmware(105, 100001);
    dialogs.fileAnswers.push_back(imageFile(bytes));
    // Pressed between the first two portions of the piece at address 507.
    bool pressed = false;
    auto deliver = port->onPeerReceive;
    port->onPeerReceive = [&, deliver](const QByteArray &sent) {
        deliver(sent);
        if (!pressed && pieces().size() == 1 && sent.size() == 256) {
            pressed = true;
            platform::post(
                f.get(), [this] { click(f->btnEnd); }, 100);
        }
    };
    qint64 askedAt = 0, endedAt = 0;
    bool endedWhileAsking = false;
    dialogs.onEntry = [&](const platform::DialogRecorder::Entry &e) {
        if (e.kind != platform::MsgKind::Confirmation)
            return;
        askedAt = vt.tickCount();
        endedWhileAsking = vt.runUntil([&] { return !f->session().isRunning(); }, 60000);
        endedAt = vt.tickCount();
    };
    startSession(2, 3);
    ASSERT_TRUE(ended());
    vt.advance(10);
    ASSERT_TRUE(pressed);
    EXPECT_TRUE(endedWhileAsking);
    // The rest of the piece, three more and the restart: well within a reply wait of 15 s.
    EXPECT_LT(endedAt - askedAt, 15000);
    const auto &entries = dialogs.entries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].type, platform::DialogRecorder::Type::OpenFile);
    EXPECT_TRUE(entries[1].text.startsWith(QStringLiteral("Trwa aktualizacja firmware modułu.")));
    EXPECT_TRUE(entries[1].closed);
    EXPECT_EQ(entries[2].text, completed(dir.filePath(QStringLiteral("fw.img")), 2038, 5));
    EXPECT_EQ(pieces().size(), 5);
    EXPECT_EQ(module->firmwareImage(), bytes);
    EXPECT_EQ(requests().last(), QStringLiteral("03 12"));
}
