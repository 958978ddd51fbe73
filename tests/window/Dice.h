#pragma once

// The random play of the soaks: a seed from TEILOMAT_SOAK_SEED (to replay a printed one) or a new
// one, and dice that give the same numbers from the same seed on every platform.
#include <QPoint>
#include <QRandomGenerator>
#include <QRect>
#include <QtGlobal>
#include <random>

inline quint64 seedFromEnvironment()
{
    bool ok = false;
    const quint64 given = qEnvironmentVariable("TEILOMAT_SOAK_SEED").toULongLong(&ok, 0);
    return ok ? given : QRandomGenerator::system()->generate64();
}

// Plain arithmetic on the engine's output, not the standard library's distributions, whose
// algorithms differ between libraries.
class Dice {
public:
    explicit Dice(quint64 seed) : m_engine(seed) {}

    int between(int low, int high) // inclusive
    {
        const auto span = static_cast<quint64>(static_cast<qint64>(high) - low + 1);
        return low + static_cast<int>(m_engine() % span);
    }
    bool chance(int percent) { return between(1, 100) <= percent; }
    QPoint pointIn(const QRect& r)
    {
        return {between(r.left(), r.right()), between(r.top(), r.bottom())};
    }

private:
    std::mt19937_64 m_engine;
};
