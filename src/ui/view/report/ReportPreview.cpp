/*
 * Shows prepared pages in a vertical column on a grey desk. Page size follows the zoom and the
 * widget's logical dpi, and each page sits kGap pixels below the previous one. UpdateScrollBars
 * derives the scroll ranges from PageTop and the viewport size, so SetPages, SetZoom and resizes
 * all call it before repainting. paintEvent paints only the visible pages through TReportPainter
 * and overlays the cell found last. Find moves the hitPage_ and hitElement_ pair that paintEvent
 * reads, and SetPages resets that pair.
 */
#include "view/report/ReportPreview.h"

#include <QContextMenuEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "view/report/ReportLayout.h"
#include "view/report/ReportPainter.h"

namespace quenvar::ui {

namespace {
constexpr int kGap = 10;  // pixels between and around pages
}

TReportPreview::TReportPreview(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("frxPreview"));
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

void TReportPreview::SetPages(QList<TReportPage> pages) {
    pages_ = std::move(pages);
    // The old hit indices refer to the old pages. If they were kept, paintEvent could index past
    // the new page's elements.
    hitPage_ = hitElement_ = -1;
    verticalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
}

void TReportPreview::SetZoom(double zoom) {
    // Steps of 0.2 from 1.0 should land on round values, not on 1.7999999.
    zoom_ = std::clamp(std::round(zoom * 1000) / 1000, kMinZoom, kMaxZoom);
    UpdateScrollBars();
    viewport()->update();
}

double TReportPreview::PixelsPerMm() const {
    // At zoom 1.0 and a logical dpi of 96, this is 3.78 pixels per millimetre, so a page shows at
    // real size.
    return zoom_ * logicalDpiX() / 25.4;
}

QSize TReportPreview::PageSize() const {
    return QSize(static_cast<int>(std::lround(TReportLayout::kPageSize.width() * PixelsPerMm())),
                 static_cast<int>(std::lround(TReportLayout::kPageSize.height() * PixelsPerMm())));
}

int TReportPreview::PageTop(int pageIndex) const {
    // With A4 at 96 dpi (1123 pixels high) and zoom 1.0, page 0 starts at 10 and page 1 at 10 +
    // 1133 = 1143.
    return kGap + pageIndex * (PageSize().height() + kGap);
}

void TReportPreview::UpdateScrollBars() {
    const QSize page = PageSize();
    // PageTop of the index one past the last page is the bottom of the last page plus a trailing
    // gap. For two pages that is 10 + 2 × 1133 = 2276.
    const int contentHeight = pages_.isEmpty() ? 0 : PageTop(static_cast<int>(pages_.size()));
    const int contentWidth = page.width() + 2 * kGap;
    const QSize view = viewport()->size();
    verticalScrollBar()->setPageStep(view.height());
    // When the content is shorter than the viewport, the range collapses to 0..0 rather than going
    // negative.
    verticalScrollBar()->setRange(0, std::max(0, contentHeight - view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth - view.width()));
}

void TReportPreview::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void TReportPreview::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), QColor(128, 128, 128));  // the desk under the pages
    if (pages_.isEmpty()) {
        painter.setPen(QColor(235, 235, 235));
        painter.drawText(viewport()->rect(), Qt::AlignCenter | Qt::TextWordWrap, emptyText_);
        return;
    }
    const QSize page = PageSize();
    // A viewport wider than the page centres it. Otherwise the page starts kGap from the left and
    // moves with the horizontal bar.
    const int left =
        std::max(kGap, (viewport()->width() - page.width()) / 2) - horizontalScrollBar()->value();
    const int scroll = verticalScrollBar()->value();
    for (int i = 0; i < pages_.size(); ++i) {
        const int top = PageTop(i) - scroll;
        // Pages wholly above or below the viewport are skipped without painting.
        if (top > viewport()->height() || top + page.height() < 0)
            continue;
        painter.save();
        painter.translate(left, top);
        // The shadow is offset 3 pixels and is painted before the clip is set, so it shows beyond
        // the page's edge.
        painter.fillRect(QRect(QPoint(3, 3), page), QColor(80, 80, 80));
        // The clip keeps elements that reach past the paper from spilling onto the desk or the
        // next page.
        painter.setClipRect(QRect(QPoint(0, 0), page));
        TReportPainter::PaintPage(painter, pages_[i], PixelsPerMm());
        // The highlight uses the same translated page coordinates, converting millimetres to
        // pixels with the current zoom.
        if (i == hitPage_ && hitElement_ >= 0) {
            const QRectF mm = pages_[i].elements[hitElement_].rect;
            const double k = PixelsPerMm();
            painter.fillRect(QRectF(mm.left() * k, mm.top() * k, mm.width() * k, mm.height() * k),
                             QColor(255, 200, 0, 90));
            painter.setPen(QPen(QColor(230, 120, 0), 2));
            painter.drawRect(QRectF(mm.left() * k, mm.top() * k, mm.width() * k, mm.height() * k));
        }
        painter.restore();
    }
}

void TReportPreview::contextMenuEvent(QContextMenuEvent* event) {
    // The widget only reports the position. Whoever connects to the signal builds and shows the
    // menu.
    emit ContextMenuRequested(event->globalPos());
    event->accept();
}

bool TReportPreview::Find(const QString& text, bool caseSensitive, bool fromTop) {
    if (text.isEmpty())
        return false;
    const Qt::CaseSensitivity sensitivity = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    int page = 0;
    int element = 0;
    // Continuing a search starts at the element after the last hit. If that hit was a page's last
    // element, the inner loop does nothing and the search moves on to the next page. A failed
    // search leaves the hit as it was.
    if (!fromTop && hitPage_ >= 0) {
        page = hitPage_;
        element = hitElement_ + 1;
    }
    // Element is reset to 0 after each page, so only the first page searched starts partway
    // through.
    for (; page < pages_.size(); ++page, element = 0) {
        const QList<TReportElement>& elements = pages_[page].elements;
        for (; element < elements.size(); ++element) {
            // Only Text elements are searched, so chart labels and lines never match.
            if (elements[element].kind == TReportElement::Kind::Text &&
                elements[element].text.contains(text, sensitivity)) {
                hitPage_ = page;
                hitElement_ = element;
                ScrollTo(page, elements[element].rect);
                viewport()->update();
                return true;
            }
        }
    }
    return false;
}

void TReportPreview::ScrollTo(int pageIndex, const QRectF& rectMm) {
    // The rect's top and bottom are converted into the scrolled content's coordinates, with the
    // page's offset added.
    const int top = PageTop(pageIndex) + static_cast<int>(rectMm.top() * PixelsPerMm());
    const int bottom = PageTop(pageIndex) + static_cast<int>(rectMm.bottom() * PixelsPerMm());
    QScrollBar* bar = verticalScrollBar();
    // The view scrolls only when the cell is not fully visible. It then places the cell's top a
    // third of the way down the viewport, and the scroll bar clamps the value to its range.
    if (top < bar->value() || bottom > bar->value() + viewport()->height())
        bar->setValue(top - viewport()->height() / 3);
}

}  // namespace quenvar::ui
