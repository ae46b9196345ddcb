#pragma once

namespace kxcfg {

// Holds a re-entry guard for the lifetime of a scope: set on entry, cleared on every way out.
class FlagScope
{
public:
    explicit FlagScope(bool &flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &m_flag;
};

} // namespace kxcfg
