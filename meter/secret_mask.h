#pragma once

#include <QByteArray>
#include <QString>

namespace meter {

// Meter passwords never reach a log in the clear: the value of a password command ("P1(...)",
// "P2(...)", framed or not) and of a key write ("W1U(...)") is replaced by "***" wherever the
// component writes a text to a debug line, a log file or the traffic buffer.
QByteArray maskSecrets(const QByteArray &text);
QString maskSecrets(const QString &text);

// The same masking over a stream that arrives in pieces (received bytes, a line's echo of a
// command): a password split across pieces ("P", "1(taj", "ne123)") is masked as if it had come
// whole. Each piece comes out at once, masked; nothing is held back. A secret ends at its ")",
// at a control character (the end of a frame or a line) or after MaxSecret characters, so a lost
// ")" never hides the rest of the traffic.
class SecretMaskStream
{
public:
    static constexpr int MaxSecret = 128;

    QByteArray feed(const QByteArray &piece);
    void reset() { *this = SecretMaskStream(); }

private:
    enum class State {
        Text,     // nothing pending
        P,        // "P" seen
        W,        // "W" seen
        W1,       // "W1" seen
        Code,     // "P1", "P2" or "W1U" seen: an STX or "(" may follow
        CodeStx,  // the code and an STX seen: "(" may follow
        Secret,   // inside the parentheses
    };
    State m_state = State::Text;
    int m_secretLength = 0;
};

} // namespace meter
