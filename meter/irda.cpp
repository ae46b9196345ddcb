#include "meter/irda.h"

#include "meter/trace_outputs.h"

#include "platform/time_source.h"

#include <QDebug>

namespace meter {

TCustomIRDA::TCustomIRDA(QObject *AOwner) : QObject(AOwner)
{
    if (AOwner)
        m_port = AOwner->findChild<platform::Port *>(QString(), Qt::FindDirectChildrenOnly);
}

TCustomIRDA::~TCustomIRDA()
{
    FExists = false;
}

void TCustomIRDA::setComNumber(int value)
{
    if (value == m_comNumber)
        return;
    FExists = false;
    m_comNumber = value;
}

void TCustomIRDA::setComPort(platform::Port *port)
{
    if (port == m_port)
        return;
    FExists = false;
    m_port = port;
}

void TCustomIRDA::log(const QString &line)
{
    if (Memo)
        Memo->addLine(line);
    if (onLog)
        onLog(line);
    qDebug().noquote() << line;
}

bool TCustomIRDA::probe(char byte)
{
    platform::Port *p = m_port;
    platform::Delay(250);
    if (!m_port)
        return false;
    p->setRequestToSend(false);
    platform::Delay(80);
    if (!m_port)
        return false;
    p->write(QByteArray(1, byte));
    platform::Delay(80);
    if (!m_port)
        return false;
    p->setRequestToSend(true);
    platform::Delay(80);
    return m_port && p->clearToSend();
}

void TCustomIRDA::detect()
{
    FExists = false;
    if (!m_port)
        return;
    QPointer<platform::Port> port = m_port;
    const bool wasOpen = port->isOpen();
    const platform::Port::LineSettings saved = port->lineSettings();
    IrdaSpeed = saved.baud;

    platform::Port::LineSettings probeLine = saved;
    probeLine.baud = 9600;
    probeLine.dataBits = 8;
    probeLine.parity = 0;
    probeLine.stopBits = 1;
    probeLine.dtr = true;
    probeLine.rts = true;
    port->setLineSettings(probeLine);
    if (!port->isOpen())
        port->open();
    F3Mode = false;

    for (int attempt = 0; attempt < FMaxTries && port; ++attempt) {
        if (!port->isOpen())
            port->open();
        const bool b1 = probe(0x36);
        const bool b2 = port && !probe(char(0x96));
        platform::Delay(80);
        FExists = b1 && b2;
        log(b1 ? QStringLiteral("B1") : QStringLiteral("NOT B1"));
        log(b2 ? QStringLiteral("B2") : QStringLiteral("NOT B2"));
        log(FExists ? QStringLiteral("IRDA: Exists") : QStringLiteral("IRDA: Not found !!!"));
        if (FExists)
            break;
        if (port)
            port->close();
    }

    // The port as it was.
    if (!port)
        return;
    port->setLineSettings(saved);
    if (wasOpen && !port->isOpen())
        port->open();
    else if (!wasOpen && port->isOpen())
        port->close();
}

} // namespace meter
