#pragma once

#include <string>
#include <string_view>

// The team database's client library answers in English ("Connection
// refused", "received invalid response to SSL negotiation"). Users read
// Chinese: these turn its usual answers into what happened and what to do.
// The library's own words go to the log only.
namespace nivora::data {

enum class DatabaseProblem {
    NOT_LISTENING,   // nothing accepts connections at that host and port
    UNKNOWN_HOST,    // the server's name cannot be looked up
    TIMEOUT,         // no answer within the connect timeout
    NOT_A_DATABASE,  // the port answers, but not as a database server
    STARTING_OR_STOPPING,
    CONNECTION_LOST,  // a connection that worked has dropped
    WRONG_PASSWORD,
    NO_PASSWORD,
    UNKNOWN_USER,
    UNKNOWN_DATABASE,
    HOST_NOT_ALLOWED,  // the server's access rules turn this PC away
    BAD_ADDRESS,       // the address itself cannot be read
    NO_PERMISSION,     // logged in, but may not create or change the tables
    OTHER,
};

struct DatabaseErrorText {
    DatabaseProblem problem = DatabaseProblem::OTHER;
    // Whether trying again later can cure it (a server starting, a network
    // that comes back); false when the address or the login must be fixed.
    bool waiting_helps = false;
    // One Chinese sentence: what happened and what to do.
    std::string advice;
};

// Reads the client library's message (any line breaks, any case).
DatabaseErrorText explain_database_error(std::string_view raw);

// What to do about a problem known by other means (an error code).
std::string database_advice(DatabaseProblem problem);

}  // namespace nivora::data
