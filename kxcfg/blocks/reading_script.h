#pragma once

// The reading script of a schedule entry: the byte code the module plays against the meter, the
// compiler that makes it from a template's source text and the decoder that turns a script read
// from the module back into text.
#include <QByteArray>
#include <QString>

#include <optional>

namespace kxcfg {

// The script field of a schedule entry block.
constexpr int ScriptFieldSize = 512;

// The script of one schedule entry in its several forms.
struct TKXMSScript
{
    // Days of load profile to read back as chosen in the picker; -1 for a template without.
    int dni = -1;
    // The chosen template's source: its lines, each ended by CR LF, comment lines removed; empty
    // when nothing was chosen in this session.
    QByteArray templateoriginal;
    // The byte code compiled from templateoriginal at the last encoding (empty when it is empty).
    QByteArray templatecoded;
    // The script field as last read from the module (its 512 bytes); empty when not read.
    QByteArray templatefromdevice;
    // That field turned back into text, zero bytes included.
    QByteArray templatereaded;

    // A session starts: nothing chosen, nothing read.
    void clear() { *this = TKXMSScript(); }
};

// What the compiler fills into a template besides the source.
struct ScriptContext
{
    // "#METER_NUMBER": the entry's meter number (Windows-1250 bytes).
    QByteArray meterNumber;
    // "#SPEEDID": the digit of the speed of the entry's port; nothing when its speed has none.
    std::optional<char> speedDigit;
    // "#DAYSPREV": days of profile to read back (-1: none chosen).
    int dni = -1;
};

struct CompiledScript
{
    QByteArray code;
    // Why the source could not be compiled (empty when it was); the code is then empty.
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// The digit "#SPEEDID" stands for, from the text of a port's speed list ("300" .. "38400").
std::optional<char> speedDigit(const QString &speedText);

// Compiles a template's source (lines ended by CR LF; text after the last CR LF is ignored).
// A keyword line gives the codes of the statement keywords it holds, in a fixed order, with their
// operands; any other line is data, copied byte for byte after its substitutions. An operand that
// is not a number, or a "#SPEEDID" without a speed, is an error.
CompiledScript compileScript(const QByteArray &source, const ScriptContext &context);

// The text of a script field: data bytes as they are, codes by name with their operands and a
// line break (RESET_BCC without one); codes 0x90..0xFE are skipped. A code whose operands run past
// the end of the field ends the text without its name.
QByteArray decodeScript(const QByteArray &field);

} // namespace kxcfg
