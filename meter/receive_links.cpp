// The receive rules of the links in stages: the radio modem's frames around every block, the
// carrier lost on a modem link, the keyword answers of the modem, the second communication unit
// WQT and the adapter NDa, and the identification message inside the adapter's answers.
#include "meter/receive_parser.h"

#include "meter/iec_frames.h"
#include "meter/meter_identity.h"

namespace meter {

namespace {

bool isAdapterLink(const LzqjFields &f)
{
    return f.FNDasmModemTransmission || f.FNDa2smEthTransparent;
}

bool isEnding(const LzqjFields &f)
{
    const int s = f.MachineState;
    return s == ms_SendDisconnect || s == ms_Disconnect || s == ms_Done ||
           (s == ms_Delay &&
            (f.NextStateAfterDelay == ms_SendDisconnect || f.NextStateAfterDelay == ms_Disconnect));
}

bool hasChar(const AnswerBuffer &b, char c)
{
    return b.indexOf(QByteArrayView(&c, 1)) >= 0;
}

bool isBlankOrControl(char c)
{
    return quint8(c) <= 0x20;
}

} // namespace

QByteArray ReceiveParser::radioUnwrap(const QByteArray &block)
{
    if (m_radio.DataToFrame(block))
        return {}; // not exactly one whole frame: dropped
    const QByteArray data = m_radio.record().Data;
    switch (m_radio.FrameType()) {
    case eftConfirm:
        if (m_radio.MakeConfirmFrame())
            m_hooks.sendRadioFrame(m_radio.frameBytes());
        return {};
    case eftError: log(QStringLiteral("Status: Ramka ELESTER błąd [ApdComPortTriggerAvail]")); return {};
    case eftRegister: {
        for (int frame = 1; frame <= 3; ++frame) {
            if (f.MachineState != regElesterFrameState(frame) &&
                f.MachineState != waitForRegFrameState(frame))
                continue;
            const quint8 n = quint8(frame + 2);
            if (data.size() >= 2 && data.at(0) == 'A' && quint8(data.at(1)) == n) {
                log(QStringLiteral("Status: Frame %1 completed ! [ApdComPortTriggerAvail]").arg(frame));
                f.MachineState = frame < 3 ? regElesterFrameState(frame + 1) : ms_ConnectByElester;
            } else {
                log(QStringLiteral("Status: Frame %1 error ! [ApdComPortTriggerAvail]").arg(frame));
                log(QStringLiteral("Status: Ponowienie rejestracji ramki nr %1 [ApdComPortTriggerAvail]")
                        .arg(frame));
                TFrameObject_ELESTER again;
                if (again.MakeRegisterFrame(n))
                    m_hooks.sendRadioFrame(again.frameBytes());
            }
            break; // one registration answer per block
        }
        return data;
    }
    default: return data;
    }
}

// 7. The carrier lost on a modem link. Before the carrier is up (the dialling states) "NO
// CARRIER" is the answer to the dial, which the dialling state reports itself; once the session
// is ending, or the loss was already taken, it changes nothing, so the end runs once.
void ReceiveParser::lostCarrier()
{
    if (!f.FModemTransmission && !f.FWQTTransmission)
        return;
    const int s = f.MachineState;
    if (s == ms_InitModem || s == ms_ConnectByModem || isEnding(f) || f.CallNoCarrierError)
        return;
    // Only the new characters (and the few before them) can complete the text: the search
    // stays linear in a long readout.
    const QByteArray &text = f.SBuffer.text();
    const qsizetype from = std::max<qsizetype>(0, text.size() - m_lastTextSize - 9);
    if (!text.mid(from).toUpper().contains("NO CARRIER"))
        return;
    f.IsNoCarrier = true;
    f.breaking = true;
    f.CallNoCarrierError = true;
    log(QStringLiteral("Status: Got NO CARRIER [ApdComPortTriggerAvail]"));
    f.MachineState = ms_Disconnect;
}

bool ReceiveParser::packetTest()
{
    AnswerBuffer &b = f.SBuffer;
    if (!hasChar(b, STX) || !hasChar(b, SOH) || !hasChar(b, ETX))
        return false;
    const qsizetype stx = b.indexOf(QByteArrayView("\x02", 1));
    if (stx > 0)
        b.remove(0, stx);
    const QByteArray digits = b.text().mid(1, 4);
    int n = 0;
    bool number = digits.size() == 4;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            number = false;
            break;
        }
        n = n * 10 + (c - '0');
    }
    if (!number)
        n = 0;
    else
        log(QStringLiteral("Status: OnTheFly - FrameLength:%1 [ApdComPortTriggerAvail]").arg(n));
    return n >= 1 && b.size() >= qsizetype(n) + 8;
}

void ReceiveParser::adapterHeader()
{
    const QByteArray &text = f.SBuffer.text();
    qsizetype start = 0;
    while (start < text.size() && isBlankOrControl(text.at(start)))
        ++start;
    const QByteArray trimmed = text.mid(start);
    const qsizetype slash = trimmed.indexOf('/');
    const QByteArray s = slash >= 0 ? trimmed.mid(slash) : trimmed;
    f.VDEWNR.clear();
    const qsizetype number = trimmed.indexOf("C.1.0(");
    if (number >= 0)
        f.VDEWNR = trimmed.mid(number);
    for (const char *marker : {"/EMH", "/MRV"}) {
        const qsizetype at = s.indexOf(marker);
        if (at < 0)
            continue;
        const qsizetype end = s.indexOf("\r\n", at);
        if (end < 0)
            continue;
        f.Header = s.mid(at, end + 2 - at);
        f.GotHeader = true;
    }
    if (f.GotHeader)
        SetMeterTypek(f, [this](const QString &line) { log(line); });
}

