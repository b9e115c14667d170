#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

namespace quenvar::ui {

class BusyPaintBox;

// Drives every busy animation of the program from one timer on the UI thread: every 100 ms the
// frame advances (26 frames, 2.6 seconds a turn) and every registered paint box shows it, so
// boxes registered at the same time always show the same frame. The main window starts it on its
// first activation and stops it at shutdown; the timer runs only while boxes are registered.
class TInProgressAnimation : public QObject {
    Q_OBJECT
public:
    // The one instance, owned by the application object.
    static TInProgressAnimation& Instance();

    void Start();
    void Stop();
    bool IsRunning() const { return timer_.isActive(); }

    // Registers box once, however often it is added.
    void AddPaintBox(BusyPaintBox* box);
    // Removes every entry of box; the other boxes keep animating.
    void RemovePaintBox(BusyPaintBox* box);
    bool IsRegistered(const BusyPaintBox* box) const;

    int Frame() const { return frame_; }
    // One step of the animation, as the timer does it.
    void AdvanceFrame();

private:
    explicit TInProgressAnimation(QObject* parent);
    void UpdateTimer();

    QTimer timer_;
    QList<QPointer<BusyPaintBox>> paintBoxes_;
    int frame_ = 0;
    bool started_ = false;
};

}  // namespace quenvar::ui
