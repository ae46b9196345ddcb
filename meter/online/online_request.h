#pragma once

// The register-read commands of an online readout: which quantities (`co_online`) and energy
// registers (`co_stany`) to read, asked of a meter model (`typek`) in its own command family.
// Each command is a text whose first two characters are the IEC 62056-21 command code.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace meter::online {

// The commands in sending order; empty when `typek` names no model or no variant covers the
// firmware value. `mrvSoft` is GetMRVSoft, `softByte` GetMeterSoftByte.
QList<QByteArray> OnlineRequestCommands(QByteArrayView typek, int mrvSoft, int softByte, quint32 co_online,
                                        quint32 co_stany);

} // namespace meter::online
