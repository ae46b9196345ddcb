// A GSM exchange (read, write, factory settings or event-log read, over USB or GPRS) against a
// module whose answers come from the input: noise, frames around any payload, silence, and
// well-formed answers to the request just sent, whole or in two pieces. Checked: every request
// is a sound frame on the right channel; a well-formed answer after noise without flag bytes is
// always matched; a matched read answer lands byte for byte in its record, a matched event-log
// answer adds its entries up to the end mark; a refused log-in or write ends the exchange; the
// answer matcher never takes bytes that are not the code, the block and the record behind
// them; and once the module falls silent every exchange ends, with its port closed.
#include "gsmcfg/protocol/gsm_exchange.h"
#include "gsmcfg/protocol/gsm_frame.h"
#include "gsmcfg/protocol/gsm_records.h"
#include "platform/dialogs.h"
#include "platform/port.h"
#include "platform/time_source.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// After every other header: the macro is named check.
#include "fuzz/fuzz_check.h"

using namespace gsm;

namespace {

struct Input
{
    const uint8_t *data;
    size_t size;
    size_t at = 0;
    bool empty() const { return at >= size; }
    quint8 byte() { return at < size ? data[at++] : 0; }
    // n bytes, zeros where the input has run out.
    QByteArray take(qsizetype n)
    {
        QByteArray out(n, '\0');
        for (qsizetype i = 0; i < n && at < size; ++i)
            out[i] = char(data[at++]);
        return out;
    }
};

// The matcher takes exactly the bytes behind the first code (and the block right after it).
void checkMatcher(const QByteArray &payload, quint8 code, quint8 block, int size)
{
    const auto got = GsmExchange::ExtractResponse(code, block, payload, size);
    const qsizetype at = payload.indexOf(char(code));
    qsizetype start = at + 1;
    bool ok = at >= 0;
    if (ok && block != blkNone) {
        ok = start < payload.size() && quint8(payload[start]) == block;
        ++start;
    }
    ok = ok && payload.size() - start >= size;
    check(got.has_value() == ok);
    if (got)
        check(*got == payload.mid(start, size));
}

const TMachineState WriteSteps[] = {msWriteConfig, msWriteAPN,  msWriteTCPPort,   msWriteSecurity,
                                    msWriteHarm,   msWritePING, msWritePhonebook, msWriteIPBook,
                                    msWritePeriod, msWriteNTP,  msWriteREST,      msWriteRestart};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    Input in{data, size};
    const quint8 setup = in.byte();
    const quint8 option = in.byte();
    const int command = setup & 3;
    const Build build = (setup & 4) ? Build::KX : Build::XJ;
    const bool gprs = setup & 8;

    platform::VirtualTime vt;
    platform::DialogRecorder dialogs;
    platform::FakePort port;
    GsmExchange x(build);
    x.setPortFactory([&](const GsmConnection &c) -> platform::Port * {
        port.setBehaveAs(c.gprs ? platform::Port::Kind::Tcp : platform::Port::Kind::Serial);
        return &port;
    });
    x.formToConfig = [&]() {
        for (int i = 0; i < 12; ++i) {
            if (option & (1 << (i % 8)) && (i < 8 || option & 0x80))
                x.pendingWrites().append(WriteSteps[i]);
        }
        if (option & 0x40)
            x.pendingWrites().append(msClearLog);
        x.pendingWrites().append(msSaveConfig);
        return true;
    };
    x.configToForm = [](QString *) { return true; };

    GsmConnection connection;
    connection.gprs = gprs;
    connection.device = QStringLiteral("/dev/ttyUSB0");
    connection.host = QStringLiteral("127.0.0.1");
    connection.loginPassword = QStringLiteral("haslo");
    switch (command) {
    case 0: x.readDevice(connection); break;
    case 1: x.writeDevice(connection); break;
    case 2: x.factorySettings(connection); break;
    default: x.readLog(connection, 1 + option * 12); break;
    }