// 8. The keyword answers, by state.
void ReceiveParser::linkKeywords()
{
    AnswerBuffer &b = f.SBuffer;
    const int s = f.MachineState;
    auto upper = [&b] { return b.text().toUpper(); };

    if (s == ms_InitModem || s == ms_ConnectByModem) {
        const QByteArray u = upper();
        f.GotOK = u.contains("OK");
        f.jestCONNECT = u.contains("CONNECT");
        f.IsNoDialTone = u.contains("NO DIALTONE");
        f.IsBusy = u.contains("BUSY");
        f.IsNoCarrier = u.contains("NO CARRIER");
        return;
    }
    if (s == ms_WaitForWQT || s == ms_WaitForWQTLogging) {
        const QByteArray u = upper();
        const bool wqt = u.contains("WQT");
        f.GotWQTPassword = wqt && u.contains("HASLO");
        f.GotWQTOK = wqt && u.contains(">");
        if (wqt && u.contains("2.10"))
            f.IsWQT210 = true;
        if (u.contains("\x01"
                       "0100T\x04"))
            f.WQTPassAccepted = true;
        if ((wqt && u.contains("DOSTEPU")) || u.contains("\x01"
                                                         "0100N\x04"))
            f.WQTPassRejected = true;
        return;
    }
    if (!isAdapterLink(f))
        return;
    if (s == msInit || s == ms_WaitForNDa) {
        const QByteArray u = upper();
        f.TooManyUsers = u.contains("USERS");
        f.GotEND = u.contains("END.");
    }
    if (s == ms_WaitForNDa || s == ms_WaitForNDaLogging) {
        const QByteArray u = upper();
        const bool nda = u.contains("NDA");
        f.GotNDaPassword = nda && u.contains("HASLO");
        f.GotNDaOK = nda && u.contains(">");
        if (s == ms_WaitForNDaLogging) {
            if (u.contains("POLECENIE"))
                f.NDaPassAccepted = true;
            if (u.contains("HASLO"))
                f.NDaPassRejected = true;
        }
        return;
    }
    const bool stxEtxEnd = hasChar(b, STX) && hasChar(b, ETX) && b.contains("endm.");
    if (s == ms_WaitForData || s == ms_WaitForNDaPacket || s == ms_WaitForNDaOnline || s == ms_NDaWaitForDays)
        f.GotDataActualization = b.contains("Aktualizacja danych");
    switch (s) {
    case ms_WaitForMeterList: {
        const QByteArray u = upper();
        f.GotMeterList = u.contains("LIST") && u.contains("ENDLIST");
        break;
    }
    case ms_WaitForNDaOnline:
        f.GotNDaONLINE = stxEtxEnd;
        if (!f.GotHeader)
            adapterHeader();
        break;
    case ms_NDaWaitForDays:
        f.GotNDaONLINE = stxEtxEnd;
        if (hasChar(b, STX) && b.contains("MRV"))
            f.StartCyclesReading = true;
        f.IsNoCarrier = upper().contains("NO CARRIER");
        f.GotNoData = b.contains("Brak danych");
        if (!f.GotHeader)
            adapterHeader();
        break;
    case ms_WaitForPacketMode: f.GotPacketConfirm = b.contains("PACKET TRA"); break;
    case ms_WaitForNDaPacket:
        f.GotNDAPacket = packetTest();
        f.GotEndData = b.contains("ENDDAT");
        f.GotNoData = b.contains("Brak danych");
        f.IsNoCarrier = upper().contains("NO CARRIER");
        if (!f.GotHeader)
            adapterHeader();
        break;
    case ms_WaitForData:
        if (f.FLZQJMode == lcmNDaProfile || f.FLZQJMode == lcmNDa24 || f.FLZQJMode == lcmNDaFR) {
            f.GotEndData = stxEtxEnd;
            if (!f.GotHeader)
                adapterHeader();
        }
        break;
    default: break;
    }
    if (s >= ms_NDaTransparentStateR && s <= ms_WaitForBAccept) {
        const QByteArray u = upper();
        if (u.contains("STATUS 0"))
            f.GotStatus0 = true;
        if (u.contains("STATUS 6"))
            f.GotStatus6 = true;
        if (u.contains("STATUS 7"))
            f.GotStatus7 = true;
        if (u.contains("ERROR 1"))
            f.GotError1 = true;
        if (u.contains("ERROR 0"))
            f.GotError0 = true;
        if (s == ms_WaitForRAccept || s == ms_WaitForStatus3) {
            if (f.FNDa2smEthTransparent && u.contains("STATUS 3"))
                f.GotStatus3 = true;
            if (f.FNDa2smModTransparent && u.contains("3"))
                f.GotStatus3 = true;
        }
    }
}

} // namespace meter
