/*
 * Wraps a SimModel behind Impl's mutex. Each public call takes the mutex through Lock, which first
 * plays the scenario timeline up to now, and then hands the work to the login code here,
 * StatementExecutor, ControlCommands or ScenarioLoader. Sessions that a call ends are collected
 * and passed to the session-end handler only after the model lock is released, and the handler is
 * copied out under its own mutex. A background thread, created on the first demo start, steps the
 * demo once a second under the same mutex until Impl is destroyed.
 */
#include "model/SimDatabase.h"

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "model/ControlCommands.h"
#include "model/DemoScenario.h"
#include "model/ScenarioLoader.h"
#include "model/SimModel.h"
#include "model/StatementExecutor.h"

namespace qsim {
namespace {

constexpr std::chrono::seconds kDemoStep{1};

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A reply is one line.
std::string OneLine(std::string text) {
    for (char& c : text) {
        // Control replies are line-based, so CR and LF, e.g. inside an exception message, become
        // spaces.
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return text;
}

}  // namespace

struct SimDatabase::Impl {
    std::mutex mutex;
    SimModel model;

    // Separate from the model's mutex, so setting or copying the handler never waits for model
    // work.
    std::mutex handlerMutex;
    std::function<void(int16_t, uint64_t)> sessionEndHandler;

    // The demo's clock: one step per second while a demo runs.
    std::condition_variable demoWake;
    bool stopping = false;
    std::thread demoThread;

    ~Impl() {
        {
            std::lock_guard lock(mutex);
            // Set under the mutex the demo thread waits with, so its predicate sees the change
            // once notify_all wakes it.
            stopping = true;
        }
        demoWake.notify_all();
        if (demoThread.joinable()) {
            demoThread.join();
        }
    }

    // The model's lock, with the scenario's timeline played up to now.
    std::unique_lock<std::mutex> Lock() {
        std::unique_lock lock(mutex);
        // Most entry points go through here, so timeline steps due by now are applied before the
        // request is looked at; TakeReplyDelay and the demo and scenario paths lock the mutex
        // directly and skip this.
        model.CatchUp();
        return lock;
    }

    void EndSessions(const std::vector<SessionRef>& sessions) {
        if (sessions.empty()) {
            return;
        }
        std::function<void(int16_t, uint64_t)> handler;
        {
            std::lock_guard lock(handlerMutex);
            // Copied so that the callbacks run with no lock held; a concurrent
            // SetSessionEndHandler does not affect this round.
            handler = sessionEndHandler;
        }
        if (handler) {
            for (const SessionRef& session : sessions) {
                handler(session.spid, session.token);
            }
        }
    }

    void StartDemo() {
        std::lock_guard lock(mutex);
        // Any running demo is replaced by a fresh one; the thread is started only once and steps
        // whatever model.demo holds.
        model.demo = std::make_unique<DemoScenario>();
        model.demo->Start(model);
        if (!demoThread.joinable()) {
            demoThread = std::thread([this] { RunDemo(); });
        }
    }

    void RunDemo() {
        std::unique_lock lock(mutex);
        while (!stopping) {
            // Thanks to the predicate, this returns early only on stopping; otherwise it returns
            // after one second, with the mutex reacquired for Step.
            demoWake.wait_for(lock, kDemoStep, [this] { return stopping; });
            if (!stopping && model.demo) {
                model.demo->Step(model);
            }
        }
    }

