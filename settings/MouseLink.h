#pragma once
#include "CommandTable.h"

#include <QtGlobal>

// The device commands as the settings controller uses them: one call that runs a row of the
// command table. The controller's rules talk to this interface so that they can be checked
// against a recording double as well as against the real link.
class MouseLink
{
public:
    virtual ~MouseLink() = default;

    // args: the command's byte arguments in the slot's order (a query's reply bytes come back in
    // them); payload: the caller's bytes, as many as the row reads (a record read writes them).
    // True when the transfer completed.
    virtual bool run(commands::Id id, uchar *args, uchar *payload = nullptr) = 0;
};
