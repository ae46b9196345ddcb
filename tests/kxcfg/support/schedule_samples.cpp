/*
 * Fills the window by handing sample blocks to its codecs as if they were replies; the module's
 * kind must already be applied to the window.
 */
#include "schedule_samples.h"

#include "kxcfg/ui/block_codecs.h"
#include "kxcfg/ui/tfrm_gprs1.h"
#include "sim/kx/kx_sample_blocks.h"

namespace kxtest {

namespace {

QByteArray withNumber(int block, const QByteArray &contents)
{
    return QByteArray(1, char(block)) + contents;
}

} // namespace

void readSampleModule(kxcfg::TfrmGPRS1 &f, int firmware)
{
    const bool schedule = firmware >= 104 && firmware < 500;
    for (int block = 1; block <= (schedule ? 4 : 3); ++block)
        f.codecs().decodeBlock(block, withNumber(block, sim::sampleBlock(firmware, block)));
    if (schedule) {
        // Entries 1 to 8 travel in blocks 5 to 12.
        for (int n = 1; n <= 8; ++n)
            f.codecs().decodeBlock(n + 4, withNumber(n + 4, scheduleBlock(sampleEntry(n))));
    }
}

} // namespace kxtest
