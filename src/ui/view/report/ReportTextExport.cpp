/*
 * Writes the report as CSV, HTML or RTF. CSV comes from the document's rows, with fields quoted
 * only when needed. HTML places each element as an absolutely positioned box in millimetres, with
 * the chart as an embedded base64 PNG. RTF writes a header with a colour table, document info, the
 * page setup and a footer with page fields. It then groups each page's non-footer elements by top
 * edge into bands, written as table rows or as a chart picture. ChartPng serves both HTML and RTF.
 */
#include "view/report/ReportTextExport.h"

#include <QBuffer>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <cmath>

#include "view/report/ReportChart.h"
#include "view/report/ReportExport.h"
#include "view/report/ReportText.h"

namespace quenvar::ui {

namespace {

QString CsvField(const QString& text) {
    // Only fields holding a separator, a quote or a line break are quoted. For example, a;b
    // becomes "a;b" and say "x" becomes "say ""x""".
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString CsvLine(const QStringList& fields) {
    QStringList quoted;
    for (const QString& field : fields)
        quoted << CsvField(field);
    // Every line, the last one included, ends with CRLF.
    return quoted.join(QLatin1Char(';')) + QStringLiteral("\r\n");
}

// The chart of a page as a PNG, at 192 dpi for a sharp print.
QByteArray ChartPng(const TReportElement& chart, QSize* pixels = nullptr) {
    // Scale 2 doubles the 96-dpi layout resolution. A 100 mm wide chart gives ceil(100 × 3.78 × 2)
    // = 756 pixels.
    const double scale = 2;
    const double perMm = TReportText::kPixelsPerMm;
    QImage image(QSize(static_cast<int>(std::ceil(chart.rect.width() * perMm * scale)),
                       static_cast<int>(std::ceil(chart.rect.height() * perMm * scale))),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The painter is scaled, so the chart paints in layout pixels just as on a page.
        painter.scale(scale, scale);
        const QRectF box(0, 0, chart.rect.width() * perMm, chart.rect.height() * perMm);
        TReportChart::Paint(painter, chart, box);
        painter.setPen(QPen(chart.frame, chart.frameWidth * perMm));
        painter.drawRect(box);
    }
    // The pixel size is an optional output, and RtfChart needs it for the picture's dimensions.
    if (pixels)
        *pixels = image.size();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QString CssColour(const QColor& colour) {
    // HexRgb gives #rrggbb and drops any alpha.
    return colour.name(QColor::HexRgb);
}

QString Mm(double value) {
    // Values get two decimals and a unit, for example 5 becomes 5.00mm.
    return QString::number(value, 'f', 2) + QStringLiteral("mm");
}

QString HtmlElement(const TReportElement& element) {
    const QRectF& r = element.rect;
    QString style = QStringLiteral("left:%1;top:%2;width:%3;height:%4;")
                        .arg(Mm(r.left()), Mm(r.top()), Mm(r.width()), Mm(r.height()));
    // A rule is only positioned here; its look comes from the .rule class.
    if (element.kind == TReportElement::Kind::Line)
        return QStringLiteral("<div class=\"rule\" style=\"%1\"></div>\n").arg(style);
    if (element.kind == TReportElement::Kind::Chart) {
        return QStringLiteral(
                   "<img class=\"cell\" style=\"%1\" alt=\"%2\" "
                   "src=\"data:image/png;base64,%3\">\n")
            .arg(style, element.chartTitle.toHtmlEscaped(),
                 QString::fromLatin1(ChartPng(element).toBase64()));
    }
    if (element.fill.isValid())
        style += QStringLiteral("background:%1;").arg(CssColour(element.fill));
    // The border is always 1px, whatever the element's frameWidth.
    if (element.frame.isValid())
        style += QStringLiteral("border:1px solid %1;").arg(CssColour(element.frame));
    // Pixel sizes are already 96-dpi pixels, which is what CSS px means.
    style += QStringLiteral("font-size:%1px;color:%2;")
                 .arg(element.style.pixelSize)
                 .arg(CssColour(element.style.color));
    if (element.style.bold)
        style += QStringLiteral("font-weight:bold;");
    // Only right alignment and justify are carried over. Justify is appended later, so it wins in
    // CSS when both are set.
    if (element.style.alignment & Qt::AlignRight)
        style += QStringLiteral("text-align:right;");
    if (element.style.justify)
        style += QStringLiteral("text-align:justify;");
    // A line height equal to the cell height centres a single line vertically.
    if (element.style.alignment & Qt::AlignVCenter)
        style += QStringLiteral("line-height:%1;").arg(Mm(r.height()));
    // pre keeps blanks and stops unwrapped cells from wrapping.
    if (!element.style.wrap)
        style += QStringLiteral("white-space:pre;");
    QString text = element.text.toHtmlEscaped();
    // Escaping comes first, otherwise the inserted <br> would itself be escaped.
    text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return QStringLiteral("<div class=\"cell\" style=\"%1\">%2</div>\n").arg(style, text);
}

// RTF text: escapes and every character outside ASCII as \uN?.
QByteArray RtfText(const QString& text) {
    QByteArray out;
    for (QChar c : text) {
        const ushort u = c.unicode();
        // Backslash and braces are RTF syntax, so they are written with a backslash before them.
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u < 0x20) {
            out += ' ';
        } else if (u < 0x80) {
            out += static_cast<char>(u);
        } else {
            out += "\\u" + QByteArray::number(static_cast<short>(u)) + "?";
        }
    }
    return out;
}

int Twips(double mm) {
    // At 1440 twips to the inch, 5 mm is 283.46, rounded to 283.
    return static_cast<int>(std::lround(mm * 1440 / 25.4));
}

// The colours the RTF uses, in its colour table order (index 1 up).
const QList<QColor>& RtfColours() {
    static const QList<QColor> colours{QColor(150, 191, 237), QColor(225, 225, 225),
                                       QColor(240, 240, 240), Qt::white, QColor(192, 192, 192)};
    return colours;
}

int RtfColour(const QColor& colour) {
    // Colours not in the table map to entry 0, the table's leading empty (default) entry.
    const int index = static_cast<int>(RtfColours().indexOf(colour));
    return index < 0 ? 0 : index + 1;
}

QByteArray RtfFontRun(const TReportElement& cell) {
    QByteArray run =
        "\\fs" + QByteArray::number(static_cast<int>(std::lround(cell.style.pixelSize * 0.75 * 2)));
    run += cell.style.bold ? "\\b" : "\\b0";
    // Entry 4 is Qt::white in RtfColours. Any other colour uses the default.
    run += cell.style.color == Qt::white ? "\\cf4" : "\\cf0";
    if (cell.style.alignment & Qt::AlignRight)
        run += "\\qr";
    else if (cell.style.justify)
        run += "\\qj";
    return run + ' ';
}

// One band: the cells that share a top edge, as a table row.
QByteArray RtfRow(const QList<const TReportElement*>& cells) {
    QByteArray row =
        "\\trowd\\trgaph57\\trleft" + QByteArray::number(Twips(cells.first()->rect.left() - 5));
    row += "\\trrh" + QByteArray::number(Twips(cells.first()->rect.height()));
    for (const TReportElement* cell : cells) {
        if (cell->frame.isValid())
            row +=
                "\\clbrdrt\\brdrs\\brdrw10\\brdrcf5\\clbrdrl\\brdrs\\brdrw10\\brdrcf5"
                "\\clbrdrb\\brdrs\\brdrw10\\brdrcf5\\clbrdrr\\brdrs\\brdrw10\\brdrcf5";
        if (cell->fill.isValid())
            row += "\\clcbpat" + QByteArray::number(RtfColour(cell->fill));
        // cellx is a cell's right boundary, shifted by the same margin. The border colour 5 is the
        // last table entry.
        row += "\\clvertalc\\cellx" + QByteArray::number(Twips(cell->rect.right() - 5));
    }
    row += "\n";
    // The cell definitions all come before the contents, and the contents must follow in the same
    // order and number.
    for (const TReportElement* cell : cells)
        row += "\\pard\\intbl" + RtfFontRun(*cell) + RtfText(cell->text) + "\\cell\n";
    return row + "\\row\n";
}

QByteArray RtfChart(const TReportElement& chart) {
    QSize pixels;
    const QByteArray png = ChartPng(chart, &pixels);
    // picw and pich give the bitmap's pixel size, while the goal sizes fix the printed size in
    // twips. The PNG bytes follow as hex.
    return "\\pard\\qc{\\pict\\pngblip\\picw" + QByteArray::number(pixels.width()) + "\\pich" +
           QByteArray::number(pixels.height()) + "\\picwgoal" +
           QByteArray::number(Twips(chart.rect.width())) + "\\pichgoal" +
           QByteArray::number(Twips(chart.rect.height())) + "\n" + png.toHex() + "}\\par\n";
}

bool IsPageFooter(const TReportElement& element) {
    // Lines and plain unframed, unfilled text are left out of the RTF body.
    return element.kind == TReportElement::Kind::Line ||
           (element.kind == TReportElement::Kind::Text && !element.frame.isValid() &&
            !element.fill.isValid());
}

}  // namespace

QByteArray TReportTextExport::Csv(const TReportDocument& document) {
    QString text = CsvLine({document.Title});
    text += CsvLine({document.Caption0, document.Caption1, document.Caption2});
    for (const TReportRow& row : document.Rows) {
        // A row with neither rank nor text gets an empty value field instead of a formatted value.
        const bool empty = row.rank.isEmpty() && row.text.isEmpty();
        text += CsvLine(
            {row.rank, row.text, empty ? QString() : TReportDocument::ValueText(row.value)});
    }
    // The UTF-8 byte order mark goes in front of the text.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QByteArray TReportTextExport::Html(const QList<TReportPage>& pages, const QString& title) {
    // The only placeholder is %1, which takes the escaped title.
    QString html = QStringLiteral(
                       "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>%1</title>\n<style>\n"
                       "body{margin:0;padding:8px;font-family:Tahoma,\"DejaVu Sans Condensed\","
                       "sans-serif}\n"
                       ".page{position:relative;width:210mm;height:297mm;margin-bottom:8px;"
                       "border:1px solid #c0c0c0;overflow:hidden}\n"
                       ".cell{position:absolute;box-sizing:border-box;overflow:hidden;"
                       "padding:0 1mm}\n"
                       ".rule{position:absolute;border-top:2px solid #000}\n"
                       "</style>\n</head>\n<body>\n")
                       .arg(title.toHtmlEscaped());
    for (const TReportPage& page : pages) {
        html += QStringLiteral("<div class=\"page\">\n");
        for (const TReportElement& element : page.elements)
            html += HtmlElement(element);
        html += QStringLiteral("</div>\n");
    }
    html += QStringLiteral("</body>\n</html>\n");
    return html.toUtf8();
}

QByteArray TReportTextExport::Rtf(const QList<TReportPage>& pages, const QString& title) {
    QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n"
        "{\\fonttbl{\\f0\\fswiss Tahoma;}}\n{\\colortbl;";
    for (const QColor& colour : RtfColours())
        rtf += "\\red" + QByteArray::number(colour.red()) + "\\green" +
               QByteArray::number(colour.green()) + "\\blue" + QByteArray::number(colour.blue()) +
               ";";
    rtf += "}\n{\\info{\\title " + RtfText(title) + "}{\\author " +
           RtfText(QString::fromLatin1(TReportExport::kAuthor)) + "}{\\doccomm " +
           RtfText(TReportExport::Creator()) + "}}\n";
    const int margin = Twips(5);
    // The page is A4 in twips. The 12 mm bottom margin leaves room for the footer, which sits 5 mm
    // from the paper's edge.
    rtf += "\\paperw" + QByteArray::number(Twips(210)) + "\\paperh" +
           QByteArray::number(Twips(297)) + "\\margl" + QByteArray::number(margin) + "\\margr" +
           QByteArray::number(margin) + "\\margt" + QByteArray::number(margin) + "\\margb" +
           QByteArray::number(Twips(12)) + "\\footery" + QByteArray::number(margin) + "\n";
    // The field results, 1 and the page count, show until the reader updates the fields.
    rtf +=
        "{\\footer\\pard\\qr\\fs16 {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} of "
        "{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt " +
        QByteArray::number(pages.size()) + "}}\\par}\n";

    for (int p = 0; p < pages.size(); ++p) {
        // Tops are rounded to 1/100 mm, so cells that differ by float noise share a band; for
        // example 20.001 and 20.004 both give 2000. QMap iterates keys in ascending order, so
        // bands are written top to bottom.
        QMap<int, QList<const TReportElement*>> bands;  // by top edge in 1/100 mm
        for (const TReportElement& element : pages[p].elements) {
            if (!IsPageFooter(element))
                bands[static_cast<int>(std::lround(element.rect.top() * 100))].append(&element);
        }
        for (const QList<const TReportElement*>& band : bands) {
            // A band whose first element is a chart is written as that picture alone. Any other
            // elements in the band are not written.
            if (band.first()->kind == TReportElement::Kind::Chart)
                rtf += RtfChart(*band.first());
            else
                rtf += RtfRow(band);
        }
        // Page breaks go between pages, never after the last one.
        if (p + 1 < pages.size())
            rtf += "\\pard\\page\n";
    }
    return rtf + "}\n";
}

}  // namespace quenvar::ui
