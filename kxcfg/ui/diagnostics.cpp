/*
 * Starts the module's diagnostic requests from three buttons and draws the answers on the form.
 * Each click handler first checks the session, then prepares the form and moves the session to a
 * new machine state or, with the meter channel already open, works on that channel. Reply data
 * comes in through DecodeCSQ() and DecodeBTS(), which share the bar PB. The ping functions at the
 * end are the view through which the owned PingCheck reaches the form. Form and session are held
 * by reference and must outlive this object.
 */
#include "diagnostics.h"

#include "kxcfg/blocks/signal_decoding.h"
#include "kxcfg/link/config_session.h"
#include "kxcfg/link/session_requests.h"
#include "kxcfg/widgets/gradient_bar.h"
#include "kxcfg/widgets/tech_horiz_meter.h"
#include "tfrm_gprs1.h"

#include "platform/widgets/widget_lists.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

namespace kxcfg {

namespace {

constexpr int SignalMaximum = 31;
constexpr int PingMaximum = 5000;

// A new scale, taken in the order the gauge's rules accept (its minimum stays below its maximum).
void setScale(TTechHorizMeter *gauge, const GaugeScale &scale)
{
    // Going from 0..10 to 20..30, the new minimum 20 is not below the old maximum 10, so the
    // maximum moves first. Going back, 0 is below 30 and the minimum can go first.
    if (scale.min >= gauge->Max()) {
        gauge->setMax(scale.max);
        gauge->setMin(scale.min);
    } else {
        gauge->setMin(scale.min);
        gauge->setMax(scale.max);
    }
}

} // namespace

// PingCheck is handed this object while it is still being built. m_form is declared before m_ping,
// so the form reference is already set by then and still valid when m_ping is destroyed.
Diagnostics::Diagnostics(TfrmGPRS1 &form, ConfigSession &session, std::shared_ptr<EchoProbe> probe)
    : m_form(form), m_session(session), m_ping(std::make_unique<PingCheck>(*this, std::move(probe)))
{
}

Diagnostics::~Diagnostics() = default;

// The click handlers return silently when this is false, before they touch the form or the
// session.
bool Diagnostics::sessionReady() const
{
    return m_session.isRunning() && m_session.fullyConnected();
}

void Diagnostics::btnGetSignalClick()
{
    if (!sessionReady())
        return;
    m_session.setChunkedSend(false);
    if (m_session.linkInterface() == LinkInterface::Gprs) {
        m_form.PB1->show();
        m_form.PB1->setRange(0, PingMaximum);
        platform::setEnabled({m_form.btnGetSignal, m_form.btnCells}, false);
        m_ping->start(m_form.edIP->text());
    } else {
        m_form.PB1->hide();
    }
    m_form.PB->setRange(0, SignalMaximum);
    m_session.setMachineState(state::SignalQuality);
    // Covers every link, while the call above is for GPRS alone. Nothing in this class enables
    // these buttons again.
    platform::setEnabled({m_form.btnGetSignal, m_form.btnCells, m_form.btnCheckMeter}, false);
}

void Diagnostics::btnCellsClick()
{
    if (!sessionReady())
        return;
    m_session.setChunkedSend(false);
    m_form.PB1->hide();
    m_form.pnlDiag->show();
    platform::setEnabled({m_form.btnCheckMeter, m_form.btnGetSignal, m_form.btnCells}, false);
    // With the meter channel open the module is not listening: nothing is asked.
    if (!m_session.inTransparency())
        m_session.setMachineState(state::BaseStations);
    m_session.touchMeterChannel();
}

void Diagnostics::btnCheckMeterClick()
{
    if (!sessionReady())
        return;
    m_session.setChunkedSend(false);
    // An open channel is checked at once, whatever the number edit holds. Otherwise "1234" is
    // ignored without a message and "12345" opens the channel.
    if (m_session.inTransparency())
        m_form.CheckMeter();
    else if (m_form.edMeterNo->text().size() > 4)
        m_session.setMachineState(state::OpenMeterChannel);
}

// ---------------------------------------------------------------------------------------------
// The answers

void Diagnostics::showSignalQuality(int value)
{
    // A reading that comes without colours keeps the bar's previous ones. The position is clamped
    // to the range PB has at that moment.
    const SignalQualityBar bar = signalQualityBar(value);
    if (bar.colours)
        m_form.PB->setBarColors(bar.colours->from, bar.colours->to);
    m_form.PB->setBackgroundColor(bar.background);
    m_form.PB->setValue(qBound(m_form.PB->minimum(), bar.position, m_form.PB->maximum()));
}

quint8 Diagnostics::DecodeCSQ(const QByteArray &data)
{
    m_form.memoLine(QStringLiteral("CSQ Data: ") + QString::fromLatin1(data.toHex().toUpper()));
    // Data without a reading leaves the bar and label as they were. The 0 returned then looks the
    // same to the caller as a received quality of 0.
    const std::optional<int> v = signalQualityOf(data);
    if (!v)
        return 0;
    showSignalQuality(*v);
    // Padded to two digits: 7 is shown as "07".
    m_form.lblCSQ->setText(QStringLiteral("%1").arg(*v, 2, 10, QLatin1Char('0')));
    return quint8(*v);
}

quint8 Diagnostics::DecodeBTS(const QByteArray &data)
{
    // Hidden before decoding, so PB1 goes away even when the reply's layout is unknown; the bar
    // PB, the label and the gauges then stay as they were.
    m_form.PB1->hide();
    const BaseStationReading r = decodeBaseStationReply(data, m_form.device().Firmware);
    if (r.layout == BaseStationReading::Layout::Unknown)
        return 0;
    showSignalQuality(r.signalQuality);
    // The number is read back from the bar, so the label shows the clamped position, while the
    // function returns the quality as received.
    m_form.lblCSQ->setText(QStringLiteral("%1").arg(m_form.PB->value(), 2, 10, QLatin1Char('0')));

    TTechHorizMeter *const gauges[] = {m_form.BTS00, m_form.BTS01, m_form.BTS02, m_form.BTS03,
                                       m_form.BTS04, m_form.BTS05, m_form.BTS06};
    for (std::size_t k = 0; k < 7; ++k) {
        TTechHorizMeter *g = gauges[k];
        const BaseStationReading::Cell &cell = r.cells[k];
        // Umts gauges get their scale before their value. Gsm gauges get it in the second loop,
        // once all seven have their values and texts.
        if (r.layout == BaseStationReading::Layout::Umts)
            setScale(g, r.scale);
        g->setValue(cell.value);
        g->setTitle(cell.title);
        g->setDesc(cell.desc);
    }
    for (std::size_t k = 0; k < 7; ++k) {
        if (r.layout == BaseStationReading::Layout::Gsm)
            setScale(gauges[k], r.scale);
        // A cell without a colour leaves its gauge in the colour it had.
        if (const std::optional<QColor> &colour = r.cells[k].colour)
            gauges[k]->setBarValueColor(*colour);
    }
    return quint8(r.signalQuality);
}

// ---------------------------------------------------------------------------------------------
// The ping check's view

int Diagnostics::pingLogLineCount() const
{
    // An empty document still has one block, so blockCount() alone would report one line for an
    // empty log.
    const QPlainTextEdit *log = m_form.memStat;
    return log->document()->isEmpty() ? 0 : log->document()->blockCount();
}

void Diagnostics::pingLogLine(const QString &line)
{
    m_form.memStat->appendPlainText(line);
}

int Diagnostics::pingBarMaximum() const
{
    return m_form.PB1->maximum();
}

void Diagnostics::setPingBar(int position, const std::optional<QColor> &colour)
{
    // The same colour at both ends gives a plain bar without a gradient; no colour keeps the
    // current one.
    if (colour)
        m_form.PB1->setBarColors(*colour, *colour);
    // With the range 0 to 5000 set when the ping check starts, a position of 7200 is drawn at
    // 5000.
    m_form.PB1->setValue(qBound(m_form.PB1->minimum(), position, m_form.PB1->maximum()));
}

} // namespace kxcfg
