#pragma once

// The register-read commands of an online readout: which quantities (`co_online`) and energy
// registers (`co_stany`) to read, asked of a meter model (`typek`) in its own command family.
// Each command is a text whose first two characters are the IEC 62056-21 command code.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>

namespace meter::online {

// The commands in sending order, from the request variants of the online section that the family
// row of `typek` names (meter/families); empty when `typek` names no family with an online
// section or no variant covers the firmware value. `mrvSoft` is GetMRVSoft, `softByte` GetMeterSoftByte.
QList<QByteArray> OnlineRequestCommands(QByteArrayView typek, int mrvSoft, int softByte, quint32 co_online,
                                        quint32 co_stany);

// For the commands of that section that do not name the register they read ("R1_REG3C()"), the
// code the meter's answer carries: command -> code(s).
QHash<QByteArray, QList<QByteArray>> OnlineAnswerCodes(QByteArrayView typek, int mrvSoft, int softByte);

} // namespace meter::online
