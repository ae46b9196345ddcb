#pragma once

#include "gsmcfg/protocol/gsm_records.h"

// An event-log entry (status 1, one fixed time stamp) with its id, type, code and parameter text.
inline gsm::TGSMLogEntry entry(quint8 id, quint8 type, quint16 code, const QByteArray &text = {})
{
    gsm::TGSMLogEntry e;
    e.Stat = 1;
    e.Time = {33, 7, 14, 5, 3, 21};
    e.EventId = id;
    e.EventType = type;
    e.EventCode = code;
    gsm::setFieldBytes(e.EventTxt, text);
    return e;
}
