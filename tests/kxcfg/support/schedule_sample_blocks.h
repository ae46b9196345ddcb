#pragma once

// Schedule entry blocks (05..0C) as a ROr-u holds them, built field by field from the block's
// layout, for the tests of the schedule entries, the configuration files and the report.
#include <QByteArray>

namespace kxtest {

struct ScheduleSample
{
    bool active = true;
    QByteArray ftpAddress = "ftp.odczyty.example";
    int ftpPort = 21;
    QByteArray ftpDir = "/odczyty";
    QByteArray ftpUser = "monter";
    QByteArray ftpPass = "tajne";
    QByteArray fileName = "odczyt";
    bool addDateTime = true;
    bool compress = false;
    QByteArray script; // the script's bytes, zero-filled to 512
    int interface = 0; // 0 RS-485, 1 CLO
    QByteArray meterNumber = "12345678";
};

// The 1024 bytes of an entry's block.
QByteArray scheduleBlock(const ScheduleSample &s);
// The sample entry n (1..8): each with its own meter number, file name and script, entry 3 off,
// entry 4 on the CLO port.
ScheduleSample sampleEntry(int n);

} // namespace kxtest
