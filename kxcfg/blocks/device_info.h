#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kxcfg {

// A numbered text of the text table in the current language.
using TextLookup = std::function<QString(int number)>;

// The device kinds of the KX family, by firmware number (major x 100 + minor).
enum class DeviceKind { Unknown, ROru, VA1ZO3, KXqm };
DeviceKind deviceKindOf(int firmware);
// The modules of a kind and their firmware versions, as the launcher lists them
// ("KXqm v. 20.xx, 21.xx"); empty for Unknown.
QString deviceKindTitle(DeviceKind kind);
// The modules that offer only "GPRS - praca ciągła".
bool is1602Firmware(int firmware);
// A firmware number as the module tells it: "01.05" for 105.
QString firmwareVersionText(int firmware);

// The rates of a module's port speed lists (`cbSpeedNr1`, `cbSpeedNr2`), by its firmware. The
// lists of a kind differ between firmware versions (the ROr-u's begin at 600 below 1.04, at 1200
// from it on), so a position in a list is a rate only with the firmware it was taken on. A kind
// without port 1 (VA-1/ZO-3, KXqm) has an empty list for it; a firmware of no kind, both.
struct PortSpeeds
{
    QStringList nr1;
    QStringList nr2;
    const QStringList &list(int port) const { return port == 1 ? nr1 : nr2; }
};
PortSpeeds portSpeeds(int firmware);
// The speed lists of the port (1 or 2) on every firmware of the kind, each different list once.
QList<QStringList> portSpeedListsOfKind(DeviceKind kind, int port);

// What block 00 (the module's identity) says, and what the window makes of it. Every field
// starts empty: a short block leaves nothing of a previous module.
struct DeviceInfo
{
    // How the rows of the port page and the time page are laid out.
    enum class Layout {
        Unchanged,        // no known kind
        Compact,          // VA-1/ZO-3 and KXqm: no port 1, the "13" time and pulse groups
        RoruWithPort1,    // ROr-u with the CLO port
        RoruWithoutPort1, // ROr-u whose serial number says it has no CLO port
    };

    int FirstF = 0;
    int SecondF = 0;
    int Firmware = 0;
    bool IsKXms = false;
    bool IsKX13 = false;
    bool IsKXqm = false;
    bool Is1602 = false;
    // The serial number: read for a KXqm and for a ROr-u from firmware 1.04 on; 0 otherwise.
    quint32 ModuleNumber = 0;
    bool moduleNumberRead = false;

    DeviceKind kind = DeviceKind::Unknown;
    QString kindName; // "ROr-u", "VA-1/ZO-3", "KXqm" or empty

    // The device-information text for `memDevInfo` (lines end in CR LF).
    QString text;
    // Report values this block fills (301, 302, 303, 337).
    QMap<int, QString> params;
    // New items of the port speed lists (portSpeeds()), when the block rebuilds them: for every
    // module of a known kind.
    std::optional<QStringList> speedsNr1; // `cbSpeedNr1`
    std::optional<QStringList> speedsNr2; // `cbSpeedNr2`
    // Caption of the port-2 row (`mxFlatLabel5`); empty: unchanged.
    QString portTwoCaption;
    // What UI text 180 ("Interfejs:") reads for this module; empty: unchanged.
    QString interfaceLabel;
    // `edNumber`, when the serial number is one the edit can show.
    std::optional<QString> numberText;
    // Maximum of the progress bar for a read (5, or 14 for a ROr-u from 1.04 on).
    int progressMax = 5;
    Layout layout = Layout::Unchanged;
};

// The module as the technician knows it: its kind and firmware ("ROr-u, firmware 01.05").
QString moduleDescription(const DeviceInfo &d);

// Decodes the data of the accepting reply to the read of block 00 (block number first; offsets
// from 80 on are ignored; any length).
DeviceInfo DecodeBlock00(const QByteArray &data, const TextLookup &text);

} // namespace kxcfg
