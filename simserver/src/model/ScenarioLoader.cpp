/*
 * Validates a scenario JSON document and builds a replacement clock, logins, databases, process
 * table and timeline as local copies, assigning them into the model only after every check has
 * passed. Load reads the clock first, because the resulting Now stamps new processes and is handed
 * to the validation of process objects. Databases come next, because process and timeline entries
 * are validated against the new catalog. The timeline is read before the processes so that spids
 * named by its appear steps can be kept out of automatic assignment. Every error becomes a
 * std::runtime_error prefixed with a JSON path such as "processes[2]".
 */
#include "model/ScenarioLoader.h"

#include <cmath>
#include <stdexcept>

#include "model/ProcessJson.h"
#include "model/Timeline.h"

namespace qsim {
namespace {

using nlohmann::json;

// Every validation error goes through here, so messages read as "<path>: <problem>".
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw std::runtime_error(where + ": " + what);
}

// Rejects non-objects and any key not in allowed; a missing allowed key is not an error here,
// because callers check their required keys themselves.
void CheckKeys(const json& object, const std::string& where,
               std::initializer_list<const char*> allowed) {
    if (!object.is_object()) {
        Fail(where, "expected an object");
    }
    for (const auto& [key, value] : object.items()) {
        if (std::none_of(allowed.begin(), allowed.end(),
                         [&](const char* name) { return key == name; })) {
            Fail(where, "unknown key \"" + key + "\"");
        }
    }
}

const json& ArrayAt(const json& root, const char* key) {
    // An absent key yields this shared empty array, so a scenario without "timeline" or
    // "processes" loops zero times; a present non-array is an error.
    static const json kEmpty = json::array();
    const auto it = root.find(key);
    if (it == root.end()) {
        return kEmpty;
    }
    if (!it->is_array()) {
        Fail(key, "expected an array");
    }
    return *it;
}

double Number(const json& value, const std::string& where) {
    // Integers pass as well; non-finite values are rejected before callers multiply by 1000 and
    // round.
    if (!value.is_number() || !std::isfinite(value.get<double>())) {
        Fail(where, "expected a number");
    }
    return value.get<double>();
}

int16_t Spid(const json& value, const std::string& where) {
    // Only integer JSON numbers count, so 7.0 or "7" fail; the bounds keep the static_cast to
    // int16_t lossless.
    if (!value.is_number_integer() || value.get<int64_t>() < 1 || value.get<int64_t>() > 32767) {
        Fail(where, "expected a spid 1..32767");
    }
    return static_cast<int16_t>(value.get<int64_t>());
}

std::string TextAt(const json& object, const char* key, const std::string& where) {
    const auto it = object.find(key);
    // A missing key and a non-string value both fail; an empty string is accepted here.
    if (it == object.end() || !it->is_string()) {
        Fail(where, std::string("\"") + key + "\" must be a string");
    }
    return it->get<std::string>();
}

}  // namespace

