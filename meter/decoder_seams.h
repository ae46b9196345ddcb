#pragma once

// Where the online readout plugs into the meter component: the register-read command lists per
// meter model and the decoder of a readout text. The component works without it: an online
// readout then queues no commands and reports a record with nothing read.

#include "meter/lzqj_types.h"

#include <QByteArray>
#include <QList>

namespace meter {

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
