/*
 * Animates blocking on the simulated process table, driven by a seeded random engine. Start resets
 * the timeline, databases and logins, removes every process that is neither system nor session,
 * and fills a pool of idle connections. Each Step, run once per ticked second, ends or grows the
 * running episodes, may open a fan-out pile-up or a short chain, and refills the pool. Episodes
 * take their head and waiters from the pool through TakeIdle and mark them with MakeHead and
 * MakeVictim. EndEpisode releases the blocking and returns the survivors to the pool, which is
 * shared state across all these calls.
 */
#include "model/DemoScenario.h"

#include <algorithm>
#include <string>

#include "model/SimModel.h"

namespace qsim {
namespace {

// Start aims for this many pooled connections. Step refills only when the pool drops below half,
// 22 connections.
constexpr std::size_t kIdleConnections = 45;
// At most three chains may run at once; pile-ups are not counted toward this limit.
constexpr std::size_t kMaxChains = 3;

struct Client {
    const char* hostname;
    const char* program;
    const char* login;
    const char* ntDomain;
    const char* ntUser;
};

const Client kClients[] = {
    {"APPSRV01", ".Net SqlClient Data Provider", "CONTOSO\\svc_orders", "CONTOSO", "svc_orders"},
    {"APPSRV02", ".Net SqlClient Data Provider", "CONTOSO\\svc_orders", "CONTOSO", "svc_orders"},
    {"WEB-01", ".Net SqlClient Data Provider", "app_web", "", ""},
    {"WEB-02", ".Net SqlClient Data Provider", "app_web", "", ""},
    {"WEB-03", ".Net SqlClient Data Provider", "app_web", "", ""},
    {"BATCH01", "SQLAgent - TSQL JobStep (Job 0x8F3A61C2D94B0E47A1B2C3D4E5F60718 : Step 1)",
     "CONTOSO\\svc_sqlagent", "CONTOSO", "svc_sqlagent"},
    {"BATCH01", "SQLAgent - TSQL JobStep (Job 0x1C9E7B3A55D04F2E8B6A9C0D1E2F3A4B : Step 2)",
     "CONTOSO\\svc_sqlagent", "CONTOSO", "svc_sqlagent"},
    {"DEVPC-114", "Microsoft SQL Server Management Studio - Query", "CONTOSO\\jsmith", "CONTOSO",
     "jsmith"},
    {"DEVPC-087", "Microsoft SQL Server Management Studio - Query", "CONTOSO\\mgarcia", "CONTOSO",
     "mgarcia"},
    {"RPT-SRV", "Report Server", "report_reader", "", ""},
    {"FIN-LT22", "Microsoft Office 2016", "CONTOSO\\akowalski", "CONTOSO", "akowalski"},
    {"APPSRV03", "OrderService", "svc_inventory", "", ""},
};

struct Work {
    const char* database;
    const char* head;    // what a head blocker left open
    const char* victim;  // what waits behind it
    const char* cmd;
};

const Work kWork[] = {
    {"Sales",
     "BEGIN TRAN\r\nUPDATE dbo.Orders SET Status = 2, ModifiedAt = GETDATE() WHERE OrderID = 50211",
     "UPDATE dbo.Orders SET Status = 3, ShippedDate = GETDATE() WHERE OrderID = 50211", "UPDATE"},
    {"Sales",
     "BEGIN TRAN\r\nexec dbo.usp_PlaceOrder @CustomerID = 4711, @ProductID = 880, @Qty = 2",
     "SELECT o.OrderID, o.Total FROM dbo.Orders o WHERE o.CustomerID = 4711", "SELECT"},
    {"Sales",
     "BEGIN TRAN\r\nUPDATE dbo.Customers SET CreditLimit = CreditLimit - 250 WHERE CustomerID = "
     "1042",
     "exec dbo.usp_GetCustomerBalance @CustomerID = 1042", "EXECUTE"},
    {"Inventory",
     "BEGIN TRAN\r\nUPDATE dbo.Stock SET Quantity = Quantity - 1 WHERE ProductID = 880",
     "exec dbo.usp_ReserveStock @ProductID = 880, @Qty = 1", "EXECUTE"},
    {"Inventory", "BEGIN TRAN\r\nDELETE FROM dbo.StockReservations WHERE ExpiresAt < GETDATE()",
     "INSERT INTO dbo.StockReservations (ProductID, Qty, ExpiresAt) VALUES (412, 5, DATEADD(mi, "
     "30, GETDATE()))",
     "INSERT"},
    {"HR", "BEGIN TRAN\r\nUPDATE dbo.Employees SET LastReview = GETDATE() WHERE EmployeeID = 17",
     "SELECT e.EmployeeID, e.Name, e.LastReview FROM dbo.Employees e WHERE e.DepartmentID = 4",
     "SELECT"},
    {"Reporting", "BEGIN TRAN\r\nexec dbo.usp_RefreshDailySales @Day = '2024-05-01'",
     "SELECT SUM(Total) FROM dbo.SalesSummary WHERE SalesDay >= DATEADD(dd, -7, GETDATE())",
     "SELECT"},
    {"Reporting", "BEGIN TRAN\r\nTRUNCATE TABLE dbo.SalesSummaryStage",
     "INSERT INTO dbo.SalesSummaryStage SELECT * FROM dbo.SalesSummary WHERE SalesDay = "
     "'2024-05-01'",
     "INSERT"},
};

struct Wait {
    uint16_t waittype;
    const char* name;
};

const Wait kLockWaits[] = {{5, "LCK_M_X"}, {4, "LCK_M_U"}, {3, "LCK_M_S"}, {8, "LCK_M_IX"}};
const Wait kLatchWaits[] = {{0x0410, "PAGELATCH_SH"}, {0x0422, "PAGEIOLATCH_EX"}};

int16_t DatabaseId(const SimModel& model, const char* name) {
    const Database* database = model.databases.FindByName(name);
    return database != nullptr ? database->dbid : int16_t{1};
}

}  // namespace

DemoScenario::DemoScenario(uint32_t seed) : random_(seed) {}

// Both bounds are inclusive, so Between(2, 5) yields 2, 3, 4 or 5, and Chance(20) is true for
// draws 1 to 20 out of 1 to 100.
int64_t DemoScenario::Between(int64_t low, int64_t high) {
    return std::uniform_int_distribution<int64_t>(low, high)(random_);
}

bool DemoScenario::Chance(int percent) {
    return Between(1, 100) <= percent;
}

void DemoScenario::Start(SimModel& model) {
    model.timeline.Clear();
    model.reservedSpids.clear();
    model.databases.ResetToDefaults(model.bootTime);
    model.logins.ResetToDefaults();
    // Keeps system processes and client sessions; every other simulated connection is removed.
    model.processes.RemoveWhere([](const Process& p) { return !p.system && !p.session; });
    idle_.clear();
    episodes_.clear();
    step_ = 0;
    // The first chain may start on the first step, while the first pile-up waits until step 25.
    nextChainStep_ = 1;
    nextPileUpStep_ = 25;
    for (std::size_t i = 0; i < kIdleConnections; ++i) {
        const int16_t spid = AddConnection(model);
        // A spid of 0 means the table had no free spid, so the pool ends up holding fewer
        // connections.
        if (spid != 0) {
            idle_.push_back(spid);
        }
    }
}

int16_t DemoScenario::AddConnection(SimModel& model) {
    const int16_t spid = model.processes.NextFreeSpid(model.reservedSpids);
    if (spid == 0) {
        return 0;
    }
    const Client& client = kClients[Between(0, std::size(kClients) - 1)];
    const Work& work = kWork[Between(0, std::size(kWork) - 1)];
    const SimTime now = model.clock.Now();
    Process process;
    process.spid = spid;
    process.kpid = model.NextKpid();
    process.dbid = DatabaseId(model, work.database);
    process.hostname = client.hostname;
    process.program_name = client.program;
    process.loginame = client.login;
    process.nt_domain = client.ntDomain;
    process.nt_username = client.ntUser;
    // The login time is 1 minute to 6 hours ago and the last batch 1 second to 10 minutes ago. The
    // input buffer shows the waiter text of the chosen work.
    process.login_time = now - Between(60, 6 * 3600) * kMillisecondsPerSecond;
    process.last_batch = now - Between(1, 600) * kMillisecondsPerSecond;
    process.cpu = static_cast<int32_t>(Between(0, 90000));
    process.physical_io = Between(0, 250000);
    process.memusage = static_cast<int32_t>(Between(2, 400));
    process.inputbuffer = work.victim;
    model.processes.Insert(process);
    return spid;
}

// An idle connection, or a new one when none is left.
int16_t DemoScenario::TakeIdle(SimModel& model) {
    // Takes a random pool entry and removes it whether or not it is usable. Entries whose process
    // is gone, has become a session or system process, or is blocked are discarded. When the pool
    // runs dry it opens a new connection, which can return 0.
    while (!idle_.empty()) {
        const auto index = static_cast<std::size_t>(Between(0, idle_.size() - 1));
        const int16_t spid = idle_[index];
        idle_.erase(idle_.begin() + static_cast<std::ptrdiff_t>(index));
        const Process* process = model.processes.Find(spid);
        if (process != nullptr && !process->session && !process->system && process->blocked == 0) {
            return spid;
        }
    }
    return AddConnection(model);
}

void DemoScenario::Step(SimModel& model) {
    ++step_;
    // Episodes that reach their end step finish first, so their processes are back in the pool
    // before new episodes draw from it in the same step.
    for (auto it = episodes_.begin(); it != episodes_.end();) {
        if (step_ >= it->endStep) {
            EndEpisode(model, *it);
            it = episodes_.erase(it);
        } else {
            GrowEpisode(model, *it);
            ++it;
        }
    }
    if (step_ >= nextPileUpStep_) {
        // A pile-up has 13 to 21 processes and lasts 20 to 45 steps. The next one comes 70 to 140
        // steps later, whatever else is running.
        BeginEpisode(model, static_cast<std::size_t>(Between(13, 21)), true, Between(20, 45));
        nextPileUpStep_ = step_ + Between(70, 140);
    }
    const auto chains = std::count_if(episodes_.begin(), episodes_.end(),
                                      [](const Episode& e) { return !e.fanOut; });
    // A chain that falls due while three chains are running waits until one ends. Each chain has 2
    // to 5 processes and lasts 4 to 20 steps, or 32 to 75 steps in 20 percent of cases.
    if (step_ >= nextChainStep_ && static_cast<std::size_t>(chains) < kMaxChains) {
        const int64_t seconds = Chance(20) ? Between(32, 75) : Between(4, 20);
        BeginEpisode(model, static_cast<std::size_t>(Between(2, 5)), false, seconds);
        nextChainStep_ = step_ + Between(2, 6);
    }
    // Tops the pool back up to 22 and stops early when no spid is free.
    while (idle_.size() < kIdleConnections / 2) {
        const int16_t spid = AddConnection(model);
        if (spid == 0) {
            break;
        }
        idle_.push_back(spid);
    }
}

void DemoScenario::BeginEpisode(SimModel& model, std::size_t size, bool fanOut, int64_t seconds) {
    Episode episode;
    episode.targetSize = size;
    episode.fanOut = fanOut;
    // endStep counts Step calls, so seconds here means steps.
    episode.endStep = step_ + seconds;
    const int16_t head = TakeIdle(model);
    if (head == 0) {
        return;
    }
    MakeHead(model, head);
    episode.spids.push_back(head);
    // Growing at once puts the first waiter in the same step as the head.
    GrowEpisode(model, episode);
    episodes_.push_back(std::move(episode));
}

// Chains form over a few seconds: one or more new waiters per step until the episode is full.
void DemoScenario::GrowEpisode(SimModel& model, Episode& episode) {
    // A chain gains one waiter per step and a pile-up three to six, until targetSize is reached.
    // Running out of spids stops growth for this step.
    const std::size_t adds = episode.fanOut ? static_cast<std::size_t>(Between(3, 6)) : 1;
    for (std::size_t i = 0; i < adds && episode.spids.size() < episode.targetSize; ++i) {
        const int16_t spid = TakeIdle(model);
        if (spid == 0) {
            return;
        }
        // In a pile-up most wait on the head, some on another waiter.
        const int16_t blocker =
            episode.fanOut && !Chance(25)
                ? episode.spids.front()
                : episode.spids[episode.fanOut
                                    ? static_cast<std::size_t>(Between(0, episode.spids.size() - 1))
                                    : episode.spids.size() - 1];
        // In a chain each new waiter blocks behind the previous member, forming a single line from
        // the head. In a pile-up, the 25 percent case picks any member, the head included.
        MakeVictim(model, spid, blocker);
        episode.spids.push_back(spid);
    }
}

void DemoScenario::MakeHead(SimModel& model, int16_t spid) {
    // The spid comes from TakeIdle, so the process exists. The head is left sleeping with one open
    // transaction, which the waiters queue behind.
    Process* process = model.processes.Find(spid);
    const Work& work = kWork[Between(0, std::size(kWork) - 1)];
    process->dbid = DatabaseId(model, work.database);
    process->last_batch = model.clock.Now();
    process->inputbuffer = work.head;
    process->inputEventType = "Language Event";
    process->status = "sleeping";
    process->cmd = "AWAITING COMMAND";
    process->open_tran = 1;
    process->cpu += static_cast<int32_t>(Between(0, 400));
    process->physical_io += Between(0, 300);
}

void DemoScenario::MakeVictim(SimModel& model, int16_t spid, int16_t blocker) {
    Process* process = model.processes.Find(spid);
    const Process* head = model.processes.Find(blocker);
    // Waiters work in the head's database.
    const Database* database = head != nullptr ? model.databases.FindById(head->dbid) : nullptr;
    std::vector<const Work*> candidates;
    for (const Work& work : kWork) {
        // Works are matched to the head's database by exact name. With no head or no database
        // every work qualifies, and with no match the first work is used.
        if (database == nullptr || database->name == work.database) {
            candidates.push_back(&work);
        }
    }
    if (candidates.empty()) {
        candidates.push_back(&kWork[0]);
    }
    const Work* work = candidates[static_cast<std::size_t>(Between(0, candidates.size() - 1))];
    // In 12 percent of cases the waiter gets a latch wait, whose waittype is at least 1024, so the
    // latch-ignoring blocking query leaves it out. The rest get lock waits.
    const Wait& wait = Chance(12) ? kLatchWaits[Between(0, std::size(kLatchWaits) - 1)]
                                  : kLockWaits[Between(0, std::size(kLockWaits) - 1)];
    process->dbid = head != nullptr ? head->dbid : process->dbid;
    process->last_batch = model.clock.Now();
    process->inputbuffer = work->victim;
    process->inputEventType = "Language Event";
    process->blocked = blocker;
    process->waittype = wait.waittype;
    process->lastwaittype = wait.name;
    process->status = "suspended";
    process->cmd = work->cmd;
    process->cpu += static_cast<int32_t>(Between(0, 50));
}

void DemoScenario::EndEpisode(SimModel& model, const Episode& episode) {
    for (std::size_t i = 0; i < episode.spids.size(); ++i) {
        Process* process = model.processes.Find(episode.spids[i]);
        if (process == nullptr || process->session || process->system) {
            continue;
        }
        // Index 0 is the head, which is removed outright in 15 percent of endings. Its waiters are
        // in this same episode and are still released below.
        if (i == 0 && Chance(15)) {
            // The head's client gave up and disconnected; its waiters go on.
            model.processes.Remove(process->spid);
            continue;
        }
        if (i == 0) {
            process->inputbuffer = "COMMIT TRAN";
            process->last_batch = model.clock.Now();
            process->open_tran = 0;
        }
        // Released processes go back to the pool. waittype is cleared, but lastwaittype keeps the
        // name of the last wait.
        process->blocked = 0;
        process->waittype = 0;
        process->status = "sleeping";
        process->cmd = "AWAITING COMMAND";
        process->cpu += static_cast<int32_t>(Between(10, 2000));
        process->physical_io += Between(0, 800);
        idle_.push_back(process->spid);
    }
}

}  // namespace qsim
