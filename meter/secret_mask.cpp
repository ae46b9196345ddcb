#include "meter/secret_mask.h"

namespace meter {

QByteArray SecretMaskStream::feed(const QByteArray &piece)
{
    QByteArray out;
    out.reserve(piece.size() + 3);
    for (const char c : piece) {
        if (m_state == State::Secret) {
            if (c == ')' || static_cast<quint8>(c) < 0x20 || m_secretLength >= MaxSecret) {
                m_state = State::Text;
                // The character that ended the secret is looked at as text below.
            } else {
                if (m_secretLength++ == 0)
                    out.append("***");
                continue;
            }
        }
        out.append(c);
        switch (m_state) {
        case State::P:
            m_state = c == '1' || c == '2' ? State::Code : State::Text;
            break;
        case State::W:
            m_state = c == '1' ? State::W1 : State::Text;
            break;
        case State::W1:
            m_state = c == 'U' ? State::Code : State::Text;
            break;
        case State::Code:
            m_state = c == '\x02' ? State::CodeStx : c == '(' ? State::Secret : State::Text;
            break;
        case State::CodeStx:
            m_state = c == '(' ? State::Secret : State::Text;
            break;
        case State::Text:
        case State::Secret:
            m_state = State::Text;
            break;
        }
        if (m_state == State::Secret) {
            m_secretLength = 0;
        } else if (m_state == State::Text) {
            // A character that breaks one code may open the next.
            if (c == 'P')
                m_state = State::P;
            else if (c == 'W')
                m_state = State::W;
        }
    }
    return out;
}

QByteArray maskSecrets(const QByteArray &text)
{
    SecretMaskStream stream;
    return stream.feed(text);
}

QString maskSecrets(const QString &text)
{
    // Secrets are ASCII; the other characters pass through as they are.
    if (!text.contains(QLatin1String("P1")) && !text.contains(QLatin1String("P2")) &&
        !text.contains(QLatin1String("W1U")))
        return text;
    return QString::fromUtf8(maskSecrets(text.toUtf8()));
}

} // namespace meter
