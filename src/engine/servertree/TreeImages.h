#pragma once

namespace quenvar {

// Image indices of the server tree. A node's kind follows from its image alone: 0 is a group,
// 12 to 16 are page nodes, anything else (none included) is a server.
namespace TreeImage {
inline constexpr int None = -1;  // server, Unverified
inline constexpr int Group = 0;
inline constexpr int ServerActive = 1;  // Ready and monitoring, or connecting
inline constexpr int ServerNotSysadmin = 2;
inline constexpr int ServerFailed = 3;
inline constexpr int ServerPasswordNeeded = 4;
inline constexpr int ServerIdle = 9;  // Ready, not monitoring
inline constexpr int PathSeparator = 11;
inline constexpr int PageMonitor = 12;  // pages of the server view, in page order 0 to 4
inline constexpr int PageProcessBlocking = 13;
inline constexpr int PageHistory = 14;
inline constexpr int PageReporting = 15;
inline constexpr int PageAlerts = 16;
}  // namespace TreeImage

}  // namespace quenvar
