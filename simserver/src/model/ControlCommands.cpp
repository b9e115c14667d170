/*
 * Parses one line of the simulator's text control protocol and carries it out against a SimModel.
 * Execute trims the line and passes it to Dispatch, which reads the first word through a Words
 * reader and hands off to a per-command function. Those functions read further words, check them
 * with Integer, Spid or Decimal, change the model and build the "ok" reply. Any failure is thrown
 * and becomes an "error" reply. Work that must happen outside the model, such as ending sessions,
 * loading a scenario or starting the demo, is only recorded in the ControlOutcome for the caller.
 */
#include "model/ControlCommands.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "model/DemoScenario.h"
#include "model/ModelOperations.h"
#include "model/ProcessJson.h"
#include "model/Text.h"

namespace qsim {
namespace {

using nlohmann::json;

// Bounds for the fault and tick commands: a reply delay of at most ten minutes, a tick of at most
// 366 days, and at most 3600 demo steps for one tick.
constexpr int64_t kMaxDelayMs = 600000;
constexpr int64_t kMaxTickSeconds = 366LL * 86400;
constexpr int64_t kMaxDemoStepsPerTick = 3600;

// Reads a control line word by word; the rest of the line stays available for JSON and texts.
class Words {
public:
    // Keeps a reference to the line, not a copy, so the line must outlive the reader. Words are
    // split only on spaces and tabs.
    explicit Words(const std::string& line) : line_(line) {}

    // Returns an empty string once the line is used up. Callers reject that through their empty
    // checks or the number parsers.
    std::string Next() {
        SkipBlanks();
        const std::size_t start = pos_;
        while (pos_ < line_.size() && line_[pos_] != ' ' && line_[pos_] != '\t') {
            ++pos_;
        }
        return line_.substr(start, pos_ - start);
    }

    // The next word as a keyword: commands and their keywords take any letter case.
    std::string Keyword() { return LowerAscii(Next()); }

    // Returns everything after the current position with the outer whitespace trimmed, so JSON,
    // texts and paths may contain spaces.
    std::string Rest() {
        SkipBlanks();
        return TrimSpace(line_.substr(pos_));
    }

    bool AtEnd() {
        SkipBlanks();
        return pos_ >= line_.size();
    }

private:
    void SkipBlanks() {
        while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t')) {
            ++pos_;
        }
    }

    const std::string& line_;
    std::size_t pos_ = 0;
};

[[noreturn]] void Usage(const std::string& usage) {
    throw std::invalid_argument("usage: " + usage);
}

// Accepts only a plain decimal integer that fills the whole word and lies in [low, high].
// from_chars takes no leading plus sign or spaces, so "12x", "+5" and "" all fail, and the message
// names the field and its range.
int64_t Integer(const std::string& word, int64_t low, int64_t high, const std::string& what) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (word.empty() || error != std::errc() || end != word.data() + word.size() || value < low ||
        value > high) {
        throw std::invalid_argument(what + " must be a whole number " + std::to_string(low) + ".." +
                                    std::to_string(high) + ", not \"" + word + "\"");
    }
    return value;
}

int16_t Spid(const std::string& word) {
    return static_cast<int16_t>(Integer(word, 1, 32767, "SPID"));
}

// strtod must consume the whole word, and the result must be finite and no larger than limit in
// magnitude. "1.5" passes, "1.5s" stops at the 's' and fails, and "inf" or "nan" fail the
// finiteness check.
double Decimal(const std::string& word, double limit, const std::string& what) {
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    if (word.empty() || end != word.c_str() + word.size() || !std::isfinite(value) ||
        std::fabs(value) > limit) {
        throw std::invalid_argument(what + " must be a number, not \"" + word + "\"");
    }
    return value;
}

void ExpectEnd(Words& words, const std::string& usage) {
    if (!words.AtEnd()) {
        Usage(usage);
    }
}

// With no data the reply is the bare "ok"; otherwise the data follows after one space.
std::string Ok(const std::string& data = "") {
    return data.empty() ? "ok" : "ok " + data;
}

std::string LoginCommand(SimModel& model, Words& words) {
    const std::string usage = "login add NAME PASSWORD sysadmin|user";
    if (words.Keyword() != "add") {
        Usage(usage);
    }
    const std::string name = words.Next();
    const std::string password = words.Next();
    const std::string role = words.Keyword();
    if (name.empty() || password.empty() || (role != "sysadmin" && role != "user")) {
        Usage(usage);
    }
    ExpectEnd(words, usage);
    model.logins.Put({name, password, role == "sysadmin"});
    return Ok();
}

