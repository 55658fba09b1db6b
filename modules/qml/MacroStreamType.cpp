/*
 * Adapts the QML macro page to MacroStream: rowsOf() turns each row map into a MacroStream::Row,
 * and encode() and length() hand those rows to the encoder.
 */
#include "MacroStreamType.h"

#include "MacroStream.h"

namespace {
QList<MacroStream::Row> rowsOf(const QVariantList &rows)
{
    QList<MacroStream::Row> out;
    out.reserve(rows.size());
    for (const QVariant &v : rows) {
        const QVariantMap m = v.toMap();
        // A missing key reads as 0 or empty text, since an invalid QVariant converts that way.
        out.append({m.value(QStringLiteral("type")).toInt(), m.value(QStringLiteral("info")).toString(),
                    MacroStream::codeByte(m.value(QStringLiteral("code")).toDouble())});
    }
    return out;
}
} // namespace

QVariantList MacroStreamType::encode(const QVariantList &rows, const QVariant &repeat) const
{
    const QByteArray image = MacroStream::encode(rowsOf(rows), MacroStream::repeatCount(repeat));
    QVariantList out;
    out.reserve(image.size());
    for (const char b : image)
        out.append(int(uchar(b)));
    return out;
}

int MacroStreamType::length(const QVariantList &rows) const
{
    return MacroStream::length(rowsOf(rows));
}
