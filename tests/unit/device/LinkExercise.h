#pragma once
#include <QRandomGenerator>
#include <QString>

class Hid_Thread;

// What the program does with a mouse, through the device link alone: the handshake, the
// notification start with its option read and write, the profile records read, written with new
// content and read back (family 560), and every command of more than one report. Returns "" when
// every transfer completed and every record read back as written, else what went wrong.
// Shared by the timing fuzz (emulated mouse) and the kernel test's link check (virtual mouse).
QString exerciseLink(Hid_Thread &hid, int index, bool family560, QRandomGenerator &random);
