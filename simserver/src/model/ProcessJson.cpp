/*
 * Converts between the JSON form of a process and the Process struct, checking each value's type
 * and its range against the width of the field it lands in. Parse turns text into an object,
 * RequestedSpid reads one key, Apply writes the named keys into a Process, and ToJson writes the
 * full listing form. Every rejection is a std::invalid_argument, and those raised through Invalid
 * start with the quoted key.
 */
#include "model/ProcessJson.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace qsim {
namespace {

using nlohmann::json;

[[noreturn]] void Invalid(const std::string& key, const std::string& what) {
    throw std::invalid_argument("\"" + key + "\": " + what);
}

// nlohmann::json stores a non-negative integer literal as unsigned. Such a value above high is
// rejected before the cast, so 18446744073709551615 cannot wrap to -1 and then pass the low bound.
// Floating values such as 3.0 fail the integer test.
int64_t Integer(const json& value, const std::string& key, int64_t low, int64_t high) {
    if (!value.is_number_integer()) {
        Invalid(key, "expected an integer");
    }
    const bool isUnsigned = value.is_number_unsigned();
    if (isUnsigned && value.get<uint64_t>() > static_cast<uint64_t>(high)) {
        Invalid(key, "out of range");
    }
    const int64_t number =
        isUnsigned ? static_cast<int64_t>(value.get<uint64_t>()) : value.get<int64_t>();
    if (number < low || number > high) {
        Invalid(key, "out of range " + std::to_string(low) + ".." + std::to_string(high));
    }
    return number;
}

std::string Text(const json& value, const std::string& key) {
    if (!value.is_string()) {
        Invalid(key, "expected a string");
    }
    return value.get<std::string>();
}

SimTime Moment(const json& value, const std::string& key) {
    const auto moment = ParseSimTime(Text(value, key));
    if (!moment) {
        Invalid(key, "expected a date-time \"YYYY-MM-DD HH:MM:SS.mmm\"");
    }
    return *moment;
}

// Integers and fractions are both accepted: 1.5 with now at 10000 gives 8500. A negative count
// gives a moment after now.
SimTime SecondsAgo(const json& value, const std::string& key, SimTime now) {
    if (!value.is_number()) {
        Invalid(key, "expected a number of seconds");
    }
    const double seconds = value.get<double>();
    // About a century either way is more than any scenario needs.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 3.2e9) {
        Invalid(key, "out of range");
    }
    // Seconds are scaled to milliseconds and rounded to the nearest one, so 0.0004 seconds counts
    // as 0.
    return now - std::llround(seconds * 1000.0);
}

// The int16 and int32 bounds are widened to int64 so they can be passed to Integer.
constexpr int64_t kSmallMin = std::numeric_limits<int16_t>::min();
constexpr int64_t kSmallMax = std::numeric_limits<int16_t>::max();
constexpr int64_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();

}  // namespace

json ProcessJson::Parse(const std::string& text) {
    // With exceptions off, a syntax error yields a discarded value instead of a throw. Arrays and
    // scalars parse but are refused as well.
    json object = json::parse(text, nullptr, false);
    if (object.is_discarded() || !object.is_object()) {
        throw std::invalid_argument("expected a JSON object");
    }
    return object;
}

int16_t ProcessJson::RequestedSpid(const json& object) {
    const auto it = object.find("spid");
    if (it == object.end()) {
        return 0;
    }
    // A spid that is present but invalid, such as 0 or a string, throws rather than reading as 0.
    return static_cast<int16_t>(Integer(*it, "spid", 1, kSmallMax));
}

