#pragma once

#include <QString>

#include <array>

namespace kxcfg {

// The report values `Params`: texts numbered 300 to 500 that a session fills (the block codecs
// and the device information) and the programming report reads by number. Numbers outside the
// range read as empty and are not stored.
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
