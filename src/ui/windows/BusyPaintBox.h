#pragma once

#include <QWidget>

namespace quenvar::ui {

// A square on which the busy animation is drawn. TInProgressAnimation tells every registered
// box which frame to show; a box removes itself from the animation when it is destroyed.
class BusyPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit BusyPaintBox(QWidget* parent = nullptr, int side = 32);
    ~BusyPaintBox() override;

    int Frame() const { return frame_; }
    void ShowFrame(int frame);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int frame_ = 0;
};

}  // namespace quenvar::ui
