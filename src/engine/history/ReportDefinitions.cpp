/*
 * Holds the fixed tables of the three report subjects and ten measures, each built once on first
 * use and returned by reference. A report tag is split into a subject (tag / 10) and a measure
 * (tag % 10), and the button name and caption are built from the two.
 */
#include "engine/history/ReportDefinitions.h"

#include <stdexcept>

namespace quenvar {

const std::array<TReportSubject, kReportSubjectCount>& ReportSubjects() {
    // Array position is the subject part of the tag, so reordering entries changes which report
    // each tag means.
    static const std::array<TReportSubject, kReportSubjectCount> subjects{{
        {"SQL", "Top SQL", "sqlcommand", "SQL No.", "SQL Statement"},
        {"Host", "Top Host", "hostname", "Host No.", "Host"},
        {"Program", "Top Program", "program_name", "Program No.", "Program"},
    }};
    return subjects;
}

const std::array<TReportMeasure, kReportMeasureCount>& ReportMeasures() {
    // Array position is the measure part of the tag. The maxima count every sample, while the
    // other measures count only each event's first.
    static const std::array<TReportMeasure, kReportMeasureCount> measures{{
        {"Frequency", "Frequency", "count(*)", false, true, "Frequency", ""},
        {"AverageDuration", "Average Duration", "avg(ndt)", true, true, "Avg. Duration (sec.)",
         "Time (sec.)"},
        {"AverageCPUTime", "Average CPU Time", "avg(cpu)", false, true, "Avg. CPU Time (ms.)",
         "Time (ms.)"},
        {"AverageIO", "Average IO", "avg(physical_io)", false, true, "Avg. Physical IO",
         "Physical IO"},
        {"TotalDuration", "Total Duration", "sum(ndt)", true, true, "Total Duration (sec.)",
         "Time (sec.)"},
        {"TotalCPUTime", "Total CPU Time", "sum(cpu)", false, true, "Total CPU Time (ms.)",
         "Time (ms.)"},
        {"TotalIO", "Total IO", "sum(physical_io)", false, true, "Total Physical IO",
         "Physical IO"},
        {"MaximalDuration", "Maximal Duration", "max(ndt)", true, false, "Maximal Duration (sec.)",
         "Time (sec.)"},
        {"MaximalCPUTime", "Maximal CPU Time", "max(cpu)", false, false, "Maximal CPU Time (ms.)",
         "Time (ms.)"},
        {"MaximalIO", "Maximal IO", "max(physical_io)", false, false, "Maximal Physical IO",
         "Physical IO"},
    }};
    return measures;
}

namespace {

void CheckTag(int tag) {
    // Checking first keeps the division and remainder within both arrays; a negative tag would
    // otherwise index before them.
    if (tag < 0 || tag >= kReportCount)
        throw std::out_of_range("report tag " + std::to_string(tag) + " is not one of 0 to 29");
}

}  // namespace

const TReportSubject& ReportSubjectOf(int tag) {
    CheckTag(tag);
    // For example, tag 27 gives subject 27 / 10 = 2 (Program) and measure 27 % 10 = 7
    // (MaximalDuration).
    return ReportSubjects()[tag / kReportMeasureCount];
}

const TReportMeasure& ReportMeasureOf(int tag) {
    CheckTag(tag);
    return ReportMeasures()[tag % kReportMeasureCount];
}

std::string ReportButtonName(int tag) {
    // Tag 27 gives "btnTopProgrambyMaximalDuration".
    return std::string("btnTop") + ReportSubjectOf(tag).namePart + "by" +
           ReportMeasureOf(tag).namePart;
}

std::string ReportCaption(int tag) {
    return std::string(ReportSubjectOf(tag).caption) + " by " + ReportMeasureOf(tag).caption;
}

}  // namespace quenvar
