#pragma once

// Where the decoders of the neighbouring subsystems plug into the meter component: the M-Bus
// telegram decoder and the online readout (the register-read command lists per meter model and
// the decoder of a readout text). The component works without them: an online readout then
// queues no commands and reports a record with nothing read. An M-Bus decoder set here
// replaces the component's own (`GetData`).

#include "meter/lzqj_types.h"

#include <QByteArray>
#include <QList>

namespace meter {

class MBusDecoder
{
public:
    virtual ~MBusDecoder() = default;
    // One EN 13757-2 long frame from its C field to its last user-data byte, and the index of
    // that byte. True when this was the meter's last telegram.
    virtual bool GetData(TCustomLZQJ &component, const QByteArray &frame, int lastIndex) = 0;
};

class OnlineReadout
{
public:
    virtual ~OnlineReadout() = default;
    // The register-read commands of an online readout of the identified meter.
    virtual QList<QByteArray> commands(const TCustomLZQJ &component, quint32 co_online, quint32 co_stany) = 0;
    // One readout text decoded by the meter's model.
    virtual TOnlineRec decode(TCustomLZQJ &component, const QByteArray &text) = 0;
};

} // namespace meter
