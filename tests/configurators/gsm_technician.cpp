// The technician at a GSM configurator (XJGSMCFG with a JQ-3/GSM of firmware 01.03, KX1KX3CFG with
// a ZO-3/GSM of 12.00) on the module's USB port: "Odczyt konf. z urządzenia" reads, "Zapis konf.
// do urządzenia" writes, "Zapis konf. do pliku" saves (XJGSMCFG asks the firmware first: 01.03).
#include "technician.h"

#include "tests/gsmcfg/support/firmware_answer.h"
#include "tests/gsmcfg/support/form_rig.h"

#include "gsmcfg/protocol/kept_write.h"
#include "gsmcfg/ui/edits.h"
#include "gsmcfg/ui/parameter_pages.h"
#include "gsmcfg/ui/unfinished_write.h"
#include "platform/base_folder.h"
#include "platform/widgets/radio_group.h"

#include <QLineEdit>
#include <QPushButton>

namespace configurators_test {

namespace {

class GsmTechnician : public Technician
{
public:
    // The initialisers build on each other: the build picks the firmware, both make the form on
    // its module, and the firmware answer then needs that form's dialog.
    explicit GsmTechnician(Program program)
        : m_build(program == Program::Xjgsmcfg ? gsm::Build::XJ : gsm::Build::KX),
          m_fw(m_build == gsm::Build::XJ ? 103 : 1200), m_t(m_build, m_fw),
          m_firmware(m_t.form.firmwareDialog(), 1)
    {
    }
    // Kept writes live in a folder outside this object, so they are removed here or the next
    // technician would find them.
    ~GsmTechnician() override { QDir(gsm::keptWriteFolder()).removeRecursively(); }

    void read(const QString &serial) override
    {
        // The serial number goes into the module first, so the read that follows picks it up.
        setSerial(serial);
        m_t.form.btnReadDeviceClick();
        m_t.finish();
        m_t.rig.vt.advance(2000); // what follows the read's box
    }
    void type(const QString &apn) override { m_t.form.pages().edAPN->setText(apn); }
    void writeThatStops(bool confirmed) override
    {
        // The limit counts from the replies already sent: after 10 of them, a confirmed write
        // loses the link after the 14th and an unconfirmed one after the 12th.
        type(QStringLiteral("nowy.apn"));
        // The version and serial number answered, and records 03 and 04; or 03 left unanswered.
        m_t.rig.module.faults.closeAfter = m_t.rig.module.repliesSent() + (confirmed ? 4 : 2);
        // The answer is queued before the click, since the question comes up during the write, and
        // at the front, so that it is used ahead of answers already waiting.
        m_t.rig.dialogs.messageAnswers.push_front(platform::mrYes); // "Czy na pewno zapisać…?"
        m_t.form.btnWriteDeviceClick();
        m_t.finish();
        m_t.rig.module.faults = {};
        m_t.rig.vt.advance(2000);
    }
    void writeRefused() override
    {
        type(QStringLiteral("nowy.apn"));
        m_t.rig.module.faults.refuseWriteBlock = gsm::blkConfig;    // record 03, the first written
        m_t.rig.dialogs.messageAnswers.push_front(platform::mrYes); // "Czy na pewno zapisać…?"
        m_t.form.btnWriteDeviceClick();
        m_t.finish();
        // Faults are cleared once the write has ended, so the module behaves normally in the next
        // operation.
        m_t.rig.module.faults = {};
        m_t.rig.vt.advance(2000);
    }
    // The APN typed and written; the module answers the version and serial number and leaves
    // record 03 unanswered: the write waits.
    void writeLeftUnanswered()
    {
        type(QStringLiteral("nowy.apn"));
        const int answered = m_t.rig.module.repliesSent() + 2;
        m_t.rig.module.faults.silentAfter = answered;
        m_t.rig.dialogs.messageAnswers.push_front(platform::mrYes); // "Czy na pewno zapisać…?"
        m_t.form.btnWriteDeviceClick();
        // finish() is not used here because the write must still be under way on return. The wait
        // ends with the second reply, or after 10000 ms of the rig's time, and the short advance
        // lets the program go on from that reply.
        m_t.rig.vt.runUntil([&] { return m_t.rig.module.repliesSent() >= answered; }, 10000);
        m_t.rig.vt.advance(10);
    }
    bool closeWhileWriting(std::deque<int> answers) override
    {
        writeLeftUnanswered();
        // The module stays silent until the close is over; clearing the fault earlier would let it
        // answer again while the box is up.
        const bool closed = close(std::move(answers));
        m_t.rig.module.faults = {};
        return closed;
    }
    bool closeLeftUnansweredWhileAWriteStops(WriteEnd end, std::deque<int> answers) override
    {
        writeLeftUnanswered();
        // The hook runs when the box is recorded and holds it there until the exchange is no
        // longer busy, so the write has already ended when the queued answer is taken. Other
        // messages pass through untouched.
        m_t.rig.dialogs.onEntry = [&](const platform::DialogRecorder::Entry &e) {
            if (!e.text.contains(QStringLiteral("Czy przerwać zapis i zamknąć")))
                return;
            if (end == WriteEnd::LinkDrops)
                m_t.rig.port.peerDisconnect();
            m_t.rig.vt.runUntil([&] { return !m_t.form.exchange().isBusy(); }, 120000);
        };
        m_t.rig.dialogs.messageAnswers = std::move(answers);
        m_t.form.close();
        // The hook refers to this call's locals, so it must not stay set after the call.
        m_t.rig.dialogs.onEntry = nullptr;
        m_t.rig.vt.advance(2000);
        m_t.rig.module.faults = {};
        // Visibility is read after the extra time, so a window that closes only once the box is
        // gone counts as closed.
        return !m_t.form.isVisible();
    }
    void saveWithButton(const QString &path) override
    {
        m_t.rig.dialogs.fileAnswers.push_back(path);
        m_t.form.btnSaveFileClick();
        m_t.rig.vt.advance(10);
    }
    bool close(std::deque<int> answers) override
    {
        // The list is replaced, not added to, so no answer left from an earlier step can reach
        // these questions.
        m_t.rig.dialogs.messageAnswers = std::move(answers);
        const bool closed = m_t.form.close();
        m_t.rig.vt.advance(1000);
        return closed;
    }
    void wait(int ms) override { m_t.rig.vt.advance(ms); }

