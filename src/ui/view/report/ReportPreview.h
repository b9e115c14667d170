#pragma once

#include <QAbstractScrollArea>
#include <QList>

#include "view/report/ReportPage.h"

namespace quenvar::ui {

// The preview of a prepared report: its pages one below the other on a grey desk, at the zoom
// (1.0 shows a page at its real size on the screen), scrolled with the bars or the wheel. Find
// looks for a text in the pages' cells, marks the cell it is found in and scrolls to it.
class TReportPreview : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr double kMinZoom = 0.2;
    static constexpr double kMaxZoom = 2.0;
    static constexpr double kZoomStep = 0.2;

    explicit TReportPreview(QWidget* parent = nullptr);

    void SetPages(QList<TReportPage> pages);
    void Clear() { SetPages({}); }
    // What the desk says while there are no pages (a hint, or nothing while a report is made).
    void SetEmptyText(const QString& text) {
        emptyText_ = text;
        viewport()->update();
    }
    const QList<TReportPage>& Pages() const { return pages_; }

    double Zoom() const { return zoom_; }
    void SetZoom(double zoom);  // kept within kMinZoom..kMaxZoom

    // Looks for text from the cell after the last hit (or from the first page), and marks and
    // shows the cell that holds it; false when no further cell does.
    bool Find(const QString& text, bool caseSensitive, bool fromTop);
    // The page and element of the last hit; -1 when none.
    int HitPage() const { return hitPage_; }
    int HitElement() const { return hitElement_; }

    // The top of a page in the scrolled content, in pixels.
    int PageTop(int pageIndex) const;

signals:
    // The right mouse button was pressed on the preview, at globalPosition.
    void ContextMenuRequested(const QPoint& globalPosition);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    double PixelsPerMm() const;
    QSize PageSize() const;
    void UpdateScrollBars();
    void ScrollTo(int pageIndex, const QRectF& rectMm);

    QList<TReportPage> pages_;
    double zoom_ = 1.0;
    int hitPage_ = -1;
    int hitElement_ = -1;
    QString emptyText_;
};

}  // namespace quenvar::ui
