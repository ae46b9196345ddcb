#include "meter/receive_parser.h"

#include "meter/families/meter_families.h"
#include "meter/iec_frames.h"
#include "meter/mbus/mbus_telegram.h"
#include "meter/meter_kinds.h"
#include "meter/secret_mask.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>

namespace meter {

namespace {

const QByteArray CrLf("\r\n");

bool stateIn(int state, std::initializer_list<int> states)
{
    for (int s : states) {
        if (s == state)
            return true;
    }
    return false;
}

// The identification message at a marker: through its CR LF (what follows is no part of it);
// empty while the CR LF has not come.
QByteArray messageAt(const QByteArray &text, qsizetype at)
{
    const qsizetype end = at < 0 ? -1 : text.indexOf(CrLf, at);
    return end < 0 ? QByteArray() : text.mid(at, end + CrLf.size() - at);
}

// States of the sign-on in which identification messages and answers to the call count.
bool isSignOnState(int s)
{
    return s == ms_Connect || (s >= ms_AddressCall && s <= ms_ConnectAddress) ||
           s == ms_ConnectAddress_Step1 || s == ms_ConnectAddress_Step2;
}

// States in which the echo of the sign-on request is removed.
bool isEchoState(int s)
{
    return isSignOnState(s) || s == ms_AcceptWorkMode || s == ms_AcceptWorkMode_Step1;
}

// States in which a log-on password was sent and its answer is awaited: a device that echoes
// what it is sent echoes the password now, if at all.
bool awaitsPasswordAnswer(int s)
{
    return s == ms_WaitForNDaLogging || s == ms_WaitForWQTLogging;
}

} // namespace

ReceiveParser::Received ReceiveParser::feed(const QByteArray &block)
{
    return look(block, false);
}

ReceiveParser::Received ReceiveParser::refeed(const QByteArray &text)
{
    if (text.isEmpty() || settings.FWithMBus)
        return Received{record};
    return look(text, true);
}

ReceiveParser::Received ReceiveParser::look(const QByteArray &block, bool counted)
{
    Received received{record};
    // A block fed from inside a call to the session (an owner's handler) is looked at on its
    // own; the block it came in the middle of goes on afterwards.
    ParserFindings *const outer = std::exchange(found, &received.found);
    try {
        run(block, counted);
    } catch (...) {
        // The parser never fails towards the port event; what it could not look at is lost and
        // the failure goes no further.
    }
    found = outer;
    return received;
}

void ReceiveParser::log(const QString &line)
{
    withRecordTaken([&] { m_hooks.debugLine(line); });
}

void ReceiveParser::run(const QByteArray &block, bool counted)
{
    m_blockBang = m_blockStx = m_blockEtx = false;
    QByteArray text = block;
    if (!counted) {
        if (!awaitsPasswordAnswer(session.MachineState))
            m_rxMask.endEcho();
        const QByteArray masked = m_rxMask.feed(block);
        // 1. Count and copy.
        store.FRxCounter += block.size();
        if (settings.FWithMBus) {
            store.t_ansiBuf.append(block);
            m_hooks.mbusBytesCame();
        }
        // 2. Raw port log.
        if (settings.PortDebugOn) {
            try {
                m_hooks.rawReceived(masked);
            } catch (...) {
                // A raw port log line that cannot be written goes no further.
            }
        }
        // 3. Radio frames: only the data of a whole frame go on.
        text = settings.FWithElester ? radioUnwrap(block) : block;
        if (!settings.FWithMBus && settings.IsBuffLogging && settings.IsDeviceLogging)
            m_hooks.trafficReceived(settings.FWithElester ? maskSecrets(text) : masked);
        // 5. Counters.
        if (!text.isEmpty())
            store.DataArrived = true;
        store.RecievedCounter += text.size();
        store.PartialCounter += text.size();
    }
    m_lastTextSize = text.size();
    // 4. Buffer.
    if (!settings.FWithMBus) {
        store.SBuffer.append(text);
        m_blockBang = text.contains('!');
        m_blockStx = text.contains(STX);
        m_blockEtx = text.contains(ETX);
        if (isEchoState(session.MachineState) && store.SBuffer.size() > SignOnBufferLimit)
            store.SBuffer.setText(store.SBuffer.text().right(SignOnBufferLimit / 4));
    }
    // 6. M-Bus mode ends here.
    if (settings.FWithMBus) {
        mbus(block);
        return;
    }

    // 7, 8. The lost carrier and the keyword answers of the links in stages.
    lostCarrier();
    linkKeywords();

    const int state = session.MachineState;
    const TLZQJMode mode = settings.FLZQJMode;
    if (isEchoState(state))
        signOnEcho();
    if (isSignOnState(state))
        identification();
    meterNumber();
    meterClock();
    if (isSignOnState(state))
        signOnAnswers();
    if (state >= ms_AcceptWorkMode && state <= ms_AcceptWorkMode_Step1)
        passwordSeed();
    commandEcho();
    if (isRegisterMode(mode) && !settings.FWQTTransmission && !settings.FNDasmModemTransmission &&
        !isSignOnState(state) && !(state >= ms_AcceptWorkMode && state <= ms_AcceptWorkMode_Step1))
        resynchronise();
    if (isRegisterMode(mode) || isObisTableMode(mode) || mode == lcmSimpleIEC)
        controlCharacters();
    if (!isRegisterMode(mode))
        tableEnd();
    // 17. A leading ETX before the STX of an answer relayed by a second unit or the adapter.
    if ((settings.FWQTTransmission || settings.FNDasmModemTransmission) && store.SBuffer.size() >= 2 &&
        store.SBuffer.at(0) == ETX && store.SBuffer.indexOf(QByteArrayView("\x02", 1)) == 1)
        store.SBuffer.remove(0, 1);
    // 18. Parentheses.
    if (stateIn(state, {ms_WaitForData, ms_SendCommandDelay, ms_SendCommand, ms_SendTestCommand,
                        ms_WaitForAcceptTestCommand, ms_WaitForDataLZMWBCC})) {
        if (!found->GotLN && store.SBuffer.contains('('))
            found->GotLN = true;
        if (!found->GotPN && store.SBuffer.contains(')'))
            found->GotPN = true;
        if (settings.FNDasmModemTransmission) {
            found->GotNoData = store.SBuffer.contains("Brak danych");
            if (!found->GotHeader)
                adapterHeader();
        }
    }
    // 19. Debris on the line before the sign-on.
    if (state == ms_CheckForDebris && store.SBuffer.size() > 20)
        found->IsDebris = true;
    // A long answer put back whole may now show its number.
    if (partialBuffering())
        meterNumber();
}

namespace {

// Whether the bytes from `from` on hold an M-Bus acknowledgement: the single character E5 on its
// own, not a byte inside a long frame (which is skipped whole once its header is in).
bool loneAck(const QByteArray &b, qsizetype from)
{
    qsizetype i = 0;
    while (i < b.size()) {
        const quint8 c = quint8(b.at(i));
        if (c == 0xE5 && i >= from)
            return true;
        if (c == 0x68 && b.size() - i >= 4 && b.at(i + 1) == b.at(i + 2) && quint8(b.at(i + 3)) == 0x68) {
            i += quint8(b.at(i + 1)) + 6;
            continue;
        }
        if (c == 0x68 && b.size() - i < 4)
            return false; // a long frame may be beginning
        ++i;
    }
    return false;
}

// The start of the first long frame in the bytes: a 68 with another 68 three bytes on, or a 68
// too near the end to tell yet. Bytes before it (the rest of a frame cut off by a new request,
// noise) are passed over. -1: none.
qsizetype longFrameStart(const QByteArray &b)
{
    for (qsizetype p = b.indexOf(char(0x68)); p >= 0; p = b.indexOf(char(0x68), p + 1)) {
        if (b.size() - p < 4 || quint8(b.at(p + 3)) == 0x68)
            return p;
    }
    return -1;
}

} // namespace

void ReceiveParser::mbus(const QByteArray &block)
{
    if (loneAck(store.t_ansiBuf, store.t_ansiBuf.size() - block.size()))
        found->GotACK = true;
    if (settings.IsBuffLogging && settings.IsDeviceLogging)
        m_hooks.trafficReceived(block);
    if (session.MachineState != ms_WaitForMBusTelegram || store.t_ansiBuf.size() < 3)
        return;
    const QByteArray &b = store.t_ansiBuf;
    const qsizetype p = longFrameStart(b);
    if (p < 0 || b.size() - p < 4)
        return;
    const int l1 = quint8(b.at(p + 1));
    const int l2 = quint8(b.at(p + 2));
    if (l1 != l2) {
        log(QStringLiteral("Długości niezgodne"));
        found->GotGoodTelegram = false;
        found->GotBadTelegram = true;
        return;
    }
    if (b.size() - p < l1 + 6)
        return;
    const QByteArray userData = b.mid(p + 4, l1);
    const bool sumOk = SumBytes(userData) == quint8(b.at(p + 4 + l1));
    // The frame is looked at once: bytes that come after it must not hand it over again.
    store.t_ansiBuf.remove(0, p + l1 + 6);
    if (!sumOk) {
        log(QStringLiteral("Status: MBus: bład CRC telegramu [ApdComPortTriggerAvail]"));
        found->GotGoodTelegram = false;
        found->GotBadTelegram = true;
        return;
    }
    // A telegram already taken, come again (sent twice, or late after the request was repeated),
    // answers no request that is still open: it is dropped and the flags stay as they are.
    const std::optional<quint8> access = mbus::accessNumber(userData);
    if (access && int(*access) == found->LastMBusAccess) {
        log(QStringLiteral("MBus: telegram powtórzony (numer dostępu %1) pominięty").arg(*access));
        return;
    }
    found->GotBadTelegram = false;
    found->GotGoodTelegram = true;
    const bool last = withRecordTaken([&] { return m_hooks.mbusTelegram(userData, l1 - 1); });
    found->WasLastTelegram = last;
    if (found->GotGoodTelegram && access)
        found->LastMBusAccess = *access;
    log(QStringLiteral("CRC zgodne"));
}

// 9. The echo of the sign-on request on a head that echoes.
void ReceiveParser::signOnEcho()
{
    const QByteArray plain("/?!\r\n");
    const QByteArray addressed = "/?" + settings.FNo485 + "!\r\n";
    const QByteArray closing("/C!\r\n");
    if (store.SBuffer.contains(plain) || store.SBuffer.contains(closing) ||
        store.SBuffer.contains(addressed)) {
        store.SBuffer.removeFirst(plain);
        store.SBuffer.removeFirst(addressed);
        store.SBuffer.removeFirst(closing);
        found->IsEcho = true;
    }
    m_blockBang = false;
}

// 10. The identification message.
void ReceiveParser::identification()
{
    if (!store.SBuffer.contains(CrLf))
        return;
    for (const char *marker : {"/EMH", "/MRV", "/LGZ", "/ABB"}) {
        const qsizetype at = store.SBuffer.indexOf(marker);
        if (at < 0)
            continue;
        // A later marker without a whole message after it (noise behind the message) leaves
        // the message an earlier marker gave alone.
        const QByteArray header = messageAt(store.SBuffer.text(), at);
        if (header.size() <= 4 || !header.contains(CrLf))
            continue;
        found->Header = header;
        const QByteArray m(marker);
        if (m == "/EMH") {
            found->ZMD = found->ABB = false;
            const bool mark = found->Header.contains("\\@");
            switch (settings.FMeterType) {
            case mtLGZ:
                found->EMHXC = mark;
                found->APA = false;
                found->GotHeader = true;
                break;
            case mtAPA:
                found->APA = mark;
                found->EMHXC = false;
                found->GotHeader = true;
                break;
            case mtEMH:
                found->EMHXC = found->APA = false;
                found->GotHeader = true;
                break;
            default:
                if (!mark) {
                    found->EMHXC = found->APA = false;
                    found->GotHeader = true;
                }
            }
        } else if (m == "/MRV") {
            found->ZMD = found->ABB = found->EMHXC = found->APA = false;
            found->GotHeader = true;
        } else if (m == "/LGZ") {
            found->ZMD = true;
            found->ABB = found->EMHXC = found->APA = false;
            found->GotHeader = true;
        } else {
            found->ABB = true;
            found->ZMD = found->EMHXC = found->APA = false;
            found->GotHeader = true;
        }
    }
}

ReceiveParser::Register ReceiveParser::registerAt(const QByteArray &code, int minFollow, qsizetype from) const
{
    Register r;
    // The code stands whole: at the start of the buffer, of a line, of a block or right after the
    // data set before it ("10.0.0(" holds no "0.0.0(" register).
    const auto wholeAt = [&](qsizetype at) {
        if (at == 0)
            return true;
        const char before = store.SBuffer.at(at - 1);
        return before == '\r' || before == '\n' || before == ')' || before == ' ' || before == STX ||
               before == SOH;
    };
    qsizetype at = store.SBuffer.indexOf(code, from);
    while (at >= 0 && !wholeAt(at))
        at = store.SBuffer.indexOf(code, at + 1);
    if (at < 0)
        return r;
    const qsizetype valueAt = at + code.size();
    if (store.SBuffer.size() - valueAt < minFollow)
        return r;
    const qsizetype close = store.SBuffer.indexOf(")", valueAt);
    if (close < 0)
        return r;
    r.found = true;
    r.at = at;
    r.valueAt = valueAt;
    r.close = close;
    return r;
}

ReceiveParser::Block ReceiveParser::blockOf(const Register &r)
{
    if (families::familyHas(session.typek, families::LzmModel) && !found->isbcc)
        return Block::Good; // these meters close their answers without a block check
    const QByteArray &t = store.SBuffer.text();
    // The block starts at the last STX or SOH before the register.
    qsizetype start = r.at - 1;
    while (start >= 0 && t.at(start) != STX && t.at(start) != SOH)
        --start;
    if (start < 0)
        return Block::Good; // not framed: nothing to check
    const qsizetype etx = store.SBuffer.indexOf(QByteArrayView("\x03", 1), r.close);
    if (etx < 0 || etx + 1 >= t.size())
        return Block::Incomplete;
    const quint8 check = xorBytes(t.mid(start + 1, etx - start));
    return check == quint8(t.at(etx + 1)) ? Block::Good : Block::Damaged;
}

bool ReceiveParser::numberBlockGood(const Register &r)
{
    switch (blockOf(r)) {
    case Block::Good: return true;
    case Block::Incomplete: return false;
    case Block::Damaged:
        if (!found->GotDamagedNumber)
            log(QStringLiteral("Status: Błąd CRC w odpowiedzi z numerem licznika [ApdComPortTriggerAvail]"));
        found->GotDamagedNumber = true;
        return false;
    }
    return false;
}

void ReceiveParser::takeNumber(const Register &r, bool decimal, bool needZmdnr)
{
    if (!numberBlockGood(r))
        return;
    const QByteArray value = store.SBuffer.text().mid(r.valueAt, r.valueSize());
    found->VDEWNR = value;
    if (decimal) {
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        if (ok && !value.isEmpty() && value.at(0) >= '0' && value.at(0) <= '9')
            found->VDEWNR = QByteArray::number(n);
        else
            log(QStringLiteral("Błąd w obróbce nr: %1").arg(QString::fromLatin1(found->VDEWNR)));
    }
    found->ZMDNR = store.SBuffer.text().mid(r.at, r.close + 1 - r.at);
    if (!needZmdnr || !found->ZMDNR.isEmpty())
        found->GotVDEWNumber = true;
}

// 11. The meter number of foreign meters and of the maker's OBIS meters.
void ReceiveParser::meterNumber()
{
    const int state = session.MachineState;
    if (!stateIn(state, {ms_WaitForData, ms_WaitForP0, ms_WaitForMeterNumber}) || found->GotVDEWNumber)
        return;
    if (found->ZMD || found->ABB || found->EMHXC) {
        const Register c10 = registerAt("C.1.0(", 8);
        if (found->ZMD) {
            const Register d110 = registerAt("D110(", 11);
            const Register c901 = registerAt("C.90.1(", 11);
            const Register c000 = registerAt("0.0.0(", 11);
            if (d110.found)
                takeNumber(d110, false, false);
            else if (c10.found)
                takeNumber(c10, false, true);
            else if (c901.found)
                takeNumber(c901, false, false);
            else if (c000.found && c000.valueSize() == 8)
                takeNumber(c000, found->EMHXC, false);
        } else if (c10.found) {
            takeNumber(c10, found->EMHXC, true);
        }
    } else if (found->APA) {
        const Register c000 = registerAt("0.0.0(", 11);
        if (c000.found && c000.valueSize() == 8)
            takeNumber(c000, true, false);
    } else if (session.MRV_OBIS) {
        const Register c10 =
            registerAt("C.1.0(", families::familyHas(session.typek, families::ShortObisNumber) ? 11 : 14);
        if (c10.found && numberBlockGood(c10)) {
            found->VDEWNR = store.SBuffer.text().mid(c10.valueAt, c10.valueSize());
            found->GotVDEWNumber = true;
            log(QStringLiteral("Status: Jest On Connect [ApdComPortTriggerAvail]"));
        }
    }
}

// 11. The clock of foreign meters, in answer to the time and date questions: "0.9.1(" and
// "0.9.2(" (six digits, separators added for the /LGZ family; a value written with them already
// stays), or the register "C001(" of the /LGZ family, twelve digits yymmddhhmmss holding both.
// A register is taken from a whole block with a right block check, and only with the digits it
// must hold.
void ReceiveParser::meterClock()
{
    const int state = session.MachineState;
    if (state != ms_GetZMDTime && state != ms_GetZMDDate)
        return;
    const bool foreign = found->ZMD || found->ABB || found->EMHXC;
    if (!foreign && !found->APA)
        return;
    const bool separators = foreign && !found->ABB && !found->EMHXC;
    auto digits = [](const QByteArray &v, qsizetype n) {
        return v.size() == n && std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // "hh:mm:ss" / "yy-mm-dd": already written with its separators.
    auto separated = [&](const QByteArray &v, char sep) {
        return v.size() == 8 && v.at(2) == sep && v.at(5) == sep &&
               digits(v.left(2) + v.mid(3, 2) + v.mid(6), 6);
    };
    // "code(" + the value with sep before its third and fifth character + ")".
    auto withSeparators = [](const QByteArray &code, const QByteArray &v, char sep) {
        return code + v.left(2) + sep + v.mid(2, 2) + sep + v.mid(4, 2) + ")";
    };
    // code(value) taken whole: the register text, or nothing while it is incomplete or damaged.
    // A damaged copy does not hide a good one after it (the answer to the question sent again).
    auto take = [&](const char *code, QByteArray *value) {
        Register r = registerAt(code, 0);
        while (r.found && blockOf(r) == Block::Damaged)
            r = registerAt(code, 0, r.close);
        if (!r.found || blockOf(r) != Block::Good)
            return false;
        *value = store.SBuffer.text().mid(r.valueAt, r.valueSize());
        return true;
    };
    // The register as it is kept: as sent, or for the /LGZ family with its separators.
    auto keep = [&](const char *code, const QByteArray &v, char sep, QByteArray *out, bool *got) {
        if (separators && !digits(v, 6) && !separated(v, sep))
            return;
        *out = separators && digits(v, 6) ? withSeparators(code, v, sep) : code + v + ")";
        *got = true;
    };
    QByteArray v;
    if (state == ms_GetZMDTime && !found->GotZMDTime) {
        if (take("0.9.1(", &v))
            keep("0.9.1(", v, ':', &found->ZMDTIME, &found->GotZMDTime);
        if (foreign && take("C001(", &v) && digits(v, 12)) {
            found->ZMDTIME = withSeparators("0.9.1(", v.mid(6), ':');
            found->ZMDDATE = withSeparators("0.9.2(", v.left(6), '-');
            found->GotZMDTime = found->GotZMDDate = true;
        }
    } else if (state == ms_GetZMDDate && !found->GotZMDDate && take("0.9.2(", &v)) {
        keep("0.9.2(", v, '-', &found->ZMDDATE, &found->GotZMDDate);
    }
}

// 12. Answers to the sign-on request and to the addressed call.
void ReceiveParser::signOnAnswers()
{
    const bool crlf = store.SBuffer.contains(CrLf);
    // The message from the marker on; a marker without a whole message after it changes nothing.
    auto headerFrom = [&](const char *marker, bool zmrAsZmg) {
        QByteArray header = messageAt(store.SBuffer.text(), store.SBuffer.indexOf(marker));
        if (zmrAsZmg)
            header.replace("ZMR", "ZMG");
        if (header.size() <= 4 || !header.contains(CrLf))
            return false;
        found->Header = header;
        return true;
    };
    switch (settings.FMeterType) {
    case mtLGZ:
    case mtABB:
    case mtAPA: {
        const bool lgzModel = store.SBuffer.contains("ZMD") || store.SBuffer.contains("ZFD") ||
                              store.SBuffer.contains("ZMG") || store.SBuffer.contains("ZMR") ||
                              store.SBuffer.contains("ZFG");
        if (crlf && store.SBuffer.contains("/LGZ") && lgzModel && headerFrom("/LGZ", true))
            found->GotHeader = found->GotAnswer = true;
        if (crlf && store.SBuffer.contains("/ABB") && headerFrom("/ABB", false))
            found->GotHeader = found->GotAnswer = true;
        if (crlf && store.SBuffer.contains("/EMH") && headerFrom("/EMH", false))
            found->GotHeader = found->GotAnswer = true;
        break;
    }
    case mtMRV: {
        const bool anyAddress = settings.FNo485 == "000.0000000" || settings.FNo485 == "00000000";
        if (store.SBuffer.contains(anyAddress ? QByteArray("/g") : "/g" + settings.FNo485 + CrLf))
            found->GotAnswer = true;
        if (session.MachineState == ms_WaitForConnectAddress && crlf && store.SBuffer.contains("/MRV") &&
            headerFrom("/MRV", false) && found->Header.contains("/MRV")) {
            m_hooks.meterTypeFound(mtMRVOBIS);
            found->GotHeader = found->GotAnswer = true;
        }
        break;
    }
    case mtMRVOBIS: break;
    case mtEMH:
        if (store.SBuffer.contains("/g" + settings.FNo485 + "!\r\n"))
            found->GotAnswer = true;
        break;
    }
    if (settings.FMeterType == mtMRVOBIS && crlf && store.SBuffer.contains("/MRV") &&
        headerFrom("/MRV", false))
        found->GotHeader = found->GotAnswer = true;
}

// 13. The password seed "P0".
void ReceiveParser::passwordSeed()
{
    if (families::familyHas(session.typek, families::LzmModel)) {
        if (store.SBuffer.contains(QByteArray("\x01P0()"))) {
            found->GotP0 = true;
            found->isbcc = false;
        }
        if (store.SBuffer.contains(QByteArray("\x01P0\x02()\x03"))) {
            found->GotP0 = true;
            found->isbcc = true;
        }
        return;
    }
    const qsizetype p0 = store.SBuffer.indexOf(QByteArray("P0\x02("));
    if (p0 < 0 || !store.SBuffer.contains(QByteArray(")\x03")))
        return;
    // The seed counts only with its block check: XOR from after the SOH through the ETX.
    const qsizetype etx = store.SBuffer.indexOf(QByteArray(")\x03"), p0) + 1;
    if (etx <= 0)
        return;
    if (etx + 1 >= store.SBuffer.size())
        return; // the block check is still to come
    if (xorBytes(store.SBuffer.text().mid(p0, etx + 1 - p0)) != quint8(store.SBuffer.at(etx + 1))) {
        if (!found->GotDamagedP0)
            log(QStringLiteral("Status: Błąd CRC w żądaniu hasła [ApdComPortTriggerAvail]"));
        found->GotDamagedP0 = true;
        return;
    }
    found->GotP0 = true;
    found->isbcc = true;
    if (isMakersCode(session.typek)) {
        const qsizetype open = store.SBuffer.indexOf("(");
        found->KMOPass = store.SBuffer.text().mid(open + 1, 4);
    }
}

// 14. The echo of the component's own command.
void ReceiveParser::commandEcho()
{
    const TLZQJMode mode = settings.FLZQJMode;
    const bool registerLike = isRegisterMode(mode) || isObisTableMode(mode);
    if ((settings.FWithCLO || settings.FWith485 || found->IsEcho) &&
        (session.MachineState != ms_WaitForData || registerLike) && !session.CLOCommand.isEmpty())
        store.SBuffer.removeFirst(session.CLOCommand);
    if (registerLike)
        found->GotACK = found->GotSTX = found->GotETX = found->GotEOT = found->GotLN = found->GotPN = false;
}

// 15. Control characters of register answers.
// A message of the programming mode begins with STX (or SOH) and ends with ETX and its block
// check. Bytes that end in ETX and a block check with no start of a message before them are the
// tail of an answer given up on or line noise: they are dropped, so that the answer after them is
// seen from its own start.
void ReceiveParser::resynchronise()
{
    AnswerBuffer &b = store.SBuffer;
    for (;;) {
        const qsizetype etx = b.indexOf(QByteArrayView("\x03", 1));
        if (etx < 0 || etx + 1 >= b.size())
            return;
        const qsizetype stx = b.indexOf(QByteArrayView("\x02", 1));
        const qsizetype soh = b.indexOf(QByteArrayView("\x01", 1));
        if ((stx >= 0 && stx < etx) || (soh >= 0 && soh < etx))
            return;
        log(QStringLiteral("Status: Pominięto %1 znaków bez początku odpowiedzi: %2 [ApdComPortTriggerAvail]")
                .arg(etx + 2)
                .arg(QString::fromLatin1(b.text().left(etx + 2))));
        b.remove(0, etx + 2);
        found->GotETX = false;
        found->GotNAK = false;
    }
}

void ReceiveParser::controlCharacters()
{
    const AnswerBuffer &b = store.SBuffer;
    if (b.contains(QByteArrayView("\x06", 1)))
        found->GotACK = true;
    const qsizetype nak = b.indexOf(QByteArrayView("\x15", 1));
    if (nak >= 0) {
        if (nak > 0 && b.at(nak - 1) == ETX)
            found->GotNAK = false; // the NAK is the block check character
        else if (!b.contains("(") && !b.contains(")"))
            found->GotNAK = true; // beside a bracket the NAK byte may be data
    }
    if (b.contains("ERR01"))
        found->GotNAK = true;
    if (b.contains("ERR03"))
        found->GotERR03 = true;
    if (b.contains(QByteArrayView("\x04", 1)))
        found->GotEOT = true;
    const qsizetype stx = b.indexOf(QByteArrayView("\x02", 1));
    if (stx >= 0)
        found->GotSTX = true;
    if (!found->GotETX) {
        const qsizetype etx = b.indexOf(QByteArrayView("\x03", 1));
        if (etx >= 0 && (stx < 0 || etx > stx) && etx + 1 < b.size())
            found->GotETX = true;
    }
}

// 16. The end of a table answer.
void ReceiveParser::tableEnd()
{
    const AnswerBuffer &b = store.SBuffer;
    if (m_blockBang || store.WasPartialDataEnd) {
        if (b.contains("!\r\n"))
            found->GotEndData = true;
        store.WasPartialDataEnd = true;
    }
    if (!found->GotSTX && m_blockStx && b.contains(QByteArrayView("\x02", 1)))
        found->GotSTX = true;
    if ((found->GotETX && session.MachineState != ms_WaitForUserTableOBIS) ||
        (!m_blockEtx && !store.WasPartialDataEnd))
        return;
    const qsizetype stx = b.indexOf(QByteArrayView("\x02", 1));
    const qsizetype etx = b.indexOf(QByteArrayView("\x03", 1));
    if (etx < 0 || (stx >= 0 && etx < stx))
        return;
    log(QStringLiteral("WasPartialDataEnd 0"));
    if (etx + 1 < b.size())
        found->GotETX = true;
    if (isObisTableMode(settings.FLZQJMode)) {
        log(QStringLiteral("WasPartialDataEnd 1"));
        store.WasPartialDataEnd = true;
        found->GotETX = true;
    }
}

// 20. A long table answer: its front is moved aside while it arrives and put back at its end.
bool ReceiveParser::partialBuffering()
{
    bool restored = false;
    const TLZQJMode mode = settings.FLZQJMode;
    if (!isPartialBufferMode(mode) ||
        (session.MachineState != ms_WaitForData && session.MachineState != ms_WaitForUserTableOBIS))
        return false;
    if (store.PartialCounter > session.PartialBufSize && !store.WasPartialDataEnd) {
        store.SPartialBuffer.append(store.SBuffer.text());
        log(QStringLiteral("Status: Przeniesienie:%1 [ApdComPortTriggerAvail]").arg(store.PartialCounter));
        store.SBuffer.clear();
        store.PartialCounter = 0;
    }
    if (store.WasPartialDataEnd) {
        if (!store.SPartialBuffer.isEmpty()) {
            store.SBuffer.setText(store.SPartialBuffer + store.SBuffer.text());
            log(QStringLiteral("Status: Doklejenie powrotne:%1 [ApdComPortTriggerAvail]")
                    .arg(store.PartialCounter));
            store.SPartialBuffer.clear();
            store.PartialCounter = 0;
            restored = true;
        }
        if (isObisTableMode(mode)) {
            log(QStringLiteral("GotEndData 1"));
            found->GotEndData = true;
        }
    }
    return restored;
}

} // namespace meter
