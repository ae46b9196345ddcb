#pragma once

// The built-in sample readout: an EC9 meter's date, date again, time and A+ demand, each line
// ended by CR LF. The component decodes it without a meter (`TCustomLZQJ::Test`).

#include <QByteArray>

namespace meter::online {

// The model code the sample belongs to.
inline constexpr char OnlineSampleTypek[] = "EC9";

QByteArray OnlineSampleReadout();

} // namespace meter::online
