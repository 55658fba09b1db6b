#pragma once
#include <QtGlobal>

// Writes one line to the debug channel the way a debug stream with a single item did in the
// original program: the text followed by one blank. Log readers match these lines exactly.
inline void debugMessage(const char *text)
{
    qDebug("%s ", text);
}