void ProcessJson::Apply(const json& object, Process& process, const DatabaseCatalog& databases,
                        SimTime now, bool allowSpid) {
    if (!object.is_object()) {
        throw std::invalid_argument("expected a JSON object");
    }
    // The paired keys are checked before any field is written; otherwise whichever of a pair is
    // visited later would silently overwrite the other.
    if (object.contains("login_time") && object.contains("login_time_ago")) {
        throw std::invalid_argument("give login_time or login_time_ago, not both");
    }
    if (object.contains("dbid") && object.contains("dbname")) {
        throw std::invalid_argument("give dbname or dbid, not both");
    }
    if (object.contains("last_batch") && object.contains("last_batch_ago")) {
        throw std::invalid_argument("give last_batch or last_batch_ago, not both");
    }
    // Fields are written as each key is checked, so a bad key can leave earlier ones applied;
    // callers pass a Process they can discard. Keys must match exactly, case included.
    for (const auto& [key, value] : object.items()) {
        if (key == "spid") {
            if (!allowSpid) {
                Invalid(key, "the spid of a process cannot change");
            }
            process.spid = static_cast<int16_t>(Integer(value, key, 1, kSmallMax));
        } else if (key == "kpid") {
            process.kpid = static_cast<int16_t>(Integer(value, key, kSmallMin, kSmallMax));
        } else if (key == "blocked") {
            // Only the blocked field is set here. Status and wait fields stay as given, unlike
            // ProcessTable::Block.
            process.blocked = static_cast<int16_t>(Integer(value, key, kSmallMin, kSmallMax));
        } else if (key == "waittype") {
            process.waittype = static_cast<uint16_t>(Integer(value, key, 0, 65535));
        } else if (key == "lastwaittype") {
            process.lastwaittype = Text(value, key);
        } else if (key == "dbid") {
            // A database id that need not exist: a process in a database dropped since.
            process.dbid = static_cast<int16_t>(Integer(value, key, kSmallMin, kSmallMax));
        } else if (key == "dbname") {
            const Database* database = databases.FindByName(Text(value, key));
            if (database == nullptr) {
                // Text has already proved the value is a string, so this get cannot throw.
                Invalid(key, "no database \"" + value.get<std::string>() + "\" in sysdatabases");
            }
            process.dbid = database->dbid;
        } else if (key == "hostname") {
            process.hostname = Text(value, key);
        } else if (key == "program_name") {
            process.program_name = Text(value, key);
        } else if (key == "loginame") {
            process.loginame = Text(value, key);
        } else if (key == "nt_domain") {
            process.nt_domain = Text(value, key);
        } else if (key == "nt_username") {
            process.nt_username = Text(value, key);
        } else if (key == "status") {
            process.status = Text(value, key);
        } else if (key == "cmd") {
            process.cmd = Text(value, key);
        } else if (key == "cpu") {
            process.cpu = static_cast<int32_t>(Integer(value, key, kIntMin, kIntMax));
        } else if (key == "physical_io") {
            process.physical_io = Integer(value, key, std::numeric_limits<int64_t>::min(),
                                          std::numeric_limits<int64_t>::max());
        } else if (key == "memusage") {
            process.memusage = static_cast<int32_t>(Integer(value, key, kIntMin, kIntMax));
        } else if (key == "open_tran") {
            // open_tran must not be negative, while the other counters accept any value that fits
            // their field.
            process.open_tran = static_cast<int16_t>(Integer(value, key, 0, kSmallMax));
        } else if (key == "login_time") {
            process.login_time = Moment(value, key);
        } else if (key == "last_batch") {
            process.last_batch = Moment(value, key);
        } else if (key == "login_time_ago") {
            process.login_time = SecondsAgo(value, key, now);
        } else if (key == "last_batch_ago") {
            process.last_batch = SecondsAgo(value, key, now);
        } else if (key == "inputbuffer") {
            process.inputbuffer = Text(value, key);
        } else {
            // An unknown key, a misspelt one included, is refused rather than ignored.
            Invalid(key, "unknown key");
        }
    }
}

json ProcessJson::ToJson(const Process& process, const DatabaseCatalog& databases) {
    // A dbid with no matching database, which Apply allows, is listed with dbname null.
    // inputEventType, inputParameters and sessionToken are not listed.
    const Database* database = databases.FindById(process.dbid);
    return json{
        {"spid", process.spid},
        {"kpid", process.kpid},
        {"blocked", process.blocked},
        {"waittype", process.waittype},
        {"lastwaittype", process.lastwaittype},
        {"dbid", process.dbid},
        {"dbname", database != nullptr ? json(database->name) : json(nullptr)},
        {"cpu", process.cpu},
        {"physical_io", process.physical_io},
        {"memusage", process.memusage},
        {"open_tran", process.open_tran},
        {"login_time", FormatSimTime(process.login_time)},
        {"last_batch", FormatSimTime(process.last_batch)},
        {"status", process.status},
        {"hostname", process.hostname},
        {"program_name", process.program_name},
        {"cmd", process.cmd},
        {"nt_domain", process.nt_domain},
        {"nt_username", process.nt_username},
        {"loginame", process.loginame},
        {"inputbuffer", process.inputbuffer},
        {"system", process.system},
        {"session", process.session},
    };
}

}  // namespace qsim
