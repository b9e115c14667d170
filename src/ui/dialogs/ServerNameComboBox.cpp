/*
 * Runs server discovery off the UI thread and loads the names into an editable combo box. FillList
 * marks the list filled and starts a QThread that calls a copy of the discovery function. The
 * result is queued to the application object on the UI thread, which restores the busy cursor and
 * hands the names to ListFound to replace the items. showPopup triggers the first fill and
 * suppresses the popup while a search runs. The loopback setting is process-wide and is read only
 * when a box is constructed.
 */
#include "dialogs/ServerNameComboBox.h"

#include <QApplication>
#include <QPointer>
#include <QSignalBlocker>
#include <QThread>
#include <atomic>

#include "engine/sqlserver/ServerDiscovery.h"

namespace quenvar::ui {

namespace {

std::atomic<bool> loopbackOnlySetting{false};

}  // namespace

void TServerNameComboBox::SetLoopbackOnly(bool loopbackOnly) {
    loopbackOnlySetting = loopbackOnly;
}

TServerNameComboBox::TServerNameComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // The setting is captured by value, so a box keeps the mode it was made with even if
    // SetLoopbackOnly changes later.
    discovery_ = [loopbackOnly = loopbackOnlySetting.load()](bool broadcast) {
        TDiscoveryOptions options = DefaultDiscoveryOptions();
        options.LoopbackOnly = loopbackOnly;
        // Broadcasting happens only when the caller asks for it and the box is not loopback-only.
        options.Broadcast = broadcast && !loopbackOnly;
        return DiscoverServers(options);
    };
}

void TServerNameComboBox::FillList(bool broadcast, bool openWhenDone) {
    // A request made while a search runs is dropped, along with its broadcast and open flags.
    if (searching_)
        return;
    // Set before the search starts, so a failed or empty search still counts as filled, and later
    // openings do not search again.
    filled_ = true;
    searching_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The QPointer lets the queued callback detect that the box was destroyed in the meantime.
    QPointer<TServerNameComboBox> self(this);
    // The discovery function is copied into the thread, so a SetDiscovery call during the search
    // does not affect it.
    QThread* worker = QThread::create([self, discovery = discovery_, broadcast, openWhenDone] {
        std::vector<std::string> names;
        try {
            if (discovery)
                names = discovery(broadcast);
        } catch (const std::exception&) {
            // Nothing found: the list stays empty and a name can still be typed.
        }
        // Back on the UI thread, where the box may be gone by then.
        QMetaObject::invokeMethod(
            qApp,
            [self, names, openWhenDone] {
                // The cursor is restored even when the box is gone, which keeps the
                // setOverrideCursor and restore calls balanced.
                QApplication::restoreOverrideCursor();
                if (self)
                    self->ListFound(names, openWhenDone);
            },
            Qt::QueuedConnection);
    });
    // The thread object deletes itself once its function has returned.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void TServerNameComboBox::ListFound(const std::vector<std::string>& names, bool open) {
    searching_ = false;
    const QString text = currentText();
    {
        // Signals are blocked while the items are cleared and refilled. The typed text is saved
        // and put back with index -1, so no item becomes selected and the name stays.
        const QSignalBlocker blocker(this);
        clear();
        for (const std::string& name : names)
            addItem(QString::fromStdString(name));
        setCurrentIndex(-1);
        setEditText(text);
    }
    // Emitted with the number of names found, which may be 0.
    emit ListRefreshed(count());
    // Calls the base showPopup directly, so the override below is bypassed. The list opens only if
    // the box is still visible and enabled.
    if (open && isVisible() && isEnabled())
        QComboBox::showPopup();
}

void TServerNameComboBox::showPopup() {
    if (!filled_) {
        FillList(false, true);
        return;
    }
    // While a search runs, an open request is ignored. The list opens later only if the first
    // request asked for it.
    if (!searching_)
        QComboBox::showPopup();
}

}  // namespace quenvar::ui
