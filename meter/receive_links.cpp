// The receive rules of the links in stages: the radio modem's frames around every block, the
// carrier lost on a modem link, the keyword answers of the modem, the second communication unit
// WQT and the adapter NDa, and the identification message inside the adapter's answers.
#include "meter/receive_parser.h"

#include "meter/iec_frames.h"

namespace meter {

namespace {

// Everything in linkKeywords() after the modem and WQT branches runs only when one of these two
// settings is on.
bool isAdapterLink(const OwnerSettings &settings)
{
    return settings.FNDasmModemTransmission || settings.FNDa2smEthTransparent;
}

// A delay counts as ending only when the state that follows it is one of the two disconnect
// states; any other delay is a pause inside a live session.
bool isEnding(const SessionState &session)
{
    const int s = session.MachineState;
    return s == ms_SendDisconnect || s == ms_Disconnect || s == ms_Done ||
           (s == ms_Delay && (session.NextStateAfterDelay == ms_SendDisconnect ||
                              session.NextStateAfterDelay == ms_Disconnect));
}

bool hasChar(const AnswerBuffer &b, char c)
{
    return b.indexOf(QByteArrayView(&c, 1)) >= 0;
}

// The cast matters where char is signed: bytes from 0x80 up would otherwise be negative and pass
// as control characters.
bool isBlankOrControl(char c)
{
    return quint8(c) <= 0x20;
}

} // namespace

// run() counts and buffers only what this returns, so an empty result keeps the block out of
// SBuffer and leaves DataArrived as it was. FRxCounter has already counted the raw bytes by then.
QByteArray ReceiveParser::radioUnwrap(const QByteArray &block)
{
    if (m_radio.DataToFrame(block))
        return {}; // not exactly one whole frame: dropped
    // This is a copy of its own, so the data stay the same whatever later happens to m_radio.
    const QByteArray data = m_radio.record().Data;
    switch (m_radio.FrameType()) {
    case eftConfirm:
        if (m_radio.MakeConfirmFrame())
            withRecordTaken([&] { m_hooks.sendRadioFrame(m_radio.frameBytes()); });
        return {};
    case eftError: log(QStringLiteral("Status: Ramka ELESTER błąd [ApdComPortTriggerAvail]")); return {};
    case eftRegister: {
        for (int frame = 1; frame <= 3; ++frame) {
            if (session.MachineState != regElesterFrameState(frame) &&
                session.MachineState != waitForRegFrameState(frame))
                continue;
            // The answer to registration frame 1 must begin with 'A' and the byte 3, frame 2 with
            // 4 and frame 3 with 5. The same number builds the repeated request below.
            const quint8 n = quint8(frame + 2);
            if (data.size() >= 2 && data.at(0) == 'A' && quint8(data.at(1)) == n) {
                log(QStringLiteral("Status: Frame %1 completed ! [ApdComPortTriggerAvail]").arg(frame));
                m_hooks.radioFrameRegistered(frame);
            } else {
                log(QStringLiteral("Status: Frame %1 error ! [ApdComPortTriggerAvail]").arg(frame));
                log(QStringLiteral("Status: Ponowienie rejestracji ramki nr %1 [ApdComPortTriggerAvail]")
                        .arg(frame));
                // The repeat is built in a separate object, which leaves the received record in
                // m_radio untouched.
                TFrameObject_ELESTER again;
                if (again.MakeRegisterFrame(n))
                    withRecordTaken([&] { m_hooks.sendRadioFrame(again.frameBytes()); });
            }
            // The state is read anew on each pass, so if the handler moved the session on to the
            // next frame, this same answer would otherwise be judged against the next number and
            // refused.
            break; // one registration answer per block
        }
        // A registration answer is also handed on as data, whether it was accepted or not.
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
    if (!settings.FModemTransmission && !settings.FWQTTransmission)
        return;
    const int s = session.MachineState;
    if (s == ms_InitModem || s == ms_ConnectByModem || isEnding(session) || found->CallNoCarrierError)
        return;
    // Only the new characters (and the few before them) can complete the text: the search
    // stays linear in a long readout.
    const QByteArray &text = store.SBuffer.text();
    // The text has 10 characters, so at most 9 of them can have come earlier. With 500 characters
    // buffered and 5 of them new, the search starts at 486; a short buffer is searched from 0.
    const qsizetype from = std::max<qsizetype>(0, text.size() - m_lastTextSize - 9);
    if (!text.mid(from).toUpper().contains("NO CARRIER"))
        return;
    found->IsNoCarrier = true;
    // This flag is the latch tested above. The dialling branch of linkKeywords() sets IsNoCarrier
    // alone, so a failed dial does not use up the latch.
    found->CallNoCarrierError = true;
    log(QStringLiteral("Status: Got NO CARRIER [ApdComPortTriggerAvail]"));
    m_hooks.carrierLost();
}

// Tells whether a whole adapter packet is buffered, going by the four-digit length after the STX.
// It can change the buffer as well as read it.
bool ReceiveParser::packetTest()
{
    AnswerBuffer &b = store.SBuffer;
    if (!hasChar(b, STX) || !hasChar(b, SOH) || !hasChar(b, ETX))
        return false;
    const qsizetype stx = b.indexOf(QByteArrayView("\x02", 1));
    // The length digits are read from positions 1 to 4, which holds only when the STX is the first
    // byte.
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
        // "0120" gives 0, 1, 12 and then 120. Four digits end at 9999, so the int cannot overflow.
        n = n * 10 + (c - '0');
    }
    if (!number)
        n = 0;
    else
        log(QStringLiteral("Status: OnTheFly - FrameLength:%1 [ApdComPortTriggerAvail]").arg(n));
    // A length of 120 needs at least 128 bytes in the buffer. A missing, malformed or zero length
    // leaves n at 0 and the packet incomplete.
    return n >= 1 && b.size() >= qsizetype(n) + 8;
}

void ReceiveParser::adapterHeader()
{
    const QByteArray &text = store.SBuffer.text();
    qsizetype start = 0;
    while (start < text.size() && isBlankOrControl(text.at(start)))
        ++start;
    const QByteArray trimmed = text.mid(start);
    const qsizetype slash = trimmed.indexOf('/');
    const QByteArray s = slash >= 0 ? trimmed.mid(slash) : trimmed;
    // The number is rebuilt from the buffer on every call, so it grows with the answer until the
    // header is found.
    found->VDEWNR.clear();
    // The search covers the text before the first slash too, and what is kept runs from the code
    // to the end of the buffer, not just to the closing bracket.
    const qsizetype number = trimmed.indexOf("C.1.0(");
    if (number >= 0)
        found->VDEWNR = trimmed.mid(number);
    // Both markers are tried, so a complete /MRV message replaces a complete /EMH one. A marker
    // whose CR LF has not come yet changes nothing.
    for (const char *marker : {"/EMH", "/MRV"}) {
        const qsizetype at = s.indexOf(marker);
        if (at < 0)
            continue;
        const qsizetype end = s.indexOf("\r\n", at);
        if (end < 0)
            continue;
        found->Header = s.mid(at, end + 2 - at);
        found->GotHeader = true;
    }
    // Callers come here only while GotHeader is false, so a true value means this call found the
    // message and the hook runs once for it.
    if (found->GotHeader)
        withRecordTaken([&] { m_hooks.identificationReceived(); });
}

// 8. The keyword answers, by state.
void ReceiveParser::linkKeywords()
{
    AnswerBuffer &b = store.SBuffer;
    const int s = session.MachineState;
    // Each call makes an uppercase copy of the whole buffer, so it is called only in the branches
    // that need it.
    auto upper = [&b] { return b.text().toUpper(); };

    // These flags are assigned, not just raised: they follow the buffer and fall back to false
    // once the word is gone from it.
    if (s == ms_InitModem || s == ms_ConnectByModem) {
        const QByteArray u = upper();
        found->GotOK = u.contains("OK");
        found->jestCONNECT = u.contains("CONNECT");
        found->IsNoDialTone = u.contains("NO DIALTONE");
        found->IsBusy = u.contains("BUSY");
        found->IsNoCarrier = u.contains("NO CARRIER");
        return;
    }
    if (s == ms_WaitForWQT || s == ms_WaitForWQTLogging) {
        const QByteArray u = upper();
        const bool wqt = u.contains("WQT");
        found->GotWQTPassword = wqt && u.contains("HASLO");
        found->GotWQTOK = wqt && u.contains(">");
        if (wqt && u.contains("2.10"))
            found->IsWQT210 = true;
        // The literal is split because a hex escape takes in all the hex digits after it; written
        // in one piece, "0100" would become part of the \x01.
        if (u.contains("\x01"
                       "0100T\x04"))
            found->WQTPassAccepted = true;
        if ((wqt && u.contains("DOSTEPU")) || u.contains("\x01"
                                                         "0100N\x04"))
            found->WQTPassRejected = true;
        return;
    }
    if (!isAdapterLink(settings))
        return;
    // There is no return here: ms_WaitForNDa goes on into the next branch and gets both sets of
    // flags.
    if (s == msInit || s == ms_WaitForNDa) {
        const QByteArray u = upper();
        found->TooManyUsers = u.contains("USERS");
        found->GotEND = u.contains("END.");
    }
    if (s == ms_WaitForNDa || s == ms_WaitForNDaLogging) {
        const QByteArray u = upper();
        const bool nda = u.contains("NDA");
        found->GotNDaPassword = nda && u.contains("HASLO");
        found->GotNDaOK = nda && u.contains(">");
        // The word that asks for the password in the earlier state means refusal here, so a prompt
        // still in the buffer when this state begins counts as a rejection.
        if (s == ms_WaitForNDaLogging) {
            if (u.contains("POLECENIE"))
                found->NDaPassAccepted = true;
            if (u.contains("HASLO"))
                found->NDaPassRejected = true;
        }
        return;
    }
    // The three signs may stand in any order, and "endm." is matched in lower case, on the text as
    // received.
    const bool stxEtxEnd = hasChar(b, STX) && hasChar(b, ETX) && b.contains("endm.");
    if (s == ms_WaitForData || s == ms_WaitForNDaPacket || s == ms_WaitForNDaOnline || s == ms_NDaWaitForDays)
        found->GotDataActualization = b.contains("Aktualizacja danych");
    switch (s) {
    case ms_WaitForMeterList: {
        const QByteArray u = upper();
        found->GotMeterList = u.contains("LIST") && u.contains("ENDLIST");
        break;
    }
    case ms_WaitForNDaOnline:
        found->GotNDaONLINE = stxEtxEnd;
        if (!found->GotHeader)
            adapterHeader();
        break;
    case ms_NDaWaitForDays:
        found->GotNDaONLINE = stxEtxEnd;
        // Unlike its neighbours, this flag is only raised here and stays set when later blocks
        // lack the marker.
        if (hasChar(b, STX) && b.contains("MRV"))
            found->StartCyclesReading = true;
        found->IsNoCarrier = upper().contains("NO CARRIER");
        found->GotNoData = b.contains("Brak danych");
        if (!found->GotHeader)
            adapterHeader();
        break;
    case ms_WaitForPacketMode: found->GotPacketConfirm = b.contains("PACKET TRA"); break;
    case ms_WaitForNDaPacket:
        // This runs before the searches below because it may cut the buffer: they then see only
        // the text from the STX on.
        found->GotNDAPacket = packetTest();
        found->GotEndData = b.contains("ENDDAT");
        found->GotNoData = b.contains("Brak danych");
        found->IsNoCarrier = upper().contains("NO CARRIER");
        if (!found->GotHeader)
            adapterHeader();
        break;
    case ms_WaitForData:
        // In other modes GotEndData is left to the table rules that run() applies later.
        if (settings.FLZQJMode == lcmNDaProfile || settings.FLZQJMode == lcmNDa24 ||
            settings.FLZQJMode == lcmNDaFR) {
            found->GotEndData = stxEtxEnd;
            if (!found->GotHeader)
                adapterHeader();
        }
        break;
    default: break;
    }
    // The range depends on the order of the state constants: a state inserted between these two
    // gets the status rules as well.
    if (s >= ms_NDaTransparentStateR && s <= ms_WaitForBAccept) {
        const QByteArray u = upper();
        if (u.contains("STATUS 0"))
            found->GotStatus0 = true;
        if (u.contains("STATUS 6"))
            found->GotStatus6 = true;
        if (u.contains("STATUS 7"))
            found->GotStatus7 = true;
        if (u.contains("ERROR 1"))
            found->GotError1 = true;
        if (u.contains("ERROR 0"))
            found->GotError0 = true;
        // Only these two states look for status 3. The Ethernet setting requires the full text,
        // while the other setting accepts the digit alone.
        if (s == ms_WaitForRAccept || s == ms_WaitForStatus3) {
            if (settings.FNDa2smEthTransparent && u.contains("STATUS 3"))
                found->GotStatus3 = true;
            if (settings.FNDa2smModTransparent && u.contains("3"))
                found->GotStatus3 = true;
        }
    }
}

} // namespace meter
