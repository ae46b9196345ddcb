#pragma once

#include <QByteArray>

namespace kxcfg {

// A module frame as the protocol memo shows it: its bytes as upper-case hexadecimal digits, with
// the secrets of the block it carries (block 01's SIM PIN, APN password and remote configuration
// password, a schedule entry's FTP password) shown as "*", and its CRC too when anything was
// masked (it would tell about the secret). `masked` says whether anything was.
QByteArray memoFrameText(const QByteArray &frame, bool *masked = nullptr);

} // namespace kxcfg
