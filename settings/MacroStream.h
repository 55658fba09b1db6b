#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

// The byte image a macro slot plays, built from the macro editor's rows.
namespace MacroStream {

// Row types as the macro files keep them ("<type>,<info>").
enum RowType { Delay = 0, KeyDown = 1, KeyUp = 2, MouseDown = 3, MouseUp = 4 };

// A delay row's info is milliseconds; an action row's info is the key's name, with its code.
struct Row
{
    int type = Delay;
    QString info;
    int code = 0;
};

inline constexpr int maxRepeat = 65535;

// Repeat count from the Times field or a file: a leading whole number in 0 ... 65535 (larger
// ones clamp), anything else 0.
int repeatCount(const QVariant &value);

// Milliseconds of a delay row's text; text that is no number counts as 0. Recorded pauses may
// be longer than the editor accepts, so only absurd values are cut (the encoder clamps the rest).
qint64 delayMs(const QString &info);

// The low byte of a key code as the page hands it over (any number; none, NaN or infinity: 0).
int codeByte(double code);

// The image: the repeat count (big-endian), then per action a delay byte and its code, where the
// delay byte carries the whole 10 ms units to the next action (1 ... 126, bit 7 marking a
// release); longer delays take a six-byte record in 20, 50 or 100 ms steps. 00 00 ends it. An
// action alone, or none, gives the repeat count only; delays before the first and after the
// last action are dropped.
QByteArray encode(const QList<Row> &rows, int repeat);

// Length of the image of `rows` (the repeat count does not change it).
int length(const QList<Row> &rows);

} // namespace MacroStream
