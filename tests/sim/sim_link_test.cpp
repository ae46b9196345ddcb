/*
 * Checks how a listen address given as text becomes a bound TCP socket, and how the result is
 * reported. Two tests drive the link inside the test process; the last starts the GSM simulator
 * and reads the address from its output. Successful binds ask for port 0, so the system picks a
 * free port and the real number has to be read back afterwards.
 */
#include "sim/common/sim_link.h"
#include "tests/support/wait.h"

#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Splits at the last colon because an IPv6 host contains colons itself: "[::1]:2222" gives
// "[::1]", then "::1" without brackets. The host must be numeric; QHostAddress does not resolve a
// name, so "localhost" here would count as no loopback.
bool isLoopback(const QString &boundAddress)
{
    const qsizetype colon = boundAddress.lastIndexOf(u':');
    QString host = boundAddress.left(colon);
    if (host.startsWith(u'['))
        host = host.mid(1, host.size() - 2);
    return QHostAddress(host).isLoopback();
}

} // namespace

TEST(TcpServerLink, AHostNameBindsWhatItResolvesTo)
{
    sim::TcpServerLink link;
    QString error;
    ASSERT_TRUE(link.listen(QStringLiteral("localhost:0"), &error)) << error.toStdString();
    EXPECT_NE(link.serverPort(), 0);
    EXPECT_TRUE(isLoopback(link.boundAddress())) << link.boundAddress().toStdString();
    EXPECT_TRUE(link.boundAddress().endsWith(QStringLiteral(":%1").arg(link.serverPort())));
}

TEST(TcpServerLink, AddressForms)
{
    struct Case
    {
        const char *address;
        bool ok;
        const char *boundPrefix;
    };
    // 65536 is one past the largest port, and names under .invalid are reserved so that they do
    // not resolve.
    const Case cases[] = {
        {"0", true, "127.0.0.1:"}, // a port alone: the loopback
        {"127.0.0.1:0", true, "127.0.0.1:"},
        {"[::1]:0", true, "[::1]:"},
        {"127.0.0.1:", false, ""},
        {"127.0.0.1:65536", false, ""},
        {"127.0.0.1:+5", false, ""},
        {"host.invalid:0", false, ""},
        {":0", false, ""},
    };
    for (const Case &c : cases) {
        sim::TcpServerLink link;
        QString error;
        const bool ok = link.listen(QString::fromLatin1(c.address), &error);
        if (QByteArray(c.address).startsWith("[::1]") && !ok)
            continue; // a host without IPv6
        EXPECT_EQ(ok, c.ok) << c.address << " " << error.toStdString();
        if (ok)
            EXPECT_TRUE(link.boundAddress().startsWith(QLatin1String(c.boundPrefix)))
                << link.boundAddress().toStdString();
        else
            EXPECT_FALSE(error.isEmpty()) << c.address;
    }
}

TEST(TcpServerLink, TheProgramSaysTheAddressItBound)
{
    QProcess sim;
    sim.start(QStringLiteral(GSM_SIM_PATH), {QStringLiteral("--listen"), QStringLiteral("localhost:0")});
    ASSERT_TRUE(sim.waitForStarted(kEventLimitMs));
    ASSERT_TRUE(sim.waitForReadyRead(kEventLimitMs));
    const QString line = QString::fromLatin1(sim.readLine()).trimmed();
    // The program is stopped before its line is checked, so a failed assertion does not leave it
    // running.
    sim.kill();
    sim.waitForFinished(10000);
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^listening on (\\S+)$")).match(line);
    ASSERT_TRUE(m.hasMatch()) << line.toStdString();
    EXPECT_TRUE(isLoopback(m.captured(1))) << line.toStdString();
}
