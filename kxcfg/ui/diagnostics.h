#pragma once

#include "kxcfg/link/ping_check.h"

#include <QByteArray>

#include <memory>

namespace kxcfg {

class ConfigSession;
class TfrmGPRS1;

// The diagnostics view bound to the module session: the buttons that start the signal-quality
// loop (with the ping check on GPRS), the base-station loop and the meter check, the decoding
// of their answers onto the bar `PB`, the label `lblCSQ` and the gauges `BTS00`..`BTS06`, and
// the ping results in `memStat` and on `PB1`.
class Diagnostics : public PingView
{
public:
    Diagnostics(TfrmGPRS1 &form, ConfigSession &session, std::shared_ptr<EchoProbe> probe = nullptr);
    ~Diagnostics() override;

    // "Monitoruj poziom sygnału": the signal quality about once a second for as long as the
    // session lasts; on GPRS the ping check beside it.
    void btnGetSignalClick();
    // "Sprawdź stacje bazowe": the base stations, asked again after every answer.
    void btnCellsClick();
    // "Sprawdź podłączenie licznika": opens the module's channel to its meter port for a meter
    // number of more than four characters (or checks at once on a channel already open).
    void btnCheckMeterClick();

    // The answers: signal quality (command 0x0A) and base stations (0x11), the reply's data
    // with the command code first. Both return the signal quality received.
    quint8 DecodeCSQ(const QByteArray &data);
    quint8 DecodeBTS(const QByteArray &data);

    PingCheck &ping() { return *m_ping; }

    // PingView
    int pingLogLineCount() const override;
    void pingLogLine(const QString &line) override;
    int pingBarMaximum() const override;
    void setPingBar(int position, const std::optional<QColor> &colour) override;

private:
    bool sessionReady() const;
    void showSignalQuality(int value);

    TfrmGPRS1 &m_form;
    ConfigSession &m_session;
    std::unique_ptr<PingCheck> m_ping;
};

} // namespace kxcfg
