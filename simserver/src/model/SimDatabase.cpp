#include "model/SimDatabase.h"

#include <mutex>

#include "model/SimModel.h"
#include "model/StatementExecutor.h"

namespace qsim {

struct SimDatabase::Impl {
    std::mutex mutex;
    SimModel model;

    std::mutex handlerMutex;
    std::function<void(int16_t)> sessionEndHandler;

    Impl() {
        model.bootTime = model.clock.Now();
        model.databases.ResetToDefaults(model.bootTime);
        model.logins.ResetToDefaults();
        model.processes.AddSystemProcesses(model.bootTime);
    }

    void EndSessions(const std::vector<int16_t>& spids) {
        if (spids.empty()) {
            return;
        }
        std::function<void(int16_t)> handler;
        {
            std::lock_guard lock(handlerMutex);
            handler = sessionEndHandler;
        }
        if (handler) {
            for (const int16_t spid : spids) {
                handler(spid);
            }
        }
    }
};

SimDatabase::SimDatabase() : impl_(std::make_unique<Impl>()) {}

SimDatabase::~SimDatabase() = default;

std::variant<int16_t, SqlMessage> SimDatabase::Login(const LoginRequest& request) {
    std::lock_guard lock(impl_->mutex);
    SimModel& model = impl_->model;
    const SqlMessage failed{18456, 1, 14, "Login failed for user '" + request.userName + "'.",
                            "",    1};
    if (model.faults.RefuseLogins()) {
        return failed;
    }
    const SqlLogin* login = model.logins.Authenticate(request.userName, request.password);
    if (login == nullptr) {
        return failed;
    }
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
    model.processes.Insert(process);
    ++model.stats.logins;
    return spid;
}

void SimDatabase::Logout(int16_t spid) {
    std::lock_guard lock(impl_->mutex);
    const Process* process = impl_->model.processes.Find(spid);
    if (process != nullptr && process->session) {
        impl_->model.processes.Remove(spid);
    }
}

BatchReply SimDatabase::ExecuteBatch(int16_t spid, const std::string& sql) {
    std::vector<int16_t> ended;
    BatchReply reply;
    {
        std::lock_guard lock(impl_->mutex);
        reply = StatementExecutor(impl_->model, spid, ended).ExecuteBatch(sql);
    }
    impl_->EndSessions(ended);
    return reply;
}

BatchReply SimDatabase::ExecuteRpc(int16_t spid, const std::string& procedure,
                                   const std::vector<RpcParameter>& parameters) {
    std::vector<int16_t> ended;
    BatchReply reply;
    {
        std::lock_guard lock(impl_->mutex);
        reply = StatementExecutor(impl_->model, spid, ended).ExecuteRpc(procedure, parameters);
    }
    impl_->EndSessions(ended);
    return reply;
}

std::chrono::milliseconds SimDatabase::TakeReplyDelay() {
    std::lock_guard lock(impl_->mutex);
    return impl_->model.faults.TakeReplyDelay();
}

void SimDatabase::SetSessionEndHandler(std::function<void(int16_t spid)> handler) {
    std::lock_guard lock(impl_->handlerMutex);
    impl_->sessionEndHandler = std::move(handler);
}

std::string SimDatabase::Command(const std::string& line) {
    return "error unknown command: " + line;
}

void SimDatabase::LoadScenario(const std::string& /*json*/) {
    throw std::runtime_error("scenarios are not supported yet");
}

void SimDatabase::StartDemo() {}

}  // namespace qsim
