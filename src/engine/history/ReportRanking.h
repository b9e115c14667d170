#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/DateTime.h"

namespace quenvar {

class TDataStorage;
struct TReportMeasure;

// One line of a report as the reporting table holds it: f0 the rank ("1", "2", ...), f1 the
// statement, host or program, f2 the measured value (empty when no row had one).
struct TReportLine {
    std::string rank;
    std::string text;
    std::optional<double> value;

    bool operator==(const TReportLine&) const = default;
};

// A selected head-blocker row of a duration report with its event's duration (ndt).
struct TRowDuration {
    int64_t id = 0;
    std::optional<int64_t> ndt;

    bool operator==(const TRowDuration&) const = default;
};

// The ranking behind the reports, computed inside the history database on the view's own
// connection: the rows of the head blockers (empty blockname) polled within the period, grouped
// by the report's subject column and ranked by its aggregate, written into the reporting table
// and read back from it. Values are bound as parameters; column and aggregate come only from the
// fixed report tables. Failures raise HistoryError.
//
// The duration of an event (ndt) of a row a is the largest dt among the rows b of the same
// dbname, spid and sqlcommand whose first-seen moment (b's poll time minus b's dt) lies within one
// second of a's poll time. The duration reports select their rows with ndt into the temporary
// table ti_temp, which lives on this connection only and is dropped after use.
class TReportRanking {
public:
    // How ndt is computed. Literal runs the definition as one correlated subquery per selected
    // row over the whole traceinfo table; it is kept to check the indexed form against.
    enum class NdtMethod { Indexed, Literal };

    explicit TReportRanking(TDataStorage& history, NdtMethod method = NdtMethod::Indexed);

    // Replaces the reporting table's rows with the ranking of report tag (10 x subject +
    // measure) over [start, end], both included, and returns them in rank order. A period without
    // rows gives one line with empty rank and text and the value 0.
    std::vector<TReportLine> Rank(int tag, TDateTime start, TDateTime end);

    // The selected rows of a duration report (every sample, or the first sample of each event)
    // with their ndt, in id order.
    std::vector<TRowDuration> Durations(TDateTime start, TDateTime end, bool firstSamplesOnly);

private:
    void SelectDurationRows(TDateTime start, TDateTime end, bool firstSamplesOnly);
    void SelectDurationRowsLiteral(const std::string& rowFilter, TDateTime start, TDateTime end);
    void SelectDurationRowsIndexed(const std::string& rowFilter, TDateTime start, TDateTime end);
    void DropDurationRows();
    void FillReporting(const TReportMeasure& measure, const std::string& column, TDateTime start,
                       TDateTime end);
    std::vector<TReportLine> ReadReporting();

    TDataStorage& history_;
    NdtMethod method_;
};

}  // namespace quenvar