void ScenarioLoader::Load(SimModel& model, const std::string& jsonText) {
    // The third argument turns off exceptions, so malformed text comes back as a discarded value
    // instead of throwing.
    const json root = json::parse(jsonText, nullptr, false);
    if (root.is_discarded()) {
        throw std::runtime_error("the scenario is not valid JSON");
    }
    CheckKeys(root, "scenario",
              {"description", "clock", "logins", "databases", "processes", "timeline", "repeat"});

    // Working copy: a failure further down leaves the model's own clock, logins and databases
    // untouched, and absent sections keep the model's current values.
    ServerClock clock = model.clock;
    if (root.contains("clock")) {
        ReadClock(root["clock"], clock);
    }
    // Taken after the file's clock settings, so a frozen moment or offset from the file stamps the
    // processes and the timeline checks.
    const SimTime now = clock.Now();

    LoginStore logins = model.logins;
    if (root.contains("logins")) {
        logins = ReadLogins(root["logins"]);
    }
    DatabaseCatalog databases = model.databases;
    if (root.contains("databases")) {
        // Databases from the file are stamped with the model's boot time, not with now.
        databases = ReadDatabases(root["databases"], model.bootTime);
    }

    const std::vector<TimelineStep> steps = ReadTimeline(ArrayAt(root, "timeline"), databases, now);
    std::set<int16_t> reserved;
    for (const TimelineStep& step : steps) {
        // Only appear steps with an explicit spid reserve it; spid 0 means the step gives none.
        // Such a spid may not clash with a client session or system process, because those survive
        // the load below.
        if (step.action == TimelineStep::Action::Appear && step.spid != 0) {
            const Process* holder = model.processes.Find(step.spid);
            if (holder != nullptr && (holder->session || holder->system)) {
                Fail("timeline", "spid " + std::to_string(step.spid) +
                                     " is in use by a client session or system process");
            }
            reserved.insert(step.spid);
        }
    }

    ProcessTable processes = model.processes;
    // Drops the previous scenario's processes; only system processes and client sessions carry
    // over.
    processes.RemoveWhere([](const Process& p) { return !p.system && !p.session; });
    const json& processList = ArrayAt(root, "processes");
    for (std::size_t i = 0; i < processList.size(); ++i) {
        const std::string where = "processes[" + std::to_string(i) + "]";
        Process process;
        // These are defaults that the process object may override; the kpid is drawn from the
        // model's counter.
        process.kpid = model.NextKpid();
        process.login_time = now;
        process.last_batch = now;
        try {
            ProcessJson::Apply(processList[i], process, databases, now, true);
        } catch (const std::invalid_argument& error) {
            Fail(where, error.what());
        }
        // No spid was given, so a free one is taken that no timeline step has reserved.
        if (process.spid == 0) {
            process.spid = processes.NextFreeSpid(reserved);
        }
        // Insert refuses an occupied spid, e.g. two entries both with spid 60, or one naming the
        // spid of a kept client session.
        if (!processes.Insert(process)) {
            Fail(where, "spid " + std::to_string(process.spid) + " is in use");
        }
    }

    int64_t periodMs = 0;
    if (root.contains("repeat")) {
        const double seconds = Number(root["repeat"], "repeat");
        // Example: 2.5 gives 2500 ms; a step at 3 s (3000 ms) then fails below, while one at
        // exactly 2.5 s passes.
        periodMs = std::llround(seconds * 1000.0);
        if (seconds <= 0 || seconds > 1e7) {
            Fail("repeat", "expected a period of seconds greater than 0");
        }
        for (const TimelineStep& step : steps) {
            if (step.atMs > periodMs) {
                Fail("repeat", "the period is shorter than the timeline");
            }
        }
    }
    // Commit point: nothing above assigned these members, so any earlier Fail leaves them as they
    // were.
    model.clock = clock;
    model.logins = std::move(logins);
    model.databases = std::move(databases);
    model.processes = std::move(processes);
    model.reservedSpids = std::move(reserved);
    // A period of 0 is passed when the file has no "repeat".
    model.timeline.Install(steps, periodMs, now);
}

// Settings apply in the order offset, utcoffset, freeze, so an offset together with "freeze": true
// freezes at the shifted moment. "freeze": false does nothing, so a clock that was already frozen
// stays frozen.
void ScenarioLoader::ReadClock(const json& clock, ServerClock& target) {
    CheckKeys(clock, "clock", {"offset", "utcoffset", "freeze"});
    if (clock.contains("offset")) {
        target.SetOffsetSeconds(Number(clock["offset"], "clock.offset"));
    }
    if (clock.contains("utcoffset")) {
        const double hours = Number(clock["utcoffset"], "clock.utcoffset");
        // Fractional hours pass, e.g. 5.5 becomes 19,800,000 ms in SetUtcOffsetHours.
        if (std::fabs(hours) > 14) {
            Fail("clock.utcoffset", "expected hours -14..14");
        }
        target.SetUtcOffsetHours(hours);
    }
    if (clock.contains("freeze")) {
        const json& freeze = clock["freeze"];
        if (freeze.is_boolean()) {
            if (freeze.get<bool>()) {
                target.Freeze();
            }
        } else if (const auto moment = freeze.is_string() ? ParseSimTime(freeze.get<std::string>())
                                                          : std::nullopt) {
            target.Freeze(*moment);
        } else {
            Fail("clock.freeze", "expected true or a date-time \"YYYY-MM-DD HH:MM:SS.mmm\"");
        }
    }
}

