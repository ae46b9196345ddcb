#pragma once

// What the block codecs and the window's rules know of the module in session, and where the
// codecs leave the report values. Stands in for the module session's own types until the
// configurator's session code is part of this tree.
#include <QString>

#include <array>

namespace kxcfg {

struct DeviceInfo
{
    int Firmware = 0;
    bool IsKXms = false;
    bool IsKX13 = false;
    bool IsKXqm = false;
    bool Is1602 = false;
    quint32 ModuleNumber = 0;
};

class ReportValues
{
public:
    static constexpr int First = 300;
    static constexpr int Last = 500;

    QString value(int index) const
    {
        return inRange(index) ? m_values[static_cast<std::size_t>(index - First)] : QString();
    }
    QString operator[](int index) const { return value(index); }
    void set(int index, const QString &text)
    {
        if (inRange(index))
            m_values[static_cast<std::size_t>(index - First)] = text;
    }
    void clear() { m_values.fill(QString()); }
    static bool inRange(int index) { return index >= First && index <= Last; }

private:
    std::array<QString, Last - First + 1> m_values;
};

} // namespace kxcfg
