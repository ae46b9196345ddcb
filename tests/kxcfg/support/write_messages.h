#pragma once

// What a write of the configuration that stopped before its end says: its first line when part
// of the configuration was written, and its last line.
#include <QString>

namespace kxtest {

inline const QString PartWritten =
    QStringLiteral("Zapis konfiguracji nie został dokończony: moduł zawiera część nowej konfiguracji.\n");
inline const QString ValuesKept =
    QStringLiteral("\nWartości wpisane w formularzu zostały zachowane: aby dokończyć "
                   "zapis, naciśnij „Rozpocznij”, a po odczycie konfiguracji "
                   "„Programuj”.");

} // namespace kxtest
