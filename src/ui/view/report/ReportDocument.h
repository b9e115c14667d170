#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace quenvar::ui {

// One line of a report: its rank, the ranked statement, host or program, and the value.
struct TReportRow {
    QString rank;
    QString text;
    std::optional<double> value;
};

// What a report shows: its variables and the lines of the reporting table.
struct TReportDocument {
    QString Title;
    QString Caption0;  // heading of the rank column
    QString Caption1;  // heading of the subject column
    QString Caption2;  // heading of the value column
    QString ChartTitle;
    QString YAxisTitle;
    QList<TReportRow> Rows;

    // A value as the report writes it: whole numbers without decimals, others with at most two;
    // no value gives an empty text.
    static QString ValueText(std::optional<double> value);
};

}  // namespace quenvar::ui
