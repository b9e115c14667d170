/*
 * Turns a TReportDocument into A4 pages of positioned elements, with every position in
 * millimetres. Build feeds a PageBuilder in order: the title, the headings, each row as one or
 * more bands, then the chart. The builder keeps the current y on its last page and opens a new
 * page when asked. Finish runs only after everything is placed, because each footer needs the page
 * total. Row heights come from TReportText measuring each cell's text in pixels at its column
 * width, converted back to millimetres with padding added.
 */
#include "view/report/ReportLayout.h"

#include <algorithm>

#include "view/report/ReportText.h"

namespace quenvar::ui {

namespace {

constexpr double kLeft = TReportLayout::kMargin;
constexpr double kTop = TReportLayout::kMargin;
// The body is 200 mm wide and ends at 285 mm, where the footer rule is drawn.
constexpr double kWidth = TReportLayout::kPageSize.width() - 2 * TReportLayout::kMargin;
constexpr double kPageFooterHeight = 7;
constexpr double kBodyBottom =
    TReportLayout::kPageSize.height() - TReportLayout::kMargin - kPageFooterHeight;

constexpr double kTitleHeight = 8;
constexpr double kHeaderHeight = 11;
constexpr double kHeadingHeight = 6;
constexpr double kLineHeight = 5.5;
constexpr double kChartBandHeight = 63;
constexpr double kChartBoxWidth = 154;
constexpr double kChartBoxHeight = 34;

// The three columns: rank, subject, value.
constexpr double kColumnWidths[3] = {23, 131, 39};
// 193 mm, narrower than the 200 mm body; the table starts at the left margin, and the chart is
// centred on it.
constexpr double kTableWidth = kColumnWidths[0] + kColumnWidths[1] + kColumnWidths[2];

constexpr double kPaddingX = 1;  // mm inside a cell's frame
constexpr double kPaddingY = 0.6;

const QColor kTitleFill(150, 191, 237);
const QColor kHeadingFill(225, 225, 225);
const QColor kOddLineFill(240, 240, 240);
const QColor kSilver(192, 192, 192);

double ColumnLeft(int column) {
    double left = kLeft;
    for (int i = 0; i < column; ++i)
        left += kColumnWidths[i];
    return left;
}

TReportTextStyle HeadingStyle() {
    TReportTextStyle style;
    style.pixelSize = 11;
    style.bold = true;
    return style;
}

TReportTextStyle CellStyle(int column) {
    TReportTextStyle style;
    style.pixelSize = 11;
    if (column == 1) {
        style.wrap = true;
        style.justify = true;
        style.alignment = Qt::AlignLeft | Qt::AlignTop;
    } else {
        style.alignment = Qt::AlignLeft | Qt::AlignTop;
    }
    return style;
}

// Wrapping width inside the padding; the subject column gives (131 - 2) mm in pixels.
double TextWidthPixels(int column) {
    return (kColumnWidths[column] - 2 * kPaddingX) * TReportText::kPixelsPerMm;
}

// Height in mm of a cell's text with its padding.
double CellHeight(const QString& text, int column) {
    return TReportText::Height(text, CellStyle(column), TextWidthPixels(column)) /
               TReportText::kPixelsPerMm +
           2 * kPaddingY;
}

// CRLF becomes LF so a page split sees one-character line breaks and can strip one after a piece.
QString Normalised(const QString& text) {
    QString result = text;
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return result;
}

class PageBuilder {
public:
    PageBuilder() { NewPage(); }

    double Y() const { return y_; }
    double Room() const { return kBodyBottom - y_; }
    // True only until something advances y_ on this page; y_ returns to kTop through NewPage.
    bool OnFreshPage() const { return y_ == kTop; }

    void NewPage() {
        pages_.append(TReportPage());
        y_ = kTop;
    }
    void Advance(double height) { y_ += height; }
    void Add(TReportElement element) { pages_.last().elements.append(std::move(element)); }

    // Footers such as "2 of 3" are added last, once the total is known. They sit below
    // kBodyBottom, outside the room that rows use.
    QList<TReportPage> Finish() {
        const int total = static_cast<int>(pages_.size());
        for (int i = 0; i < total; ++i)
            AddPageFooter(pages_[i], i + 1, total);
        return pages_;
    }

private:
    static void AddPageFooter(TReportPage& page, int number, int total) {
        TReportElement rule;
        rule.kind = TReportElement::Kind::Line;
        rule.rect = QRectF(kLeft, kBodyBottom, kWidth, 0);
        rule.frame = Qt::black;
        rule.frameWidth = 2 / TReportText::kPixelsPerMm;
        page.elements.append(rule);

        TReportElement footer;
        footer.rect = QRectF(kLeft, kBodyBottom + 0.5, kWidth, kPageFooterHeight - 0.5);
        footer.text = QStringLiteral("%1 of %2").arg(number).arg(total);
        footer.style.pixelSize = 11;
        footer.style.alignment = Qt::AlignRight | Qt::AlignVCenter;
        page.elements.append(footer);
    }

