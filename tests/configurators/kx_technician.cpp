// The technician at KXCFG: a session over GPRS to the simulated ROr-u reads the configuration, and
// "Programuj" writes it; between sessions the form keeps the values of a write that stopped.
#include "technician.h"

#include "tests/kxcfg/support/module_fixture.h"

#include "kxcfg/blocks/unfinished_write_file.h"
#include "kxcfg/link/config_session.h"
#include "kxcfg/ui/unfinished_write.h"
#include "platform/base_folder.h"
#include "platform/port.h"
#include "sim/kx/kx_module_sim.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace configurators_test {

namespace {

// Drives the KXCFG window through the ModuleWindowTest fixture without the gtest runner: the
// constructor calls SetUp and the destructor TearDown, so one object is one run of the program.
// Actions press the window's own buttons and then advance the virtual clock vt, since the session
// moves on only as that clock does. A hook on the port decides which frames reach the simulated
// module, and that is how writes are made to stop.
class KxTechnician : public kxtest::ModuleWindowTest, public Technician
{
public:
    KxTechnician()
    {
        ModuleWindowTest::SetUp();
        module->setFirmware(105, 100000);
        // The link drops when the frame named by dropWith leaves; the module hears nothing from the
        // frame named by deafFrom on.
        auto deliver = port->onPeerReceive;
        // The earlier handler is captured by value before it is replaced; calling
        // port->onPeerReceive from in here would recurse.
        port->onPeerReceive = [this, deliver](const QByteArray &bytes) {
            if (!m_dropWith.isEmpty() && bytes.startsWith(m_dropWith)) {
                // Cleared before the disconnect, so the drop happens once and a later session can
                // repeat the same frame. The frame itself is not delivered.
                m_dropWith.clear();
                port->peerDisconnect();
                return;
            }
            // Latches: the matching frame and all later ones are withheld, and nothing in this
            // class sets m_deaf back to false.
            m_deaf = m_deaf || (!m_deafFrom.isEmpty() && bytes.startsWith(m_deafFrom));
            if (!m_deaf)
                deliver(bytes);
        };
    }
    ~KxTechnician() override { ModuleWindowTest::TearDown(); }

    void read(const QString &serial) override
    {
        // A session left open by the last read has to end first, because btnStart begins a new one
        // with the serial put in block 00. An empty serial becomes 0, the module without a number.
        endSession();
        module->setBlock(0, sim::KxModuleSim::defaultBlock00(105, serial.toUInt()));
        f->rgInterface->setItemIndex(2);
        f->rgMode->setItemIndex(0);
        click(f->btnStart);
        vt.runUntil([&] { return f->session().isIdle() && !f->gbCfg->isHidden(); }, 120000);
        vt.advance(1000); // what follows the read
    }
    void type(const QString &apn) override { f->edAPN->setText(apn); }
    void writeThatStops(bool confirmed) override
    {
        type(QStringLiteral("nowy.apn"));
        // The write of block 02 (01 confirmed), or of block 01 itself.
        m_dropWith = confirmed ? QByteArray::fromHex("AA02008102") : QByteArray::fromHex("AA02");
        // The hook cuts the link at the first frame that starts with the prefix: "AA02" fits the
        // first write frame, while "AA02008102" lets block 01 through.
        click(f->btnProg);
        ended();
        vt.advance(1000);
    }
    void writeRefused() override
    {
        type(QStringLiteral("nowy.apn"));
        // Block 01's write, each of its sends.
        module->faults.refuseCount = kxcfg::ConfigSession::MaxSends;
        module->faults.refuseCode = 0x01;
        click(f->btnProg);
        ended();
        // Lifts the refusals, so that a later write on the same object is answered normally.
        module->faults = {};
        vt.advance(1000);
    }
    // The APN typed and written; the module leaves block 01's write, and all after it,
    // unanswered: the write waits.
    void writeLeftUnanswered()
    {
        type(QStringLiteral("nowy.apn"));
        m_deafFrom = QByteArray::fromHex("AA02");
        click(f->btnProg);
        // Returns only once the write frame has left and been withheld, so the caller acts on a
        // write already under way.
        vt.runUntil([&] { return m_deaf; }, 60000);
        vt.advance(10);
    }
    bool closeWhileWriting(std::deque<int> answers) override
    {
        writeLeftUnanswered();
        return close(std::move(answers));
    }
    bool closeLeftUnansweredWhileAWriteStops(WriteEnd end, std::deque<int> answers) override
    {
        writeLeftUnanswered();
        // Runs as the close question is recorded, before it gets an answer, and advances the clock
        // from inside it so the write ends meanwhile. Other boxes return at once and take their
        // answers from messageAnswers.
        ModuleWindowTest::dialogs.onEntry = [&](const platform::DialogRecorder::Entry &e) {
            if (!e.text.contains(QStringLiteral("Czy przerwać zapis i zamknąć")))
                return;
            // For TriesRunOut nothing is done to the link: the deaf module and the passing time
            // use up the sends.
            if (end == WriteEnd::LinkDrops)
                port->peerDisconnect();
            vt.runUntil([&] { return f->session().operation() == kxcfg::OperationRecord::Kind::None; },
                        120000);
        };
        ModuleWindowTest::dialogs.messageAnswers = std::move(answers);
        f->close();
        // The handler holds the parameter end by reference, so it must not outlive this call.
        ModuleWindowTest::dialogs.onEntry = nullptr;
        vt.advance(1000);
        return f->isHidden();
    }
    void saveWithButton(const QString &path) override
    {
        // Queued before the click, because the file dialog opens and is answered during it.
        ModuleWindowTest::dialogs.fileAnswers.push_back(path);
        click(f->btnSaveCfg);
        vt.advance(10);
    }
    bool close(std::deque<int> answers) override
    {
        ModuleWindowTest::dialogs.messageAnswers = std::move(answers);
        f->close();
        vt.advance(1000);
        return f->isHidden();
    }
    void wait(int ms) override { vt.advance(ms); }

