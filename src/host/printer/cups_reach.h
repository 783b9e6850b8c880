#pragma once
// Whether the CUPS scheduler libcups is pointed at answers at all.

#include <string>

namespace host {

// Empty when a connection to the scheduler can be made; otherwise why not,
// as "the CUPS scheduler at 127.0.0.1:631 cannot be reached (Connection
// refused)". libcups itself tells a lost connection with a stale errno.
std::string CupsSchedulerProblem();

}  // namespace host
