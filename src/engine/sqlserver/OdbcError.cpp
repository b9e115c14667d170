/*
 * Keeps a failure's message, SQLSTATE and native error, and sorts failures by SQLSTATE: HYT00 is a
 * time-out, any five-character 08 state a lost link.
 */
#include "engine/sqlserver/OdbcError.h"

#include <utility>

namespace quenvar {

OdbcError::OdbcError(std::string message, std::string sqlState, long nativeError)
    : message_(std::move(message)), sqlState_(std::move(sqlState)), nativeError_(nativeError) {}

bool OdbcError::IsTimeout() const {
    return sqlState_ == "HYT00";
}

bool OdbcError::IsConnectionLost() const {
    return sqlState_.size() == 5 && sqlState_.compare(0, 2, "08") == 0;
}

}  // namespace quenvar