    void LoadScenario(const std::string& json) {
        std::lock_guard lock(mutex);
        ScenarioLoader::Load(model, json);
        // Reached only after a successful load, so a throwing Load leaves the demo in place; with
        // demo null, the thread keeps waking but does nothing.
        model.demo.reset();
    }
};

SimDatabase::SimDatabase() : impl_(std::make_unique<Impl>()) {}

SimDatabase::~SimDatabase() = default;

std::variant<int16_t, SqlMessage> SimDatabase::Login(const LoginRequest& request) {
    auto result = LoginSession(request);
    if (const auto* session = std::get_if<SessionRef>(&result)) {
        return session->spid;
    }
    return std::get<SqlMessage>(result);
}

std::variant<SessionRef, SqlMessage> SimDatabase::LoginSession(const LoginRequest& request) {
    auto lock = impl_->Lock();
    SimModel& model = impl_->model;
    // The same error serves for refused logins and wrong credentials, so the reply does not tell
    // which applied.
    const SqlMessage failed{18456, 1, 14, "Login failed for user '" + request.userName + "'.",
                            "",    1};
    if (model.faults.RefuseLogins()) {
        return failed;
    }
    const SqlLogin* login = model.logins.Authenticate(request.userName, request.password);
    if (login == nullptr) {
        return failed;
    }
    // When no database is requested, the session starts in dbid 1.
    const Database* database = request.database.empty()
                                   ? model.databases.FindById(1)
                                   : model.databases.FindByName(request.database);
    if (database == nullptr) {
        return SqlMessage{
            4060,
            1,
            11,
            "Cannot open database \"" + request.database + "\" requested by the login. The login failed.",
            "",
            1};
    }
    // Skips spids reserved by the scenario timeline; 0 means none is free.
    const int16_t spid = model.processes.NextFreeSpid(model.reservedSpids);
    if (spid == 0) {
        return SqlMessage{17809,
                          1,
                          20,
                          "Could not connect because the maximum number of user connections "
                          "has already been reached.",
                          "",
                          1};
    }
    Process process;
    process.spid = spid;
    process.kpid = model.NextKpid();
    process.dbid = database->dbid;
    process.hostname = request.hostName;
    process.program_name = request.appName;
    process.loginame = login->name;
    process.login_time = model.clock.Now();
    process.last_batch = process.login_time;
    process.session = true;
    // Increases with each login, so a reused spid gets a different token.
    process.sessionToken = model.nextSessionToken++;
    model.processes.Insert(process);
    ++model.stats.logins;
    return SessionRef{spid, process.sessionToken};
}

void SimDatabase::Logout(int16_t spid) {
    auto lock = impl_->Lock();
    const Process* process = impl_->model.processes.Find(spid);
    // Only client sessions are removed; a scenario or system process with this spid stays.
    if (process != nullptr && process->session) {
        impl_->model.processes.Remove(spid);
    }
}

void SimDatabase::Logout(const SessionRef& session) {
    auto lock = impl_->Lock();
    const Process* process = impl_->model.processes.Find(session.spid);
    if (process != nullptr && process->session && process->sessionToken == session.token) {
        impl_->model.processes.Remove(session.spid);
    }
}

BatchReply SimDatabase::ExecuteBatch(int16_t spid, const std::string& sql) {
    return ExecuteBatch(spid, sql, false);
}

BatchReply SimDatabase::ExecuteRpc(int16_t spid, const std::string& procedure,
                                   const std::vector<RpcParameter>& parameters) {
    return ExecuteRpc(spid, procedure, parameters, false);
}

BatchReply SimDatabase::ExecuteBatch(int16_t spid, const std::string& sql, bool heldBack) {
    std::vector<SessionRef> ended;
    BatchReply reply;
    {
        auto lock = impl_->Lock();
        // The executor appends sessions ended by KILL or faults to ended; they are dispatched only
        // after the lock is released.
        reply = StatementExecutor(impl_->model, spid, ended, heldBack).ExecuteBatch(sql);
    }
    impl_->EndSessions(ended);
    return reply;
}

BatchReply SimDatabase::ExecuteRpc(int16_t spid, const std::string& procedure,
                                   const std::vector<RpcParameter>& parameters, bool heldBack) {
    std::vector<SessionRef> ended;
    BatchReply reply;
    {
        auto lock = impl_->Lock();
        reply = StatementExecutor(impl_->model, spid, ended, heldBack)
                    .ExecuteRpc(procedure, parameters);
    }
    impl_->EndSessions(ended);
    return reply;
}

void SimDatabase::FinishRequest(const SessionRef& session) {
    auto lock = impl_->Lock();
    StatementExecutor::FinishRequest(impl_->model, session);
}

std::chrono::milliseconds SimDatabase::TakeReplyDelay() {
    // A plain lock without CatchUp, because only the fault state is read.
    std::lock_guard lock(impl_->mutex);
    return impl_->model.faults.TakeReplyDelay();
}

void SimDatabase::SetSessionEndHandler(std::function<void(int16_t spid, uint64_t token)> handler) {
    std::lock_guard lock(impl_->handlerMutex);
    impl_->sessionEndHandler = std::move(handler);
}

std::string SimDatabase::Command(const std::string& line) {
    ControlOutcome outcome;
    {
        auto lock = impl_->Lock();
        // The command runs under the lock, but scenario loading and demo start wait until it is
        // released, because both take the same non-recursive mutex themselves.
        outcome = ControlCommands::Execute(impl_->model, line);
    }
    try {
        if (outcome.scenarioPath) {
            LoadScenario(ReadFile(*outcome.scenarioPath));
        }
        if (outcome.startDemo) {
            StartDemo();
        }
    } catch (const std::exception& error) {
        // A failed file read or load becomes a one-line error reply instead of reaching the
        // caller.
        return OneLine(std::string("error ") + error.what());
    }
    impl_->EndSessions(outcome.endSessions);
    return OneLine(outcome.reply);
}

void SimDatabase::LoadScenario(const std::string& json) {
    impl_->LoadScenario(json);
}

void SimDatabase::StartDemo() {
    impl_->StartDemo();
}

}  // namespace qsim
