/*
 * Passes each command to the device thread and returns its result.
 */
#include "HidThreadLink.h"
#include "Hid_Thread.h"

bool HidThreadLink::run(commands::Id id, uchar *args, uchar *payload)
{
    return hid->run(id, args, payload);
}
