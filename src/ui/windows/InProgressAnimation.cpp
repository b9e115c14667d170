/*
 * A single animation object, created on first use as a child of the application, owns the timer.
 * Start and Stop set a flag, AddPaintBox and RemovePaintBox change the box list, and each then
 * calls UpdateTimer, which runs the timer only while started with boxes present. AdvanceFrame
 * steps the shared frame and pushes it to every live box.
 */
#include "ui/windows/InProgressAnimation.h"

#include <QCoreApplication>

#include "ui/windows/BusyFrames.h"
#include "ui/windows/BusyPaintBox.h"

namespace quenvar::ui {

TInProgressAnimation& TInProgressAnimation::Instance() {
    // If the instance has been deleted, the QPointer is null and a new one is built.
    static QPointer<TInProgressAnimation> instance;
    if (!instance)
        instance = new TInProgressAnimation(QCoreApplication::instance());
    return *instance;
}

TInProgressAnimation::TInProgressAnimation(QObject* parent) : QObject(parent) {
    timer_.setInterval(BusyFrames::kStepMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &TInProgressAnimation::AdvanceFrame);
}

void TInProgressAnimation::Start() {
    started_ = true;
    UpdateTimer();
}

void TInProgressAnimation::Stop() {
    started_ = false;
    UpdateTimer();
}

void TInProgressAnimation::AddPaintBox(BusyPaintBox* box) {
    if (!box || IsRegistered(box))
        return;
    paintBoxes_.append(box);
    // A new box shows the current frame at once, so it matches the boxes already running.
    box->ShowFrame(frame_);
    UpdateTimer();
}

void TInProgressAnimation::RemovePaintBox(BusyPaintBox* box) {
    // Entries whose box has been destroyed are removed too.
    paintBoxes_.removeIf([box](const QPointer<BusyPaintBox>& entry) {
        return entry.isNull() || entry.data() == box;
    });
    UpdateTimer();
}

bool TInProgressAnimation::IsRegistered(const BusyPaintBox* box) const {
    for (const QPointer<BusyPaintBox>& entry : paintBoxes_) {
        if (entry.data() == box)
            return true;
    }
    return false;
}

void TInProgressAnimation::AdvanceFrame() {
    // Wraps from the last frame back to 0.
    frame_ = frame_ < BusyFrames::kCount - 1 ? frame_ + 1 : 0;
    // Null entries, whose boxes are gone, are skipped here and removed only by RemovePaintBox.
    for (auto entry = paintBoxes_.crbegin(); entry != paintBoxes_.crend(); ++entry) {
        if (*entry)
            (*entry)->ShowFrame(frame_);
    }
}

void TInProgressAnimation::UpdateTimer() {
    bool wanted = started_ && !paintBoxes_.isEmpty();
    // A running timer is not restarted, so adding a box does not shift the step rhythm.
    if (wanted && !timer_.isActive())
        timer_.start();
    else if (!wanted)
        timer_.stop();
}

}  // namespace quenvar::ui