// Builds a fresh store, so the file's logins replace every existing one. Name and password are
// required strings; the name may not be empty, but the password may; sysadmin defaults to false.
LoginStore ScenarioLoader::ReadLogins(const json& logins) {
    if (!logins.is_array()) {
        Fail("logins", "expected an array");
    }
    LoginStore store;
    for (std::size_t i = 0; i < logins.size(); ++i) {
        const std::string where = "logins[" + std::to_string(i) + "]";
        const json& entry = logins[i];
        CheckKeys(entry, where, {"name", "password", "sysadmin"});
        SqlLogin login{TextAt(entry, "name", where), TextAt(entry, "password", where), false};
        if (login.name.empty()) {
            Fail(where, "the name is empty");
        }
        if (entry.contains("sysadmin")) {
            if (!entry["sysadmin"].is_boolean()) {
                Fail(where, "\"sysadmin\" must be true or false");
            }
            login.sysadmin = entry["sysadmin"].get<bool>();
        }
        store.Put(login);
    }
    return store;
}

// Starts from the default catalog pruned to the system databases, then adds each entry in file
// order, every one stamped with created.
DatabaseCatalog ScenarioLoader::ReadDatabases(const json& databases, SimTime created) {
    if (!databases.is_array()) {
        Fail("databases", "expected an array");
    }
    DatabaseCatalog catalog;
    catalog.ResetToDefaults(created);
    catalog.KeepSystemDatabases();
    for (std::size_t i = 0; i < databases.size(); ++i) {
        const std::string where = "databases[" + std::to_string(i) + "]";
        const json& entry = databases[i];
        CheckKeys(entry, where, {"name", "dbid", "recovery", "status", "category", "size_kb"});
        const std::string name = TextAt(entry, "name", where);
        // Checked against the system databases and earlier entries, so an entry cannot reuse the
        // name of a system database.
        if (name.empty() || catalog.FindByName(name) != nullptr) {
            Fail(where, "the name \"" + name + "\" is empty or used twice");
        }
        // Computed for each entry after the earlier Puts, so entries without a dbid take
        // successive free numbers; an explicit dbid already taken by an earlier automatic one
        // fails.
        int16_t dbid = catalog.NextFreeDbid();
        if (entry.contains("dbid")) {
            const json& value = entry["dbid"];
            // The lower bound keeps system dbids out; the upper bound keeps the cast to int16_t
            // lossless.
            if (!value.is_number_integer() ||
                value.get<int64_t>() <= DatabaseCatalog::kLastSystemDbid ||
                value.get<int64_t>() > 32767 ||
                catalog.FindById(static_cast<int16_t>(value.get<int64_t>())) != nullptr) {
                Fail(where, "\"dbid\" must be a free number 5..32767");
            }
            dbid = static_cast<int16_t>(value.get<int64_t>());
        }
        Database database = DatabaseCatalog::MakeDatabase(dbid, name, created);
        if (entry.contains("recovery")) {
            database.recovery = TextAt(entry, "recovery", where);
            if (database.recovery != "SIMPLE" && database.recovery != "FULL" &&
                database.recovery != "BULK_LOGGED") {
                Fail(where, "\"recovery\" must be SIMPLE, FULL or BULK_LOGGED");
            }
        }
        // status and category share one range check, 0..INT32_MAX; the conditional expression
        // selects which field receives the value.
        for (const char* key : {"status", "category"}) {
            if (entry.contains(key)) {
                const json& value = entry[key];
                if (!value.is_number_integer() || value.get<int64_t>() < 0 ||
                    value.get<int64_t>() > INT32_MAX) {
                    Fail(where, std::string("\"") + key + "\" must be a number");
                }
                (std::string(key) == "status" ? database.status : database.category) =
                    static_cast<int32_t>(value.get<int64_t>());
            }
        }
        if (entry.contains("size_kb")) {
            const json& value = entry["size_kb"];
            if (!value.is_number_integer() || value.get<int64_t>() < 0) {
                Fail(where, "\"size_kb\" must be a number of kilobytes");
            }
            // Converted to 8 KB pages with truncation: 1000 gives 125 pages, 7 gives 0.
            database.dataPages = value.get<int64_t>() / 8;
        }
        catalog.Put(database);
    }
    return catalog;
}

