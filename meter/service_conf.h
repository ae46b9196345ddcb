#pragma once

#include <QByteArray>

namespace meter {

// Service settings of the meter component, kept beside the program so that a service technician
// can switch on the communication logs or change a time-out without a new build. Every call
// reads its file anew; a missing file or key gives the default.
//
//   service.ini [SERVICE] ServiceDebug      1: daily communication log (default off)
//                         PortServiceDebug  1: daily raw port log (default off)
//                         ForeignPassword   password of other makers' meters when none is set
//                         HandshakeAddend, HandshakeModulus, ReadAnswer, StaticSeed
//                                           the maker's meters' password handshake
//   global.ini  [TCP]     Timeout           ms to wait for the TCP connection (default 5000)
class TServiceConf
{
public:
    TServiceConf() = delete;

    static bool ServiceDebug();
    static bool PortServiceDebug();
    static int GetTCPTimeout();

    // The password sent to /ABB and /EMH-family meters of other makers when `Password` is
    // empty or blank.
    static QByteArray ForeignPassword();
    // The maker's meters' handshake: the answer to a seed s is (s + addend) mod modulus in
    // hexadecimal; a read-only session answers ReadAnswer; the seed StaticSeed asks for the
    // static password.
    static int HandshakeAddend();
    static int HandshakeModulus();
    static QByteArray ReadAnswer();
    static QByteArray StaticSeed();

    // The defaults.
    static constexpr int DefaultTCPTimeout = 5000;
    static constexpr const char *DefaultForeignPassword = "51738264";
    static constexpr int DefaultHandshakeAddend = 0x3A5C;
    static constexpr int DefaultHandshakeModulus = 0x10000;
    static constexpr const char *DefaultReadAnswer = "2718";
    static constexpr const char *DefaultStaticSeed = "9999";
};

} // namespace meter
