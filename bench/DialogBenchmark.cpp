// The tool-configuration dialog's operations (open, OK, Cancel, a file-changed event, the users
// list's add, modify and delete) and the typed-value files' load and save, each beside a lower bound doing the same essential work in
// the same binary.
//
// Two modes:
//   DialogBenchmark [Google Benchmark options]      timings of every case
//   DialogBenchmark --count CASE ARG ITERATIONS     runs CASE's operation ITERATIONS times inside
//       ptc_measured_region, after one warm-up run; `valgrind --tool=callgrind
//       --collect-atstart=no --toggle-collect=ptc_measured_region` then counts only those runs.
// ARG is the number of brands for the dialog cases, the number of users for the users cases and
// the file size in KiB for the file cases. Work a run needs but that is not measured (putting the
// users back) runs in ptc_unmeasured_region, where callgrind stops counting.

#include "BenchSetup.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace
{
// One measured operation with its setup: made for an argument, then run again and again.
using Operation = std::function<void()>;
using Maker = std::function<Operation(BenchSetup& setup, int arg)>;

// What a case's ARG counts.
enum class Arg
{
    Brands,
    Users,
    FileKiB
};

struct Case
{
    const char* name;
    Arg arg;
    Maker make;
};

Operation open(BenchSetup& s, int)
{
    return [&s] { s.openAndClose(); };
}

Operation openLowerBound(BenchSetup& s, int)
{
    s.collectPublishedRecords();
    return [&s] { s.parseAndPublishLowerBound(); };
}

Operation openFloor(BenchSetup& s, int)
{
    s.collectPublishedRecords();
    return [&s] { s.parseAndPublishFloor(); };
}

Operation cancel(BenchSetup& s, int)
{
    s.openKept();
    return [&s] { s.cancel(); };
}

Operation ok(BenchSetup& s, int)
{
    s.openKept();
    return [&s] { s.ok(); };
}

Operation okLowerBound(BenchSetup& s, int)
{
    s.collectPublishedRecords();
    return [&s] { s.serialiseLowerBound(false); };
}

Operation okFloor(BenchSetup& s, int)
{
    s.prepareOkFloor();
    return [&s] { s.serialiseFloor(); };
}

Operation okLowerBoundWithIo(BenchSetup& s, int)
{
    s.collectPublishedRecords();
    return [&s] { s.serialiseLowerBound(true); };
}

Operation changed(BenchSetup& s, BenchSetup::File file)
{
    s.openKept();
    return [&s, file] { s.fileChanged(file); };
}

Operation typedLoad(BenchSetup& s, int kib)
{
    s.writeTypedValueFile(kib);
    return [&s] { s.loadTypedValueFile(); };
}

Operation typedLoadLowerBound(BenchSetup& s, int kib)
{
    s.writeTypedValueFile(kib);
    return [&s] { s.parseTypedValueFileLowerBound(); };
}

Operation typedLoadFloor(BenchSetup& s, int kib)
{
    s.writeTypedValueFile(kib);
    return [&s] { s.loadTypedValueFileFloor(); };
}

Operation typedSave(BenchSetup& s, int kib)
{
    s.writeTypedValueFile(kib);
    s.loadTypedValueFile();
    return [&s] { s.saveTypedValueFile(); };
}

Operation typedSaveLowerBound(BenchSetup& s, int kib)
{
    s.writeTypedValueFile(kib);
    return [&s] { s.serialiseTypedValueFileLowerBound(); };
}

Maker usersSlot(BenchSetup::UsersSlot slot, bool lowerBound)
{
    return [slot, lowerBound](BenchSetup& s, int users) -> Operation {
        s.prepareUsersSlot(slot, users);
        if (lowerBound)
            return [&s] { s.runUsersSlotLowerBound(); };
        return [&s] { s.runUsersSlot(); };
    };
}

const Case kCases[] = {
    {"Open", Arg::Brands, open},
    {"Open_LowerBound", Arg::Brands, openLowerBound},
    {"Open_Floor", Arg::Brands, openFloor},
    {"Cancel", Arg::Brands, cancel},
    {"Cancel_LowerBound", Arg::Brands, openLowerBound},
    {"OK", Arg::Brands, ok},
    {"OK_LowerBound", Arg::Brands, okLowerBound},
    {"OK_LowerBoundWithIo", Arg::Brands, okLowerBoundWithIo},
    {"OK_Floor", Arg::Brands, okFloor},
    {"ChangedWorkshop", Arg::Brands, [](BenchSetup& s, int) { return changed(s, BenchSetup::File::Workshop); }},
    {"ChangedUsers", Arg::Brands, [](BenchSetup& s, int) { return changed(s, BenchSetup::File::Users); }},
    {"ChangedUpdate", Arg::Brands, [](BenchSetup& s, int) { return changed(s, BenchSetup::File::Update); }},
    {"Changed_LowerBound", Arg::Brands, openLowerBound},
    {"UsersAdd", Arg::Users, usersSlot(BenchSetup::UsersSlot::Add, false)},
    {"UsersAdd_LowerBound", Arg::Users, usersSlot(BenchSetup::UsersSlot::Add, true)},
    {"UsersModify", Arg::Users, usersSlot(BenchSetup::UsersSlot::Modify, false)},
    {"UsersModify_LowerBound", Arg::Users, usersSlot(BenchSetup::UsersSlot::Modify, true)},
    {"UsersDelete", Arg::Users, usersSlot(BenchSetup::UsersSlot::Delete, false)},
    {"UsersDelete_LowerBound", Arg::Users, usersSlot(BenchSetup::UsersSlot::Delete, true)},
    {"TypedLoad", Arg::FileKiB, typedLoad},
    {"TypedLoad_LowerBound", Arg::FileKiB, typedLoadLowerBound},
    {"TypedLoad_Floor", Arg::FileKiB, typedLoadFloor},
    {"TypedSave", Arg::FileKiB, typedSave},
    {"TypedSave_LowerBound", Arg::FileKiB, typedSaveLowerBound},
};

const int kBrandCounts[] = {20, 200, 2000};
// The store keeps at most 20 users.
const int kUserCounts[] = {5, 20};
// The largest is 1 MiB, under the settings-file size limit (4 MiB).
const int kFileKiB[] = {2, 100, 1024};

const Case* findCase(const char* name)
{
    for (const Case& c : kCases)
        if (std::strcmp(c.name, name) == 0)
            return &c;
    return nullptr;
}

std::unique_ptr<BenchSetup> makeSetup(const Case& c, int arg)
{
    return std::make_unique<BenchSetup>(c.arg == Arg::Brands ? arg : 20);
}

void runCase(benchmark::State& state, const Case* c)
{
    const int arg = static_cast<int>(state.range(0));
    std::unique_ptr<BenchSetup> setup = makeSetup(*c, arg);
    Operation operation = c->make(*setup, arg);
    for (auto _ : state)
        operation();
}

void registerAll()
{
    for (const Case& c : kCases)
    {
        benchmark::internal::Benchmark* b =
            benchmark::RegisterBenchmark((std::string("BM_") + c.name).c_str(), runCase, &c);
        switch (c.arg)
        {
        case Arg::Brands:
            for (int brands : kBrandCounts)
                b->Arg(brands);
            break;
        case Arg::Users:
            for (int users : kUserCounts)
                b->Arg(users);
            break;
        case Arg::FileKiB:
            for (int kib : kFileKiB)
                b->Arg(kib);
            break;
        }
        b->Unit(benchmark::kMicrosecond);
    }
}
}

// Only the calls made in here are counted under callgrind (see the top of the file).
extern "C" __attribute__((noinline)) void ptc_measured_region(const Operation* operation, int iterations)
{
    for (int i = 0; i < iterations; ++i)
        (*operation)();
    __asm__ volatile("" ::: "memory");
}

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "--count") == 0)
    {
        const Case* c = findCase(argv[2]);
        const int arg = std::atoi(argv[3]);
        const int iterations = std::atoi(argv[4]);
        if (c == nullptr || arg <= 0 || iterations <= 0)
        {
            std::fprintf(stderr, "usage: %s --count CASE ARG ITERATIONS\n", argv[0]);
            return 2;
        }
        std::unique_ptr<BenchSetup> setup = makeSetup(*c, arg);
        Operation operation = c->make(*setup, arg);
        operation();
        setup->setCounting(true);
        ptc_measured_region(&operation, iterations);
        return 0;
    }
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
