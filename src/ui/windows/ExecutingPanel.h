#pragma once

#include <QFrame>
#include <QString>

class QLabel;

namespace quenvar::ui {

class BusyPaintBox;

// A busy overlay of 210 x 50 pixels (wider when its text needs it) put over a page while it computes: the animation at the left,
// a grey text beside it. Hidden at creation; visible exactly while Active. When activated it
// centres itself on its parent, VerticalOffset pixels lower (negative: higher), and stays centred
// while the parent is resized.
class TExecutingPanel : public QFrame {
    Q_OBJECT
public:
    explicit TExecutingPanel(QWidget* parent, int verticalOffset = 0);
    ~TExecutingPanel() override;

    const QString& Text() const { return text_; }
    void SetText(const QString& text) { text_ = text; }
    int VerticalOffset() const { return verticalOffset_; }
    void SetVerticalOffset(int offset) { verticalOffset_ = offset; }

    bool Active() const { return active_; }
    // Showing paints the panel at once, so it is on screen before the caller's work begins.
    void SetActive(bool active);

    BusyPaintBox* PaintBox() const { return paintBox_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void FitText();
    void CentreOnParent();

    BusyPaintBox* paintBox_;
    QLabel* label_;
    QString text_;
    int verticalOffset_;
    bool active_ = false;
};

}  // namespace quenvar::ui
