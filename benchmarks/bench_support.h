#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

namespace bench {

// Peak resident memory of this process in MB (VmHWM).
double peakRssMb();

// Makes (or reuses) the provider data set of tools/gen-provider-data in a cache folder
// ($VORNI_BENCH_DATA, by default a temporary one) and returns its path. Extra arguments are
// the generator's and select a smaller set; the default is the full-size one.
QString generatedData(const QStringList &generatorArguments = {});

void print(const char *figure, double value, const char *unit);

class Stopwatch {
public:
    Stopwatch() : m_start(std::chrono::steady_clock::now()) {}
    double seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }

private:
    std::chrono::steady_clock::time_point m_start;
};

} // namespace bench
