// The component's face: its properties, public queries and operations, each handed to the
// session it owns.
#include "meter/lzqj.h"

#include "meter/lzqj_errors.h"
#include "meter/meter_identity.h"
#include "meter/online/online_number.h"
#include "meter/session/session.h"
#include "meter/session/session_states.h"

#include "platform/ini_file.h"

#include <QStringList>

namespace meter {

// Members are initialised in declaration order, and the header declares m_s first and m_f next,
// before the public reference fields that are bound through m_f; moving either one below them
// would bind references through an uninitialised member. While the Session is being constructed,
// none of those references is bound yet, so its constructor must not read them through the
// component it is given. The references point into this one session, so m_s must never be replaced
// during the component's life.
TCustomLZQJ::TCustomLZQJ(QObject *AOwner)
    : QObject(AOwner), m_s(std::make_unique<Session>(*this)), m_f(*m_s), _mbusMeterType(m_s->_mbusMeterType),
      _mbusMeterVer(m_s->_mbusMeterVer), _mbusExtAddr(m_s->_mbusExtAddr), _mbusProducent(m_s->_mbusProducent),
      _mbusMeterNo(m_s->_mbusMeterNo), _mbustemp(m_s->_mbustemp), _mbusFrame(m_s->_mbusFrame),
      _mbusData(m_s->_mbusData), NextFCB(m_s->NextFCB)
{
}

// Defaulted here and not in the header because destroying the unique_ptr needs the complete
// Session type, which the header only forward-declares. The event members are declared before m_s,
// so they still exist while the session is being destroyed.
TCustomLZQJ::~TCustomLZQJ() = default;

// ----------------------------------------------------------------------------------------------
// Properties

void TCustomLZQJ::setComNumber(int value)
{
    m_f.FComNumber = value;
}

QString TCustomLZQJ::ComDevice() const
{
    // Goes through the session instead of returning FComDevice, so do not assume it gives back
    // exactly what setComDevice stored.
    return m_s->ComDevice();
}

void TCustomLZQJ::setComDevice(const QString &device)
{
    m_f.FComDevice = device;
}

void TCustomLZQJ::setComSpeed(int value)
{
    m_f.FComSpeed = value;
    // The new speed is already in FComSpeed when the session is told, so storing the field alone
    // is not a substitute for this setter.
    m_s->comSpeedSet(value);
}

void TCustomLZQJ::setPassword(const QByteArray &value)
{
    m_f.FPassword = value.left(10);
    // After the cut, between 0 and 10 blanks are missing: "1234" gets six, a full ten characters
    // get an empty array, and an empty value becomes ten blanks.
    m_f.FPassword.append(QByteArray(10 - m_f.FPassword.size(), ' '));
}

void TCustomLZQJ::setEthIP(const QString &value)
{
    // Stored as given first, so that the early return below leaves the text untouched when it is
    // not in the fixed-width form, such as a host name.
    m_f.FEthIP = value;
    QStringList octets;
    for (int at : {0, 4, 8, 12}) {
        int n = 0;
        if (!platform::strToIntOk(value.mid(at, 3).trimmed(), &n))
            return;
        octets << QString::number(n);
    }
    m_f.FEthIP = octets.join(QLatin1Char('.'));
}

// ----------------------------------------------------------------------------------------------
// Public methods

void TCustomLZQJ::Connect()
{
    m_s->Connect();
}

void TCustomLZQJ::TestConnect(platform::Port *Port, QObject *AOwner)
{
    m_s->TestConnect(Port, AOwner);
}

void TCustomLZQJ::Disconnect()
{
    m_s->Disconnect();
}

void TCustomLZQJ::DisconnectFromMeter()
{
    m_s->DisconnectFromMeter();
}

void TCustomLZQJ::ReadByModem()
{
    m_s->ReadByModem();
}

bool TCustomLZQJ::SendCommand(const QByteArray &S)
{
    return m_s->SendCommand(S);
}

int TCustomLZQJ::GetMachineState() const
{
    return m_s->GetMachineState();
}

QString TCustomLZQJ::GetMainResultStr(int code)
{
    // The namespace qualifier is essential: the member has the same name and signature, so an
    // unqualified call would recurse without end. The same holds for GetMainStatustStr.
    return meter::GetMainResultStr(code);
}

QString TCustomLZQJ::GetMainStatustStr(int state)
{
    return meter::GetMainStatustStr(state);
}

QByteArray TCustomLZQJ::GetMeterNumber() const
{
    // The identity queries are free functions that work from the session's fields; the qualifier
    // keeps the member of the same name from hiding them.
    return meter::GetMeterNumber(m_f);
}

QByteArray TCustomLZQJ::GetMeterSoftStr() const
{
    return meter::GetMeterSoftStr(m_f);
}

quint8 TCustomLZQJ::GetMeterSoftByte() const
{
    return meter::GetMeterSoftByte(m_f);
}

int TCustomLZQJ::GetMRVSoft() const
{
    return meter::GetMRVSoft(m_f);
}

QByteArray TCustomLZQJ::GetMeterType() const
{
    return meter::GetMeterType(m_f);
}

QString TCustomLZQJ::GetMBusData() const
{
    // Meter types other than 0 and 1 give an empty kind, which leaves two blanks in a row in the
    // text.
    const QString kind = _mbusMeterType == 0   ? QStringLiteral("xRU")
                         : _mbusMeterType == 1 ? QStringLiteral("xGUN")
                                               : QString();
    // The four values go in with a single arg() call, so a percent sign followed by a digit inside
    // a decoded value is not taken for a placeholder, as it could be with chained calls.
    return QStringLiteral("Typ: %1 %2 %3; Adres rozszerzony: %4")
        .arg(QString::fromLatin1(_mbusProducent), kind, QString::fromLatin1(_mbusMeterVer),
             QString::fromLatin1(_mbusExtAddr));
}

void TCustomLZQJ::ReadOnline(quint32 co_online, quint32 co_stany)
{
    m_s->ReadOnline(co_online, co_stany);
}

void TCustomLZQJ::DecodeOnline(const QByteArray &s)
{
    m_s->DecodeOnline(s);
}

void TCustomLZQJ::Test()
{
    m_s->Test();
}

double TCustomLZQJ::GetUnitMultiplier(quint8 Kind, const QByteArray &UnitText)
{
    // The view borrows the bytes of UnitText without copying them and carries their length, so it
    // must not outlive this call.
    return online::GetUnitMultiplier(Kind, std::string_view(UnitText.constData(), UnitText.size()));
}

void TCustomLZQJ::SetNullDelay(bool Wysylac, int Ile, int Delay)
{
    NullWysylac = Wysylac;
    NullIle = Ile;
    NullDelay = Delay;
    // The flag is logged as -1 for true and 0 for false: (true, 3, 20) gives " W:-1 I:3 D:20".
    AddToDebug(QStringLiteral(" W:%1 I:%2 D:%3").arg(Wysylac ? -1 : 0).arg(Ile).arg(Delay));
}

QByteArray TCustomLZQJ::GetBufferForLogging()
{
    // With buffer logging off, the caller gets nothing, but bytes already collected stay in
    // BuffLog.
    if (!IsBuffLogging)
        return {};
    QByteArray out;
    // Swapping with an empty array hands the log over without a copy and clears BuffLog in the
    // same step, so the next call returns only what was added since.
    out.swap(BuffLog);
    return out;
}

void TCustomLZQJ::ReadProfile(int CycBack, QDate DFrom, QDate DTo)
{
    m_s->ReadProfile(CycBack, DFrom, DTo);
}

// ----------------------------------------------------------------------------------------------
// Helpers the decoders use

void TCustomLZQJ::AddToDebug(const QString &S)
{
    m_s->AddToDebug(S);
}

QByteArray TCustomLZQJ::WrapTransparent(const QByteArray &S)
{
    return m_s->WrapTransparent(S);
}

void TCustomLZQJ::COMPutString(const QByteArray &T)
{
    m_s->COMPutString(T);
}

void TCustomLZQJ::COMPutChar(char C)
{
    m_s->COMPutChar(C);
}

// ----------------------------------------------------------------------------------------------
// M-Bus

bool TCustomLZQJ::SetMBusBasicAddress(quint8 _newaddress)
{
    return m_s->SetMBusBasicAddress(_newaddress);
}

bool TCustomLZQJ::SetMBusExtendedAddress(qint64 _newaddress)
{
    return m_s->SetMBusExtendedAddress(_newaddress);
}

bool TCustomLZQJ::SetMBusSpeed(int _newspeed)
{
    return m_s->SetMBusSpeed(_newspeed);
}

bool TCustomLZQJ::SetMBusDTByAddr(const QDateTime &_newdt)
{
    return m_s->SetMBusDTByAddr(_newdt);
}

void TCustomLZQJ::GetDTFrame(const QDateTime &dt)
{
    m_s->GetDTFrame(dt);
}

void TCustomLZQJ::GetTableFrame(quint8 table)
{
    m_s->GetTableFrame(table);
}

bool TCustomLZQJ::GetData(const QByteArray &Data)
{
    return m_s->GetData(Data);
}

// ----------------------------------------------------------------------------------------------
// Wiring

void TCustomLZQJ::setOnlineReadout(OnlineReadout *readout)
{
    m_s->setOnlineReadout(readout);
}

void TCustomLZQJ::setSerialPort(platform::Port *port)
{
    m_s->setSerialPort(port);
}

void TCustomLZQJ::setSocketPort(platform::Port *port)
{
    m_s->setSocketPort(port);
}

platform::Port *TCustomLZQJ::FComPort() const
{
    return m_s->FComPort();
}

void TCustomLZQJ::releasePort()
{
    m_s->releasePort();
}

int TCustomLZQJ::portBaud() const
{
    return m_s->portBaud();
}

void TCustomLZQJ::ApdComPortTriggerAvail(const TACArray &block)
{
    m_s->ApdComPortTriggerAvail(block);
}

platform::Timer *TCustomLZQJ::MainTimer() const
{
    return m_s->MainTimer();
}

platform::Timer *TCustomLZQJ::MachineWatchDog() const
{
    return m_s->MachineWatchDog();
}

} // namespace meter
