#include "DpiSwitchTexts.h"
#include <QMutex>
#include <array>

namespace {
QMutex lock;
std::array<QString, DpiSwitchTexts::count> &table()
{
    static std::array<QString, DpiSwitchTexts::count> texts = [] {
        std::array<QString, DpiSwitchTexts::count> t;
        t.fill(QStringLiteral("DPI Switch to"));
        return t;
    }();
    return texts;
}
}

void DpiSwitchTexts::set(int index, const QString &text)
{
    if (index < 0 || index >= count)
        return;
    QMutexLocker guard(&lock);
    table()[index] = text;
}

QString DpiSwitchTexts::get(int index)
{
    if (index < 0 || index >= count)
        return {};
    QMutexLocker guard(&lock);
    return table()[index];
}

QString DpiSwitchTexts::forStage(int stage)
{
    return get(stage >= 1 && stage <= 7 ? stage - 1 : 7);
}

void DpiSwitchTexts::reset()
{
    QMutexLocker guard(&lock);
    table().fill(QStringLiteral("DPI Switch to"));
}