// Turns each entry into a TimelineStep, kept in file order, and validates everything now so that
// malformed steps are reported at load time.
std::vector<TimelineStep> ScenarioLoader::ReadTimeline(const json& steps,
                                                       const DatabaseCatalog& databases,
                                                       SimTime now) {
    std::vector<TimelineStep> timeline;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::string where = "timeline[" + std::to_string(i) + "]";
        const json& entry = steps[i];
        CheckKeys(entry, where, {"at", "appear", "set", "block", "unblock", "batch", "end"});
        // CheckKeys has already rejected unknown keys, so exactly two keys means "at" plus one
        // action; that is why the final else can assume "end".
        if (entry.size() != 2 || !entry.contains("at")) {
            Fail(where, "expected \"at\" and one action");
        }
        TimelineStep step;
        const double at = Number(entry["at"], where + ".at");
        if (at < 0 || at > 1e7) {
            Fail(where, "\"at\" must be seconds from 0");
        }
        // Seconds become rounded milliseconds, e.g. 0.25 gives 250.
        step.atMs = std::llround(at * 1000.0);
        try {
            if (entry.contains("appear")) {
                step.action = TimelineStep::Action::Appear;
                // The raw object is kept for playback; the scratch Apply only validates it against
                // the new catalog and reads its spid, which is 0 when absent.
                step.process = entry["appear"];
                Process scratch;
                ProcessJson::Apply(step.process, scratch, databases, now, true);
                step.spid = scratch.spid;
            } else if (entry.contains("set")) {
                step.action = TimelineStep::Action::Set;
                step.process = entry["set"];
                if (!step.process.is_object() || !step.process.contains("spid")) {
                    Fail(where, "\"set\" needs an object with \"spid\"");
                }
                step.spid = Spid(step.process["spid"], where + ".set.spid");
                // The spid is kept in step.spid and removed from the stored object, then the
                // remainder is validated with a final argument of false, unlike appear.
                step.process.erase("spid");
                Process scratch;
                ProcessJson::Apply(step.process, scratch, databases, now, false);
            } else if (entry.contains("block")) {
                step.action = TimelineStep::Action::Block;
                const json& block = entry["block"];
                CheckKeys(block, where + ".block", {"spid", "blocker"});
                if (!block.contains("spid") || !block.contains("blocker")) {
                    Fail(where, "\"block\" needs \"spid\" and \"blocker\"");
                }
                step.spid = Spid(block["spid"], where + ".block.spid");
                // Both spid and blocker are required and range-checked, and CheckKeys forbids any
                // other key.
                step.blocker = Spid(block["blocker"], where + ".block.blocker");
            } else if (entry.contains("unblock")) {
                step.action = TimelineStep::Action::Unblock;
                step.spid = Spid(entry["unblock"], where + ".unblock");
            } else if (entry.contains("batch")) {
                step.action = TimelineStep::Action::Batch;
                const json& batch = entry["batch"];
                CheckKeys(batch, where + ".batch", {"spid", "text"});
                if (!batch.contains("spid")) {
                    Fail(where, "\"batch\" needs \"spid\"");
                }
                step.spid = Spid(batch["spid"], where + ".batch.spid");
                // text is optional; when it is absent, step.text keeps its default.
                if (batch.contains("text")) {
                    step.text = TextAt(batch, "text", where + ".batch");
                }
            } else {
                step.action = TimelineStep::Action::End;
                step.spid = Spid(entry["end"], where + ".end");
            }
        } catch (const std::invalid_argument& error) {
            // Apply's invalid_argument is rewrapped with this step's path; Fail's own
            // runtime_error passes through untouched.
            Fail(where, error.what());
        }
        timeline.push_back(std::move(step));
    }
    return timeline;
}

}  // namespace qsim
