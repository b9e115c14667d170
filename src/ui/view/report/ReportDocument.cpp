/*
 * Formats report values with at most two decimals, dropping trailing zeros and a bare decimal
 * point.
 */
#include "view/report/ReportDocument.h"

#include <cmath>

namespace quenvar::ui {

QString TReportDocument::ValueText(std::optional<double> value) {
    if (!value)
        return QString();
    // Examples: 2.5 gives "2.50" and then "2.5"; 3 gives "3." and then "3"; -0.001 rounds to -0,
    // printed "-0.00", reaches "-0" and is returned as "0".
    const double rounded = std::round(*value * 100) / 100;
    QString text = QString::number(rounded, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

}  // namespace quenvar::ui
