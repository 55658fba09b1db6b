/*
 * Keeps the eight texts in a static array built on first use, every one starting as "DPI Switch
 * to"; each read, write and refill takes the one mutex, and out-of-range indexes are checked
 * before locking.
 */
#include "DpiSwitchTexts.h"
#include <array>
#include <mutex>

namespace {
std::mutex lock;  // a pthread mutex: ThreadSanitizer sees it, unlike QMutex's futex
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
    std::lock_guard guard(lock);
    table()[index] = text;
}

QString DpiSwitchTexts::get(int index)
{
    if (index < 0 || index >= count)
        return {};
    std::lock_guard guard(lock);
    // The text is copied out while the lock is held, so a later set cannot change what the caller
    // got.
    return table()[index];
}

QString DpiSwitchTexts::forStage(int stage)
{
    // For example, stage 3 reads text 2, while stage 0 or 8 reads text 7.
    return get(stage >= 1 && stage <= 7 ? stage - 1 : 7);
}

void DpiSwitchTexts::reset()
{
    std::lock_guard guard(lock);
    table().fill(QStringLiteral("DPI Switch to"));
}