    qsizetype seen = 0;
    for (int round = 0; round < 64 && !in.empty(); ++round) {
        if (!vt.runUntil([&]() { return port.writes().size() > seen || x.isIdle(); }, 30000))
            std::abort(); // neither a request nor the end
        if (x.isIdle())
            break;
        const QByteArray request = port.writes()[seen++];
        check(request == x.lastRequest());
        const FrameCheck sent = checkFrame(request);
        check(sent.error == FrameError::None && sent.payload.size() >= 1);
        const auto cmd = quint8(sent.payload[0]);
        const bool logRequest = cmd == cmdLogRequest;
        check(sent.channel == (logRequest ? chLog : chConfig));
        check(cmd == cmdRead || cmd == cmdWrite || cmd == cmdLogin || logRequest);
        const quint8 block = sent.payload.size() > 1 && cmd != cmdLogin ? quint8(sent.payload[1]) : blkNone;
        const int fwAtRequest = x.fwVersion();

        // What the module sends back, up to a well-formed answer or silence.
        bool flagsSent = false; // a 7E or 7D went out before the answer
        const auto answered = [&]() { return port.writes().size() > seen || !port.isOpen(); };
        const auto deliver = [&](const QByteArray &bytes) {
            port.peerSend(bytes);
            vt.runPending();
        };
        for (;;) {
            if (answered() || in.empty())
                break;
            const quint8 tag = in.byte();
            const int kind = tag & 3;
            if (kind == 3)
                break; // silence
            if (kind == 1) {
                const QByteArray noise = in.take(in.byte() % 48);
                flagsSent = flagsSent || noise.contains(char(frFlag)) || noise.contains(char(0x7D));
                checkMatcher(noise, cmdResponse, quint8(tag >> 4), tag & 4 ? 1 : 4);
                deliver(noise);
                continue;
            }
            if (kind == 2) {
                const QByteArray payload = in.take(in.byte() % 80);
                checkMatcher(payload, (tag & 8) ? cmdLogResponse : cmdResponse, quint8(tag >> 4), 3);
                deliver(EncodeFrame(payload, (tag & 4) ? chLog : chConfig));
                flagsSent = true;
                continue;
            }

            // A well-formed answer to the request.
            QByteArray answer;
            QByteArray record;
            bool accepted = true;
            if (cmd == cmdLogin || cmd == cmdWrite) {
                const quint8 result = (tag & 8) ? 1 : in.byte();
                accepted = result == 1;
                answer = QByteArray(1, char(cmdResponse));
                if (block != blkNone)
                    answer += char(block);
                answer += char(result);
            } else if (cmd == cmdRead) {
                record = in.take(blockSize(block, build, fwAtRequest));
                if (block == blkVersion && (tag & 8)) {
                    // a module of this program's family (the name fills 16 bytes first)
                    record[16] = char(build == Build::XJ ? 1 : 12);
                    record[17] = char(in.byte() % 8);
                }
                answer = QByteArray(1, char(cmdResponse)) + char(block) + record;
            } else {
                record = in.take(recordSize<TGSMLogEntries>(build));
                answer = QByteArray(1, char(cmdLogResponse)) + char(block) + record;
            }
            const qsizetype entriesBefore = x.logEntries().size();
            const QByteArray frame = EncodeFrame(answer, sent.channel);
            if (tag & 16) {
                const qsizetype cut = 1 + in.byte() % (frame.size() - 1);
                deliver(frame.left(cut));
                deliver(frame.mid(cut));
            } else {
                deliver(frame);
            }
            if (!flagsSent)
                check(answered()); // matched: the next request went out or the link is closing
            if (!answered())
                break;
            if (cmd == cmdRead) {
                check(x.records().blockImage(block, build, fwAtRequest) == record);
                if (block == blkVersion)
                    check(x.fwVersion() == quint8(record[16]) * 100 + quint8(record[17]));
            } else if (logRequest) {
                TGSMLogEntries entries;
                check(decodeRecord(entries, record, build));
                qsizetype expected = entriesBefore;
                for (const TGSMLogEntry &e : entries.Entries) {
                    if (e.Stat == 0xFF)
                        break;
                    check(encodeRecord(x.logEntries().value(expected), build) == encodeRecord(e, build));
                    ++expected;
                }
                check(x.logEntries().size() == expected);
            } else if (!accepted) {
                check(!port.isOpen() && port.writes().size() == seen);
            }
            break;
        }
        check(x.progress() >= 0 && x.progress() <= x.progressMaximum());
    }

    // The module falls silent: the watchdog ends whatever still runs.
    if (!vt.runUntil([&]() { return x.isIdle(); }, 60000))
        std::abort();
    check(x.state() == msNone && !port.isOpen());
    return 0;
}
