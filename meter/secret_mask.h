#pragma once

#include <QByteArray>
#include <QString>

namespace meter {

// Meter passwords and keys never reach a log in the clear. What is masked is told by the meaning
// of the command, whatever its framing:
// - a password command: "P1" or "P2", an STX or none, then the password in parentheses;
// - a write to a password or key register: "W1", an STX or none (framed, the STX follows the
//   code: SOH "W1" STX "U(key)" ETX BCC), the register ("U"), then the value in parentheses;
// - the communication unit's log-on: "0100PI" and the password up to the frame's end (EOT).
// The secret is replaced by "***" (its length is not shown either), and in a frame that carried
// one the block-check byte after ETX is replaced by "*": it would tell one byte about the secret.
// This holds wherever the component writes a text to a debug line, a log file or the traffic
// buffer.
QByteArray maskSecrets(const QByteArray &text);
QString maskSecrets(const QString &text);

// The same masking over a stream that arrives in pieces (received bytes, a line's echo of a
// command, a frame sent one character at a time): a password split across pieces ("P", "1(taj",
// "ne123)") is masked as if it had come whole. Each piece comes out at once, masked; nothing is
// held back. A secret ends at its ")", at a control character (the end of a frame or a line) or
// after MaxSecret characters, so a lost ")" never hides the rest of the traffic.
class SecretMaskStream
{
public:
    static constexpr int MaxSecret = 128;

    QByteArray feed(const QByteArray &piece);
    QString feed(const QString &piece);
    // A secret that carries no mark of its own (the adapter's log-on password, a line of its own)
    // was just sent: its echo is masked wherever it comes, after a line end or the rest of a
    // prompt as well as at once, until endEcho(). Since nothing is held back, the bytes that
    // begin like the secret are masked before it is known whether the rest follows: the
    // expectation is for the short while the echo may come.
    void expectEcho(const QByteArray &secret);
    void endEcho();
    void reset() { *this = SecretMaskStream(); }

private:
    // One character (a byte, or a UTF-16 unit of a text), appended masked to out.
    template <class Out> void put(char16_t c, Out &out);
    void enterSecret(bool parenthesised);
    // How much of the echoed secret the last characters are once c has come.
    qsizetype echoMatchAfter(char16_t c) const;

    enum class State {
        Text,   // outside a secret
        Secret, // inside one
        Check,  // ETX after a secret seen: the next character is the block check
    };
    State m_state = State::Text;
    bool m_parenthesised = false; // the secret ends at ")"
    int m_secretLength = 0;
    bool m_frameHadSecret = false; // a secret ended and no new frame or line began since
    QByteArray m_recent;           // the last characters outside secrets (ASCII, control chars kept)
    QByteArray m_echo;             // a secret whose echo may come
    qsizetype m_echoMatched = 0;   // how much of it the last characters were
};

} // namespace meter