std::string ProcessCommand(SimModel& model, Words& words, ControlOutcome& outcome) {
    const std::string verb = words.Keyword();
    if (verb == "add") {
        return Ok(
            std::to_string(ModelOperations::AddProcess(
            model, ProcessJson::Parse(words.Rest()), model.clock.Now())));
    }
    if (verb == "set") {
        const int16_t spid = Spid(words.Next());
        ModelOperations::SetProcess(model, spid, ProcessJson::Parse(words.Rest()),
                                    model.clock.Now());
        return Ok();
    }
    if (verb == "remove") {
        const int16_t spid = Spid(words.Next());
        ExpectEnd(words, "process remove SPID");
        // A nonzero token from RemoveProcess marks a session the owner must close. A zero token
        // adds nothing to endSessions.
        if (const uint64_t token = ModelOperations::RemoveProcess(model, spid)) {
            outcome.endSessions.push_back({spid, token});
        }
        return Ok();
    }
    if (verb == "clear") {
        ExpectEnd(words, "process clear");
        ModelOperations::ClearProcesses(model);
        return Ok();
    }
    Usage("process add JSON | process set SPID JSON | process remove SPID | process clear");
}

std::string ClockCommand(SimModel& model, Words& words) {
    const std::string verb = words.Keyword();
    if (verb == "offset") {
        const double seconds = Decimal(words.Next(), 3.2e9, "SECONDS");
        ExpectEnd(words, "clock offset SECONDS");
        model.clock.SetOffsetSeconds(seconds);
        return Ok();
    }
    if (verb == "utcoffset") {
        // Fractional hours such as 5.5 pass. Anything beyond 14 in either direction is rejected.
        const double hours = Decimal(words.Next(), 14, "HOURS (-14..14)");
        ExpectEnd(words, "clock utcoffset HOURS");
        model.clock.SetUtcOffsetHours(hours);
        return Ok();
    }
    if (verb == "now") {
        ExpectEnd(words, "clock now");
        return Ok(FormatSimTime(model.clock.Now()));
    }
    // Without a moment, Freeze() is called with no argument. A moment that ParseSimTime rejects is
    // a usage error. In both cases the reply shows the clock after freezing.
    if (verb == "freeze") {
        const std::string moment = words.Rest();
        if (moment.empty()) {
            model.clock.Freeze();
        } else if (const auto parsed = ParseSimTime(moment)) {
            model.clock.Freeze(*parsed);
        } else {
            Usage("clock freeze [YYYY-MM-DD HH:MM:SS.mmm]");
        }
        return Ok(FormatSimTime(model.clock.Now()));
    }
    if (verb == "run") {
        ExpectEnd(words, "clock run");
        model.clock.Run();
        return Ok();
    }
    Usage(
        "clock offset SECONDS | clock utcoffset HOURS | clock now | clock freeze [DATETIME] | "
        "clock run");
}

std::string TickCommand(SimModel& model, Words& words) {
    const double seconds = Decimal(words.Next(), kMaxTickSeconds, "SECONDS");
    ExpectEnd(words, "tick SECONDS");
    // Decimal has already bounded the magnitude to 366 days, so only the sign is left to check.
    if (seconds < 0) {
        throw std::invalid_argument("SECONDS must not be negative");
    }
    // The clock moves in whole milliseconds, rounded half away from zero: 1.2345 s becomes 1235
    // ms. CatchUp runs after the move and before the demo steps.
    model.clock.Advance(std::llround(seconds * 1000.0));
    model.CatchUp();
    if (model.demo) {
        // One demo step runs per whole second, truncated and capped: "tick 2.9" gives 2 steps,
        // "tick 0.5" gives none, and "tick 7200" gives only 3600.
        const auto steps = std::min<int64_t>(static_cast<int64_t>(seconds), kMaxDemoStepsPerTick);
        for (int64_t i = 0; i < steps; ++i) {
            model.demo->Step(model);
        }
    }
    return Ok(FormatSimTime(model.clock.Now()));
}

