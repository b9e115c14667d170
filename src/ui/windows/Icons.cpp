/*
 * Maps each icon id to an SVG resource ":/icons/<name>.svg" through the kNames table, and maps the
 * image numbers used by the tree, menus, grid rows and information window to ids through one hash
 * table per kind. Get builds each icon once, registering the resource file before the first one,
 * and hands out shared copies. BusyFrame likewise keeps one icon per frame and size, drawn by
 * BusyFrames. Name, ResourcePath and All are all read from kNames, so All lists ids in that
 * table's order.
 */
#include "ui/windows/Icons.h"

#include <QHash>

#include <utility>

#include "ui/windows/BusyFrames.h"

// Resources of a static library are registered by hand, outside any namespace.
static void RegisterIconResources() {
    // A function-local static is initialised only once, so Q_INIT_RESOURCE runs on the first call
    // alone.
    static const bool registered = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    (void)registered;
}

namespace quenvar::ui {

namespace {

using Id = Icons::Id;

// Name searches this table from the top and returns the first match; an id absent from it gets an
// empty name.
constexpr std::pair<Id, const char*> kNames[] = {
    {Id::Application, "quenvar"},
    {Id::Group, "group"},
    {Id::Server, "server"},
    {Id::ServerReady, "server-ready"},
    {Id::ServerPasswordNeeded, "server-password"},
    {Id::ServerNotSysadmin, "server-not-sysadmin"},
    {Id::ServerFailed, "server-failed"},
    {Id::PathArrow, "path-arrow"},
    {Id::PageMonitor, "page-monitor"},
    {Id::PageBlocking, "page-blocking"},
    {Id::PageHistory, "page-history"},
    {Id::PageReporting, "page-reporting"},
    {Id::PageAlerts, "page-alerts"},
    {Id::AddServer, "add-server"},
    {Id::AddGroup, "add-group"},
    {Id::Edit, "edit"},
    {Id::Delete, "delete"},
    {Id::Import, "import"},
    {Id::Export, "export"},
    {Id::Clear, "clear"},
    {Id::Start, "start"},
    {Id::Stop, "stop"},
    {Id::Options, "options"},
    {Id::Help, "help"},
    {Id::Exit, "exit"},
    {Id::Refresh, "refresh"},
    {Id::Kill, "kill"},
    {Id::Details, "details"},
    {Id::Print, "print"},
    {Id::ExportReport, "export-report"},
    {Id::SendMail, "send-mail"},
    {Id::ZoomIn, "zoom-in"},
    {Id::ZoomOut, "zoom-out"},
    {Id::Find, "find"},
    {Id::PriorDate, "date-prior"},
    {Id::NextDate, "date-next"},
    {Id::Today, "today"},
    {Id::ClearDate, "date-clear"},
    {Id::Report, "report"},
    {Id::BlockedEvent, "blocked-event"},
    {Id::OpenMessage, "open-message"},
    {Id::Setting, "setting"},
    {Id::HeadBlocker, "head-blocker"},
    {Id::BlockedProcess, "blocked-process"},
    {Id::Alert, "alert"},
    {Id::Information, "info-information"},
    {Id::Warning, "info-warning"},
    {Id::Error, "info-error"},
    {Id::Question, "info-question"},
    {Id::ServerProblem, "info-server-problem"},
    {Id::LoginFailure, "info-login-failure"},
};

// An image number not in the table gives a null icon, e.g. Menu(10).
QIcon FromTable(const QHash<int, Id>& table, int imageIndex) {
    auto found = table.constFind(imageIndex);
    return found == table.constEnd() ? QIcon() : Icons::Get(*found);
}

}  // namespace

QIcon Icons::Tree(int imageIndex) {
    static const QHash<int, Id> table{
        {0, Id::Group},         {1, Id::Server},         {2, Id::ServerNotSysadmin},
        {3, Id::ServerFailed},  {4, Id::ServerPasswordNeeded}, {9, Id::ServerReady},
        {11, Id::PathArrow},    {12, Id::PageMonitor},   {13, Id::PageBlocking},
        {14, Id::PageHistory},  {15, Id::PageReporting}, {16, Id::PageAlerts},
    };
    // Numbers at or above kTreeBaseImageCount are busy frames, e.g. 21 gives frame 2; numbers
    // below it, or negative, go to the table, where gaps such as 5 to 8 give a null icon.
    const int frame = imageIndex - kTreeBaseImageCount;
    if (frame >= 0 && frame < BusyFrames::kCount)
        return BusyFrame(frame);
    return FromTable(table, imageIndex);
}

QIcon Icons::Menu(int imageIndex) {
    static const QHash<int, Id> table{
        {0, Id::AddGroup}, {1, Id::AddServer}, {2, Id::Import}, {3, Id::Export}, {4, Id::Start},
        {5, Id::Stop},     {6, Id::Options},   {7, Id::Help},   {8, Id::Edit},   {9, Id::Delete},
    };
    return FromTable(table, imageIndex);
}

QIcon Icons::Row(int imageIndex) {
    static const QHash<int, Id> table{
        {0, Id::HeadBlocker}, {1, Id::BlockedProcess}, {2, Id::Alert}};
    return FromTable(table, imageIndex);
}

QIcon Icons::Info(int imageIndex) {
    static const QHash<int, Id> table{
        {0, Id::Information}, {1, Id::Warning},        {2, Id::Error},
        {3, Id::Question},    {9, Id::ServerProblem}, {10, Id::LoginFailure},
    };
    return FromTable(table, imageIndex);
}

// Icons are made once and shared: copies of a QIcon share its engine and so its rendered
// pixmaps, where a new QIcon per call would render the SVG again at every paint.
QIcon Icons::Get(Id id) {
    // Keyed by id; a cached hit never needs the resources, so registration happens only before an
    // icon is built.
    static QHash<Id, QIcon> made;
    auto found = made.constFind(id);
    if (found != made.constEnd())
        return *found;
    RegisterIconResources();
    // insert returns an iterator to the stored icon, whose copy is returned so later calls share
    // the same engine.
    return made.insert(id, QIcon(ResourcePath(id))).value();
}

QString Icons::ResourcePath(Id id) {
    // E.g. Id::PriorDate gives ":/icons/date-prior.svg".
    return QStringLiteral(":/icons/") + Name(id) + QStringLiteral(".svg");
}

QString Icons::Name(Id id) {
    for (const auto& [entry, name] : kNames) {
        if (entry == id)
            return QString::fromLatin1(name);
    }
    return {};
}

QList<Id> Icons::All() {
    QList<Id> ids;
    for (const auto& entry : kNames)
        ids.append(entry.first);
    return ids;
}

QIcon Icons::BusyFrame(int frame, int size) {
    // Keyed by frame and size together, so the same frame at 16 and 32 pixels are kept apart.
    static QHash<QPair<int, int>, QIcon> made;
    const QPair<int, int> key(frame, size);
    auto found = made.constFind(key);
    if (found != made.constEnd())
        return *found;
    QIcon icon;
    // One pixmap is added for each device pixel ratio, 1 and 2, so the icon has a pixmap for both
    // standard and double-density screens.
    for (qreal ratio : {1.0, 2.0})
        icon.addPixmap(BusyFrames::Frame(frame, size, ratio));
    return made.insert(key, icon).value();
}

}  // namespace quenvar::ui