    platform::DialogRecorder &dialogs() override { return m_t.rig.dialogs; }
    platform::KeptValuesPolicy &keptValues() override { return m_t.form.unfinishedWrite().policy(); }
    QString writeButton() const override { return QStringLiteral("„Zapis konf. do urządzenia”"); }
    QString readButton() const override { return QStringLiteral("„Odczyt konf. z urządzenia”"); }
    bool canPressWrite() const override
    {
        // The button is found by its object name, and a renamed button would give a null pointer
        // here.
        return m_t.form.findChild<QPushButton *>(QStringLiteral("btnWriteDevice"))->isEnabled();
    }
    QString moduleName(const QString &serial) const override { return gsm::moduleName(records(serial)); }
    QString keptFolder() const override { return gsm::keptWriteFolder(); }
    QString keptFile(const QString &serial) const override
    {
        // Built from the same serial field that setSerial puts into the module, so the path
        // matches what the program keeps after reading that serial number.
        return gsm::keptWritePath(m_build, records(serial).FGSMSerial);
    }
    // Gives only what was logged after this technician was made, leaving out what earlier ones
    // wrote to the same log.
    QString log() const override { return logSince(logName(), m_logStart); }
    QString configExtension() const override
    {
        return m_build == gsm::Build::XJ ? QStringLiteral("xjgsm103") : QStringLiteral("kx1kx3");
    }
    QString window() const override { return QStringLiteral("program"); }

    bool holdsTheLinkBetweenOperations() const override { return false; }
    void loseLink() override
    {
        // The link is not held between operations, so the port may already be closed, and then
        // there is nothing to disconnect.
        if (m_t.rig.port.isOpen())
            m_t.rig.port.peerDisconnect();
        m_t.rig.vt.advance(10);
    }
    void writeWithReport() override
    {
        // No report: the write as the program asks for it.
        m_t.rig.dialogs.messageAnswers.push_front(platform::mrYes); // "Czy na pewno zapisać…?"
        m_t.form.btnWriteDeviceClick();
        m_t.finish();
        m_t.rig.vt.advance(2000);
    }
    void loadWithButton(const QString &path) override
    {
        m_t.rig.dialogs.fileAnswers.push_back(path);
        m_t.form.btnLoadFileClick();
        m_t.rig.vt.advance(10);
    }
    QString typed() const override { return m_t.form.pages().edAPN->text(); }

private:
    QString logName() const
    {
        return gsm::programShortNameOf(m_build).toLower() + QStringLiteral(".log.txt");
    }
    void setSerial(const QString &serial)
    {
        patchBlock(m_t.rig.module, gsm::blkSerial, 0, textField(serial.toLatin1(), 9));
    }
    gsm::GsmRecords records(const QString &serial) const
    {
        // The module's records are taken into a local value and only that gets the serial number,
        // so asking about another module leaves the simulated one unchanged.
        gsm::GsmRecords r = recordsOf(m_t.rig.module, m_build, m_fw);
        r.FGSMSerial.SerialNo = textField(serial.toLatin1(), 9);
        return r;
    }

    // Members are constructed in this order: m_t needs the build and firmware above it, m_firmware
    // needs the form in m_t, and m_logStart needs m_build for the log's name.
    const gsm::Build m_build;
    const int m_fw;
    OneDevice m_ports;
    FormOnModule m_t;
    FirmwareAnswer m_firmware;
    const QHash<QString, qsizetype> m_logStart = logSizes(logName());
};

} // namespace

// The class stays private to the unnamed namespace; callers get it only through the Technician
// interface and own the result.
std::unique_ptr<Technician> gsmTechnician(Program program)
{
    return std::make_unique<GsmTechnician>(program);
}

} // namespace configurators_test
