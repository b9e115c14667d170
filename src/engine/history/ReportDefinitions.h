#pragma once

#include <array>
#include <string>

namespace quenvar {

// What a report ranks: the statements, hosts or programs of the blocking processes.
struct TReportSubject {
    const char* namePart;  // in the button's name: "btnTop" + namePart + "by" + measure
    const char* caption;   // "Top SQL"
    const char* column;    // the traceinfo column the report groups by
    const char* caption0;  // heading of the rank column
    const char* caption1;  // heading of the subject column
};

// How a report ranks them.
struct TReportMeasure {
    const char* namePart;
    const char* caption;    // "Average Duration"
    const char* aggregate;  // over the grouped rows; ndt is the duration of an event
    bool duration;          // the rows come from ti_temp, which carries ndt
    bool firstSamplesOnly;  // only the first sample of each blocked event counts
    const char* caption2;   // heading of the value column, also the chart's title
    const char* yAxisTitle;
};

inline constexpr int kReportSubjectCount = 3;
inline constexpr int kReportMeasureCount = 10;
inline constexpr int kReportCount = kReportSubjectCount * kReportMeasureCount;

const std::array<TReportSubject, kReportSubjectCount>& ReportSubjects();
const std::array<TReportMeasure, kReportMeasureCount>& ReportMeasures();

// A report's tag is 10 x subject + measure. Tags outside 0..29 raise std::out_of_range.
const TReportSubject& ReportSubjectOf(int tag);
const TReportMeasure& ReportMeasureOf(int tag);
// "btnTopHostbyAverageCPUTime" for tag 12.
std::string ReportButtonName(int tag);
// "Top Host by Average CPU Time" for tag 12.
std::string ReportCaption(int tag);

}  // namespace quenvar
