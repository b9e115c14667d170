#pragma once

#include <QComboBox>
#include <functional>
#include <string>
#include <vector>

namespace quenvar::ui {

// The server dialog's editable server name box. The first time its list is opened it fills the
// list once (also when nothing is found) with the SQL Server instances that the discovery finds.
// The discovery runs on a worker thread, bounded by its own time-out, with the busy cursor; the
// list opens when the names are back. The names replace the list and the typed text stays.
class TServerNameComboBox : public QComboBox {
    Q_OBJECT
public:
    // broadcast: the user asked to search the local network as well.
    using Discovery = std::function<std::vector<std::string>(bool broadcast)>;

    explicit TServerNameComboBox(QWidget* parent = nullptr);

    // The default asks the SQL Server Browser on this machine and at the hosts of the client
    // aliases, and reads freetds.conf and odbc.ini (DefaultDiscoveryOptions).
    void SetDiscovery(Discovery discovery) { discovery_ = std::move(discovery); }
    // Every box made afterwards asks only addresses on this machine and never broadcasts (the
    // demo, whose servers all live here).
    static void SetLoopbackOnly(bool loopbackOnly);

    // The list has been filled once, or is being filled (the next opening does not search).
    bool ListFilled() const { return filled_; }
    bool Searching() const { return searching_; }

    // Starts the discovery; the names found replace the list, which then opens when asked to.
    void FillList(bool broadcast, bool openWhenDone);

    void showPopup() override;

signals:
    void ListRefreshed(int count);

private:
    void ListFound(const std::vector<std::string>& names, bool open);

    Discovery discovery_;
    bool filled_ = false;
    bool searching_ = false;
};

}  // namespace quenvar::ui
