/*
 * Writes laid-out report pages to disk as one PDF or as one image file per page, raising
 * std::runtime_error with a readable message on any failure. WritePdf paints the pages through
 * QPdfWriter into a temporary file beside the target. It then reads that file back, appends a
 * document information update with WithDocumentInfo and writes the result out. WriteImages renders
 * each page to a QImage and hands it to QImage::save or, for GIF, to WriteGif, which encodes
 * through giflib. Every final file goes through QSaveFile, so it appears under its name only on
 * Commit.
 */
#include "view/report/ReportExport.h"

#include <gif_lib.h>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>
#include <memory>
#include <stdexcept>

#include "engine/update/UpdateAddress.h"
#include "view/report/ReportPainter.h"

namespace quenvar::ui {

namespace {

[[noreturn]] void Fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

QString CannotWrite(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot write the file %1: %2").arg(path, reason);
}

void Commit(QSaveFile& file) {
    if (!file.commit())
        Fail(CannotWrite(file.fileName(), file.errorString()));
}

// A PDF text string in UTF-16 with its byte order mark, as hex.
QByteArray PdfText(const QString& text) {
    // Each UTF-16 code unit becomes four hex digits. Adding 0x10000 forces a fifth digit, which
    // right(4) then drops, so 'A' (0x41) gives 10041 and then the zero-padded 0041.
    QByteArray hex = "<FEFF";
    for (QChar c : text)
        hex += QByteArray::number(c.unicode() + 0x10000, 16).right(4).toUpper();
    return hex + ">";
}

// QPdfWriter writes no author or subject: an incremental update appends a document information
// dictionary with them, which readers take in place of the first.
QByteArray WithDocumentInfo(const QByteArray& pdf, const QString& title) {
    // The values are taken from the last trailer, which points to the newest cross-reference
    // section.
    static const QRegularExpression size(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression root(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    static const QRegularExpression start(QStringLiteral("startxref\\s+(\\d+)"));
    const qsizetype trailerAt = pdf.lastIndexOf("trailer");
    const QString tail = QString::fromLatin1(pdf.mid(trailerAt >= 0 ? trailerAt : 0));
    const auto sizeMatch = size.match(tail);
    const auto rootMatch = root.match(tail);
    const auto startMatch = start.match(tail);
    // A file without these parts is returned unchanged, with only the information QPdfWriter
    // wrote.
    if (trailerAt < 0 || !sizeMatch.hasMatch() || !rootMatch.hasMatch() || !startMatch.hasMatch())
        return pdf;

    // The old /Size is one past the highest object number, so it becomes the new info object's
    // number; the new trailer's /Size grows by one to cover it.
    const int infoObject = sizeMatch.captured(1).toInt();
    QByteArray result = pdf;
    // The appended section must start on a line of its own. Its offset is taken after this
    // newline, so the xref entry points exactly at the object.
    if (!result.endsWith('\n'))
        result += '\n';
    const qsizetype infoOffset = result.size();
    result +=
        QByteArray::number(infoObject) + " 0 obj\n<<\n/Title " + PdfText(title) + "\n/Author " +
        PdfText(QString::fromLatin1(TReportExport::kAuthor)) + "\n/Subject " +
        PdfText(QString::fromLatin1(TReportExport::kPdfSubject)) + "\n/Creator " +
        PdfText(TReportExport::Creator()) + "\n/Producer " +
        PdfText(QStringLiteral("Qt ") + QString::fromLatin1(qVersion())) + "\n/CreationDate (D:" +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
        "Z)\n>>\nendobj\n";
    const qsizetype xrefOffset = result.size();
    // A one-entry cross-reference subsection: the offset padded to ten digits, generation 00000,
    // marked in use. The space before the newline makes each entry the 20 bytes PDF requires.
    result += "xref\n" + QByteArray::number(infoObject) + " 1\n" +
              QByteArray::number(infoOffset).rightJustified(10, '0') + " 00000 n \n";
    // /Prev chains to the earlier cross-reference so the original objects stay reachable, and
    // startxref points at the new section.
    result += "trailer\n<<\n/Size " + QByteArray::number(infoObject + 1) + "\n/Root " +
              rootMatch.captured(1).toLatin1() + "\n/Info " + QByteArray::number(infoObject) +
              " 0 R\n/Prev " + startMatch.captured(1).toLatin1() + "\n>>\nstartxref\n" +
              QByteArray::number(xrefOffset) + "\n%%EOF\n";
    return result;
}

// Deleter for std::unique_ptr, so the encoder is closed on every path out of WriteGif, including a
// Fail throw. The close error code is ignored.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};

}  // namespace

QString TReportExport::Creator() {
    return QStringLiteral("Ostrel Software (%1)").arg(QString::fromLatin1(kHomePageAddress));
}

void TReportExport::WritePdf(const QList<TReportPage>& pages, const QString& path,
                             const QString& title, const Progress& progress) {
    // The temporary file sits in the target's folder and is removed when drawing goes out of
    // scope.
    QTemporaryFile drawing(QFileInfo(path).absolutePath() + QStringLiteral("/.report-XXXXXX.pdf"));
    if (!drawing.open())
        Fail(CannotWrite(path, drawing.errorString()));
    {
        // The writer and painter live in this block so the PDF is finished and flushed before it
        // is read back.
        QPdfWriter writer(drawing.fileName());
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // At 600 dpi one millimetre is 600 / 25.4, about 23.6 units, the scale passed to
        // PaintPage.
        writer.setResolution(600);
        writer.setTitle(title);
        writer.setCreator(Creator());
        QPainter painter;
        if (!painter.begin(&writer))
            Fail(CannotWrite(path, QStringLiteral("the PDF cannot be started")));
        const double perMm = writer.resolution() / 25.4;
        for (int i = 0; i < pages.size(); ++i) {
            // The writer starts with one page, so only the later pages call newPage.
            if (i > 0)
                writer.newPage();
            TReportPainter::PaintPage(painter, pages[i], perMm);
            if (progress)
                progress(i + 1, static_cast<int>(pages.size()));
        }
        painter.end();
    }
    QFile written(drawing.fileName());
    if (!written.open(QIODevice::ReadOnly))
        Fail(CannotWrite(path, written.errorString()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        Fail(CannotWrite(path, file.errorString()));
    // The whole PDF is held in memory so the update can be appended before the single final write.
    file.write(WithDocumentInfo(written.readAll(), title));
    Commit(file);
}

QString TReportExport::ImageFileName(const QString& path, int pageIndex, int pageCount) {
    // A single page keeps path as given. For "out/report.bmp", index 1 of 3 gives
    // "out/report_2.bmp"; a path without a suffix just gets "_2" appended.
    if (pageCount <= 1)
        return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString base = path.left(path.size() - suffix.size());
    return QStringLiteral("%1_%2%3").arg(base).arg(pageIndex + 1).arg(suffix);
}

QStringList TReportExport::WriteImages(const QList<TReportPage>& pages, const QString& path,
                                       const QString& format, const Progress& progress) {
    QStringList files;
    const int count = static_cast<int>(pages.size());
    for (int i = 0; i < count; ++i) {
        const QString fileName = ImageFileName(path, i, count);
        const QImage image = TReportPainter::RenderPage(pages[i]);
        // The format is compared case-sensitively, so only "GIF" takes the giflib route.
        if (format == QLatin1String("GIF")) {
            WriteGif(image, fileName);
        } else {
            QSaveFile file(fileName);
            if (!file.open(QIODevice::WriteOnly))
                Fail(CannotWrite(fileName, file.errorString()));
            // Other formats go by name to Qt's image writers; a name Qt cannot encode fails here.
            if (!image.save(&file, format.toLatin1().constData()))
                Fail(CannotWrite(fileName, QStringLiteral("the image cannot be encoded")));
            Commit(file);
        }
        files << fileName;
        if (progress)
            progress(i + 1, count);
    }
    return files;
}

void TReportExport::WriteGif(const QImage& image, const QString& path) {
    // Qt::ThresholdDither maps each pixel to a palette colour without dithering; the result has at
    // most 256 colours.
    const QImage indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QList<QRgb> colours = indexed.colorTable();
    // The GIF screen is declared with 8 bits, so the colour map needs exactly 256 entries. Unused
    // entries are padded white.
    colours.resize(256, qRgb(255, 255, 255));
    std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(GifMakeMapObject(256, nullptr),
                                                                   GifFreeMapObject);
    if (!map)
        Fail(CannotWrite(path, QStringLiteral("out of memory")));
    for (int i = 0; i < 256; ++i) {
        map->Colors[i].Red = static_cast<GifByteType>(qRed(colours[i]));
        map->Colors[i].Green = static_cast<GifByteType>(qGreen(colours[i]));
        map->Colors[i].Blue = static_cast<GifByteType>(qBlue(colours[i]));
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        Fail(CannotWrite(path, file.errorString()));
    {
        int error = 0;
        // giflib calls this with the QSaveFile kept as its user data and takes the returned count
        // as the bytes written.
        auto writeToFile = [](GifFileType* gif, const GifByteType* data, int length) {
            auto* target = static_cast<QSaveFile*>(gif->UserData);
            return static_cast<int>(target->write(reinterpret_cast<const char*>(data), length));
        };
        std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&file, writeToFile, &error));
        if (!gif)
            Fail(CannotWrite(path, QString::fromLatin1(GifErrorString(error))));
        const int width = indexed.width();
        const int height = indexed.height();
        // Screen: 8 bits of colour, background index 0, the global map. Image: the whole screen,
        // not interlaced, no local map.
        if (EGifPutScreenDesc(gif.get(), width, height, 8, 0, map.get()) == GIF_ERROR ||
            EGifPutImageDesc(gif.get(), 0, 0, width, height, false, nullptr) == GIF_ERROR)
            Fail(CannotWrite(path, QString::fromLatin1(GifErrorString(gif->Error))));
        for (int y = 0; y < height; ++y) {
            // EGifPutLine takes a non-const pointer; each Indexed8 scanline holds one palette
            // index per pixel, so width bytes.
            auto* line = const_cast<GifPixelType*>(indexed.constScanLine(y));
            if (EGifPutLine(gif.get(), line, width) == GIF_ERROR)
                Fail(CannotWrite(path, QString::fromLatin1(GifErrorString(gif->Error))));
        }
    }
    // The inner block has already closed the encoder, which writes the end of the GIF, before the
    // file is committed.
    Commit(file);
}

}  // namespace quenvar::ui
