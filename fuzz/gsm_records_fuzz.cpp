// Every GSM record kind decoded from any bytes, in both builds. Checked: a record decodes exactly
// when the bytes hold its size, and a short input leaves it untouched; encoding gives back its
// byte image; decoding that image gives the same values; the block accessors agree with the
// record codecs; masking overwrites the secret fields with "*" and nothing else, in a payload
// and in a whole frame; text fields keep their width and come back through Windows-1250.
#include "gsmcfg/protocol/gsm_frame.h"
#include "gsmcfg/protocol/gsm_records.h"

#include <QList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// After every other header: the macro is named check.
#include "fuzz/fuzz_check.h"

using namespace gsm;

namespace {

// The values of a record, each field tagged, and where its secret bytes lie.
struct Collector
{
    QByteArray values;
    QList<std::pair<qsizetype, qsizetype>> secrets; // offset, width
    qsizetype pos = 0;
    void u8(quint8 x)
    {
        values += 'b';
        values += char(x);
        pos += 1;
    }
    void i8(qint8 x)
    {
        values += 'c';
        values += char(x);
        pos += 1;
    }
    void u16(quint16 x)
    {
        values += 'w';
        values += QByteArray::number(x);
        pos += 2;
    }
    void text(const QByteArray &f)
    {
        values += 't' + QByteArray::number(f.size()) + ':' + f;
        pos += f.size();
    }
    void secret(const QByteArray &f)
    {
        secrets.append({pos, f.size()});
        text(f);
    }
};

template <class R> Collector collect(const R &r, Build b)
{
    Collector c;
    visitFields(const_cast<R &>(r), c, b);
    return c;
}

// Only the secret bytes may change, and only to "*".
void checkMasked(const QByteArray &before, const QByteArray &after, qsizetype offset, const Collector &layout)
{
    check(before.size() == after.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        bool secret = false;
        for (const auto &[at, width] : layout.secrets)
            secret = secret || (i >= offset + at && i < offset + at + width);
        check(secret ? after[i] == '*' : after[i] == before[i]);
    }
}

template <class R> void roundTrip(const QByteArray &bytes, Build b)
{
    const int size = recordSize<R>(b);
    R r;
    const QByteArray fresh = encodeRecord(r, b);
    check(fresh.size() == size);
    const bool ok = decodeRecord(r, bytes, b);
    check(ok == (bytes.size() >= size));
    if (!ok) {
        check(encodeRecord(r, b) == fresh); // untouched
        return;
    }
    const QByteArray image = encodeRecord(r, b);
    check(image == bytes.left(size));
    R again;
    check(decodeRecord(again, image, b));
    const Collector first = collect(r, b), second = collect(again, b);
    check(first.values == second.values);
    check(first.pos == size);

    QByteArray masked = image;
    maskRecordSecrets<R>(masked, 0, b);
    checkMasked(image, masked, 0, first);
}

// A text field: its bytes up to the first zero, its width kept, and back through the code page.
void fields(const QByteArray &bytes)
{
    QByteArray field = zeros(int(bytes.size() % 70));
    setFieldBytes(field, bytes);
    check(field.size() == bytes.size() % 70);
    const QByteArray shown = fieldBytes(field);
    check(!shown.contains('\0') && field.startsWith(shown));
    QByteArray edited = zeros(int(field.size()));
    setFieldText(edited, fieldEditText(field));
    check(edited.size() == field.size() && fieldBytes(edited) == shown);
}

// A block through the records of a configuration: the image set is the image read back.
void block(quint8 id, const QByteArray &bytes, Build b, int fw)
{
    GsmRecords records;
    const int size = blockSize(id, b, fw);
    check(records.blockImage(id, b, fw).size() == size);
    const bool ok = records.setBlockImage(id, bytes, b, fw);
    check(ok == (size > 0 && bytes.size() >= size));
    if (ok)
        check(records.blockImage(id, b, fw) == bytes.left(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const quint8 select = data[0];
    const Build b = (select & 0x80) ? Build::KX : Build::XJ;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    switch (select % 20) {
    case 0: roundTrip<TGSMVersion>(bytes, b); break;
    case 1: roundTrip<TGSMStatus>(bytes, b); break;
    case 2: roundTrip<TGSMToken>(bytes, b); break;
    case 3: roundTrip<TGSMConfig>(bytes, b); break;
    case 4: roundTrip<TGSMConfig103>(bytes, b); break;
    case 5: roundTrip<TGSMAPN>(bytes, b); break;
    case 6: roundTrip<TGSMTCPPort>(bytes, b); break;
    case 7: roundTrip<TGSMSecurity>(bytes, b); break;
    case 8: roundTrip<TGSMHarm>(bytes, b); break;
    case 9: roundTrip<TGSMPING>(bytes, b); break;
    case 10: roundTrip<TGSMPhonebook>(bytes, b); break;
    case 11: roundTrip<TGSMIPBook>(bytes, b); break;
    case 12: roundTrip<TGSMPeriod>(bytes, b); break;
    case 13: roundTrip<TGSMNTP>(bytes, b); break;
    case 14: roundTrip<TGSMREST>(bytes, b); break;
    case 15: roundTrip<TGSMRestart>(bytes, b); break;
    case 16: roundTrip<TGSMSerial>(bytes, b); break;
    case 17: roundTrip<TGSMLogEntry>(bytes, b); break;
    case 18: roundTrip<TGSMLogEntries>(bytes, b); break;
    default: fields(bytes); break;
    }
    // The same bytes as the image of a block of the selected number, at both firmware levels.
    const quint8 id = quint8((select >> 2) % 0x14);
    block(id, bytes, b, 102);
    block(id, bytes, b, 103);

    // As a payload and as a whole frame: masking touches the secrets alone.
    const QByteArray masked = maskPayloadSecrets(bytes);
    check(masked.size() == bytes.size());
    if (!bytes.isEmpty() && quint8(bytes[0]) == cmdLogin) {
        check(masked[0] == bytes[0]);
        for (qsizetype i = 1; i < masked.size(); ++i)
            check(masked[i] == '*');
    } else {
        for (qsizetype i = 0; i < masked.size(); ++i)
            check(masked[i] == bytes[i] || (i >= 2 && masked[i] == '*'));
    }
    if (bytes.size() >= 3 && quint8(bytes[0]) == cmdWrite && quint8(bytes[1]) == blkSecurity) {
        TGSMSecurity layout;
        checkMasked(bytes, masked, 2, collect(layout, Build::XJ));
    }
    const FrameCheck plain = checkFrame(EncodeFrame(bytes, chConfig));
    const FrameCheck shown = checkFrame(maskFrameSecrets(EncodeFrame(bytes, chConfig)));
    // The traced frame keeps the FCS of the payload sent, so it passes only when nothing was masked.
    if (masked == bytes)
        check(shown.error == plain.error && shown.payload == plain.payload);
    else if (shown.error == FrameError::None)
        check(shown.payload == masked);
    const QByteArray inner = UnstuffFrame(maskFrameSecrets(EncodeFrame(bytes, chConfig)).mid(1).chopped(1));
    check(inner.mid(3, inner.size() - 5) == masked);
    return 0;
}