    QList<TReportPage> pages_;
    double y_ = kTop;
};

TReportElement TextCell(const QRectF& rect, const QString& text, const TReportTextStyle& style,
                        const QColor& fill) {
    TReportElement cell;
    cell.rect = rect;
    cell.text = text;
    cell.style = style;
    cell.fill = fill;
    cell.frame = kSilver;
    return cell;
}

void AddTitle(PageBuilder& builder, const TReportDocument& document) {
    TReportElement title;
    title.rect = QRectF(kLeft, builder.Y(), kWidth, kTitleHeight);
    title.text = document.Title;
    title.fill = kTitleFill;
    title.style.pixelSize = 15;
    title.style.bold = true;
    title.style.color = Qt::white;
    title.style.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    builder.Add(title);
    builder.Advance(kTitleHeight);
}

void AddHeadings(PageBuilder& builder, const TReportDocument& document) {
    // The captions fill the lower 6 mm of the 11 mm header band.
    const double top = builder.Y() + kHeaderHeight - kHeadingHeight;
    const QString captions[3] = {document.Caption0, document.Caption1, document.Caption2};
    for (int column = 0; column < 3; ++column) {
        builder.Add(TextCell(QRectF(ColumnLeft(column), top, kColumnWidths[column], kHeadingHeight),
                             captions[column], HeadingStyle(), kHeadingFill));
    }
    builder.Advance(kHeaderHeight);
}

// One band of a line; a text taller than the room left goes on in a band on the next page.
void AddLine(PageBuilder& builder, const TReportRow& row, int lineNumber) {
    // Numbers start at 1, so the first, third ... lines are shaded and even lines get a default
    // QColor.
    const QColor fill = lineNumber % 2 == 1 ? kOddLineFill : QColor();
    // The line the empty report prints instead of lines has no value either.
    const QString values[3] = {row.rank, Normalised(row.text),
                               row.rank.isEmpty() && row.text.isEmpty()
                                   ? QString()
                                   : TReportDocument::ValueText(row.value)};
    QString rest = values[1];
    bool first = true;
    // Runs at least once even for an empty text, so every row prints one band or more.
    while (first || !rest.isEmpty()) {
        double height = kLineHeight;
        for (int column = 0; column < 3; ++column)
            height = std::max(height, CellHeight(column == 1 ? rest : values[column], column));
        QString piece = rest;
        if (height > builder.Room()) {
            // minimum is the least room worth splitting into: one line, or one empty subject cell
            // if that is taller.
            const double minimum = std::max(kLineHeight, CellHeight(QString(), 1));
            // A band that fits within a whole body (280 mm) moves to a new page, as does any band
            // when less than minimum is left here. Only a band taller than a page is split, either
            // on the current page or at the top of a fresh page.
            if (!builder.OnFreshPage() &&
                (height <= kBodyBottom - kTop || builder.Room() < minimum)) {
                builder.NewPage();
                continue;
            }
            const double textRoom = (builder.Room() - 2 * kPaddingY) * TReportText::kPixelsPerMm;
            const int length =
                TReportText::FittingLength(rest, CellStyle(1), TextWidthPixels(1), textRoom);
            // When FittingLength returns 0, the whole remaining text is taken so the loop always
            // advances.
            piece = rest.left(length > 0 ? length : rest.size());
            // The split band fills the page down to the body bottom.
            height = builder.Room();
        }
        for (int column = 0; column < 3; ++column) {
            // Rank and value print only in the first band; continuation bands leave those cells
            // empty.
            QString text = column == 1 ? piece : (first ? values[column] : QString());
            builder.Add(
                TextCell(QRectF(ColumnLeft(column), builder.Y(), kColumnWidths[column], height),
                         text, CellStyle(column), fill));
        }
        builder.Advance(height);
        rest = rest.mid(piece.size());
        // When the split fell at a line end, that newline is dropped so the next band does not
        // start with a blank line.
        if (rest.startsWith(QLatin1Char('\n')))
            rest.remove(0, 1);
        first = false;
    }
}

void AddChart(PageBuilder& builder, const TReportDocument& document) {
    // The chart band stays whole: with less than 63 mm left it moves to a new page.
    if (builder.Room() < kChartBandHeight)
        builder.NewPage();
    TReportElement chart;
    chart.kind = TReportElement::Kind::Chart;
    // Centred under the table: 5 + (193 - 154) / 2 = 24.5 mm from the page edge, and 4 mm below
    // the band top.
    chart.rect = QRectF(kLeft + (kTableWidth - kChartBoxWidth) / 2, builder.Y() + 4, kChartBoxWidth,
                        kChartBoxHeight);
    chart.frame = kSilver;
    chart.chartTitle = document.ChartTitle;
    chart.axisTitle = document.YAxisTitle;
    TReportLayout::ChartBars(document.Rows, chart.barLabels, chart.barValues);
    builder.Add(chart);
    builder.Advance(kChartBandHeight);
}

}  // namespace

QList<TReportPage> TReportLayout::Build(const TReportDocument& document) {
    PageBuilder builder;
    AddTitle(builder, document);
    AddHeadings(builder, document);
    // Line numbers start at 1 for the shading in AddLine.
    for (int i = 0; i < document.Rows.size(); ++i)
        AddLine(builder, document.Rows[i], i + 1);
    AddChart(builder, document);
    return builder.Finish();
}

void TReportLayout::ChartBars(const QList<TReportRow>& rows, QStringList& labels,
                              QList<double>& values) {
    labels.clear();
    values.clear();
    double others = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const TReportRow& row = rows[i];
        if (row.rank.isEmpty() && row.text.isEmpty())
            continue;  // the empty report's line
        // A row without a value counts as 0.
        const double value = row.value.value_or(0);
        // Rows keep their order: the first kMaxBars rows get bars labelled with their rank, and
        // later rows add up into one sum. The index counts skipped empty lines too.
        if (rows.size() <= kMaxBars || i < kMaxBars) {
            labels.append(row.rank);
            values.append(value);
        } else {
            others += value;
        }
    }
    // The extra bar has no label, and it is added whenever the rows outnumber kMaxBars, even when
    // its sum is 0.
    if (rows.size() > kMaxBars) {
        labels.append(QString());
        values.append(others);
    }
}

}  // namespace quenvar::ui
