#pragma once

// The table of the three programs: a test of the fixture runs once for each, with a technician at
// that program's window.
#include "technician.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace configurators_test {

class ProgramTable : public ::testing::TestWithParam<Program>
{
protected:
    void SetUp() override { t = technicianAt(GetParam()); }
    void TearDown() override
    {
        // A test may leave a link in the kept folder's place.
        if (t && QFileInfo(t->keptFolder()).isSymLink())
            QFile::remove(t->keptFolder());
        t.reset();
    }

    std::unique_ptr<Technician> t;
};

inline auto everyProgram()
{
    return ::testing::Values(Program::Kxcfg, Program::Xjgsmcfg, Program::Kx1kx3cfg);
}

inline std::string programName(const ::testing::TestParamInfo<Program> &info)
{
    switch (info.param) {
    case Program::Kxcfg: return "KXCFG";
    case Program::Xjgsmcfg: return "XJGSMCFG";
    case Program::Kx1kx3cfg: return "KX1KX3CFG";
    }
    return {};
}

} // namespace configurators_test