std::string FaultCommand(SimModel& model, Words& words, ControlOutcome& outcome) {
    const std::string verb = words.Keyword();
    if (verb == "delay") {
        const int64_t count = Integer(words.Next(), 0, INT32_MAX, "COUNT");
        const int64_t ms = Integer(words.Next(), 0, kMaxDelayMs, "MS");
        ExpectEnd(words, "fault delay COUNT MS");
        model.faults.DelayReplies(count, std::chrono::milliseconds(ms));
        return Ok();
    }
    if (verb == "error") {
        const int64_t count = Integer(words.Next(), 0, INT32_MAX, "COUNT");
        const int64_t number = Integer(words.Next(), 1, INT32_MAX, "NUMBER");
        const std::string text = words.Rest();
        if (text.empty()) {
            Usage("fault error COUNT NUMBER TEXT...");
        }
        model.faults.FailStatements(count, static_cast<int32_t>(number), text);
        return Ok();
    }
    if (verb == "drop") {
        ExpectEnd(words, "fault drop");
        // A session reference with spid 0 stands for every session, so the owner drops all
        // connections.
        outcome.endSessions.push_back({0, 0});
        return Ok();
    }
    if (verb == "refuse-logins") {
        const std::string state = words.Keyword();
        if ((state != "on" && state != "off") || !words.AtEnd()) {
            Usage("fault refuse-logins on|off");
        }
        model.faults.SetRefuseLogins(state == "on");
        return Ok();
    }
    if (verb == "clear") {
        ExpectEnd(words, "fault clear");
        model.faults.Clear();
        return Ok();
    }
    Usage(
        "fault delay COUNT MS | fault error COUNT NUMBER TEXT... | fault drop | "
        "fault refuse-logins on|off | fault clear");
}

std::string ProcessesCommand(SimModel& model, Words& words) {
    ExpectEnd(words, "processes");
    json rows = json::array();
    for (const auto& [spid, process] : model.processes.Rows()) {
        rows.push_back(ProcessJson::ToJson(process, model.databases));
    }
    // An indent of -1 keeps the array on one reply line. The replace handler substitutes invalid
    // UTF-8 in process texts instead of throwing.
    return Ok(rows.dump(-1, ' ', false, json::error_handler_t::replace));
}

std::string Dispatch(SimModel& model, const std::string& line, ControlOutcome& outcome) {
    Words words(line);
    const std::string command = words.Keyword();
    if (command == "login") {
        return LoginCommand(model, words);
    }
    if (command == "process") {
        return ProcessCommand(model, words, outcome);
    }
    if (command == "block") {
        const int16_t spid = Spid(words.Next());
        const int16_t blocker = Spid(words.Next());
        ExpectEnd(words, "block SPID BLOCKER");
        ModelOperations::Block(model, spid, blocker);
        return Ok();
    }
    if (command == "unblock") {
        const int16_t spid = Spid(words.Next());
        ExpectEnd(words, "unblock SPID");
        ModelOperations::Unblock(model, spid);
        return Ok();
    }
    if (command == "batch") {
        const int16_t spid = Spid(words.Next());
        const std::string text = words.Rest();
        // An empty rest of line is passed to NewBatch as nullopt rather than as an empty text.
        ModelOperations::NewBatch(model, spid,
                                  text.empty() ? std::nullopt : std::optional<std::string>(text),
                                  model.clock.Now());
        return Ok();
    }
    if (command == "clock") {
        return ClockCommand(model, words);
    }
    if (command == "tick") {
        return TickCommand(model, words);
    }
    if (command == "fault") {
        return FaultCommand(model, words, outcome);
    }
    if (command == "stats") {
        const std::string verb = words.Keyword();
        // "stats" alone returns the formatted counters, and "stats reset" with nothing after it
        // clears them. Any other verb is a usage error, and so is "stats reset" followed by more
        // words.
        if (verb == "reset" && words.AtEnd()) {
            model.stats = ServerStats{};
            return Ok();
        }
        if (!verb.empty()) {
            Usage("stats [reset]");
        }
        return Ok(model.stats.Format());
    }
    if (command == "processes") {
        return ProcessesCommand(model, words);
    }
    if (command == "scenario") {
        if (words.Keyword() != "load") {
            Usage("scenario load PATH");
        }
        const std::string path = words.Rest();
        if (path.empty()) {
            Usage("scenario load PATH");
        }
        // The path is the trimmed rest of the line, so it may contain spaces. The file is loaded
        // by the owner, not here.
        outcome.scenarioPath = path;
        return Ok();
    }
    if (command == "demo") {
        if (words.Keyword() != "start" || !words.AtEnd()) {
            Usage("demo start");
        }
        outcome.startDemo = true;
        return Ok();
    }
    if (command.empty()) {
        throw std::invalid_argument("empty command");
    }
    throw std::invalid_argument("unknown command \"" + command + "\"");
}

}  // namespace

ControlOutcome ControlCommands::Execute(SimModel& model, const std::string& line) {
    ControlOutcome outcome;
    std::string text = TrimSpace(line);
    try {
        outcome.reply = Dispatch(model, text, outcome);
    } catch (const std::exception& error) {
        // The outcome is replaced on error, so sessions, paths or flags recorded before the throw
        // are dropped; model changes already made are not undone. The reply is "error " plus the
        // exception text, for example "error usage: tick SECONDS".
        outcome = ControlOutcome{};
        outcome.reply = std::string("error ") + error.what();
    }
    return outcome;
}

}  // namespace qsim
