#pragma once

#include <QList>
#include <QWidget>
#include <functional>

class QAction;

namespace quenvar {
class TTraceInfo;
}

namespace quenvar::ui {

// One page of a server's view (Monitor, Process Blocking, History, Reporting, Alerts). The view
// frame shows the current page's toolbar actions on its toolbar and hides the others', and gives
// the pages that read the history file the view's own connection to it.
class TViewPage : public QWidget {
    Q_OBJECT
public:
    using HistorySource = std::function<TTraceInfo*()>;

    explicit TViewPage(QWidget* parent = nullptr) : QWidget(parent) {}

    // The view's own history connection, opened on demand; nullptr when the file cannot be opened
    // (the source has then told the user why).
    void SetHistorySource(HistorySource source) { historySource_ = std::move(source); }

    // The actions this page puts on the view's toolbar, in order (a null entry is a separator).
    virtual QList<QAction*> ToolbarActions() const { return {}; }
    // The page is being shown: read what it needs from the history when it has not yet.
    virtual void EnsureLoaded() {}
    // The history file was replaced or cleared: forget what was read from it. (When the view only
    // lets go of its connection, the pages keep what they show; the next read opens it again.)
    virtual void Reset() {}

protected:
    TTraceInfo* History() const { return historySource_ ? historySource_() : nullptr; }

private:
    HistorySource historySource_;
};

}  // namespace quenvar::ui
