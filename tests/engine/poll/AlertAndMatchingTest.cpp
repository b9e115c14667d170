/*
 * Checks the plain-text alert built from a process snapshot, and TEventIndex, which looks up a row
 * of a previous snapshot by spid and last-batch time.
 */
#include <gtest/gtest.h>

#include "engine/poll/AlertText.h"
#include "engine/poll/EventIndex.h"

namespace quenvar {
namespace {

// Builds a process row from the five fields the alert text and the index use.
TProcessItem Process(int spid, TDateTime lastBatch, std::string host, std::string blockname,
                     std::string program) {
    TProcessItem item;
    item.spid = spid;
    item.last_batch = lastBatch;
    item.hostname = std::move(host);
    item.blockname = std::move(blockname);
    item.program_name = std::move(program);
    return item;
}

// The header line ends in two CRs. Each process line is Host:name(spid), then Blocked:... only
// when blockname is non-empty, then Program: even when the program is empty, ending in one CR.
// AlertMailBody adds a CR and the advice line, with no CR at the end.
TEST(AlertText, LayoutWithBareCarriageReturns) {
    TProcessList snapshot;
    snapshot.Add() = Process(51, 0, "WS7", "", "Payroll");
    snapshot.Add() = Process(52, 0, "WS12", "WS7 (51)", "");

    EXPECT_EQ(ComposeAlertText(30, "SQL1\\Prod", snapshot),
              "A blocked event longer than 30 seconds occurrence on \"SQL1\\Prod\" server.\r\r"
              "Host:WS7(51), Program:Payroll\r"
              "Host:WS12(52), Blocked:WS7 (51), Program:\r");
    EXPECT_EQ(AlertMailBody("text\r"),
              "text\r\rPlease run the Quenvar to get more details information.");
}

// When rows share spid and last_batch, the later row wins. TDateTime counts days, so 1/86400000 of
// a day is one millisecond and already misses, while -0.0 finds the row stored at 0.0.
TEST(EventIndex, FindsTheLastRowOfAnEventByExactSpidAndLastBatch) {
    const TDateTime batch = 45355.4321;
    TProcessList previous;
    previous.Add() = Process(52, batch, "first", "", "");
    previous.Add() = Process(53, batch, "other spid", "", "");
    previous.Add() = Process(52, batch, "last", "", "");
    previous.Add() = Process(60, 0.0, "zero batch", "", "");
    const TEventIndex index(previous);

    ASSERT_NE(index.Find(52, batch), nullptr);
    EXPECT_EQ(index.Find(52, batch)->hostname, "last");
    EXPECT_EQ(index.Find(53, batch)->hostname, "other spid");
    EXPECT_EQ(index.Find(52, batch + 1.0 / 86400000.0), nullptr);  // one millisecond later
    EXPECT_EQ(index.Find(54, batch), nullptr);
    ASSERT_NE(index.Find(60, -0.0), nullptr);
}

}  // namespace
}  // namespace quenvar
