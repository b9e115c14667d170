#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>

#include "dropzone/BandNames.h"
#include "dropzone/DropZoneBand.h"
#include "dropzone/DropZoneChart.h"

class QAction;
class QActionGroup;
class QMenu;
class QTimer;

namespace quenvar::ui {

class TFormSettings;

// The drop zone strip: a small frameless window that stays on top of the desktop and shows one
// band per server, its miniature blocking chart with its name written over it, the last server of
// the list at the top. The user drags it by its body, resizes it by its 3-pixel frame, makes it
// translucent or hides it from its menu (right button), and double-clicks it to bring the main
// window back. Its placement is kept in the registry; it closes only once the program ends.
class TSuspendForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFrame = 3;  // the sizing frame on each side
    static constexpr int kCreationWidth = 198;
    static constexpr int kCreationHeight = 50;
    static constexpr int kMinWidth = 150;
    static constexpr int kMaxWidth = 300;
    static constexpr int kMinRowHeight = 25;  // height limits per band (frame not counted)
    static constexpr int kMaxRowHeight = 50;
    static constexpr int kUpdateInterval = 1000;  // ms
    static inline const QString kSettingsKey = QStringLiteral("Ostrel Software\\Quenvar\\Monitor");

    explicit TSuspendForm(QWidget* parent = nullptr);
    ~TSuspendForm() override;

    // The bands to paint, in the order of the server list (first server first); asked at every
    // paint. Without a source there are no bands.
    void SetBandSource(std::function<QList<TDropZoneBand>()> source);

    // The number of servers changed (-1: not known yet). The first report divides the window's
    // height into bands; later ones keep the band height and grow or shrink the window.
    void SetRowCount(int servers);
    int RowCount() const { return rowCount_; }
    int RowHeight() const { return rowHeight_; }
    // Where band r (0 at the top) is painted.
    QRect BandRect(int row) const;

    // 255 opaque, 224 "Low", 192 "Medium", 128 "High"; not kept between runs.
    int Opacity() const { return opacity_; }
    void SetOpacity(int opacity);

    // 0 while the program runs; 1 once it ends, when the strip may close.
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

    QMenu* PopupSuspend() const { return popupSuspend_; }

signals:
    // The strip was shown or hidden (its "Monitor" button follows).
    void VisibilityChanged(bool visible);
    // A double click: the main window should come back.
    void DblClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void BuildPopup();
    void PlaceAtCreation();
    void KeepWithinReach();
    void ComposeBuffer();
    void PaintFrame(QPainter& painter);
    void PaintBands(QPainter& painter);
    Qt::Edges EdgesAt(const QPoint& position) const;
    void ResizeByFrame(const QPoint& globalPosition);

    std::function<QList<TDropZoneBand>()> bandSource_;
    int rowCount_ = -1;
    int rowHeight_ = kCreationHeight - 2 * kFrame;
    bool resizing_ = false;  // SetRowCount is changing the height
    bool placementRestored_ = false;
    int opacity_ = 255;
    int tag_ = 0;

    bool dragging_ = false;
    QPoint dragOffset_;  // cursor minus window position, screen coordinates
    Qt::Edges sizingEdges_;
    QRect sizingStart_;
    QPoint sizingCursorStart_;

    QImage buffer_;
    DropZoneChart chart_;
    BandNames names_;
    TFormSettings* formSettings_;
    QTimer* timerUpdate_;
    QMenu* popupSuspend_;
    QActionGroup* transparence_;
};

}  // namespace quenvar::ui
