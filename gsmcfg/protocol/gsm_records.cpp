/*
 * Converts between request states, block numbers, records and their byte images, and masks secrets
 * in traffic. The record routines switch on the block number and let the field visitors do the
 * byte work; the configuration block alone has two structs, chosen by build and firmware. Masking
 * a frame takes off its flags and stuffing, blanks the secrets in the payload and builds the frame
 * up again.
 */
#include "gsm_records.h"

#include "gsm_frame.h"
#include "platform/win1250.h"

namespace gsm {

quint8 blockOfState(TMachineState state)
{
    // Read states follow the block numbers one for one, so msReadSerial gives 16 - 1 = 15,
    // blkSerial. Inserting a state or a block on one side only would shift every later pair.
    if (state >= msReadVersion && state <= msReadSerial)
        return static_cast<quint8>(state - msReadVersion);
    // The write states start at blkConfig, as the three blocks before it have none: msWriteSerial
    // gives 3 + (29 - 17) = 15, blkSerial again.
    if (state >= msWriteConfig && state <= msWriteSerial)
        return static_cast<quint8>(blkConfig + (state - msWriteConfig));
    switch (state) {
    case msSaveConfig: return blkSaveConfig;
    case msFactorySettings: return blkFactorySettings;
    case msClearLog: return blkClearLog;
    default: return blkNone;
    }
}

TMachineState writeStateOf(quint8 block)
{
    // The block is not checked, so it must be a writable one: blkToken would come out as 17 + (2 -
    // 3) = 16, which is msReadSerial.
    return static_cast<TMachineState>(msWriteConfig + (block - blkConfig));
}

QList<TMachineState> configWriteSteps(bool clearLog)
{
    QList<TMachineState> steps;
    for (const quint8 block : writableBlocks)
        steps.append(writeStateOf(block));
    if (clearLog)
        steps.append(msClearLog);
    steps.append(msSaveConfig);
    return steps;
}

QByteArray fieldBytes(const QByteArray &field)
{
    const qsizetype z = field.indexOf('\0');
    return z < 0 ? field : field.left(z);
}

QString fieldText(const QByteArray &field)
{
    return fieldEditText(field).trimmed();
}

QString fieldEditText(const QByteArray &field)
{
    return platform::fromWin1250(fieldBytes(field));
}

void setFieldBytes(QByteArray &field, const QByteArray &bytes)
{
    // The width exists only as the field's present size, so it is read before the assignment. Text
    // that fills the width leaves no closing zero, which fieldBytes accepts.
    const qsizetype width = field.size();
    field = bytes.left(width);
    field.append(width - field.size(), '\0');
}

void setFieldText(QByteArray &field, const QString &text)
{
    setFieldBytes(field, platform::toWin1250(text));
}

QByteArray maskPayloadSecrets(const QByteArray &payload)
{
    QByteArray p = payload;
    if (p.isEmpty())
        return p;
    const auto code = static_cast<quint8>(p[0]);
    // A log-in carries no block number: all that follows the command byte is masked.
    if (code == cmdLogin) {
        for (qsizetype i = 1; i < p.size(); ++i)
            p[i] = '*';
        return p;
    }
    // The record begins at offset 2, after the command and the block number; a shorter payload
    // holds no record byte to mask.
    if ((code != cmdWrite && code != cmdResponse) || p.size() < 3)
        return p;
    const auto block = static_cast<quint8>(p[1]);
    const qsizetype data = p.size() - 2;
    switch (block) {
    case blkConfig:
        // The firmware is unknown here, so the length tells the layout: 61 bytes for KX, 59 for
        // XJ, 58 for the old one. The longest must be tried first, since its data would also pass
        // the shorter test and the PIN would be sought two bytes too early.
        if (data >= recordSize<TGSMConfig103>(Build::KX))
            maskRecordSecrets<TGSMConfig103>(p, 2, Build::KX);
        else if (data >= recordSize<TGSMConfig103>(Build::XJ))
            maskRecordSecrets<TGSMConfig103>(p, 2, Build::XJ);
        else
            maskRecordSecrets<TGSMConfig>(p, 2, Build::XJ);
        break;
    case blkAPN: maskRecordSecrets<TGSMAPN>(p, 2, Build::XJ); break;
    case blkSecurity: maskRecordSecrets<TGSMSecurity>(p, 2, Build::XJ); break;
    case blkREST: maskRecordSecrets<TGSMREST>(p, 2, Build::XJ); break;
    default: break;
    }
    return p;
}

QByteArray maskFrameSecrets(const QByteArray &frame)
{
    const bool flagged = frame.size() >= 2 && static_cast<quint8>(frame.front()) == frFlag &&
                         static_cast<quint8>(frame.back()) == frFlag;
    const QByteArray inner = flagged ? frame.mid(1, frame.size() - 2) : frame;
    QByteArray body = UnstuffFrame(inner);
    if (body.size() > 3) {
        // Three header bytes, one payload byte and the FCS make six. In a body of four or five
        // bytes everything after the header counts as payload; the FCS is copied, not recomputed
        // for the masked bytes.
        const qsizetype tail = body.size() >= 6 ? 2 : 0; // the FCS
        const QByteArray payload = body.mid(3, body.size() - 3 - tail);
        body = body.left(3) + maskPayloadSecrets(payload) + body.right(tail);
    }
    const QByteArray stuffed = StuffFrame(body);
    return flagged ? QByteArray(1, char(frFlag)) + stuffed + char(frFlag) : stuffed;
}

QString moduleFamilyName(Build b)
{
    return b == Build::XJ ? QStringLiteral("QV-1/JQ-3/GSM") : QStringLiteral("VA-1/ZO-3/GSM");
}

QString configuratorName(Build b)
{
    return QStringLiteral("Konfigurator modułów ") + moduleFamilyName(b);
}

int blockSize(quint8 block, Build b, int fwVersion)
{
    switch (block) {
    case blkVersion: return recordSize<TGSMVersion>(b);
    case blkStatus: return recordSize<TGSMStatus>(b);
    case blkToken: return recordSize<TGSMToken>(b);
    case blkConfig:
        // This choice has to match the one in withBlock, or the size would belong to the other
        // layout.
        return usesConfig102(b, fwVersion) ? recordSize<TGSMConfig>(b) : recordSize<TGSMConfig103>(b);
    case blkAPN: return recordSize<TGSMAPN>(b);
    case blkTCPPort: return recordSize<TGSMTCPPort>(b);
    case blkSecurity: return recordSize<TGSMSecurity>(b);
    case blkHarm: return recordSize<TGSMHarm>(b);
    case blkPING: return recordSize<TGSMPING>(b);
    case blkPhonebook: return recordSize<TGSMPhonebook>(b);
    case blkIPBook: return recordSize<TGSMIPBook>(b);
    case blkPeriod: return recordSize<TGSMPeriod>(b);
    case blkNTP: return recordSize<TGSMNTP>(b);
    case blkREST: return recordSize<TGSMREST>(b);
    case blkRestart: return recordSize<TGSMRestart>(b);
    case blkSerial: return recordSize<TGSMSerial>(b);
    default: return 0;
    }
}

namespace {

// Calls fn with the record of a block (the configuration by layout); false for other blocks.
template <class Records, class Fn> bool withBlock(Records &r, quint8 block, Build b, int fw, Fn &&fn)
{
    switch (block) {
    case blkVersion: fn(r.FGSMVersion); return true;
    case blkStatus: fn(r.FGSMStatus); return true;
    case blkToken: fn(r.FGSMToken); return true;
    case blkConfig:
        if (usesConfig102(b, fw))
            fn(r.FGSMConfig);
        else
            fn(r.FGSMConfig103);
        return true;
    case blkAPN: fn(r.FGSMAPN); return true;
    case blkTCPPort: fn(r.FGSMTCPPort); return true;
    case blkSecurity: fn(r.FGSMSecurity); return true;
    case blkHarm: fn(r.FGSMHarm); return true;
    case blkPING: fn(r.FGSMPING); return true;
    case blkPhonebook: fn(r.FGSMPhonebook); return true;
    case blkIPBook: fn(r.FGSMIPBook); return true;
    case blkPeriod: fn(r.FGSMPeriod); return true;
    case blkNTP: fn(r.FGSMNTP); return true;
    case blkREST: fn(r.FGSMREST); return true;
    case blkRestart: fn(r.FGSMRestart); return true;
    case blkSerial: fn(r.FGSMSerial); return true;
    default: return false;
    }
}

} // namespace

QByteArray GsmRecords::blockImage(quint8 block, Build b, int fwVersion) const
{
    QByteArray out;
    // For a block without a record the lambda is not called and the image stays empty.
    withBlock(*this, block, b, fwVersion, [&](const auto &rec) { out = encodeRecord(rec, b); });
    return out;
}

bool GsmRecords::setBlockImage(quint8 block, const QByteArray &image, Build b, int fwVersion)
{
    bool ok = false;
    // A longer image is accepted and its surplus ignored; a shorter one leaves the record as it
    // was.
    withBlock(*this, block, b, fwVersion, [&](auto &rec) { ok = decodeRecord(rec, image, b); });
    return ok;
}

} // namespace gsm