    platform::DialogRecorder &dialogs() override { return ModuleWindowTest::dialogs; }
    platform::KeptValuesPolicy &keptValues() override { return f->unfinishedWrite().policy(); }
    QString writeButton() const override { return QStringLiteral("„Programuj”"); }
    QString readButton() const override { return QStringLiteral("„Rozpocznij”"); }
    bool canPressWrite() const override { return f->btnProg->isVisible() && f->btnProg->isEnabled(); }
    QString moduleName(const QString &serial) const override
    {
        // An empty serial converts to 0 and gives the name without a number; others are padded to
        // six digits, so "42" reads 000042.
        return serial.toUInt() == 0 ? QStringLiteral("(ROr-u, firmware 01.05, bez numeru seryjnego)")
                                    : QStringLiteral("(ROr-u, firmware 01.05, numer %1)")
                                          .arg(serial.toUInt(), 6, 10, QLatin1Char('0'));
    }
    QString keptFolder() const override { return kxcfg::unfinishedWriteFolder(); }
    QString keptFile(const QString &serial) const override
    {
        return kxcfg::unfinishedWriteFileName(kxcfg::DeviceKind::ROru, serial.toUInt());
    }
    QString log() const override { return logSince(QStringLiteral("kx.log.txt"), m_logStart); }
    QString configExtension() const override { return QStringLiteral("kxms"); }
    QString window() const override { return QStringLiteral("okno"); }

    bool holdsTheLinkBetweenOperations() const override { return true; }
    void loseLink() override
    {
        port->peerDisconnect();
        vt.advance(10);
    }
    void writeWithReport() override
    {
        f->cbMakeRaport->setChecked(true);
        click(f->btnProg);
        ended();
        vt.advance(1000);
    }
    void loadWithButton(const QString &path) override
    {
        ModuleWindowTest::dialogs.fileAnswers.push_back(path);
        click(f->btnLoadCfg);
        vt.advance(10);
    }
    QString typed() const override { return f->edAPN->text(); }

private:
    // gtest declares TestBody pure virtual; without this the class could not be instantiated.
    void TestBody() override {}
    void endSession()
    {
        // Before the first read, or after the link dropped, there may be no session to end.
        if (!f->session().isRunning())
            return;
        click(f->btnEnd);
        ended();
        vt.advance(10);
    }

    QByteArray m_dropWith;
    QByteArray m_deafFrom;
    bool m_deaf = false;
    // Taken before the constructor body runs SetUp, so log() leaves out what earlier runs wrote
    // but includes lines logged while this window starts.
    const QHash<QString, qsizetype> m_logStart = logSizes(QStringLiteral("kx.log.txt"));
};

} // namespace

std::unique_ptr<Technician> kxcfgTechnician()
{
    return std::make_unique<KxTechnician>();
}

} // namespace configurators_test
